# Shared by the side-by-side scripts (sourced, not run): a scratch folder `work` removed at the end
# with the processes in `pids`, a virtual X server when DISPLAY is unset (on :${QM_BENCH_DISPLAY:-82}),
# and `start_local_services [ARGS...]`, which starts the local services on `build`'s program with
# their ports file in `work`; it stops at once when `build` lacks quillmere or quillmere-local-services;
# `install_mpv_if_missing`, `cpu_seconds PID`, `frame_line FRAME_LOG` and `wait_for_trace TRACE PATTERN`.
for program in quillmere quillmere-local-services; do
    if [ ! -x "$build/$program" ]; then
        echo "$build/$program is missing: build it first (ninja -C $build $program)" >&2
        exit 1
    fi
done
install_mpv_if_missing() {
    if ! command -v mpv >/dev/null; then
        apt-get update -qq >&2 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mpv >&2
    fi
}
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-side-by-side.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:${QM_BENCH_DISPLAY:-82}
    Xvfb "$DISPLAY" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
fi

start_local_services() {
    "$build/quillmere-local-services" --ports-file "$work/ports" --settings-dir "$work" --telemetry-log "$work/telemetry.log" \
        "$@" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 1 200); do
        [ -s "$work/ports" ] && break
        sleep 0.05
    done
    [ -s "$work/ports" ] || { echo "the local services did not start" >&2; exit 1; }
}

# CPU seconds (user + system) a process has spent so far.
cpu_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}
# The last line of the application's frame log: "SECONDS PRESENTED DRAWN".
frame_line() {
    if [ -s "$1" ]; then tail -n 1 "$1"; else echo "0 0 0"; fi
}
# Waits until the trace has a line matching the pattern (up to 120 s).
wait_for_trace() {
    for _ in $(seq 1 1200); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "no line matching $2 in $1" >&2
    return 1
}
