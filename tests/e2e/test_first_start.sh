#!/usr/bin/env bash
# The first start from the desktop menu: the programs installed into a
# prefix, a fresh home folder without ~/radio, the radio on COM5 (a port the
# sample configuration does not name), and the desktop entry's own command.
# The sample lands in ~/radio, the port finder writes COM5 into it, and the
# panel connects and ends with Q. A start from a terminal in a folder
# without vor-lin.cfg stays as it was: "cfgnf" and no file made.
source "$(dirname "$0")/e2e_lib.sh"

build=$(dirname "$VORLIN")
cmake --install "$build" --prefix "$WORK/usr" >"$WORK/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -n 5 "$WORK/install.log")"
entry="$WORK/usr/share/applications/vorlin.desktop"
[ -f "$WORK/usr/share/vorlin/vor-lin.cfg" ] || fail "no sample configuration installed"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$exec_line" ] || fail "no Exec line in $entry"
# The desktop entry's escapes: "\\" stands for "\"; what remains is quoted
# as a shell quotes it.
exec_line=${exec_line//\\\\/\\}

home="$WORK/home"
radio="$home/radio"
mkdir -p "$radio/dosdevices"
# The machine's own ports stay out of the finder's scan (links to nothing,
# as Wine makes for absent ports).
for n in 1 2 3 4; do
    ln -s "/nonexistent/ttyS$((n - 1))" "$radio/dosdevices/com$n"
done
start_xvfb
# radiosim lives in ~/radio, where the panel will run.
"$RADIOSIM" --dir "$radio" --log "$WORK/sim.log" --model KX3 --com 5 >"$WORK/sim.out" 2>&1 &
SIM_PID=$!
STARTED_PIDS+=("$SIM_PID")
wait_for_link() {
    local n=0
    until [ -L "$radio/dosdevices/com5" ]; do
        [ $n -lt 100 ] || fail "radiosim made no com5"
        sleep 0.05
        n=$((n + 1))
    done
}
wait_for_link

(cd / && HOME="$home" PATH="$WORK/usr/bin:$PATH" eval "$exec_line") >"$WORK/vorlin.out" 2>&1 &
VORLIN_PID=$!
STARTED_PIDS+=("$VORLIN_PID")

# The finder found the radio and wrote its port; then the panel polls it.
wait_for "$WORK/sim.log" '^BG;$' 60 "the panel's poll after the first start"
tr -d '\r' <"$radio/vor-lin.cfg" | head -n 2 >"$WORK/cfg.txt"
[ "$(cat "$WORK/cfg.txt")" = $'com=5\nspeed=38400' ] || fail "vor-lin.cfg begins: $(cat "$WORK/cfg.txt")"
tr -d '\r' <"$radio/vor-lin.cfg" | tail -n +3 >"$WORK/rest.txt"
tr -d '\r' <"$WORK/usr/share/vorlin/vor-lin.cfg" | tail -n +3 | cmp -s - "$WORK/rest.txt" ||
    fail "the sample's other lines were not kept"
WINDOW=$(timeout 10 xdotool search --sync --name 'Orevo' | head -n 1) || true
[ -n "$WINDOW" ] || fail "no panel window"
timeout 5 xdotool windowfocus --sync "$WINDOW" || true
press q
wait_vorlin_exit 15 0
kill "$SIM_PID" 2>/dev/null || true

# From a terminal (no --first-start) in an empty folder: as before, with the
# file looked for named on standard error and exit code 3.
empty="$WORK/empty"
mkdir -p "$empty"
(cd "$empty" && exec "$WORK/usr/bin/vorlin" --speech-log "$WORK/empty.log") >"$WORK/empty.out" 2>&1 &
VORLIN_PID=$!
STARTED_PIDS+=("$VORLIN_PID")
wait_vorlin_exit 30 3
[ ! -e "$empty/vor-lin.cfg" ] || fail "a start without --first-start made vor-lin.cfg"
cut -f2 "$WORK/empty.log" | in_order "terminal start" cfgnf rnf
grep -qx "vorlin: configuration file not found: $empty/vor-lin.cfg" "$WORK/empty.out" ||
    fail "no line naming the configuration file: $(cat "$WORK/empty.out")"
