#!/usr/bin/env bash
# By hand, when the test server changes (tshark is a large install, so not in CI): records
# a plain tsql session with the test server as pcap and has tshark's TDS dissector read it;
# no packet may be marked malformed (the dissector misreads null TEXT values and sql_variant,
# so those cases are left out).
#   check_tshark.sh <tds_fixture_server>
set -uo pipefail
server="$1"
for tool in tsql tshark; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/fixture_server.sh"
work="$(mktemp -d)"
start_fixture "$server" "$work" --encryption 2 --pcap "$work/plain.pcap"
cat >"$work/freetds.conf" <<CONF
[fixture]
    host = 127.0.0.1
    port = $fixture_port
    tds version = 7.4
    encryption = off
CONF
printf 'SELECT all_types_for_dissector\ngo\nraise_error\ngo\nBEGIN TRANSACTION\ngo\nCOMMIT TRANSACTION\ngo\nexit\n' |
    FREETDSCONF="$work/freetds.conf" timeout 30 tsql -S fixture -U cashier -P secret -D velka -o q >/dev/null 2>&1
stop_fixture
tds=$(tshark -r "$work/plain.pcap" -d tcp.port==1433,tds -Y tds 2>/dev/null | wc -l)
malformed=$(tshark -r "$work/plain.pcap" -d tcp.port==1433,tds -Y _ws.malformed 2>/dev/null | wc -l)
echo "TDS packets: $tds, malformed: $malformed (pcap: $work/plain.pcap)"
[ "$tds" -gt 0 ] && [ "$malformed" -eq 0 ]
