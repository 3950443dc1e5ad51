#!/bin/sh
# Installs what is missing, checks the formatting and the names, builds Pexaro
# with AddressSanitizer and UndefinedBehaviorSanitizer and once more without
# tests as it is packaged, checks the package, fuzzes the EXIF reader and the picture loaders for a bounded time and
# runs every test.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
scripts/install-deps
scripts/check-format
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
# The program also builds with tests switched off, as a packager builds it
# (the package preset, hardened, which ./run.sh builds too): nothing of the
# program may need GoogleTest, Qt Test or a test's header. Its Debian package
# must pass lintian and the desktop's validators.
cmake --preset package >/dev/null
cmake --build --preset package -j"$jobs" >/dev/null
scripts/check-package
# About 75 s of fuzzing in all: the EXIF reader, then the picture loaders.
if [ -x scripts/fuzz-exif ]; then
  scripts/fuzz-exif "${PEXARO_FUZZ_EXIF_SECONDS:-20}"
fi
if [ -x scripts/fuzz-loaders ]; then
  scripts/fuzz-loaders "${PEXARO_FUZZ_LOADER_SECONDS:-56}"
fi
ctest --preset asan -j"$jobs"
