#!/bin/sh
# Installs what is missing, builds Pexaro and starts the slideshow on FOLDER,
# or, without one, on a small sample folder that the build generates.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
scripts/install-deps
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target pexaro pexaro-make-sample >/dev/null
if [ $# -eq 0 ]; then
  sample="$here/build/release/sample"
  if [ ! -d "$sample" ]; then
    QT_QPA_PLATFORM=offscreen build/release/pexaro-make-sample "$sample"
    # Two real camera pictures, when they are at hand, show the EXIF line.
    for f in mei_Canon_PowerShot_S330.jpg ian_exif-org_sony-d700.jpg; do
      [ -f "$here/../shared/exif-samples/$f" ] && mkdir -p "$sample/camera" && cp "$here/../shared/exif-samples/$f" "$sample/camera/"
    done
  fi
  set -- "$sample"
fi
exec build/release/pexaro "$@"
