#!/usr/bin/env bash
# Other programs work the radio through --cat-link while the panel reads out
# without a pause: F and O in turn, each pressed as the read-out before it
# ends, so the panel is always in a phrase, heard for real:
#   recordings:  the recorded voice played on a private PulseAudio (null sink);
#   own-speech:  --speech speech-dispatcher, a private speech-dispatcher whose
#                espeak-ng speaks to that PulseAudio.
# Meanwhile:
#   (a) rigctl sessions, each opening the port as hamlib does, reading the
#       frequency, setting band and mode and reading both back;
#   (b) rigctld holding the port with two clients at once, one reading the
#       frequency every second, one changing band and mode
#       (rigctld_clients.py).
# Every request must be answered, with what was set, at hamlib's own waits;
# the panel follows what the programs set: its polls see the frequency, and
# F speaks it with the mode. The times of the sessions and requests are
# printed and not judged (scripts/bench.sh measures them).
E2E_DEADLINE=150
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/private_pulse.sh"
variant=${1:?usage: test_cat_link_speaking.sh recordings|own-speech}
need rigctl rigctld python3 pulseaudio

# The whole recorded voice, so that each read-out takes as long as the
# operator hears it.
[ -f "${VOICE_DIR:-}/mhz.wav" ] || fail "no recorded voice in ${VOICE_DIR:-VOICE_DIR} (the build makes it)"
mkdir -p "$WORK/wave"
cp "$VOICE_DIR"/*.wav "$WORK/wave/"
write_config 1 38400 0 1
start_private_pulse "$WORK/pulse" e2e || fail "no private sound server"
STARTED_PIDS+=("$PULSE_PID")
export PULSE_SERVER="unix:$WORK/pulse/native"
speech=()
case $variant in
    recordings)
        export SDL_AUDIODRIVER=pulseaudio
        # One line per prompt given to the sound device: shows the voice
        # really went to the sound server.
        export VORLIN_PROMPT_TIMES="$WORK/played.tsv"
        ;;
    own-speech)
        need speech-dispatcher
        source "$(dirname "$0")/private_speechd.sh"
        SPEECHD_AUDIO=pulse start_private_speechd "$WORK/speechd" espeak-ng || fail "speech-dispatcher did not start"
        speech=(--speech speech-dispatcher)
        ;;
    *) fail "unknown variant $variant" ;;
esac
link=$WORK/cat-link
start_xvfb
start_sim --model KX3 --com 1
start_vorlin --cat-link "$link" "${speech[@]}"
wait_connected

problems=()
problem() {
    echo "PROBLEM: $*"
    problems+=("$*")
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Prompts said so far; "delay" is the panel's wait for the radio, not speech.
lines() { grep -cv $'\tdelay$' "$WORK/speech.log" || true; }

# The talker: F and O in turn. The end of a read-out is its "mhz" (F: the
# frequency, then the mode) or its "is" (O: "options", those on, "tuner is"
# on or off); the next key goes in as that is said, so the panel goes from
# one read-out to the next with one key at most waiting.
start_talker() {
    rm -f "$WORK/talk.stop"
    (
        keys=(f o)
        from=$(wc -l <"$WORK/speech.log")
        ends() { tail -n +"$((from + 1))" "$WORK/speech.log" | cut -f2 | grep -cxE 'mhz|is'; }
        pressed=0
        while [ ! -e "$WORK/talk.stop" ]; do
            xdotool key "${keys[pressed % 2]}"
            pressed=$((pressed + 1))
            n=0
            until [ "$(ends)" -ge $pressed ] || [ -e "$WORK/talk.stop" ] || [ $n -ge 300 ]; do
                sleep 0.05
                n=$((n + 1))
            done
            [ $n -lt 300 ] || echo "a read-out did not end within 15 s" >>"$WORK/talk.notes"
        done
        # The last key's read-out too: own speech logs a phrase when it
        # begins, so a key still waiting behind one would speak later.
        n=0
        until [ "$(ends)" -ge $pressed ] || [ $n -ge 300 ]; do
            sleep 0.05
            n=$((n + 1))
        done
        echo "$pressed" >"$WORK/talk.count"
    ) &
    TALKER=$!
    STARTED_PIDS+=("$TALKER")
}
# Stops the talker and waits until the panel has said its last read-out:
# no new prompt for 1.5 s.
stop_talker() {
    : >"$WORK/talk.stop"
    wait "$TALKER" || true
    local count last=-1 still=0 n=0
    while [ $still -lt 30 ]; do
        if [ $n -ge 400 ]; then
            problem "the panel spoke on for 20 s after the last key"
            break
        fi
        n=$((n + 1))
        count=$(lines)
        if [ "$count" = "$last" ]; then
            still=$((still + 1))
        else
            still=0
        fi
        last=$count
        sleep 0.05
    done
    [ ! -s "$WORK/talk.notes" ] || problem "the talker: $(sort -u "$WORK/talk.notes")"
    rm -f "$WORK/talk.notes"
    echo "the talker pressed $(cat "$WORK/talk.count") keys"
    # Two keys at least: the first read-out reached its end, so the keys
    # went to the panel and it spoke.
    [ "$(cat "$WORK/talk.count")" -ge 2 ] || problem "the talker's first read-out never ended: was the panel speaking?"
}

# follows HZ11 PROMPT...: the panel's polls show the frequency, and F, alone,
# speaks exactly these prompts.
follows() {
    local hz=$1 want
    shift
    want="$*"
    local n=0
    until [ "$(grep -a '^RX=FA' "$WORK/debug.dat" | tail -n 1 | tr -d '\r')" = "RX=FA$hz;" ]; do
        if [ $n -ge 200 ]; then
            problem "the panel's polls never showed FA$hz"
            return
        fi
        sleep 0.05
        n=$((n + 1))
    done
    mark
    press f
    wait_spoken mhz 10 "F spoke no frequency"
    # The mode comes after "mhz".
    n=0
    until spoken_since_mark | sed '1,/^mhz$/d' | grep -q .; do
        [ $n -lt 100 ] || break
        sleep 0.05
        n=$((n + 1))
    done
    sleep 0.3
    local said
    said=$(spoken_since_mark | grep -vx delay | tr '\n' ' ' | sed 's/ $//')
    [ "$said" = "$want" ] || problem "F said \"$said\", not \"$want\""
}

# ---- (a) rigctl sessions while the panel reads out
start_talker
sleep 1
# Each row: the frequency and mode set; the session reads the frequency
# before it, so it also shows the previous row reached the radio.
sessions=("14076000 USB" "7030000 CW" "3573000 LSB" "21074000 USB")
previous=7100000
times=()
for row in "${sessions[@]}"; do
    read -r hz mode <<<"$row"
    start=$(now_ms)
    rc=0
    # Hamlib's own waits; no answers from its cache, so every reading asks
    # the radio through the panel.
    timeout 30 rigctl -m 2045 -r "$link" -s 38400 -C cache_timeout=0 f F "$hz" f M "$mode" 0 m \
        >"$WORK/rigctl.out" 2>"$WORK/rigctl.err" || rc=$?
    took=$(($(now_ms) - start))
    times+=("$took")
    got=$(head -n 3 "$WORK/rigctl.out" | tr '\n' ' ' | sed 's/ $//')
    echo "rigctl f F $hz f M $mode 0 m: $took ms, exit $rc, \"$got\""
    if [ "$got" != "$previous $hz $mode" ] || [ $rc -ne 0 ] || grep -qi error "$WORK/rigctl.err"; then
        problem "rigctl session setting $hz $mode (exit $rc) answered \"$got\", not \"$previous $hz $mode\": $(tail -n 2 "$WORK/rigctl.err" | tr '\n' ' ')"
    fi
    previous=$hz
done
echo "rigctl sessions while speaking, ms: ${times[*]} (median $(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((${#times[@]} + 1) / 2))p"))"
stop_talker
follows 00021074000 2 1 point 0 7 4 mhz usb.wav

# ---- (b) rigctld and two clients while the panel reads out
# rigctld opens the port while the panel is quiet (sessions opening it
# during a read-out are (a)'s), and answers one reading first.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# No answers from rigctld's cache: every reading goes through the panel.
rigctld -m 2045 -r "$link" -s 38400 -C cache_timeout=0 -T 127.0.0.1 -t "$port" >"$WORK/rigctld.out" 2>&1 &
STARTED_PIDS+=($!)
n=0
until timeout 10 rigctl -m 2 -r "127.0.0.1:$port" f >/dev/null 2>&1; do
    [ $n -lt 20 ] || fail "rigctld answered nothing on port $port: $(tail -n 3 "$WORK/rigctld.out")"
    sleep 0.5
    n=$((n + 1))
done
start_talker
sleep 1
rc=0
timeout 60 python3 "$(dirname "$0")/rigctld_clients.py" "$port" --timeout 10 --start-hz 21074000 \
    14074000:USB 18100000:USB 3573000:LSB 7074000:LSB >"$WORK/clients.out" 2>&1 || rc=$?
grep -E '^(reader|setter): ' "$WORK/clients.out" || true
[ $rc -eq 0 ] || problem "rigctld's clients (exit $rc): $(grep '^FAILED' "$WORK/clients.out" | head -n 5 | tr '\n' ' ')"
stop_talker
follows 00007074000 7 point 0 7 4 mhz lsb.wav

# The voice went where the variant says.
if [ "$variant" = recordings ]; then
    played=$(awk -F'\t' '$1 != "delay" && ($3 >= 0 || $5 >= 0)' "$WORK/played.tsv" 2>/dev/null | wc -l)
    echo "$played prompts played on the sound server"
    [ "$played" -gt 20 ] || problem "only $played prompts reached the sound server"
elif grep -q recordings "$WORK/vorlin.out"; then
    problem "the panel fell back to the recordings: $(cat "$WORK/vorlin.out")"
fi

if [ ${#problems[@]} -gt 0 ]; then
    echo "---- rigctld clients"
    cat "$WORK/clients.out" 2>/dev/null || true
    echo "---- debug.dat without the panel's own polls"
    grep -av '^TX=FA;\|^TX=BG;\|^RX=FA[0-9]*;\|^RX=BG[0-9]*;' "$WORK/debug.dat" | tail -n 80 | cat -v
    fail "${#problems[@]} problems: ${problems[*]}"
fi
quit_within 10
