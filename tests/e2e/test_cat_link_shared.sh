#!/usr/bin/env bash
# Several programs share the radio through the panel: hamlib's rigctld holds
# the --cat-link port, and two network clients use it at once, one reading
# the frequency over and over (a logger), the other setting it (a
# digital-mode program changing band). Meanwhile the panel's own keys are
# still answered. Every reading must be a frequency one of the clients set
# (no client gets another's answer), the last setting must reach the radio,
# and the panel must follow it. The counts of answered and failed requests
# per client are printed.
E2E_DEADLINE=150
source "$(dirname "$0")/e2e_lib.sh"
need rigctl rigctld python3

make_wave
write_config 1 38400 0 1
link=$WORK/cat-link
start_xvfb
start_sim --model KX3 --com 1
start_vorlin --cat-link "$link"
wait_connected

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# No answers from rigctld's cache: every reading goes through the panel.
rigctld -m 2045 -r "$link" -s 38400 -C cache_timeout=0 -T 127.0.0.1 -t "$port" >"$WORK/rigctld.out" 2>&1 &
STARTED_PIDS+=($!)
n=0
until rigctl -m 2 -r "127.0.0.1:$port" f >/dev/null 2>&1; do
    [ $n -lt 40 ] || fail "rigctld answered nothing on port $port: $(tail -n 3 "$WORK/rigctld.out")"
    sleep 0.5
    n=$((n + 1))
done

# The reader: 30 readings on one connection. The setter: five band changes,
# each read back, on another connection at the same time.
reads=()
for ((i = 0; i < 30; i++)); do
    reads+=(f)
done
sets=(14076000 7074000 10136000 18100000 21074000)
set_args=()
for hz in "${sets[@]}"; do
    set_args+=(F "$hz" f)
done
(cd "$WORK" && exec rigctl -m 2 -r "127.0.0.1:$port" -C cache_timeout=0 "${reads[@]}") >"$WORK/reader.out" 2>"$WORK/reader.err" &
reader=$!
clients_started=$SECONDS
STARTED_PIDS+=("$reader")
(cd "$WORK" && exec rigctl -m 2 -r "127.0.0.1:$port" -C cache_timeout=0 "${set_args[@]}") >"$WORK/setter.out" 2>"$WORK/setter.err" &
setter=$!
STARTED_PIDS+=("$setter")

# The panel's own keys while both run: F1 switches the preamplifier on.
mark
press F1
wait_for "$WORK/sim.log" '^PA1;$' 20 'PA1; at the radio after F1 while the clients ran'
wait_spoken on 20 'F1 was not answered while the clients ran'
spoken_since_mark | in_order "F1 while sharing" preamp on

for pid in "$reader" "$setter"; do
    n=0
    while kill -0 "$pid" 2>/dev/null; do
        [ $n -lt 1800 ] || fail "a client still runs after 90 s"
        sleep 0.05
        n=$((n + 1))
    done
    wait "$pid" || true
done

# Figures: answers are frequency lines; a request that failed leaves a line
# on standard error instead.
allowed="7100000 ${sets[*]}"
read_ok=0
while IFS= read -r line; do
    [[ " $allowed " == *" $line "* ]] || fail "the reader got \"$line\", which no client set"
    read_ok=$((read_ok + 1))
done <"$WORK/reader.out"
set_ok=$(grep -c '^[0-9]\+$' "$WORK/setter.out" || true)
read_lost=$((${#reads[@]} - read_ok))
set_lost=$((${#sets[@]} - set_ok))
echo "both clients done after $((SECONDS - clients_started)) s"
echo "the panel forwarded $(grep -ac '^\*\*\*VRX1=' "$WORK/debug.dat") commands, $(grep -ac '^\*\*\*VRX1=FA;' "$WORK/debug.dat") of them FA;"
echo "the reader saw: $(sort -u "$WORK/reader.out" | tr '\n' ' ')"
echo "reader: $read_ok of ${#reads[@]} readings answered, $read_lost failed; setter: $set_ok of ${#sets[@]} read-backs answered, $set_lost failed"
[ "$read_ok" -gt 0 ] || fail "the reader got no answer at all: $(tail -n 3 "$WORK/reader.err")"
[ "$set_ok" -gt 0 ] || fail "the setter got no answer at all: $(tail -n 3 "$WORK/setter.err")"

# The last band change reached the radio, and the panel follows it.
wait_for "$WORK/sim.log" '^FA00021074000;$' 5 'the last frequency at the radio'
wait_for "$WORK/debug.dat" '^RX=FA00021074000;' 5 'a poll reply with the last frequency'
mark
press f
wait_spoken mhz 5 "F spoke no frequency"
spoken_since_mark | in_order "frequency read-out" 2 1 point 0 7 4 mhz
press q
wait_vorlin_exit 10
