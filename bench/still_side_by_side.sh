#!/usr/bin/env bash
# What the window costs while nothing moves, and while only the home screen's preview clip does, in
# real time under X:
#
#   still:  a show page opened over the home screen and left alone (the home's clip loops on under
#           it). Goal: below 0.05 CPU seconds a second.
#   home:   the home screen left alone with its preview clip looping in the hero, side by side with
#           `mpv --vo=x11 --loop=inf` looping the same clip in a window of the size the hero draws
#           it (1333 x 750 pixels on the phone at scale 2: the page's height, 16:9 wide) in the same
#           display at the same time. Goal: the application below 1.2x of mpv.
#
# For each it prints the CPU seconds a second of the application (and of mpv), and the frames a
# second the window drew and presented (its QUILLMERE_FRAME_LOG).
#
#   taskset -c 2-7 bench/still_side_by_side.sh [SECONDS]
#
# SECONDS are measured (20 unless given) once the screen has settled. Uses DISPLAY when set, else
# starts Xvfb on :${QM_BENCH_DISPLAY:-82}. QM_BUILD_DIR is the build with quillmere and
# quillmere-local-services (build-test unless given). Installs mpv when it is missing (apt-get).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build-test}
seconds=${1:-20}
# shellcheck source=bench/side_by_side_common.sh
source "$root/bench/side_by_side_common.sh"
install_mpv_if_missing
start_local_services

# Runs the script in the window until the trace shows `ready`, waits `settle` seconds, measures
# for `seconds` (with mpv looping the clip beside it when `with_mpv` is 1) and prints the figures.
measure() {
    local name=$1 ready=$2 settle=$3 with_mpv=$4 script=$5
    local trace="$work/$name.jsonl" frames="$work/$name.frames"
    printf '%s\n' "$script" > "$work/$name.script"
    QUILLMERE_FRAME_LOG="$frames" SDL_AUDIODRIVER=dummy QUILLMERE_ADVERTISING_ID=6D92078A-8246-4BA4-AE5B-76104861E7DC \
        "$build/quillmere" --env "$work/environment.plist" --deployment "$work/deployment.plist" --window --window-scale 2 \
        --script "$work/$name.script" --trace "$trace" --snapshots "$work" --data-dir "$work/data-$name" >"$work/$name.log" 2>&1 &
    local app=$!
    pids+=("$app")
    wait_for_trace "$trace" "$ready"
    sleep "$settle"
    local player="" url=""
    if [ "$with_mpv" = 1 ]; then
        url=$(grep -o '"url":"[^"]*/clips/[^"]*"' "$trace" | tail -n 1 | sed -e 's/^"url":"//' -e 's/"$//')
        [ -n "$url" ] || { echo "no preview clip in the trace" >&2; exit 1; }
        mpv --vo=x11 --ao=null --really-quiet --loop=inf --no-keepaspect-window --geometry=1333x750+0+0 "$url" >"$work/$name.mpv.log" 2>&1 &
        player=$!
        pids+=("$player")
        sleep 3
    fi
    local app_start mpv_start=0 line_start app_end mpv_end=0 line_end
    app_start=$(cpu_seconds "$app")
    [ -n "$player" ] && mpv_start=$(cpu_seconds "$player")
    line_start=$(frame_line "$frames")
    sleep "$seconds"
    app_end=$(cpu_seconds "$app")
    [ -n "$player" ] && mpv_end=$(cpu_seconds "$player")
    line_end=$(frame_line "$frames")
    kill -TERM $player "$app" 2>/dev/null || true
    wait $player "$app" 2>/dev/null || true
    awk -v name="$name" -v s="$seconds" -v a0="$app_start" -v a1="$app_end" -v m0="$mpv_start" -v m1="$mpv_end" \
        -v l0="$line_start" -v l1="$line_end" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
        split(l0, f0, " "); split(l1, f1, " ");
        span = f1[1] - f0[1];
        frames = span > 0 ? sprintf("window drew %.1f and presented %.1f frames a second", (f1[3] - f0[3]) / span, (f1[2] - f0[2]) / span) : "no frames reported";
        app = (a1 - a0) / s; mpv = (m1 - m0) / s;
        line = sprintf("%s: quillmere %.3f CPU s a second; %s", name, app, frames);
        if (mpv > 0)
            line = line sprintf("; mpv --vo=x11 looping the clip %.3f s: ratio %.2fx", mpv, app / mpv);
        printf "%s (load average %s)\n", line, load
    }'
}

home='wait-for present 30 CRVNHomeViewController'
measure still 'CRVNShowViewController' 8 0 "$(printf '%s\n' "$home" 'wait 3' 'alert Not now' 'wait 1' 'tap "COPPER & THISTLE"' \
    'wait-for present 30 CRVNShowViewController' "wait $((seconds + 60))" 'quit')"
measure home 'CRVNHomeViewController' 12 1 "$(printf '%s\n' "$home" 'wait 3' 'alert Not now' "wait $((seconds + 60))" 'quit')"
