#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The bash completion of morvane, sourced into a plain bash (no bash-completion package): the
# words it offers for command lines set up by hand, in both grammars.
# Usage: completion_test.sh COMPLETION_FILE MORVANE
set -u
completion=$1 program=$2

# shellcheck source=/dev/null
. "$completion"
program=$(realpath "$program")

# File names are completed in a folder of known files.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch -- 'a b.txt' alpha.txt -dash.txt
[ "$(complete -p morvane)" = "complete -F _morvane morvane" ] ||
    { echo "FAIL: no completion registered for morvane" >&2; exit 1; }

failures=0

# The candidates for the last of the words after the program's name, sorted, one a line.
candidates()
{
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _morvane
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

# The blank-separated words of $1 (a blank in a word written as '\ '), one a line.
words_of()
{
    local items
    # Without -r, so that '\ ' stays inside a word.
    # shellcheck disable=SC2162
    read -a items <<<"$(tr '\n' ' ' <<<"$1")"
    printf '%s\n' "${items[@]}"
}

# Exactly these candidates for the words.
expect()
{
    local wanted=$1 got
    shift
    got=$(candidates "$@" | tr '\n' ' ' | sed 's/ $//')
    wanted=$(words_of "$wanted" | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$wanted" ]; then
        echo "FAIL: morvane $* -> [$got], expected [$wanted]" >&2
        failures=$((failures + 1))
    fi
}

# At least these candidates, and nothing that does not begin with the prefix.
expect_some()
{
    local prefix=$1 wanted=$2 got word
    shift 2
    got=$(candidates "$@")
    while read -r word; do
        if ! grep -qxF -- "$word" <<<"$got"; then
            echo "FAIL: morvane $* -> no $word among [${got//$'\n'/ }]" >&2
            failures=$((failures + 1))
        fi
    done < <(words_of "$wanted")
    if [ -n "$got" ] && grep -qv -- "^$prefix" <<<"$got"; then
        echo "FAIL: morvane $* -> [${got//$'\n'/ }] has words not starting with $prefix" >&2
        failures=$((failures + 1))
    fi
}

# Options, with long names and their beginnings.
expect '--no-phrases --no-glossary --no-shipped-glossary' --no-
expect '--chinese' -x s2t --chi
expect '--strict' -t BIG5 --st
expect '-f -t -x -o -i -c -l -h -V --from --to --chinese --no-phrases --no-glossary --no-shipped-glossary --output
    --in-place --drop --strict --report --list --detect --help --version --' -x s2t -
expect '--detect' --det
# Conversion names after -x in every way of writing it: alone, bundled, glued, as --chinese
# split at '=' by readline or kept whole, and as a beginning of --chinese.
expect 's2t s2tw s2twp' -x s2t
expect 'tw2s tw2sp tw2t' -ix tw
expect '-xt2s -xt2tw -xt2hk' -xt2
expect 'hk2s hk2t' --chinese = hk
expect 's2t t2s s2tw tw2s s2twp tw2sp s2hk hk2s t2tw tw2t t2hk hk2t' --chinese =
expect '--chinese=hk2s --chinese=hk2t' --chinese=hk
expect 'hk2s hk2t' --ch hk
# Encodings: names from the program's list and the common ones, in the case begun with, and
# code page numbers.
expect_some GB 'GBK GB18030 GB2312' -f GB
expect_some big 'big5 big5-hkscs' -x s2t -t big
expect_some 93 '932 936' --from 93
expect '65000 65001' --fr 6500
expect_some SHIFT 'SHIFT_JIS' -if SHIFT
expect 'auto' -f au
expect '' -t au
expect_some --to=UTF '--to=UTF-8 --to=UTF-16LE' --to=UTF
# Files: after options, after -o, after --.
expect 'a\ b.txt alpha.txt' -x s2t a
expect 'alpha.txt' -o al
expect 'alpha.txt' --report al
expect '-dash.txt' -x s2t -- -d
# Batch mode's switches, in the case begun with, and its files and code page numbers.
expect '/X /B /G /T /S /D /?' /
expect '/b' /b
expect '/X /B /G /T /S /D /?' /B /T /
expect_some '' 'alpha.txt -dash.txt' /B /T /S ''
expect 'a\ b.txt alpha.txt' /G /S big5.txt /d a
expect '932 936' /X 93
expect '1250 1251 1252 1253 1254 1255 1256 1257 1258' /x 936 125
# The first word is an option or a switch, never a file.
expect_some '' '-x --chinese /B /X' ''

if [ "$failures" -ne 0 ]; then
    echo "$failures completion checks failed" >&2
    exit 1
fi
echo "bash completion: all checks passed"
