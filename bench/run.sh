#!/usr/bin/env bash
# Runs one benchmark, bench/NAME/*.bench.ts, after the steps it needs: the runner's output goes to
# standard error, the figures the benchmark writes are printed last on standard output.
set -euo pipefail
name="${1:?usage: bench/run.sh NAME}"
cd "$(dirname "$0")/.."

# Per benchmark: the variable its .bench.ts reads for the file to write its figures to, the
# time-outs of a test and of a hook in milliseconds, and its steps before the run (deps: the
# packages and photos of install-deps.sh --bench; wallpapers: the wallpaper photos alone; page:
# the page build; native: the program, which packages the page).
case "$name" in
  bridge-io)        out=BRIDGE_BENCH_OUT       test_ms=900000  hook_ms=900000 steps=(deps) ;;
  bridge-transport) out=TRANSPORT_BENCH_OUT    test_ms=600000  hook_ms=600000 steps=() ;;
  desktop)          out=DESKTOP_BENCH_OUT      test_ms=3600000 hook_ms=600000 steps=(deps page native) ;;
  gesture)          out=GESTURE_BENCH_OUT      test_ms=900000  hook_ms=900000 steps=(wallpapers) ;;
  heic)             out=HEIC_BENCH_OUT         test_ms=3600000 hook_ms=600000 steps=(deps page native) ;;
  live-render)      out=LIVE_BENCH_OUT         test_ms=900000  hook_ms=900000 steps=(wallpapers) ;;
  second-start)     out=SECOND_START_BENCH_OUT test_ms=600000  hook_ms=600000 steps=() ;;
  startup)          out=STARTUP_BENCH_OUT      test_ms=600000  hook_ms=600000 steps=() ;;
  update)           out=UPDATE_BENCH_OUT       test_ms=600000  hook_ms=600000 steps=() ;;
  viewing)          out=VIEWING_BENCH_OUT      test_ms=3600000 hook_ms=600000 steps=(deps page native) ;;
  workbench)        out=WB_BENCH_OUT           test_ms=900000  hook_ms=900000 steps=(deps) ;;
  *) echo "bench/run.sh: no benchmark named '$name'" >&2; exit 2 ;;
esac

for step in "${steps[@]}"; do
  case "$step" in
    deps) bash scripts/install-deps.sh --bench >&2 ;;
    wallpapers) bash bench/support/wallpapers.sh >&2 ;;
    page) npm run build >&2 ;;
    native) bash scripts/build-native.sh >&2 ;;
  esac
done

export BENCH="$name" BENCH_TEST_TIMEOUT="$test_ms" BENCH_HOOK_TIMEOUT="$hook_ms"
export "$out=$(mktemp)"
npx vitest run --root . --config bench/vitest.config.ts >&2
cat "${!out}"
rm -f "${!out}"
