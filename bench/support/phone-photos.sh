#!/usr/bin/env bash
# Writes phone-size photos into the folder given (kept there, so later runs reuse them): each system
# wallpaper scaled to 4032 x 3024 and stored twice, as photo-N.jpg (quality 92) and as photo-N.heic
# (heif-enc -q 60), so both kinds hold the same pictures. Needs imagemagick, libheif-examples and the
# wallpapers of install-deps.sh --bench. Encodes in parallel, one wallpaper per core.
set -euo pipefail
out="${1:?usage: phone-photos.sh FOLDER [COUNT]}"
count="${2:-8}"
mkdir -p "$out"
mapfile -t sources < <(ls /usr/share/wallpapers/*/contents/images/2560x1600.jpg | sort | head -n "$count")
make_one() {
  local i="$1" source="$2" out="$3"
  [ -s "$out/photo-$i.heic" ] && [ -s "$out/photo-$i.jpg" ] && return 0
  local png
  png=$(mktemp --suffix=.png)
  /usr/bin/convert "$source" -resize '4032x3024^' -gravity center -extent 4032x3024 -depth 8 "png:$png"
  /usr/bin/convert "$png" -quality 92 "jpg:$out/photo-$i.jpg.part"
  heif-enc -q 60 -o "$out/photo-$i.part.heic" "$png" >/dev/null
  rm -f "$png"
  mv "$out/photo-$i.jpg.part" "$out/photo-$i.jpg"
  mv "$out/photo-$i.part.heic" "$out/photo-$i.heic"
}
export -f make_one
for i in "${!sources[@]}"; do printf '%s\0%s\0' "$i" "${sources[$i]}"; done |
  xargs -0 -n 2 -P "$(nproc)" bash -c 'make_one "$0" "$1" "'"$out"'"'
