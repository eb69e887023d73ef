#!/usr/bin/env bash
# Video in the window, against mpv: the application plays a stream in its window under X, then, with
# the application gone, `mpv --vo=x11` plays the same variant of the same stream in the same display,
# first at the stream's own size, then at the size the application's window draws the picture at.
# Each player runs alone, one after the other, pinned to the same cores (QM_BENCH_CPUS, "0,1"
# unless given), so that neither takes the other's time. For each it prints the frames it showed a
# second (the application's window: the frames it presented; mpv: the frames its playback passed
# less those it dropped, in its decoder and in its output), the CPU seconds it spent a second, and
# the CPU milliseconds per frame shown, with the ratio of the application's to mpv's; then the load
# average (other work on the machine makes every figure worse). The variant is the one whose
# segments the application read while it was measured (a switch within that stretch is reported).
#
# The streams: an on-demand episode and the live stream as the local services make them (960 x 540
# MPEG-2 at 25 frames a second), then the episode again as 1920 x 1080 H.264 at 30 and at 60 frames
# a second (the local services' --stream-picture; its segments are made before the application
# starts, as making them takes longer than playing them).
#
# Goals: at least 24 frames a second shown (29 and 58 for the 1080p streams, and for 1080p60 at
# least as many as mpv alone on the same cores); the application's CPU per frame shown within 1.0x
# of mpv's at the stream's size.
#
#   bench/video_side_by_side.sh [SECONDS] [STREAMS...]
#
# SECONDS of each stream are measured for each player (20 unless given), after the on-demand
# episode's pre-roll ads. STREAMS are some of on-demand, live, 1080p30, 1080p60 (all unless given).
# Uses DISPLAY when set, else starts Xvfb on :${QM_BENCH_DISPLAY:-82}. QM_BUILD_DIR is the build
# with quillmere and quillmere-local-services (build-test unless given). Installs mpv, curl and
# xdotool when they are missing (apt-get; scripts/bootstrap installs them too).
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
if ! command -v curl >/dev/null || ! command -v xdotool >/dev/null || ! command -v bc >/dev/null; then
    apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq curl xdotool bc >&2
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

cpus=${QM_BENCH_CPUS:-0,1}
# mpv's count of frames, once a second: "SECONDS PASSED DROPPED" (the frames its playback passed, and
# those its decoder and its output dropped).
cat > "$work/frames.lua" <<'LUA'
local log = io.open(mp.get_opt("frame-log"), "a")
mp.add_periodic_timer(1, function()
    local passed = mp.get_property_number("estimated-frame-number")
    if not passed then return end
    local dropped = (mp.get_property_number("frame-drop-count") or 0) + (mp.get_property_number("decoder-frame-drop-count") or 0)
    log:write(string.format("%.3f %d %d\n", mp.get_time(), passed, dropped))
    log:flush()
end)
LUA
# The last line of mpv's frame count ("0 0 0" before the first).
mpv_frame_line() {
    if [ -s "$1" ]; then tail -n 1 "$1"; else echo "0 0 0"; fi
}
# One figure: NAME FRAMES SECONDS CPU as "NAME: F frames a second shown, C s of CPU a second, M ms per frame".
report() {
    awk -v name="$1" -v frames="$2" -v s="$3" -v cpu="$4" 'BEGIN {
        printf "  %s: %.1f frames a second shown, %.3f s of CPU a second, %s\n", name, frames / s, cpu / s,
            (frames > 0 ? sprintf("%.2f ms of CPU per frame shown", 1000 * cpu / frames) : "no frame shown")
    }'
}

