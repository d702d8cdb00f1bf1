#!/usr/bin/env bash
# The radio on another computer, as the README's recipe has it, on one
# machine: ser2net serves the radio's serial port on a TCP port (the radio's
# computer), and socat makes a pseudo-terminal linked as dosdevices/com1 in
# the panel's working folder that carries the bytes over TCP (the operator's
# computer). The panel starts through that chain, identifies the radio, and
# a key reaches it.
source "$(dirname "$0")/e2e_lib.sh"
need ser2net socat python3

make_wave
write_config 1 38400 0 1

# The radio's computer: the simulated radio on its own serial port.
radio_pc=$WORK/radio-pc
mkdir -p "$radio_pc"
"$RADIOSIM" --model K3 --dir "$radio_pc" --com 1 --log "$WORK/sim.log" >"$WORK/sim.out" 2>&1 &
STARTED_PIDS+=($!)
wait_for_link() {
    local n=0
    until [ -L "$1" ] && [ -e "$1" ]; do
        [ $n -lt 100 ] || fail "no $1 within 5 s"
        sleep 0.05
        n=$((n + 1))
    done
}
wait_for_link "$radio_pc/dosdevices/com1"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$WORK/ser2net.yaml" <<YAML
connection: &radio
  accepter: tcp,127.0.0.1,$port
  enable: on
  options:
    kickolduser: true
  connector: serialdev,$radio_pc/dosdevices/com1,38400n82,local
YAML
# -n: in the foreground; -u: no UUCP lock files (the test is not root's
# serial device).
ser2net -n -u -c "$WORK/ser2net.yaml" -P "$WORK/ser2net.pid" >"$WORK/ser2net.out" 2>&1 &
STARTED_PIDS+=($!)
n=0
until python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1).close()" 2>/dev/null; do
    [ $n -lt 100 ] || fail "ser2net does not listen on $port: $(cat "$WORK/ser2net.out")"
    sleep 0.05
    n=$((n + 1))
done

# The operator's computer: COM1 is a pseudo-terminal that socat joins to
# the radio's TCP port.
mkdir -p "$WORK/dosdevices"
socat PTY,link="$WORK/dosdevices/com1",rawer TCP:127.0.0.1:"$port" >"$WORK/socat.out" 2>&1 &
STARTED_PIDS+=($!)
wait_for_link "$WORK/dosdevices/com1"

start_xvfb
start_vorlin
wait_connected
spoken | in_order "start-up speech" cing k3 connected

mark
press F1
wait_for "$WORK/sim.log" '^PA1;$' 10 'PA1; at the radio after F1'
wait_spoken on 10 'F1 was not answered'
spoken_since_mark | in_order "F1 through the network" preamp on
press q
wait_vorlin_exit 10
