#!/bin/sh
# Installs what is missing, builds Pexaro and starts the slideshow on FOLDER,
# or, without one, on a small sample folder that the build generates. FOLDER
# counts from the folder run.sh is started in, as for any command. The build is
# the package preset's (release, no tests), in build/package.
#
# On a tree built before, the package check and the configure step are left
# out unless scripts/install-deps or the presets changed since (the build
# itself notices a changed CMakeLists.txt), and each step that does work says
# so in one line first.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/build/package"
ready="$build/run.sh.ready"
say() { echo "run.sh: $*" >&2; }
(
  cd "$here"
  if [ ! -f "$ready" ] || [ ! -f "$build/CMakeCache.txt" ] ||
    [ scripts/install-deps -nt "$ready" ] || [ CMakePresets.json -nt "$ready" ]; then
    say "checking the Debian packages the program needs (scripts/install-deps --run)"
    scripts/install-deps --run
    say "configuring the build in build/package"
    cmake --preset package >/dev/null
    touch "$ready"
  fi
  # A build with work to do takes a while (a minute or two the first time):
  # say so first, when a source has changed since run.sh last built. The
  # build runs in any case; it knows best what is due.
  built="$build/run.sh.built"
  if [ ! -f "$built" ] || [ -n "$(find . \( -path ./build -o -path ./tests -o -path ./bench -o -path ./fuzz \) \
    -prune -o -type f -newer "$built" \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt -o -name '*.cmake' \
    -o -name '*.qrc' -o -name '*.png' -o -name '*.in' \) -print | head -n 1)" ]; then
    say "building pexaro and the sample writer in build/package"
  fi
  cmake --build --preset package -j"$(nproc)" --target pexaro pexaro-make-sample >/dev/null
  touch "$built"
)
if [ $# -eq 0 ]; then
  sample="$build/sample"
  # A sample older than the tool that writes it is written afresh.
  if [ ! -d "$sample" ] || [ "$build/pexaro-make-sample" -nt "$sample" ]; then
    say "writing the sample folder build/package/sample"
    rm -rf "$sample"
    QT_QPA_PLATFORM=offscreen "$build/pexaro-make-sample" "$sample"
  fi
  set -- "$sample"
fi
exec "$build/pexaro" "$@"
