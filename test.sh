#!/bin/sh
# Installs what is missing, checks the formatting and the names, builds Pexaro
# with AddressSanitizer and UndefinedBehaviorSanitizer and once more without
# tests, fuzzes the EXIF reader and the picture loaders for a bounded time and
# runs every test.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
scripts/install-deps
scripts/check-format
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
# The program also builds with tests switched off, as a packager builds it:
# nothing of the program may need GoogleTest, Qt Test or a test's header.
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/plain -j"$jobs" --target pexaro >/dev/null
# About 75 s of fuzzing in all: the EXIF reader, then the picture loaders.
if [ -x scripts/fuzz-exif ]; then
  scripts/fuzz-exif "${PEXARO_FUZZ_EXIF_SECONDS:-20}"
fi
if [ -x scripts/fuzz-loaders ]; then
  scripts/fuzz-loaders "${PEXARO_FUZZ_LOADER_SECONDS:-56}"
fi
ctest --preset asan -j"$jobs"
