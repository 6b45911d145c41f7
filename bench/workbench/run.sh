#!/usr/bin/env bash
# Workbench benchmark: the built page through the user's path against runBatch alone; prints the ratio last.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh --bench
export WB_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/workbench/vitest.config.ts >&2
cat "$WB_BENCH_OUT"
rm -f "$WB_BENCH_OUT"
