#!/usr/bin/env bash
# Workbench benchmark: the built page through the user's path against runBatch alone; prints the ratio last.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! ls /usr/share/wallpapers/*/contents/images/2560x1600.jpg >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends plasma-workspace-wallpapers
fi
export WB_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/workbench/vitest.config.ts >&2
cat "$WB_BENCH_OUT"
rm -f "$WB_BENCH_OUT"
