#!/usr/bin/env bash
# Configures and builds the native program and its tests into build/native.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build/native -j "$(nproc)"
