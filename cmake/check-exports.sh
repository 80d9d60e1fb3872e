#!/bin/sh
# Compares the names a built shared library exports with a list kept in the
# repository (one name a line; blank lines and lines starting with # ignored):
#   check-exports.sh pe <objdump> <library.dll> <list>   export table of a DLL
#   check-exports.sh elf <nm> <library.so> <list>        dynamic symbols of a .so
# Both missing and extra names fail; a name must match exactly (a decorated
# name such as _f@8 is another name than f). In a DLL's list a name may be
# followed by blanks and its ordinal ("f @1"): the DLL must export it at that
# ordinal (a decorated name such as _f@8 carries no blank before its @).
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
    # Each entry's bracketed number is its ordinal less the ordinal base.
    awk '/^Ordinal Base/ { base = $3 }
         /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
         on && NF == 0 { exit }
         on && /^[ \t]*\[ *[0-9]+\] / { n = $0; sub(/^[ \t]*\[ */, "", n); sub(/\].*/, "", n)
                                          print $NF " @" n + base }' \
        "$tmp/dump" >"$tmp/ordinals"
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
grep -v '^#' "$list" | sed -e 's/[ \t]*$//' -e '/^$/d' >"$tmp/listed"
sed -e 's/[[:blank:]][[:blank:]]*@[0-9]*$//' "$tmp/listed" | LC_ALL=C sort >"$tmp/expected"
grep '[[:blank:]]@[0-9]*$' "$tmp/listed" | sed -e 's/[[:blank:]][[:blank:]]*@/ @/' | LC_ALL=C sort >"$tmp/wanted" || true
if [ -s "$tmp/wanted" ]; then
    if [ "$mode" != pe ]; then
        echo "$list gives ordinals, which only a DLL has" >&2
        exit 2
    fi
    LC_ALL=C sort "$tmp/ordinals" >"$tmp/numbered"
    if [ -n "$(LC_ALL=C comm -23 "$tmp/wanted" "$tmp/numbered")" ]; then
        echo "The ordinals of $library differ from $list:"
        LC_ALL=C comm -23 "$tmp/wanted" "$tmp/numbered" | sed 's/^/  wanted: /'
        for name in $(LC_ALL=C comm -23 "$tmp/wanted" "$tmp/numbered" | cut -d' ' -f1); do
            grep "^$name @" "$tmp/numbered" | sed 's/^/  found:  /'
        done
        exit 1
    fi
fi
if ! cmp -s "$tmp/expected" "$tmp/actual"; then
    echo "The exports of $library differ from $list:"
    LC_ALL=C comm -23 "$tmp/expected" "$tmp/actual" | sed 's/^/  missing: /'
    LC_ALL=C comm -13 "$tmp/expected" "$tmp/actual" | sed 's/^/  extra:   /'
    exit 1
fi
echo "$library exports exactly:"
sed 's/^/  /' "$tmp/actual"
if [ -s "$tmp/wanted" ]; then
    echo "at the ordinals:"
    sed 's/^/  /' "$tmp/wanted"
fi
