import { defineConfig } from 'vitest/config';

// Runs only the live-render benchmark; it is not part of the test suite.
export default defineConfig({
  test: { include: ['bench/live-render/*.bench.ts'], environment: 'node', testTimeout: 900000, hookTimeout: 900000 },
});
