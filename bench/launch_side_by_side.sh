#!/usr/bin/env bash
# Launch to home, side by side with the floor: the application launched in its window on the sample
# catalogue until the home screen is presented (then it quits), against
#  - the floor: a program that opens a window of the same size in pixels (SDL), decodes the
#    pictures the launch must decode (the flare's 16 frames, the splash's background and logo, at
#    the window's scale, through cairo as the application does), shows the splash and exits;
#  - an empty program linked with the same shared libraries (which loads them, runs their
#    constructors and exits) and one linked with nothing.
# Prints for each the median of RUNS runs of peak RSS and CPU seconds, and the application's CPU as a
# multiple of the floor's and of the empty program's.
#
# Goals: the application's peak RSS under 90 MiB; its CPU within 2x of the floor's.
#
#   taskset -c 2-7 bench/launch_side_by_side.sh [RUNS]
#
# Uses DISPLAY when set, else starts Xvfb on :${QM_BENCH_DISPLAY:-82}; QM_BUILD_DIR is the build
# with quillmere and quillmere-local-services (build-test unless given). The phone's window is
# 375 x 667 points at 2 pixels a point on the 2560 x 1600 virtual screen.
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

# The floor: the window and the launch's pictures, nothing else.
cat > "$work/floor.c" <<'FLOOR'
#include <SDL2/SDL.h>
#include <cairo.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    int width = atoi(argv[1]), height = atoi(argv[2]);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); /* as the application: no software GL */
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!window)
        return 1;
    cairo_surface_t* pictures[64];
    int count = 0;
    for (int i = 3; i < argc && count < 64; ++i) {
        pictures[count] = cairo_image_surface_create_from_png(argv[i]);
        if (cairo_surface_status(pictures[count]) != CAIRO_STATUS_SUCCESS) {
            fprintf(stderr, "%s does not decode\n", argv[i]);
            return 1;
        }
        ++count;
    }
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    cairo_surface_t* target = cairo_image_surface_create_for_data(shown->pixels, CAIRO_FORMAT_RGB24, shown->w, shown->h, shown->pitch);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, (double)shown->w / cairo_image_surface_get_width(pictures[0]), (double)shown->h / cairo_image_surface_get_height(pictures[0]));
    cairo_set_source_surface(cr, pictures[0], 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    while (SDL_PollEvent(&event)) { }
    for (int i = 0; i < count; ++i)
        cairo_surface_destroy(pictures[i]);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
FLOOR
# shellcheck disable=SC2046
cc -O2 "$work/floor.c" -o "$work/floor" $(pkg-config --cflags --libs sdl2 cairo)
images=$root/resources/images
floor_pictures=("$images/splash-bg-phone@2x.png" "$images/splash-lg-phone@2x.png")
for frame in $(seq 0 15); do
    floor_pictures+=("$images/$(printf 'flare_%05d@2x.png' "$frame")")
done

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
floor=$(measure floor "$work/floor" 750 1334 "${floor_pictures[@]}")
linked=$(measure empty-linked "$work/empty-linked")
bare=$(measure empty "$work/empty")
libraries_loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$work/empty-linked" | grep -c '=>' || true)
awk -v app="$app" -v floor="$floor" -v linked="$linked" -v bare="$bare" -v count="$libraries_loaded" 'BEGIN {
    split(app, a, " "); split(floor, f, " "); split(linked, l, " "); split(bare, b, " ");
    printf "launch to home (window): peak RSS %.1f MiB, CPU %.3f s\n", a[1] / 1024, a[2]
    printf "floor (the window and the launch pictures): peak RSS %.1f MiB, CPU %.3f s\n", f[1] / 1024, f[2]
    printf "empty program linking the same %d libraries: peak RSS %.1f MiB, CPU %.3f s\n", count, l[1] / 1024, l[2]
    printf "empty program linking nothing: peak RSS %.1f MiB, CPU %.3f s\n", b[1] / 1024, b[2]
    printf "the application against the floor: CPU %.1fx, peak RSS %.1fx\n", a[2] / (f[2] > 0 ? f[2] : 0.001), a[1] / f[1]
    printf "the application against the empty linked program: CPU %.1fx, peak RSS %.1fx\n", a[2] / (l[2] > 0 ? l[2] : 0.001), a[1] / l[1]
}'
