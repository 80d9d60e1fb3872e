#!/bin/sh
# Compiles the same scripts with the Linux and the Windows build of the
# compiler, each both as the qsc program and as the zmasco library driven by a
# host program (zmhost), and checks that all four give the same exit code, the
# same messages on standard output and standard error, and byte-identical
# files (containers, and any file left behind).
#
#   compare.sh <linux bin folder> <windows bin folder> <work folder> <runner...>
#
# <runner...> is the command that runs a Windows program (cmake/wine-run.sh and
# its prefix), with absolute paths: the programs run in the cases' folders.
# The cases are the lines of cases.txt; each runs in a fresh copy of samples/
# and the scripts of examples/. The UTC clock is fixed through
# ZELMAR_FIXED_UTC, and ZELMAR_QSC_KEYS names a key file made from the crypto
# layer's test key pairs, so enciphered containers can be compared too.
set -eu

if [ $# -lt 4 ]; then
    echo "usage: $0 <linux bin> <windows bin> <work folder> <runner...>" >&2
    exit 2
fi
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
work=$3
shift 3

# Words are kept quoted for eval, so that paths with blanks survive.
quote() {
    printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}
runner=""
for word in "$@"; do
    runner="$runner $(quote "$word")"
done

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cases_file=$here/cases.txt

for f in "$linux_bin/qsc" "$linux_bin/zmhost" "$windows_bin/qsc.exe" "$windows_bin/zmhost.exe"; do
    if [ ! -f "$f" ]; then
        echo "missing $f (build both trees first)" >&2
        exit 2
    fi
done

rm -rf "$work"
mkdir -p "$work/template"
cp -R "$here/samples/." "$work/template/"
cp "$root"/examples/*.q "$work/template/"
# The public keys of the test key pairs, in the compiler's key file format.
{
    echo "exponent 11"
    awk '!/^#/ && NF >= 2 { print "key", $1, $2 }' \
        "$root/compiler/crypto/tests/data/rsa_test_pairs.txt"
} >"$work/template/keys.txt"

# Runs one way of compiling in folder $2: run <way> <folder> <args...>;
# leaves <folder>.out, .err and .rc beside the folder.
run() {
    way=$1
    dir=$2
    shift 2
    set +e
    case $way in
    linux-qsc) (cd "$dir" && exec "$linux_bin/qsc" "$@") ;;
    linux-zmasco) (cd "$dir" && exec "$linux_bin/zmhost" "$@") ;;
    windows-qsc) (cd "$dir" && eval "exec $runner \"\$windows_bin/qsc.exe\" \"\$@\"") ;;
    windows-zmasco) (cd "$dir" && eval "exec $runner \"\$windows_bin/zmhost.exe\" \"\$@\"") ;;
    esac >"$dir.out" 2>"$dir.err" </dev/null
    echo $? >"$dir.rc"
    set -e
}

# Messages compared as text: Windows programs end their lines with CR LF, and
# the usage text carries the date its build was made.
normalise() {
    if [ "$2" = windows ]; then
        sed 's/\r$//' "$1"
    else
        cat "$1"
    fi | sed 's/^\(This is version [0-9.]* built on \).*\.$/\1<build date>./'
}

failures=0
count=0
failed_names=""
# Each line: <expected exit code or *> <name> [VAR=value ...] <arguments...>
while IFS= read -r line || [ -n "$line" ]; do
    case $line in '' | '#'*) continue ;; esac
    set -f # a * is an expectation, not a file pattern
    eval "set -- $line"
    set +f
    expect=$1
    name=$2
    shift 2
    vars=""
    while [ $# -gt 0 ]; do
        case $1 in
        [A-Z]*=*)
            vars="$vars $(quote "$1")"
            shift
            ;;
        *) break ;;
        esac
    done
    count=$((count + 1))
    case_dir=$work/$name
    mkdir -p "$case_dir"
    for way in linux-qsc windows-qsc linux-zmasco windows-zmasco; do
        cp -R "$work/template" "$case_dir/$way"
        # Linux and Windows programs see the same environment (wine passes it
        # on); include folders come from -L only, never from ZELMAR_QDIR or
        # the registry.
        (
            unset ZELMAR_QDIR
            export ZELMAR_FIXED_UTC="2023-03-30 20:50:34" ZELMAR_QSC_KEYS=keys.txt
            export ZELMAR_REGISTRY="$case_dir/$way.reg"
            [ -z "$vars" ] || eval "export $vars"
            run "$way" "$case_dir/$way" "$@"
        )
    done
    problems=""
    ref=$case_dir/linux-qsc
    ref_rc=$(cat "$ref.rc")
    if [ "$expect" != "*" ] && [ "$ref_rc" != "$expect" ]; then
        problems="$problems
  linux-qsc exit code $ref_rc, expected $expect"
    fi
    normalise "$ref.out" linux >"$ref.out.txt"
    normalise "$ref.err" linux >"$ref.err.txt"
    for way in windows-qsc linux-zmasco windows-zmasco; do
        other=$case_dir/$way
        rc=$(cat "$other.rc")
        if [ "$rc" != "$ref_rc" ]; then
            problems="$problems
  $way exit code $rc, linux-qsc $ref_rc"
        fi
        normalise "$other.out" "${way%%-*}" >"$other.out.txt"
        normalise "$other.err" "${way%%-*}" >"$other.err.txt"
        for stream in out err; do
            if ! cmp -s "$ref.$stream.txt" "$other.$stream.txt"; then
                problems="$problems
  $way standard $stream differs:
$(diff -u "$ref.$stream.txt" "$other.$stream.txt" | sed 's/^/    /')"
            fi
        done
        if ! diff -r -q "$ref" "$other" >"$other.files" 2>&1; then
            problems="$problems
  $way files differ:
$(sed 's/^/    /' "$other.files")"
            for f in $(cd "$ref" && find . -name '*.qxe'); do
                if [ -f "$other/$f" ] && ! cmp -s "$ref/$f" "$other/$f"; then
                    problems="$problems
    $f, linux-qsc:
$("$linux_bin/qxelist" "$ref/$f" | sed 's/^/      /')
    $f, $way:
$("$linux_bin/qxelist" "$other/$f" | sed 's/^/      /')"
                fi
            done
        fi
    done
    if [ -n "$problems" ]; then
        failures=$((failures + 1))
        failed_names="$failed_names $name"
        echo "FAIL $name ($line)$problems"
    else
        echo "ok   $name: exit code $ref_rc, $(cd "$ref" && find . -name '*.qxe' | wc -l) container(s)"
        rm -rf "$case_dir"
    fi
done <"$cases_file"

if [ "$count" -eq 0 ]; then
    echo "no cases in $cases_file" >&2
    exit 1
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures of $count cases differ:$failed_names (folders kept in $work)"
    exit 1
fi
echo "all $count cases give the same results on Linux and Windows"
rm -rf "$work"
