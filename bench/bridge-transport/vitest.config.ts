import { defineConfig } from 'vitest/config';

// Runs only the bridge transport benchmark; it is not part of the test suite.
export default defineConfig({
  test: { include: ['bench/bridge-transport/*.bench.ts'], environment: 'node', testTimeout: 600000, hookTimeout: 600000 },
});
