import { defineConfig } from 'vitest/config';

// Runs only the gesture benchmark; it is not part of the test suite.
export default defineConfig({
  test: { include: ['bench/gesture/*.bench.ts'], environment: 'node', testTimeout: 900000, hookTimeout: 900000 },
});
