#!/usr/bin/env bash
# Installs every system package and npm package the build, the program and the tests need.
# With --bench it also installs the real photos the benchmarks run on (about 94 MB).
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  # native build
  cmake ninja-build g++ pkg-config
  qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin libxcb1-dev
  libbrotli-dev libssl-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  # running the window headless and under X
  xvfb xauth xdotool xclip x11-utils openbox libgl1-mesa-dri fonts-dejavu-core fonts-wqy-microhei
  # browser tests and fixtures
  chromium imagemagick libimage-exiftool-perl libheif-examples webp
  # update tests and benchmark: test certificates and signatures, the reference download
  openssl curl
)
BENCH_PACKAGES=(
  # the 2560x1600 photos under /usr/share/wallpapers
  plasma-workspace-wallpapers
  # the profiler for the web engine's renderer
  linux-perf
)
if [ "${1:-}" = "--bench" ]; then
  APT_PACKAGES+=("${BENCH_PACKAGES[@]}")
fi

need=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
