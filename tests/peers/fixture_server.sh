# Starts and stops the TDS test server for the peer checks (sourced by them).
#   start_fixture <server-binary> <work-dir> [server options...]  -> sets fixture_port
#   stop_fixture                                                  -> sets fixture_logins

start_fixture() {
    local bin="$1" dir="$2"
    shift 2
    rm -f "$dir/in" "$dir/out"
    mkfifo "$dir/in" "$dir/out"
    "$bin" --ca-file "$dir/ca.pem" "$@" <"$dir/in" >"$dir/out" 2>>"$dir/server.err" &
    fixture_pid=$!
    exec 3>"$dir/in"
    exec 4<"$dir/out"
    read -r _ fixture_port <&4
}

stop_fixture() {
    exec 3>&-
    read -r _ fixture_logins <&4 || fixture_logins=unknown
    exec 4<&-
    wait "$fixture_pid" 2>/dev/null || true
}
