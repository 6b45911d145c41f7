import { defineConfig } from 'vitest/config';

// Runs only the update benchmark; it is not part of the test suite.
export default defineConfig({
  test: { include: ['bench/update/*.bench.ts'], environment: 'node', testTimeout: 600000, hookTimeout: 600000 },
});