# One stream: the application alone runs the script (which opens the stream and plays) and is
# measured `lead` seconds after its first `play`; then mpv alone plays the variant the application
# read meanwhile, at the stream's size, then at the size of the application's window.
measure() {
    local name=$1 lead=$2 script=$3 stream_pattern=$4
    local trace="$work/$name.jsonl" frames="$work/$name.frames"
    printf '%s\n' "$script" > "$work/$name.script"
    QUILLMERE_FRAME_LOG="$frames" SDL_AUDIODRIVER=dummy QUILLMERE_ADVERTISING_ID=6D92078A-8246-4BA4-AE5B-76104861E7DC \
        taskset -c "$cpus" "$build/quillmere" --env "$work/environment.plist" --deployment "$work/deployment.plist" --window \
        --script "$work/$name.script" --trace "$trace" --snapshots "$work" --data-dir "$work/data-$name" >"$work/$name.log" 2>&1 &
    local app=$!
    pids+=("$app")
    wait_for_trace "$trace" '"what":"play"'
    sleep "$lead"
    # The picture in the window: the landscape player fills the window's width with a 16:9 picture.
    local window_id window_width
    window_id=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app" 2>/dev/null | head -n 1)
    window_width=$(xdotool getwindowgeometry --shell "$window_id" 2>/dev/null | sed -n 's/^WIDTH=//p')

    local app_start app_end line_start line_end trace_start load
    trace_start=$(wc -l < "$trace")
    app_start=$(cpu_seconds "$app")
    line_start=$(frame_line "$frames")
    sleep "$seconds"
    app_end=$(cpu_seconds "$app")
    line_end=$(frame_line "$frames")
    load=$(load_average)
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true

    # The variant: the one whose segments the application read while it was measured (the most read
    # when it switched), and the media playlist it fetched for it.
    local read_variants variant url
    read_variants=$(tail -n +"$((trace_start + 1))" "$trace" | grep -o "\"url\":\"[^\"]*$stream_pattern/[0-9]*/[0-9]*\.ts" \
        | sed -e 's|\.ts$||' -e 's|/[0-9]*$||' -e 's|.*/||' | sort | uniq -c | sort -rn)
    variant=$(echo "$read_variants" | awk 'NR == 1 { print $2 }')
    if [ -z "$variant" ]; then
        echo "$name: the application read no segment while it was measured" >&2
        return 1
    fi
    url=$(grep -o "\"url\":\"[^\"]*$stream_pattern/$variant\.m3u8[^\"]*\"" "$trace" | tail -n 1 | sed -e 's/^"url":"//' -e 's/"$//' -e 's/?REDACTED$//')
    local switched=""
    [ "$(echo "$read_variants" | grep -c .)" -gt 1 ] && switched=" (it switched variants while measured: $(echo "$read_variants" | awk '{ printf "%s%s x%s", (NR > 1 ? ", " : ""), $2, $1 }'))"
    echo "$name, variant $variant ($url), $seconds s each on CPUs $cpus$switched:"
    awk -v l0="$line_start" -v l1="$line_end" 'BEGIN { split(l0, f0, " "); split(l1, f1, " "); print f1[2] - f0[2], f1[1] - f0[1] }' \
        | { read -r shown span; report "quillmere in its window (load average $load)" "$shown" "$span" "$(echo "$app_end - $app_start" | bc -l)"; }
    local app_ms
    app_ms=$(awk -v l0="$line_start" -v l1="$line_end" -v c="$(echo "$app_end - $app_start" | bc -l)" \
        'BEGIN { split(l0, f0, " "); split(l1, f1, " "); n = f1[2] - f0[2]; print (n > 0 ? 1000 * c / n : 0) }')

    local size
    for size in stream window; do
        local geometry="+0+0" told="at the stream's size"
        if [ "$size" = window ]; then
            geometry="${window_width}x$((window_width * 9 / 16))+0+0"
            told="at the window's size, ${window_width}x$((window_width * 9 / 16))"
        fi
        local counts="$work/$name.$size.mpv-frames"
        taskset -c "$cpus" mpv --vo=x11 --ao=null --really-quiet --no-border --geometry="$geometry" \
            --script="$work/frames.lua" --script-opts="frame-log=$counts" "$url" >"$work/$name.$size.mpv.log" 2>&1 &
        local player=$!
        pids+=("$player")
        sleep 3 # mpv's start-up and first segments
        local mpv_start mpv_end m0 m1
        mpv_start=$(cpu_seconds "$player")
        m0=$(mpv_frame_line "$counts")
        sleep "$seconds"
        mpv_end=$(cpu_seconds "$player")
        m1=$(mpv_frame_line "$counts")
        load=$(load_average)
        kill -TERM "$player" 2>/dev/null || true
        wait "$player" 2>/dev/null || true
        local mpv_cpu
        mpv_cpu=$(echo "$mpv_end - $mpv_start" | bc -l)
        awk -v m0="$m0" -v m1="$m1" 'BEGIN { split(m0, a, " "); split(m1, b, " "); print (b[2] - a[2]) - (b[3] - a[3]), b[3] - a[3], b[1] - a[1] }' \
            | { read -r shown dropped span; report "mpv --vo=x11 $told ($dropped frames dropped, load average $load)" "$shown" "$span" "$mpv_cpu"; }
        awk -v m0="$m0" -v m1="$m1" -v c="$mpv_cpu" -v app="$app_ms" -v told="$told" 'BEGIN {
            split(m0, a, " "); split(m1, b, " "); n = (b[2] - a[2]) - (b[3] - a[3]);
            if (n > 0 && app > 0) printf "  CPU per frame shown, quillmere / mpv %s: %.2fx\n", told, app / (1000 * c / n)
        }'
    done
}

episode_script="$(printf '%s\n' 'open-url rivozodorovud://show/QMS100/video/QZVT1001' 'wait-for player 30 play' "wait $((2 * seconds + 70))" 'quit')"
live_script="$(printf '%s\n' 'wait-for notification 30 kAuthIsAuthenticatedNotification' 'open-url rivozodorovud://live' 'wait-for player 30 play' "wait $((2 * seconds + 70))" 'quit')"
# Segments covering the pre-roll's lead, the application's measurement and mpv's (from the start).
last_segment=$(((28 + seconds + 12) / 6 + 2))
for stream in "${streams[@]}"; do
    case $stream in
    on-demand | live)
        restart_services
        # The episode's pre-roll (two ads, 25 s) plays first: the measurement starts in the content.
        if [ "$stream" = on-demand ]; then
            measure on-demand 28 "$episode_script" /streams/QZVT1001
        else
            # The live stream starts on 800000 and steps up at about 6 s: measured after that, on
            # the one variant mpv then plays.
            measure live 14 "$live_script" /streams/QMLIVE01
        fi
        ;;
    1080p30 | 1080p60)
        restart_services --stream-picture "1920x1080@${stream#1080p}"
        make_segments "$last_segment"
        measure "$stream" 28 "$episode_script" /streams/QZVT1001
        ;;
    *)
        echo "unknown stream $stream (on-demand, live, 1080p30, 1080p60)" >&2
        exit 2
        ;;
    esac
done
