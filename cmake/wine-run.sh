#!/bin/sh
# Runs a Windows program under wine for the cross builds' tests:
#   wine-run.sh <prefix folder> <program> [arguments...]
# The prefix lives in the build tree and is set up once, under a lock, so that
# parallel test runs share it. Nothing is shown on a display and wine's own
# diagnostics stay quiet; the program's exit code is passed on.
set -eu
prefix=$1
shift

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# Wine takes the Windows locale and the conversion of arguments and file names
# from the Unix locale: one fixed locale, so runs agree whatever the shell has.
export LC_ALL=C.UTF-8
unset LANGUAGE
# No downloads or dialogs for the .NET and HTML engines, which no test needs.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/.zk-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.zk-ready" ]; then
      wineboot -i >/dev/null 2>&1
      # A crashing test prints its failure instead of opening the crash dialog.
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
      touch "$prefix/.zk-ready"
    fi
  ) 9>"$prefix.lock"
fi

exec wine "$@"
