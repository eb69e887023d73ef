#!/usr/bin/env bash
# Launch to home, side by side with the floor: the application launched in its window on the sample
# catalogue until the home screen is presented (then it quits), against an empty program linked
# with the same shared libraries (which loads them, runs their constructors and exits) and one
# linked with nothing. Prints for each the median of RUNS runs of peak RSS and CPU seconds, and
# the application's CPU as a multiple of the empty program's.
#
# Goals: the application's peak RSS under 80 MiB; its CPU within 2x of the empty program's.
#
#   taskset -c 2-7 bench/launch_side_by_side.sh [RUNS]
#
# Uses DISPLAY when set, else starts Xvfb on :${QM_BENCH_DISPLAY:-82}; QM_BUILD_DIR is the build
# with quillmere and quillmere-local-services (build-test unless given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build-test}
runs=${1:-5}
# shellcheck source=bench/side_by_side_common.sh
source "$root/bench/side_by_side_common.sh"
start_local_services

# The empty programs: one with the application's shared libraries (each loaded, none used), one bare.
libraries=$(readelf -d "$build/quillmere" | sed -n 's/.*Shared library: \[\(.*\)\]/-l:\1/p' | tr '\n' ' ')
echo 'int main(void) { return 0; }' > "$work/empty.c"
# shellcheck disable=SC2086
cc -O2 "$work/empty.c" -o "$work/empty-linked" -Wl,--no-as-needed $libraries
cc -O2 "$work/empty.c" -o "$work/empty"
printf '%s\n' 'wait-for present 30 CRVNHomeViewController' 'quit' > "$work/home.script"

# Median of the runs: "PEAK_KIB CPU_SECONDS".
measure() {
    local name=$1
    shift
    for run in $(seq 1 "$runs"); do
        rm -rf "$work/data"
        /usr/bin/time -f '%M %U %S' -o "$work/$name.$run" "$@" >/dev/null 2>&1 || true
        awk '{ print $1, $2 + $3 }' "$work/$name.$run"
    done | sort -n -k2 | awk -v n="$runs" 'NR == int((n + 1) / 2)'
}

app=$(measure quillmere "$build/quillmere" --env "$work/environment.plist" --deployment "$work/deployment.plist" --window \
    --script "$work/home.script" --data-dir "$work/data" --snapshots "$work")
linked=$(measure empty-linked "$work/empty-linked")
bare=$(measure empty "$work/empty")
libraries_loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$work/empty-linked" | grep -c '=>' || true)
awk -v app="$app" -v linked="$linked" -v bare="$bare" -v count="$libraries_loaded" 'BEGIN {
    split(app, a, " "); split(linked, l, " "); split(bare, b, " ");
    printf "launch to home (window): peak RSS %.1f MiB, CPU %.3f s\n", a[1] / 1024, a[2]
    printf "empty program linking the same %d libraries: peak RSS %.1f MiB, CPU %.3f s\n", count, l[1] / 1024, l[2]
    printf "empty program linking nothing: peak RSS %.1f MiB, CPU %.3f s\n", b[1] / 1024, b[2]
    printf "the application against the empty linked program: CPU %.1fx, peak RSS %.1fx\n", a[2] / (l[2] > 0 ? l[2] : 0.001), a[1] / l[1]
}'
