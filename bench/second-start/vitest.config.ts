import { defineConfig } from 'vitest/config';

// Runs only the second-start benchmark; it is not part of the test suite.
export default defineConfig({
  test: { include: ['bench/second-start/*.bench.ts'], environment: 'node', testTimeout: 600000, hookTimeout: 600000 },
});
