#!/bin/sh
# Installs what the tests need, builds the sanitizer preset and runs every test;
# then cross-builds for Windows and runs the portable tests under wine.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset debug
cmake --build --preset debug
ctest --preset debug

# Windows, 32-bit: every deliverable and the portable tests, run under wine.
cmake --preset mingw-i686
cmake --build --preset mingw-i686
ctest --preset mingw-i686

# Windows, 64-bit: the platform layer builds (the 64-bit deliverables build on it).
cmake --preset mingw-x64
cmake --build --preset mingw-x64 --target zplat
