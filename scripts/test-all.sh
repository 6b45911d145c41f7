#!/usr/bin/env bash
# Installs everything, builds the page and the native program, runs every test runner
# and prints one closing line summed over them.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
OUT="$ROOT/build/test-results"

bash scripts/install-deps.sh || { echo "dependency install failed"; echo "0 passed, 1 failed"; exit 1; }
mkdir -p "$OUT"
rm -f "$OUT"/*.json "$OUT"/*.xml

status=0
npm run build || status=1
bash scripts/build-native.sh || status=1

# Every runner runs twice: the second time with the temporary folder reached through a link on a long
# path with spaces and letters beyond ASCII, as some machines have it. The link names the real folder,
# so the links a test meets are its own and this one.
odd_tmp=$(realpath "$(mktemp -d)")
linked_tmp="$odd_tmp/$(printf 'long%.0s' {1..40}) mit Leerzeichen und Umlauten äöü 写真/tmp"
mkdir "$odd_tmp/real" "$(dirname "$linked_tmp")"
ln -s "$odd_tmp/real" "$linked_tmp"

# Page tests (unit, dom, browser, e2e) in one vitest run.
npx vitest run --reporter=default --reporter=json --outputFile.json="$OUT/vitest.json" || status=1
TMPDIR="$linked_tmp" npx vitest run --reporter=default --reporter=json --outputFile.json="$OUT/vitest-linked-tmp.json" || status=1

if [ -d build/native ]; then
  (cd build/native && ctest --output-on-failure --output-junit "$OUT/ctest.xml" -j "$(nproc)") || status=1
  (cd build/native && TMPDIR="$linked_tmp" ctest --output-on-failure --output-junit "$OUT/ctest-linked-tmp.xml" -j "$(nproc)") || status=1
fi
rm -rf "$odd_tmp"

node scripts/summarize-tests.mjs "$OUT" || status=1
exit $status
