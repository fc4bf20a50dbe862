#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Formats the C++ sources with the project's .clang-format (`make format`), or with --check
# lists the files that are not formatted and fails (`make format-check`, run by CI).
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    bad=0
    for f in $files; do
        if ! clang-format --style=file "$f" | cmp -s - "$f"; then
            echo "not formatted: $f"
            bad=1
        fi
    done
    [ "$bad" -eq 0 ] || { echo "run 'make format' to format them" >&2; exit 1; }
else
    # shellcheck disable=SC2086
    clang-format --style=file -i $files
fi
