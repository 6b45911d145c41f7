#!/usr/bin/env bash
# Regenerates the tiny HEIC test picture: 64 x 48, four flat quadrants
# (red, green / blue, white) so a decode can be checked by sampling colours.
set -euo pipefail
cd "$(dirname "$0")/.."
out=engine/fixtures/quadrants.heic
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/convert -size 32x24 xc:'#ff0000' xc:'#00ff00' +append "$tmp/top.png"
/usr/bin/convert -size 32x24 xc:'#0000ff' xc:'#ffffff' +append "$tmp/bottom.png"
/usr/bin/convert "$tmp/top.png" "$tmp/bottom.png" -append -depth 8 PNG24:"$tmp/quadrants.png"
heif-enc -q 90 -o "$out" "$tmp/quadrants.png" >/dev/null
echo "wrote $out ($(stat -c %s "$out") bytes)"
