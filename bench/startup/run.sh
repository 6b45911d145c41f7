#!/usr/bin/env bash
# Cold start to page loaded and resident memory of the desktop program (offscreen), against the
# same page build loaded by plain headless Chromium in the same run; the ratio is the last line.
set -euo pipefail
cd "$(dirname "$0")/../.."
export STARTUP_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/startup/vitest.config.ts >&2
cat "$STARTUP_BENCH_OUT"
rm -f "$STARTUP_BENCH_OUT"
