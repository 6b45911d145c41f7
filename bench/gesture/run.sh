#!/usr/bin/env bash
# Gesture benchmark: pointer-move handling while drawing a selection on a 24-megapixel photo; prints the figures last.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/support/wallpapers.sh
export GESTURE_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/gesture/vitest.config.ts >&2
cat "$GESTURE_BENCH_OUT"
rm -f "$GESTURE_BENCH_OUT"
