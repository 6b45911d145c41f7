#!/usr/bin/env bash
# Installs everything, builds the page and the desktop program, and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
npm run build
bash scripts/build-native.sh
export QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-1}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-qt.webenginecontext.info=false}
if [ -x build/native/src/shell/morwick ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. Run it under a virtual X server:  xvfb-run -a -s '-screen 0 1280x800x24' build/native/src/shell/morwick"
    echo "or without any window:  QT_QPA_PLATFORM=offscreen build/native/src/shell/morwick"
    exit 1
  fi
  exec build/native/src/shell/morwick
fi
echo "Desktop program not built; serving the page at http://127.0.0.1:4173/"
exec npx vite preview --host 127.0.0.1 --port 4173
