#!/usr/bin/env bash
# Video in the window, side by side with mpv: the application plays an on-demand episode (a 25 fps
# stream) and then the live stream in its window under X, while `mpv --vo=x11` plays the same
# stream (the variant the application chose) in the same display at the same time. For each stream it prints the
# frames a second the application's window presented, the CPU seconds each process spent per
# second of video over the same stretch of wall time, and the ratio.
#
# Goals: at least 24 frames a second shown; the application's CPU within 1.3x of mpv's.
#
#   taskset -c 2-7 bench/video_side_by_side.sh [SECONDS]
#
# SECONDS of each stream are measured (30 unless given), after the on-demand episode's pre-roll
# ads. Uses DISPLAY when set, else starts Xvfb on :${QM_BENCH_DISPLAY:-82}. QM_BUILD_DIR is the
# build with quillmere and quillmere-local-services (build-test unless given). Installs mpv when
# it is missing (apt-get).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build-test}
seconds=${1:-30}
# shellcheck source=bench/side_by_side_common.sh
source "$root/bench/side_by_side_common.sh"
install_mpv_if_missing
start_local_services --tv-provider-signed-in Harbourline

# One stream: the application runs the script (which opens the stream and plays), the measurement
# starts `lead` seconds after its first `play`, mpv starts on the same stream then.
measure() {
    local name=$1 lead=$2 script=$3 stream_pattern=$4
    local trace="$work/$name.jsonl" frames="$work/$name.frames"
    printf '%s\n' "$script" > "$work/$name.script"
    QUILLMERE_FRAME_LOG="$frames" SDL_AUDIODRIVER=dummy QUILLMERE_ADVERTISING_ID=6D92078A-8246-4BA4-AE5B-76104861E7DC \
        "$build/quillmere" --env "$work/environment.plist" --deployment "$work/deployment.plist" --window \
        --script "$work/$name.script" --trace "$trace" --snapshots "$work" --data-dir "$work/data-$name" >"$work/$name.log" 2>&1 &
    local app=$!
    pids+=("$app")
    wait_for_trace "$trace" '"what":"play"'
    sleep "$lead"
    # The stream the application plays now: the last playlist it fetched (the variant it chose).
    local url
    url=$(grep -o "\"url\":\"[^\"]*$stream_pattern[^\"]*\"" "$trace" | tail -n 1 | sed -e 's/^"url":"//' -e 's/"$//' -e 's/?REDACTED$//')
    mpv --vo=x11 --ao=null --really-quiet --geometry=+0+0 "$url" >"$work/$name.mpv.log" 2>&1 &
    local player=$!
    pids+=("$player")
    sleep 3 # mpv's start-up and first segments
    local app_start mpv_start line_start app_end mpv_end line_end
    app_start=$(cpu_seconds "$app")
    mpv_start=$(cpu_seconds "$player")
    line_start=$(frame_line "$frames")
    sleep "$seconds"
    app_end=$(cpu_seconds "$app")
    mpv_end=$(cpu_seconds "$player")
    line_end=$(frame_line "$frames")
    kill -TERM "$player" "$app" 2>/dev/null || true
    wait "$player" "$app" 2>/dev/null || true
    awk -v name="$name" -v url="$url" -v s="$seconds" -v a0="$app_start" -v a1="$app_end" -v m0="$mpv_start" -v m1="$mpv_end" \
        -v l0="$line_start" -v l1="$line_end" 'BEGIN {
        split(l0, f0, " "); split(l1, f1, " ");
        fps = f1[1] > f0[1] ? sprintf("%.1f frames a second", (f1[2] - f0[2]) / (f1[1] - f0[1])) : "frames not reported";
        app = (a1 - a0) / s; mpv = (m1 - m0) / s;
        printf "%s (%s): window %s; CPU per second of video: quillmere %.3f s, mpv --vo=x11 %.3f s, ratio %.2fx\n", name, url, fps, app, mpv, app / mpv
    }'
}

# The episode's pre-roll (two ads, 25 s) plays first: the measurement starts in the content.
measure on-demand 28 "$(printf '%s\n' 'open-url rivozodorovud://show/QMS100/video/QZVT1001' 'wait-for player 30 play' "wait $((seconds + 60))" 'quit')" '/streams/QZVT1001[^"]*\.m3u8'
measure live 5 "$(printf '%s\n' 'wait-for notification 30 kAuthIsAuthenticatedNotification' 'open-url rivozodorovud://live' 'wait-for player 30 play' "wait $((seconds + 60))" 'quit')" '\.m3u8'
