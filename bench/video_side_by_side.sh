#!/usr/bin/env bash
# Video in the window, side by side with mpv: the application plays a stream in its window under X
# while `mpv --vo=x11` plays the same stream (the variant the application chose) in the same display
# at the same time, first at the stream's own size, then at the size the application's window draws
# the picture at. For each stream it prints the frames a second the application's window presented,
# the CPU seconds each process spent per second of video over the same stretch of wall time, the
# ratio, and the load average then (other work on the machine makes every figure worse).
#
# The streams: an on-demand episode and the live stream as the local services make them (960 x 540
# MPEG-2 at 25 frames a second), then the episode again as 1920 x 1080 H.264 at 30 and at 60 frames
# a second (the local services' --stream-picture; its segments are made before the application
# starts, as making them takes longer than playing them).
#
# Goals: at least 24 frames a second shown (29 and 58 for the 1080p streams); the application's CPU
# within 1.0x of mpv's drawing the same pixels (at the window's size).
#
#   bench/video_side_by_side.sh [SECONDS] [STREAMS...]
#
# SECONDS of each stream are measured against each of the two mpv runs (20 unless given), after the
# on-demand episode's pre-roll ads. STREAMS are some of on-demand, live, 1080p30, 1080p60 (all
# unless given). Uses DISPLAY when set, else starts Xvfb on :${QM_BENCH_DISPLAY:-82}. QM_BUILD_DIR
# is the build with quillmere and quillmere-local-services (build-test unless given). Installs mpv
# and curl when they are missing (apt-get).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_BUILD_DIR:-$root/build-test}
seconds=${1:-20}
shift || true
streams=("$@")
[ ${#streams[@]} -gt 0 ] || streams=(on-demand live 1080p30 1080p60)
# shellcheck source=bench/side_by_side_common.sh
source "$root/bench/side_by_side_common.sh"
install_mpv_if_missing
if ! command -v curl >/dev/null || ! command -v xdotool >/dev/null; then
    apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq curl xdotool >&2
fi

services=""
# (Re)starts the local services with the arguments given (and the signed-in viewer).
restart_services() {
    if [ -n "$services" ]; then
        kill -TERM "$services" 2>/dev/null || true
        wait "$services" 2>/dev/null || true
        rm -f "$work/ports"
    fi
    start_local_services --tv-provider-signed-in Harbourline "$@"
    services=${pids[-1]}
}
# Makes the episode's first segments of the one large-picture variant before the measurement.
make_segments() {
    local origin
    origin=http://127.0.0.1:$(sed -n 's/^video_platform=//p' "$work/ports")
    seq 0 "$1" | xargs -P 3 -I N curl -sf -o /dev/null "$origin/streams/QZVT1001/5000000/N.ts" || echo "segments not made" >&2
}
# The load average over the last minute.
load_average() { cut -d ' ' -f 1 /proc/loadavg; }

# One stream: the application runs the script (which opens the stream and plays), the measurement
# starts `lead` seconds after its first `play`; mpv plays the same stream then, at the stream's
# size, then at the size of the application's window.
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
    # The picture in the window: the landscape player fills the window's width with a 16:9 picture.
    local window_id window_width
    window_id=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | head -n 1)
    window_width=$(xdotool getwindowgeometry --shell "$window_id" 2>/dev/null | sed -n 's/^WIDTH=//p')
    local sizes=("stream" "window")
    local size
    for size in "${sizes[@]}"; do
        local geometry="+0+0" told="the stream's size"
        if [ "$size" = window ]; then
            geometry="${window_width}x$((window_width * 9 / 16))+0+0"
            told="the window's size, ${window_width}x$((window_width * 9 / 16))"
        fi
        mpv --vo=x11 --ao=null --really-quiet --no-border --geometry="$geometry" "$url" >"$work/$name.$size.mpv.log" 2>&1 &
        local player=$!
        pids+=("$player")
        sleep 3 # mpv's start-up and first segments
        local app_start mpv_start line_start app_end mpv_end line_end load
        app_start=$(cpu_seconds "$app")
        mpv_start=$(cpu_seconds "$player")
        line_start=$(frame_line "$frames")
        sleep "$seconds"
        app_end=$(cpu_seconds "$app")
        mpv_end=$(cpu_seconds "$player")
        line_end=$(frame_line "$frames")
        load=$(load_average)
        kill -TERM "$player" 2>/dev/null || true
        wait "$player" 2>/dev/null || true
        awk -v name="$name" -v url="$url" -v told="$told" -v s="$seconds" -v a0="$app_start" -v a1="$app_end" -v m0="$mpv_start" -v m1="$mpv_end" \
            -v l0="$line_start" -v l1="$line_end" -v load="$load" 'BEGIN {
            split(l0, f0, " "); split(l1, f1, " ");
            fps = f1[1] > f0[1] ? sprintf("%.1f frames a second", (f1[2] - f0[2]) / (f1[1] - f0[1])) : "frames not reported";
            app = (a1 - a0) / s; mpv = (m1 - m0) / s;
            printf "%s (%s): window %s; CPU per second of video: quillmere %.3f s, mpv --vo=x11 at %s %.3f s, ratio %.2fx; load average %s\n", name, url, fps, app, told, mpv, app / mpv, load
        }'
    done
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
}

episode_script="$(printf '%s\n' 'open-url rivozodorovud://show/QMS100/video/QZVT1001' 'wait-for player 30 play' "wait $((2 * seconds + 70))" 'quit')"
live_script="$(printf '%s\n' 'wait-for notification 30 kAuthIsAuthenticatedNotification' 'open-url rivozodorovud://live' 'wait-for player 30 play' "wait $((2 * seconds + 70))" 'quit')"
# Segments covering the pre-roll's lead and both measurements.
last_segment=$(((28 + 2 * (seconds + 3)) / 6 + 2))
for stream in "${streams[@]}"; do
    case $stream in
    on-demand | live)
        restart_services
        # The episode's pre-roll (two ads, 25 s) plays first: the measurement starts in the content.
        if [ "$stream" = on-demand ]; then
            measure on-demand 28 "$episode_script" '/streams/QZVT1001[^"]*\.m3u8'
        else
            measure live 5 "$live_script" '\.m3u8'
        fi
        ;;
    1080p30 | 1080p60)
        restart_services --stream-picture "1920x1080@${stream#1080p}"
        make_segments "$last_segment"
        measure "$stream" 28 "$episode_script" '/streams/QZVT1001[^"]*\.m3u8'
        ;;
    *)
        echo "unknown stream $stream (on-demand, live, 1080p30, 1080p60)" >&2
        exit 2
        ;;
    esac
done
