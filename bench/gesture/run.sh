#!/usr/bin/env bash
# Gesture benchmark: pointer-move handling while drawing a selection on a 24-megapixel photo; prints the figures last.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! ls /usr/share/wallpapers/*/contents/images/2560x1600.jpg >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends plasma-workspace-wallpapers
fi
export GESTURE_BENCH_OUT="$(mktemp)"
npx vitest run --root . --config bench/gesture/vitest.config.ts >&2
cat "$GESTURE_BENCH_OUT"
rm -f "$GESTURE_BENCH_OUT"
