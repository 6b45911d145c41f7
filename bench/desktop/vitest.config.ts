import { defineConfig } from 'vitest/config';

// Runs only the desktop benchmark; it is not part of the test suite.
export default defineConfig({
  test: { include: ['bench/desktop/*.bench.ts'], environment: 'node', testTimeout: 3600000, hookTimeout: 600000 },
});
