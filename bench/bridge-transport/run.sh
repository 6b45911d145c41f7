#!/usr/bin/env bash
# The two ways bytes can cross the desktop bridge, measured in one run of the program (offscreen):
# the web channel (text, bytes as Base64) and XHR from the asset origin; the ratio is the last line.
set -euo pipefail
cd "$(dirname "$0")/../.."
export TRANSPORT_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/bridge-transport/vitest.config.ts >&2
cat "$TRANSPORT_BENCH_OUT"
rm -f "$TRANSPORT_BENCH_OUT"
