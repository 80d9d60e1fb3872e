#!/bin/sh
# Installs the Debian packages the kit needs, only those that are missing.
#   scripts/setup.sh build   compilers, CMake, Ninja, Bison, pkg-config, Qt 6 Widgets,
#                            QScintilla (Qt 6) and PCRE2 for the development environment
#   scripts/setup.sh test    build + GoogleTest + the Windows cross build and wine
#                            + a decimal-comma locale (de_DE.UTF-8) for a test
set -eu

profile=${1:-build}

pkgs="build-essential cmake ninja-build bison pkg-config qt6-base-dev libqscintilla2-qt6-dev libpcre2-dev"
case "$profile" in
  build) ;;
  test) pkgs="$pkgs libgtest-dev libgmock-dev googletest libbenchmark-dev tcc mingw-w64 wine wine32:i386 wine64 locales" ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

missing=""
for p in $pkgs; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  case "$missing" in
    *:i386*)
      # wine32 runs the 32-bit Windows programs; its packages are i386 ones.
      if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
      fi ;;
  esac
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

if [ "$profile" = test ]; then
  # The locales package ships the sources; the locale itself must be built.
  if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\{0,1\}8'; then
    echo "Generating the locale de_DE.UTF-8"
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
fi
