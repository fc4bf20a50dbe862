#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a scratch prefix and uses the library from there as a user would: a
# program built through pkg-config alone, the soname, the exported symbols (the public namespace
# only), and the Python module imported by the system's interpreter.
# Usage: installed_library_test.sh BUILD_DIR SOURCE_DIR CMAKE CXX PYTHON|-
set -eu
build=$1 source=$2 cmake=$3 cxx=$4 python=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install"; }
pc=$(find "$prefix" -name morvane.pc)
[ -n "$pc" ] || fail "no morvane.pc installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$prefix/include/morvane/morvane.h" ] || fail "header not installed"

# The soname carries the major version; the development link points at it.
lib=$(readlink -f "$libdir/libmorvane.so")
[ -f "$lib" ] || fail "no libmorvane.so in $libdir"
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = libmorvane.so.1 ] || fail "soname: $soname"
[ -e "$libdir/$soname" ] || fail "no $soname link"

# Everything the library defines and exports is in the public namespace.
others=$(nm -D --defined-only -C "$lib" | awk '$2 != "A" { $1 = ""; $2 = ""; print }' |
    grep -v '^ *morvane::abi1::' | grep -v '^ *\(typeinfo\|vtable\) \(name \)\?for morvane::abi1::' || true)
[ -z "$others" ] || fail "exported beyond morvane::abi1: $(echo "$others" | head -5)"

# A consumer built with nothing but what pkg-config says, moved prefix and all.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
flags=$(pkg-config --cflags --libs morvane) || fail "pkg-config"
[ "$(pkg-config --modversion morvane)" = 1.1.0 ] || fail "pkg-config version"
# shellcheck disable=SC2086
"$cxx" -std=c++17 -Wall -Wextra -Werror -o "$scratch/consumer" "$source/tests/lib/consumer/consumer.cpp" \
    $flags -Wl,-rpath,"$libdir" || fail "the consumer does not build"
printf '\272\272\327\326\315\267\267\242\n' >"$scratch/in.gbk"          # 汉字头发 in GBK
printf '\272\176\246\162\300\131\276\166\n' >"$scratch/expected.big5"   # 漢字頭髮 in BIG5
"$scratch/consumer" GBK BIG5 s2t <"$scratch/in.gbk" >"$scratch/out.big5" || fail "consumer run"
cmp "$scratch/expected.big5" "$scratch/out.big5" || fail "consumer wrote the wrong bytes"
set +e
"$scratch/consumer" NO-SUCH UTF-8 </dev/null 2>"$scratch/err"
status=$?
set -e
[ "$status" = 1 ] && grep -q "unknown encoding" "$scratch/err" || fail "unknown encoding: $status"

# The Python module from the installed tree, by the system's interpreter.
if [ "$python" != - ]; then
    module=$(find "$prefix" -name 'morvane.cpython-*.so')
    [ -n "$module" ] || fail "the Python module is not installed"
    got=$(PYTHONPATH=$(dirname "$module") "$python" -c \
        'import morvane, sys; sys.stdout.write(morvane.convert("\u6c49\u5b57", "s2t") + " " + morvane.__file__)')
    case "$got" in "漢字 $prefix/"*) ;; *) fail "installed module: $got" ;; esac
fi
echo "installed library, pkg-config consumer, exported symbols and Python module: all fine"
