#!/bin/sh
# Installs what is missing, builds Pexaro and starts the slideshow on FOLDER,
# or, without one, on a small sample folder that the build generates. FOLDER
# counts from the folder run.sh is started in, as for any command. The build is
# the package preset's (release, no tests), in build/package.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/build/package"
(
  cd "$here"
  scripts/install-deps --run
  cmake --preset package >/dev/null
  cmake --build --preset package -j"$(nproc)" --target pexaro pexaro-make-sample >/dev/null
)
if [ $# -eq 0 ]; then
  sample="$build/sample"
  # A sample older than the tool that writes it is written afresh.
  if [ ! -d "$sample" ] || [ "$build/pexaro-make-sample" -nt "$sample" ]; then
    rm -rf "$sample"
    QT_QPA_PLATFORM=offscreen "$build/pexaro-make-sample" "$sample"
  fi
  set -- "$sample"
fi
exec "$build/pexaro" "$@"
