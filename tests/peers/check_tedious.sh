#!/usr/bin/env bash
# tedious (its version fixed by tests/peers/tedious/package-lock.json) against the TDS test
# server: login over TLS, every scripted type, RPC with each parameter kind; the other-host,
# unknown-CA and expired certificates refused before any LOGIN7.
#   check_tedious.sh <tds_fixture_server>
set -uo pipefail
server="$1"
here="$(cd "$(dirname "$0")" && pwd)"
if ! command -v node >/dev/null 2>&1; then
    echo "SKIPPED: node is not installed (scripts/setup installs nodejs)"
    exit 77
fi
if [ ! -d "$here/tedious/node_modules/tedious" ]; then
    echo "SKIPPED: tedious is not installed (scripts/setup runs npm ci in tests/peers/tedious)"
    exit 77
fi
. "$here/fixture_server.sh"
work="$(mktemp -d)"
failures=0

start_fixture "$server" "$work"
timeout 60 node "$here/tedious/check.js" accept "$fixture_port" "$work/ca.pem"
rc=$?
stop_fixture
[ $rc -eq 0 ] && [ "$fixture_logins" = 1 ] || { echo "FAILED: accept (exit $rc, $fixture_logins logins)"; failures=$((failures + 1)); }

for cert in other-host unknown-ca expired; do
    start_fixture "$server" "$work" --cert "$cert"
    timeout 60 node "$here/tedious/check.js" refuse "$fixture_port" "$work/ca.pem"
    rc=$?
    stop_fixture
    if [ $rc -ne 0 ] || [ "$fixture_logins" != 0 ]; then
        echo "FAILED: $cert (exit $rc, $fixture_logins logins)"
        failures=$((failures + 1))
    fi
done
rm -rf "$work"
[ $failures -eq 0 ] || { echo "$failures tedious checks failed"; exit 1; }
echo "tedious checks passed"
