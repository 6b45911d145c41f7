#!/usr/bin/env bash
# Bridge throughput: folder import and save-all byte paths through the real program against cp
# on the same photos; prints MB/s for each and, last, the ratio bridge/cp of the slower path.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh --bench
export BRIDGE_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/bridge-io/vitest.config.ts >&2
cat "$BRIDGE_BENCH_OUT"
rm -f "$BRIDGE_BENCH_OUT"
