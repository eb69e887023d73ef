#!/usr/bin/env bash
# Memory over a browsing session: the application launched on the sample catalogue (virtual time,
# every frame drawn as a window would draw it at 2 pixels a point), then every home row scrolled
# through three times, then ten show pages opened (scrolled a little) and closed, then a minute
# left alone at home. The script's `memory` command records what the process holds at each point.
# Prints the resident size (VmRSS) at launch, after the scrolling, after each show page and at the
# end, the peak (VmHWM) as each was read, and the heap and picture figures behind them.
#
# Goal: back at home after browsing, within 10 MiB of the resident size at launch.
#
#   bench/browse_memory.sh [phone|tablet]
#
# QM_BUILD_DIR is the build with quillmere and quillmere-local-services (build-test unless given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build-test}
device=${1:-phone}
for program in quillmere quillmere-local-services; do
    if [ ! -x "$build/$program" ]; then
        echo "$build/$program is missing: build it first (ninja -C $build $program)" >&2
        exit 1
    fi
done
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-browse-memory.XXXXXX")
services=
cleanup() {
    [ -n "$services" ] && kill -TERM "$services" 2>/dev/null && wait "$services" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
"$build/quillmere-local-services" --ports-file "$work/ports" --settings-dir "$work" --telemetry-log "$work/telemetry.log" >/dev/null 2>&1 &
services=$!
for _ in $(seq 1 200); do
    [ -s "$work/ports" ] && break
    sleep 0.05
done
[ -s "$work/ports" ] || { echo "the local services did not start" >&2; exit 1; }

{
    printf '%s\n' 'wait-for present 30 CRVNHomeViewController' 'wait 3' 'alert Not now' 'wait 1' 'memory launch'
    for _ in 1 2 3; do
        for _ in 1 2 3 4 5 6; do printf '%s\n' 'swipe home-rows up' 'wait 1'; done
        for _ in 1 2 3 4 5 6; do printf '%s\n' 'swipe home-rows down' 'wait 1'; done
    done
    printf '%s\n' 'wait 2' 'memory scrolled'
    for page in $(seq 1 10); do
        printf '%s\n' 'tap "COPPER & THISTLE"' 'wait-for present 30 CRVNShowViewController' 'wait 3' 'pan show-table 0 -400 0.5' 'wait 1'
        # The phone's page closes from its title bar, the tablet's from its menu.
        if [ "$device" = phone ]; then
            printf '%s\n' 'tap show-close'
        else
            printf '%s\n' 'tap show-menu-button' 'wait 1' 'tap menuHeaderLeft'
        fi
        printf '%s\n' 'wait-for dismiss 30 CRVNShowViewController' 'wait 3' "memory page$page"
    done
    printf '%s\n' 'wait 60' 'memory home-after-60s' 'quit'
} > "$work/browse.script"

"$build/quillmere" --device "$device" --env "$work/environment.plist" --deployment "$work/deployment.plist" --virtual-time \
    --check-frames --window-scale 2 --script "$work/browse.script" --trace "$work/trace.jsonl" --data-dir "$work/data" \
    --snapshots "$work/snapshots" >/dev/null 2>&1 || { echo "the run failed" >&2; exit 1; }

python3 - "$work/trace.jsonl" <<'REPORT'
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1]) if '"event":"memory"' in line]
mib = lambda kib: kib / 1024
for row in rows:
    print("%-14s resident %6.1f MiB  peak %6.1f MiB  heap in use %5.1f MiB (held %5.1f)  pictures %5.1f MiB (pool reserved %5.1f), scaled copies %5.1f MiB"
          % (row["name"], mib(row["rss_kib"]), mib(row["peak_rss_kib"]), row["heap_used"] / 2**20, row["heap_held"] / 2**20,
             row["pixels_used"] / 2**20, row["pixels_reserved"] / 2**20, row["scaled_copies"] / 2**20))
launch, last = rows[0], rows[-1]
grown = mib(last["rss_kib"] - launch["rss_kib"])
print("back at home after browsing: %+.1f MiB against launch (goal: within 10 MiB): %s" % (grown, "met" if grown <= 10 else "not met"))
print("peak over the whole run: %.1f MiB" % mib(max(row["peak_rss_kib"] for row in rows)))
REPORT
