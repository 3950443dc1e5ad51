#!/bin/sh
# Installs what is missing, builds Pexaro with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzzes the EXIF reader for a bounded time and
# runs every test.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
scripts/install-deps
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
if [ -x scripts/fuzz-exif ]; then
  scripts/fuzz-exif "${PEXARO_FUZZ_SECONDS:-60}"
fi
ctest --preset asan -j"$jobs"
