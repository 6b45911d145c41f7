#!/usr/bin/env bash
# Update download and verification: a 64 MiB signed package from the loopback HTTPS server
# through the real program against curl from the same server, and the updater's signature check
# against b2sum of the same file; prints the figures and, last, the two ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
export UPDATE_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/update/vitest.config.ts >&2
cat "$UPDATE_BENCH_OUT"
rm -f "$UPDATE_BENCH_OUT"
