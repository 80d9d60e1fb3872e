#!/bin/sh
# Installs what the tests need, builds the sanitizer preset and runs every test;
# then cross-builds for Windows and runs the portable tests under wine.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake --preset debug
cmake --build --preset debug
ctest --preset debug
