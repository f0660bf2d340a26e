#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# tarnwell-cli metrics --out feeding Debian's prometheus-node-exporter: the exporter runs on a free
# loopback port with only its textfile collector, pointed at a temporary folder; the lab drives'
# series must come back from its /metrics. The exporter is stopped at the end, also on failure.
# Usage: cli_metrics_node_exporter_test.sh TARNWELL_CLI MAKE_LAB NODE_EXPORTER PROMTOOL
set -u
cli="$1"
make_lab="$2"
exporter="$3"
promtool="$4"

tmp=$(mktemp -d)
exporter_pid=""
cleanup() {
    if [ -n "$exporter_pid" ]; then
        kill "$exporter_pid" 2>/dev/null
        wait "$exporter_pid" 2>/dev/null
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

lab=$("$make_lab" "$tmp/lab") || exit 1
mkdir "$tmp/textfile"
"$cli" --lab "$lab" metrics --out "$tmp/textfile/tarnwell.prom" || fail "metrics --out: exit $?"
"$promtool" check metrics <"$tmp/textfile/tarnwell.prom" || fail "promtool check metrics"

# A free port: the exporter is started on the first one that it can listen on.
started=""
for attempt in 1 2 3 4 5; do
    port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    "$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults --collector.textfile \
        --collector.textfile.directory="$tmp/textfile" >"$tmp/exporter.log" 2>&1 &
    exporter_pid=$!
    i=0
    while [ $i -lt 50 ]; do
        if curl -fsS "http://127.0.0.1:$port/metrics" -o "$tmp/scrape.txt" 2>/dev/null; then
            started=yes
            break
        fi
        if ! kill -0 "$exporter_pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
        i=$((i + 1))
    done
    [ -n "$started" ] && break
    kill "$exporter_pid" 2>/dev/null
    wait "$exporter_pid" 2>/dev/null
    exporter_pid=""
done
if [ -z "$started" ]; then
    cat "$tmp/exporter.log"
    echo "FAIL: the node exporter did not start"
    exit 1
fi

# The exporter reports a file it cannot parse with node_textfile_scrape_error 1.
grep -qx 'node_textfile_scrape_error 0' "$tmp/scrape.txt" || fail "the exporter could not read the metrics file"
for drive in 0 1 2 3 4 5; do
    grep -q "^tarnwell_drive_up{.*device=\"\\\\\\\\\\\\\\\\.\\\\\\\\PHYSICALDRIVE$drive\"" "$tmp/scrape.txt" ||
        fail "no tarnwell_drive_up of drive $drive"
done
for series in 'tarnwell_drive_health{.*drive="wwn-5000000000AB0000".*state="well"} 1' \
    'tarnwell_drive_temperature_celsius{.*drive="Lab NVMe SSD 8G_LABNVME0002".*} 35' \
    'tarnwell_drive_critical_warning{.*drive="Lab NVMe SSD 8G_LABNVME0002".*} 0' \
    'tarnwell_drive_smart_available{.*drive="wwn-5000000000AB0003".*} 1' \
    'tarnwell_drive_info{.*drive="wwn-5000000000AB0001".*firmware="Q482A013".*serial="VT2401A0001".*} 1' \
    'tarnwell_drive_read_error{.*PHYSICALDRIVE5.*ERR_BUS_UNKNOWN.*} 1' \
    'tarnwell_build_info{version=".*"} 1' \
    'tarnwell_scrape_duration_seconds '; do
    grep -q "^$series" "$tmp/scrape.txt" || fail "no series $series"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "node exporter: the drives' series were scraped"
