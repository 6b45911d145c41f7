#!/usr/bin/env bash
# Live-render benchmark: last option change to the new picture on screen, against processImage alone; prints the figures last.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/support/wallpapers.sh
export LIVE_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/live-render/vitest.config.ts >&2
cat "$LIVE_BENCH_OUT"
rm -f "$LIVE_BENCH_OUT"
