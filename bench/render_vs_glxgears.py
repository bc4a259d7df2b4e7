#!/usr/bin/env python3
"""Frames per second of the flight renderer against glxgears, side by side on one Xvfb display.

    bench/render_vs_glxgears.py [path/to/bench_render]

Starts its own Xvfb (through xvfb-run) unless DISPLAY is set, then for each window size runs
glxgears for a while and the renderer's benchmark (isle with cap232, SDL's x11 driver, uncapped,
no anti-aliasing) right after it, and prints both rates, their ratio (goal: at least 0.45) and
the renderer's 99th-percentile frame time over its median (goal: at most 2), with the processor
time of a frame over all threads and the wall time spent issuing it and in the swap (where the
rasteriser's threads draw it). glxgears comes from
mesa-utils. Nothing is written outside a temporary folder.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

SIZES = [(640, 480), (1024, 768)]
GEARS_SECONDS = 11   # glxgears reports every 5 seconds; the last report is taken
ATTEMPTS = 3


def glxgears(width, height):
    run = subprocess.run(["timeout", str(GEARS_SECONDS), "glxgears", "-geometry",
                          f"{width}x{height}"], capture_output=True, text=True)
    rates = re.findall(r"=\s*([0-9.]+)\s*FPS", run.stdout + run.stderr)
    if not rates:
        sys.exit("glxgears reported no rate:\n" + run.stdout + run.stderr)
    return float(rates[-1])


def renderer(bench, width, height):
    # SDL now and then fails to open the display on a busy machine ("x11 not available"):
    # such a run is made again.
    why = ""
    for attempt in range(ATTEMPTS):
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "render.json")
            env = dict(os.environ, SDL_VIDEODRIVER="x11")
            subprocess.run([bench, f"--benchmark_filter=BM_RenderIsle/{width}/{height}/",
                            f"--benchmark_out={out}", "--benchmark_out_format=json"],
                           env=env, check=True, stdout=subprocess.DEVNULL)
            with open(out) as f:
                runs = json.load(f)["benchmarks"]
        if runs and not runs[0].get("error_occurred"):
            return runs[0]
        why = runs[0].get("error_message", "") if runs else "no result"
    sys.exit(f"the renderer's benchmark failed at {width} x {height}: {why}")


def main():
    bench = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/rel/bench/bench_render")
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable,
                               os.path.abspath(__file__), bench])
    sys.stdout.reconfigure(line_buffering=True)
    with open("/proc/loadavg") as f:
        print("load average:", " ".join(f.read().split()[:3]))
    print(f"{'size':>10} {'glxgears':>10} {'renderer':>10} {'ratio':>7} {'p50 ms':>8} "
          f"{'p99 ms':>8} {'p99/p50':>8} {'cpu ms':>8} {'issue ms':>9} {'swap ms':>8}")
    for width, height in SIZES:
        gears = glxgears(width, height)
        r = renderer(bench, width, height)
        print(f"{width:>4} x {height:<4} {gears:>10.1f} {r['fps']:>10.1f} {r['fps'] / gears:>7.3f} "
              f"{r['p50_ms']:>8.2f} {r['p99_ms']:>8.2f} {r['p99_over_p50']:>8.2f} "
              f"{r['cpu_ms']:>8.2f} {r.get('submit_ms', 0):>9.2f} {r.get('swap_ms', 0):>8.2f}")


if __name__ == "__main__":
    main()
