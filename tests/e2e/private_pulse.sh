# A private PulseAudio for the tests and the measurements: a null sink that
# plays into nothing, on a socket in a folder of its own. Sourced.
#
# start_private_pulse DIR SINK
#   Starts it with DIR as its home and runtime folder and the socket
#   DIR/native; sets PULSE_PID (the caller ends it, by that id) and waits up
#   to 10 s for the socket. When it does not come up, ends it and returns 1
#   with its log (pulse.log beside DIR) on standard error.
start_private_pulse() {
    local dir=$1 sink=$2 log n=0
    log=$(dirname "$dir")/pulse.log
    mkdir -p "$dir"
    HOME=$dir XDG_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
        --load="module-null-sink sink_name=$sink" \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        >"$log" 2>&1 &
    PULSE_PID=$!
    until [ -S "$dir/native" ]; do
        if ! kill -0 "$PULSE_PID" 2>/dev/null || [ $n -ge 200 ]; then
            echo "pulseaudio did not start: $(cat "$log")" >&2
            kill "$PULSE_PID" 2>/dev/null || true
            wait "$PULSE_PID" 2>/dev/null || true
            PULSE_PID=
            return 1
        fi
        sleep 0.05
        n=$((n + 1))
    done
}
