# Sourced by the reader's benchmark scripts: instrucciones PROGRAM FUNCTION NAME prints the
# instructions callgrind counts within FUNCTION (a pattern) while PROGRAM --ronda NAME runs.
instrucciones() {
    local cuenta
    cuenta=$(mktemp)
    valgrind --tool=callgrind --callgrind-out-file="$cuenta" --collect-atstart=no \
        --toggle-collect="$2" "$1" --ronda "$3" >/dev/null 2>&1
    callgrind_annotate "$cuenta" | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
    rm -f "$cuenta"
}
