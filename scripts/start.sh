#!/usr/bin/env bash
# Installs everything, builds the page and the desktop program, and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
npm run build
bash scripts/build-native.sh
export QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX:-1}
export QT_LOGGING_RULES=${QT_LOGGING_RULES:-qt.webenginecontext.info=false}
PROGRAM=build/native/src/shell/morwick
if [ -x "$PROGRAM" ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "No display found: starting the program on a virtual X server (xvfb-run)."
    echo "To run it without any window:  QT_QPA_PLATFORM=offscreen $PROGRAM"
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$PROGRAM"
  fi
  exec "$PROGRAM"
fi
echo "Desktop program not built; serving the page at http://127.0.0.1:4173/"
exec npx vite preview --host 127.0.0.1 --port 4173
