# A private speech-dispatcher for the tests and the measurements: its own
# configuration, socket and logs in a folder, started and ended by process id.
# Sourced; needs STARTED_PIDS (an array of process ids the caller ends).
#
# start_private_speechd DIR MODULE [language]
#   MODULE "capture": every message is appended, one a line, to DIR/spoken.txt
#     (a generic output module whose command writes the text to the file); it
#     reports the end of each message once the line is written. It takes the
#     languages the programs have tables for.
#   MODULE "espeak-ng": espeak-ng speaking to ALSA's null device (or to the
#     sound server when SPEECHD_AUDIO=pulse), with real end events.
# Exports SPEECHD_ADDRESS for the programs started after it.

start_private_speechd() {
    local dir=$1 module=$2 format="'%s\\\\n' \\'\$DATA\\'"
    # A third argument "language": each line is "LANGUAGE: words", the
    # language the program asked for.
    if [ "${3:-}" = language ]; then
        format="'%s: %s\\\\n' \\'\$LANGUAGE\\' \\'\$DATA\\'"
    fi
    mkdir -p "$dir/conf/modules" "$dir/log"
    : >"$dir/spoken.txt"
    cat >"$dir/conf/modules/capture.conf" <<CONF
GenericExecuteSynth "printf $format >>$dir/spoken.txt"
GenericMaxChunkLength 100000
GenericDelimiters "|"
CONF
    local language
    for language in en de es fr it pt nl pl cs sv ru; do
        printf 'GenericLanguage "%s" "%s" "utf-8"\nAddVoice "%s" "MALE1" "capture"\n' \
            "$language" "$language" "$language" >>"$dir/conf/modules/capture.conf"
    done
    cp /etc/speech-dispatcher/modules/espeak-ng.conf "$dir/conf/modules/espeak-ng.conf" 2>/dev/null ||
        : >"$dir/conf/modules/espeak-ng.conf"
    local audio=${SPEECHD_AUDIO:-alsa}
    cat >"$dir/conf/speechd.conf" <<CONF
LogLevel 3
LogDir "$dir/log"
AudioOutputMethod "$audio"
AudioALSADevice "null"
AddModule "capture" "sd_generic" "capture.conf"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule $module
DefaultLanguage "en"
CONF
    export SPEECHD_ADDRESS="unix_socket:$dir/speechd.sock"
    speech-dispatcher -s -t 0 -c unix_socket -S "$dir/speechd.sock" -C "$dir/conf" -L "$dir/log" \
        -P "$dir/speechd.pid" >"$dir/log/stdout.txt" 2>&1 &
    STARTED_PIDS+=("$!")
    local n=0
    while [ ! -S "$dir/speechd.sock" ]; do
        [ $n -lt 200 ] || { echo "speech-dispatcher made no socket within 10 s" >&2; return 1; }
        sleep 0.05
        n=$((n + 1))
    done
}
