#!/bin/sh
# Builds the kit (Release) and compiles the sample script with qsc.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh build
cmake --preset release -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build --preset release --target qsc
echo "== qsc -v examples/hello.q"
build/release/bin/qsc -v examples/hello.q
