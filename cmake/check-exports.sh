#!/bin/sh
# Compares the names a built shared library exports with a list kept in the
# repository (one name a line; blank lines and lines starting with # ignored):
#   check-exports.sh pe <objdump> <library.dll> <list>   export table of a DLL
#   check-exports.sh elf <nm> <library.so> <list>        dynamic symbols of a .so
# Both missing and extra names fail; a name must match exactly (a decorated
# name such as _f@8 is another name than f).
set -eu
if [ $# -ne 4 ]; then
    echo "usage: $0 pe|elf <tool> <library> <list>" >&2
    exit 2
fi
mode=$1
tool=$2
library=$3
list=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

case $mode in
pe)
    if ! "$tool" -p "$library" >"$tmp/dump"; then
        echo "$tool -p $library failed" >&2
        exit 1
    fi
    # The names follow "[Ordinal/Name Pointer] Table", one "[ n] name" line
    # each, up to the next empty line.
    awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
         on && NF == 0 { exit }
         on && /^[ \t]*\[ *[0-9]+\] / { sub(/^[ \t]*\[ *[0-9]+\] /, ""); print }' \
        "$tmp/dump" >"$tmp/names"
    ;;
elf)
    if ! "$tool" -D --defined-only "$library" >"$tmp/dump"; then
        echo "$tool -D --defined-only $library failed" >&2
        exit 1
    fi
    awk 'NF >= 3 { print $3 }' "$tmp/dump" >"$tmp/names"
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

LC_ALL=C sort "$tmp/names" >"$tmp/actual"
grep -v '^#' "$list" | sed -e 's/[ \t]*$//' -e '/^$/d' | LC_ALL=C sort >"$tmp/expected"
if ! cmp -s "$tmp/expected" "$tmp/actual"; then
    echo "The exports of $library differ from $list:"
    LC_ALL=C comm -23 "$tmp/expected" "$tmp/actual" | sed 's/^/  missing: /'
    LC_ALL=C comm -13 "$tmp/expected" "$tmp/actual" | sed 's/^/  extra:   /'
    exit 1
fi
echo "$library exports exactly:"
sed 's/^/  /' "$tmp/actual"
