#!/usr/bin/env bash
# The panel in the operator's language: started under a locale (or with
# --language), it speaks the words of that language's table through
# speech-dispatcher, asks the service for that language, and reads the
# frequency (F), the S-meter (S) and the band (B) in the order and with the
# gaps of the English read-outs. English when the option says so, and when the
# locale's language has no table.
#   test_language.sh de|es|en-option|unsupported
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/private_speechd.sh"
case=${1:?usage: test_language.sh de|es|en-option|unsupported}
need speech-dispatcher

# Each case: the panel's locale, its options, the language asked of the
# service, and the phrases expected: at start, then after F, S and B. The
# radio starts at 7.1 MHz LSB on 40 m with a signal over S9 (BG09 and the
# two units added with the preamp off). Only the panel gets the locale: the
# machine need not have it installed, which speech-dispatcher would refuse.
locale=()
options=()
case $case in
    de)
        locale=(LANG=de_DE.UTF-8)
        language=de
        start=$'Verbindung wird aufgebaut\nK3 drei Komma drei\nVorverstärker aus\nsieben Komma eins Megahertz LSB verbunden'
        f='sieben Komma eins Megahertz LSB'
        s='S neun plus'
        b='Band vierzig Meter'
        ;;
    es)
        locale=(LANG=es_ES.UTF-8)
        language=es
        start=$'conectando\nK3 tres coma tres\npreamplificador desactivado\nsiete coma uno megahercios LSB conectado'
        f='siete coma uno megahercios LSB'
        s='S nueve más'
        b='banda cuarenta metros'
        ;;
    en-option | unsupported)
        if [ "$case" = en-option ]; then
            locale=(LANG=de_DE.UTF-8 LANGUAGE=es)
            options=(--language en)
        else
            locale=(LANG=ja_JP.UTF-8)
        fi
        language=en
        start=$'connecting\nK3 three point three\npreamp off\nseven point one megahertz LSB connected'
        f='seven point one megahertz LSB'
        s='S nine plus'
        b='band forty metres'
        ;;
    *) fail "unknown case $case" ;;
esac

make_wave
write_config 1 38400
start_private_speechd "$WORK/speechd" capture language || fail "speech-dispatcher did not start"
start_xvfb
start_sim --model K3 --com 1 --smeter 9
(cd "$WORK" && exec env -u LC_ALL -u LC_MESSAGES -u LANGUAGE "${locale[@]}" "$VORLIN" --speech-log "$WORK/speech.log" --speech speech-dispatcher "${options[@]}") \
    >"$WORK/vorlin.out" 2>&1 &
VORLIN_PID=$!
STARTED_PIDS+=("$VORLIN_PID")
wait_connected

heard="$WORK/speechd/spoken.txt"
# The capture module writes "language: words" a phrase.
words() { sed 's/^[^:]*: //'; }
wait_for "$heard" ': [^:]*$' 10 'a phrase'
wait_for "$heard" "$(printf '%s' "$start" | tail -n 1)\$" 10 'the start-up phrase with the frequency'
[ "$(words <"$heard")" = "$start" ] || fail "start-up phrases: $(cat "$heard")"
# Every phrase in the chosen language's voice.
asked=$(cut -d: -f1 "$heard" | sort -u)
[ "$asked" = "$language" ] || fail "the service was asked for \"$asked\", not \"$language\""

# read_out KEY PHRASE: the key's read-out is one phrase, those words.
read_out() {
    local key=$1 phrase=$2 before
    before=$(wc -l <"$heard")
    press "$key"
    wait_for "$heard" "^$language: $phrase\$" 10 "the read-out of $key: \"$phrase\""
    [ "$(tail -n +"$((before + 1))" "$heard" | words)" = "$phrase" ] ||
        fail "$key read out: $(tail -n +"$((before + 1))" "$heard")"
}
read_out f "$f"
read_out s "$s"
read_out b "$b"

press Escape q
wait_vorlin_exit 10
