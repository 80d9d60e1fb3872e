#!/bin/sh
# Installs what the tests need, builds the sanitizer preset and runs every test;
# then cross-builds for Windows and runs the tests under wine, among them the
# export-table checks and the comparison of the Windows compiler with the
# Linux one (which needs the debug tree built first). A build that fails stops
# the run; failing tests are reported and the remaining stages still run.
set -eu
cd "$(dirname "$0")/.."
jobs=8
failed=""
scripts/setup.sh test

cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug || failed="$failed debug"

# Windows, 32-bit: every deliverable and its tests, run under wine.
cmake --preset mingw-i686
cmake --build --preset mingw-i686 -j "$jobs"
ctest --preset mingw-i686 || failed="$failed mingw-i686"

# Windows, 64-bit: the platform layer and the 64-bit logger libraries build.
cmake --preset mingw-x64
cmake --build --preset mingw-x64 -j "$jobs" --target zplat zmatlxlib0700 zmatlxlib0600

# Release, as shipped: qsc and its libraries profile-guided (a training build
# first), and every test once more in the optimised build.
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure || failed="$failed release"

if [ -n "$failed" ]; then
    echo "Tests failed in:$failed" >&2
    exit 1
fi
echo "All tests passed."
