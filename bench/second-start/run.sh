#!/usr/bin/env bash
# A second start of the desktop program (exec to exit 0, and to the first window active again)
# against the program's own cold start (exec to its window active), under Xvfb with openbox, in
# the same run; the ratios are the last lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
export SECOND_START_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/second-start/vitest.config.ts >&2
cat "$SECOND_START_BENCH_OUT"
rm -f "$SECOND_START_BENCH_OUT"
