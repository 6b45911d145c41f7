#!/usr/bin/env bash
# The workbench in the desktop program against the same dist/ in headless Chromium and cwebp x4, in one
# interleaved run; prints speed ratios, encode times and the program's memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh --bench >&2
npm run build >&2
bash scripts/build-native.sh >&2
export DESKTOP_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/desktop/vitest.config.ts >&2
cat "$DESKTOP_BENCH_OUT"
rm -f "$DESKTOP_BENCH_OUT"
