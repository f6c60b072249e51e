#!/usr/bin/env bash
# FreeTDS's tsql against the TDS test server: TDS 7.4 with encryption required, the test CA
# and the host check. It logs in over TLS, runs batches and reads every scripted type, and
# is refused the other-host, unknown-CA and expired certificates before any LOGIN7.
#   check_tsql.sh <tds_fixture_server>
set -uo pipefail
server="$1"
if ! command -v tsql >/dev/null 2>&1; then
    echo "SKIPPED: tsql is not installed (scripts/setup installs freetds-bin)"
    exit 77
fi
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/fixture_server.sh"
work="$(mktemp -d)"
failures=0
keep_dump() {
    local saved="$PWD/tsql_tdsdump_$1.log"
    cp "$work/dump.log" "$saved" 2>/dev/null && echo "  TDSDUMP kept in $saved"
}
run_tsql() {  # $1 case name; SQL on stdin
    cat >"$work/freetds.conf" <<CONF
[fixture]
    host = 127.0.0.1
    port = $fixture_port
    tds version = 7.4
    encryption = require
    ca file = $work/ca.pem
    check certificate hostname = yes
CONF
    rm -f "$work/dump.log"
    TDSVER=7.4 FREETDSCONF="$work/freetds.conf" TDSDUMP="$work/dump.log" \
        timeout 30 tsql -S fixture -U cashier -P 'S3cret-pass' -D velka -o q >"$work/$1.out" 2>&1
}
fail() {
    echo "FAILED: $1"
    sed 's/^/  | /' "$work/$2.out" | head -20
    keep_dump "$2"
    failures=$((failures + 1))
}

start_fixture "$server" "$work"
printf 'SELECT all_types\ngo\nraise_error\ngo\nBEGIN TRANSACTION\ngo\nCOMMIT TRANSACTION\ngo\nSELECT 1\ngo\nexit\n' |
    run_tsql types
rc=$?
stop_fixture
if [ $rc -ne 0 ] || [ "$fixture_logins" != 1 ]; then
    fail "login over TLS (tsql exit $rc, $fixture_logins logins)" types
else
    header=$(grep -A1 '^tinyint' "$work/types.out" | sed -n '1p' | awk -F'\t' '{print NF}')
    row=$(grep -A1 '^tinyint' "$work/types.out" | sed -n '2p' | awk -F'\t' '{print NF}')
    # tsql prints no field for a UDT value; the fields after it must still be in place.
    [ "$header" = 57 ] && [ "$row" = 56 ] || fail "all_types: $header columns, $row values (57 and 56 expected)" types
    grep -qP '\t<a/>\thello\tok\t0908\tNULL\t42\thi\t123.45\t7\t' "$work/types.out" ||
        fail "all_types: the values after the UDT are out of place" types
    for want in 305419896 1000000000000 1.2345 123.45 -123.45 10000000000.5 \
        00112233-4455-6677-8899-AABBCCDDEEFF Tea abcdef 'hi!' hello '<a/>' $'\u0627\u0644\u0642' \
        $'\u0634\u0627\u064a' $'\u20ac\u00e9' 'scripted error'; do
        grep -qF -- "$want" "$work/types.out" || fail "all_types: no \"$want\" in the output" types
    done
fi

for cert in other-host unknown-ca expired; do
    start_fixture "$server" "$work" --cert "$cert"
    printf 'SELECT 1\ngo\nexit\n' | run_tsql "$cert"
    rc=$?
    stop_fixture
    if [ $rc -eq 0 ] || [ "$fixture_logins" != 0 ]; then
        fail "the $cert certificate was not refused before the login (exit $rc, $fixture_logins logins)" "$cert"
    fi
done

rm -rf "$work"
if [ $failures -ne 0 ]; then
    echo "$failures tsql checks failed"
    exit 1
fi
echo "tsql checks passed"
