#!/usr/bin/env bash
# test_man_pages.sh BUILD: vorlin's and kestrava's manual pages list exactly
# the options their --help lists, and man renders each page without a
# warning.
set -euo pipefail
build=${1:?build folder}
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

for program in vorlin kestrava; do
    page="$build/man/$program.1"
    [ -f "$page" ] || {
        fail "no $page"
        continue
    }
    from_help=$("$build/$program" --help | sed -n '/^Options:/,$p' | grep -o '^  --[a-z-]*' | sed 's/^ *//' | sort)
    # The option entries: a ".TP" line, then the option in bold.
    from_page=$(awk 'prev == ".TP" { print } { prev = $0 }' "$page" | grep -o '^\.B \\-\\-[a-z\\-]*' |
        sed 's/^\.B //; s/\\-/-/g' | sort)
    [ -n "$from_help" ] || fail "$program --help lists no options"
    if [ "$from_help" != "$from_page" ]; then
        fail "$program: --help and the manual page differ:"
        diff <(echo "$from_help") <(echo "$from_page") || true
    fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man warns about $program.1: $warnings"
    echo "$program: $(echo "$from_help" | wc -l) options in --help and the manual page"
done
exit $failed
