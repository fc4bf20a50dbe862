#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package from the build tree into a scratch folder, checks its name, its
# declared dependencies, its file list and its copyright file, unpacks it and runs the batch
# mode of the program inside.
# Usage: deb_test.sh BUILD_DIR VERSION CPACK
set -eu
build=$1 version=$2 cpack=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home"
mkdir -p "$HOME"

fail() { echo "FAIL: $*" >&2; exit 1; }

# -B keeps the package and CPack's work files out of the build folder.
"$cpack" --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$scratch/out/morvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$scratch/out" >&2; fail "no $(basename "$deb")"; }

dpkg-deb -I "$deb" >"$scratch/info"
field() { sed -n "s/^ $1: //p" "$scratch/info"; }
[ "$(field Package)" = morvane ] || fail "package name: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version: $(field Version)"
depends=$(field Depends)
for needed in libqt6widgets6 libc6 qt6-qpa-plugins fonts-noto-cjk; do
    echo "$depends" | grep -q "\\b$needed\\b" || fail "Depends lacks $needed: $depends"
done

# Everything under /usr and owned by root, so apt can install and remove it cleanly.
dpkg-deb -c "$deb" >"$scratch/contents"
outside=$(awk '$6 !~ /^\.\/(usr\/.*)?$/ {print $6}' "$scratch/contents")
[ -z "$outside" ] || fail "files outside /usr: $outside"
owners=$(awk '$2 != "root/root" {print $6}' "$scratch/contents")
[ -z "$owners" ] || fail "files not owned by root: $owners"
for file in usr/bin/morvane usr/libexec/morvane-window usr/share/applications/morvane.desktop \
    usr/share/metainfo/io.github.morvane.Morvane.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/morvane.svg \
    usr/share/icons/hicolor/48x48/apps/morvane.png usr/share/man/man1/morvane.1.gz \
    usr/share/doc/morvane/copyright usr/share/bash-completion/completions/morvane; do
    grep -q " \./$file\$" "$scratch/contents" || fail "not in the package: $file"
done

dpkg -x "$deb" "$scratch/root"

# The copyright file in Debian's machine-readable format: the format's header, and in each
# Files paragraph a Copyright and a License whose text a stand-alone License paragraph holds.
copyright=$scratch/root/usr/share/doc/morvane/copyright
[ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file lacks the machine-readable format's header"
problems=$(awk '
    function check() {
        if (files && !copyright) print "a Files paragraph without Copyright"
        if (files && license == "") print "a Files paragraph without License"
        if (files) used[license] = 1
        else if (license != "" && text) defined[license] = 1
        files = copyright = text = 0; license = ""
    }
    /^$/ { check(); next }
    /^Files:/ { files = 1 }
    /^Copyright:/ { copyright = 1 }
    /^License:/ { license = $2 }
    /^ / && license != "" { text = 1 }
    END { check(); for (l in used) if (!(l in defined)) print "no text for licence " l }
' "$copyright")
[ -z "$problems" ] || fail "copyright file: $problems"
grep -q '^License: Apache-2.0$' "$copyright" || fail "the copyright file does not name Apache-2.0"
program=$scratch/root/usr/bin/morvane
printf '\344\270\255\346\226\207 text\n' >"$scratch/utf8.txt"           # "中文 text" in UTF-8
printf '\326\320\316\304 text\n' >"$scratch/expected.txt"               # the same in GBK
"$program" /X 65001 936 /S "$scratch/utf8.txt" /D "$scratch/gbk.txt" ||
    fail "the packaged program's batch conversion exited with $?"
cmp "$scratch/expected.txt" "$scratch/gbk.txt" || fail "batch conversion wrote the wrong bytes"

# The library for programs built against it, and the Python module where Debian's interpreter
# finds packaged modules, loaded from the unpacked package.
for file in usr/include/morvane/morvane.h 'usr/lib/\(.*/\)\?pkgconfig/morvane.pc' \
    'usr/lib/\(.*/\)\?libmorvane.so.1'; do
    grep -q " \./$file\( -> .*\)\?\$" "$scratch/contents" || fail "not in the package: $file"
done
if ls "$build"/python/morvane.cpython-*.so >/dev/null 2>&1; then
    module=$(ls "$scratch"/root/usr/lib/python3/dist-packages/morvane.cpython-*.so 2>/dev/null) ||
        fail "the Python module is not in usr/lib/python3/dist-packages"
    got=$(PYTHONPATH=$(dirname "$module") /usr/bin/python3 -c \
        'import morvane, sys; sys.stdout.write(morvane.convert("\u6c49\u5b57", "s2t"))')
    [ "$got" = "漢字" ] || fail "the packaged Python module converts to '$got'"
    echo "$(field Recommends)" | grep -q "python3 (>= 3" || fail "Recommends lacks python3"
fi
echo "$(basename "$deb"): name, Depends, contents, batch mode, library and Python module fine"
