#!/usr/bin/env bash
# The panel speaks through a private PulseAudio that stops answering (SIGSTOP)
# in the middle of a phrase: the panel goes on answering keys, silently,
# speaks again once the sound server is back, and ends within 3 s when Q is
# pressed while the server is stopped.
source "$(dirname "$0")/e2e_lib.sh"
need pulseaudio pactl sox

make_wave
write_config 1 38400
# A short tone for every prompt of the vocabulary, so that a frequency read
# out is a phrase of a dozen recordings; the help a long one.
while IFS=$'\t' read -r file _; do
    case $file in '#'* | '') continue ;; esac
    sox -q -n -r 22050 -c 1 -b 16 "$WORK/wave/$file" synth 0.25 sine 440
done <"$(dirname "$0")/../../prompts/vocabulary.tsv"
sox -q -n -r 22050 -c 1 -b 16 "$WORK/wave/help.wav" synth 4 sine 440

# The sound server, on a socket of the test's own, playing into nothing.
source "$(dirname "$0")/private_pulse.sh"
start_private_pulse "$WORK/pulse" e2e || fail "no private sound server"
STARTED_PIDS+=("$PULSE_PID")
export PULSE_SERVER="unix:$WORK/pulse/native"
export SDL_AUDIODRIVER=pulseaudio
# One line for every foreground prompt given to a sound device, with when it
# started (-1 when the device did not start it).
export VORLIN_PROMPT_TIMES="$WORK/played.tsv"

stop_server() { kill -STOP "$PULSE_PID"; }
resume_server() { kill -CONT "$PULSE_PID"; }

# The prompts a sound device started: a start latency (column 3), or the
# silence before it (column 5), of 0 or more.
played() { awk -F'\t' '$3 >= 0 || $5 >= 0' "$WORK/played.tsv" 2>/dev/null | wc -l; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

start_xvfb
start_sim --model KX3 --com 1
start_vorlin
wait_connected
step lsb.wav f
[ "$(played)" -gt 0 ] || fail "the frequency was not played on the sound server before it stopped"

# The server stops while the frequency is read out. Each key is still
# answered: the radio gets its command and the prompts are said, silently.
mark
press f
sleep 0.5
stop_server
start=$(now_ms)
press F1
wait_for "$WORK/sim.log" '^PA1;$' 5 'PA1; after F1 with the sound server stopped'
wait_spoken on 5 '"preamp on" not said with the sound server stopped'
echo "F1 answered $(($(now_ms) - start)) ms after it was pressed (server stopped during the phrase before)"
mark
start=$(now_ms)
press F1
wait_spoken off 3 '"preamp off" not said within 3 s with the sound server stopped'
echo "F1 again answered in $(($(now_ms) - start)) ms"
n=0
until sim_since_mark | grep -qxF 'PA0;'; do
    [ $n -lt 40 ] || fail "no PA0; after the second F1"
    sleep 0.05
    n=$((n + 1))
done

# The server is back: the voice comes back with the next phrases.
resume_server
before=$(played)
n=0
until [ "$(played)" -gt "$before" ]; do
    [ $n -lt 10 ] || fail "no prompt was played on the sound server 10 phrases after it came back"
    step lsb.wav f
    n=$((n + 1))
done
echo "voice back after $n phrase(s)"

# Stopped again in a phrase and the help playing on: Q still ends the panel.
mark
press f
sleep 0.5
press h
sleep 0.2
stop_server
start=$(now_ms)
press q
wait_vorlin_exit 3
echo "ended $(($(now_ms) - start)) ms after Q with the sound server stopped"
spoken_since_mark | in_order "closing speech" help.wav quit
sim_since_mark | in_order "closing commands" "RX;"
resume_server
