#!/bin/sh
# Installs what the tests need, builds the sanitizer preset and runs every test;
# then cross-builds for Windows and runs the tests under wine, among them the
# export-table checks and the comparison of the Windows compiler with the
# Linux one (which needs the debug tree built first).
set -eu
cd "$(dirname "$0")/.."
jobs=8
scripts/setup.sh test

cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug

# Windows, 32-bit: every deliverable and its tests, run under wine.
cmake --preset mingw-i686
cmake --build --preset mingw-i686 -j "$jobs"
ctest --preset mingw-i686

# Windows, 64-bit: the platform layer builds (the 64-bit deliverables build on it).
cmake --preset mingw-x64
cmake --build --preset mingw-x64 -j "$jobs" --target zplat
