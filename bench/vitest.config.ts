import { defineConfig } from 'vitest/config';

// Runs the one benchmark bench/run.sh names, with its time-outs; benchmarks are not part of the test suite.
const { BENCH, BENCH_TEST_TIMEOUT, BENCH_HOOK_TIMEOUT } = process.env;
if (!BENCH || !Number(BENCH_TEST_TIMEOUT) || !Number(BENCH_HOOK_TIMEOUT)) {
  throw new Error('BENCH, BENCH_TEST_TIMEOUT and BENCH_HOOK_TIMEOUT are unset: run a benchmark with bash bench/run.sh NAME');
}

export default defineConfig({
  test: {
    include: [`bench/${BENCH}/*.bench.ts`],
    environment: 'node',
    testTimeout: Number(BENCH_TEST_TIMEOUT),
    hookTimeout: Number(BENCH_HOOK_TIMEOUT),
  },
});
