#!/usr/bin/env bash
# Live-render benchmark: last option change to the new picture on screen, against processImage alone; prints the figures last.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! ls /usr/share/wallpapers/*/contents/images/2560x1600.jpg >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends plasma-workspace-wallpapers
fi
export LIVE_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/live-render/vitest.config.ts >&2
cat "$LIVE_BENCH_OUT"
rm -f "$LIVE_BENCH_OUT"
