#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages of the named lists of packages/ that are missing, and nothing
# else: tools/install-packages.sh run test   (packages/run.txt and packages/test.txt).
set -eu
folder="$(dirname "$0")/../packages"
[ $# -gt 0 ] || { echo "usage: $0 LIST... (lists: $(cd "$folder" && ls *.txt | sed 's/\.txt$//' | tr '\n' ' '))" >&2; exit 2; }
missing=""
for name in "$@"; do
    list="$folder/$name.txt"
    [ -f "$list" ] || { echo "$0: no package list $list" >&2; exit 2; }
    for pkg in $(grep -v '^#' "$list" | grep -v '^$'); do
        case " $missing " in *" $pkg "*) continue ;; esac
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $pkg"
        fi
    done
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
