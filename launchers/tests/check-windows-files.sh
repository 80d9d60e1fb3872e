#!/bin/sh
# What the Control Panel and the system read from the Windows files besides
# the export names:
#   check-windows-files.sh <objdump> <windres> <zelmar.cpl> <zcanconf_shell.exe>
# the applet's ordinals (CPlApplet 1, XpSetup 2) and internal name, its icon 1
# (32 x 32, 16 colours), strings 3 and 4 and manifest; the launcher's version
# block and manifest; both manifests asking for the caller's privileges.
set -eu
objdump=$1
windres=$2
cpl=$3
exe=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
expect() {  # expect <file> <fixed text> <what>
    if ! grep -qF -- "$2" "$1"; then
        printf 'missing: %s (%s)\n' "$3" "$2"
        failed=1
    fi
}

"$objdump" -p "$cpl" >"$tmp/cpl.dump"
# The name table lists each name with its ordinal less the base.
sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$tmp/cpl.dump" >"$tmp/names"
expect "$tmp/cpl.dump" "Ordinal Base 			1" "ordinal base 1"
expect "$tmp/names" "[   0] CPlApplet" "CPlApplet at ordinal 1"
expect "$tmp/names" "[   1] XpSetup" "XpSetup at ordinal 2"
expect "$tmp/cpl.dump" " zelmar.cpl" "internal name zelmar.cpl"

"$windres" -i "$cpl" -O rc >"$tmp/cpl.rc"
expect "$tmp/cpl.rc" '3, "Zelmar Hardware"' "string 3"
expect "$tmp/cpl.rc" '4, "Configure and troubleshoot your Zelmar hardware"' "string 4"
expect "$tmp/cpl.rc" '1 14 /* RT_GROUP_ICON */' "icon 1"
expect "$tmp/cpl.rc" '"\040\040\020\000", 1, 4,' "a 32 x 32 icon of 16 colours"
expect "$tmp/cpl.rc" '2 24 /* RT_MANIFEST */' "the applet's manifest"
expect "$tmp/cpl.rc" 'asInvoker' "the caller's privileges"

"$windres" -i "$exe" -O rc >"$tmp/exe.rc"
expect "$tmp/exe.rc" 'VERSIONINFO' "the launcher's version block"
expect "$tmp/exe.rc" '1 24 /* RT_MANIFEST */' "the launcher's manifest"
expect "$tmp/exe.rc" 'asInvoker' "the caller's privileges"

if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "$cpl and $exe carry their ordinals and resources"
