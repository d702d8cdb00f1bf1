#!/bin/sh
# man_page.sh TEMPLATE PROGRAM OUTPUT: the manual page TEMPLATE with its
# @OPTIONS@ line replaced by the options PROGRAM --help lists, so that the
# manual and --help come from one source and cannot drift apart.
set -eu
template=$1
program=$2
output=$3

"$program" --help | awk '
    # Only the option lines after "Options:": "  --name ARG   text", then
    # continuation lines indented to the text.
    /^Options:/ { in_options = 1; next }
    !in_options { next }
    function roff(text) {
        gsub(/\\/, "\\e", text)
        gsub(/-/, "\\-", text)
        return text
    }
    function flush() {
        if (name == "") return
        print ".TP"
        if (arg != "") print ".B " roff(name) " \\fI" arg "\\fR"
        else print ".B " roff(name)
        text = description
        sub(/^[a-z]/, toupper(substr(text, 1, 1)), text)
        if (text !~ /\.$/) text = text "."
        print roff(text)
        name = ""
    }
    /^  --/ {
        flush()
        line = substr($0, 3)
        split_at = match(line, /  +/)
        head = split_at ? substr(line, 1, split_at - 1) : line
        description = split_at ? substr(line, split_at + RLENGTH) : ""
        n = split(head, words, " ")
        name = words[1]
        arg = n > 1 ? words[2] : ""
        next
    }
    /^       / && name != "" {
        text = $0
        sub(/^ +/, "", text)
        description = description " " text
        next
    }
    END { flush() }
' >"$output.options"

awk -v options="$output.options" '
    $0 == "@OPTIONS@" { while ((getline line < options) > 0) print line; next }
    { print }
' "$template" >"$output"
rm -f "$output.options"
grep -q '^\.B \\-\\-help' "$output" || { echo "man_page.sh: no options from $program --help" >&2; exit 1; }
