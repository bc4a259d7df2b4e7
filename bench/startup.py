#!/usr/bin/env python3
"""Start-up of the built program on an Xvfb display: from exec to the first frame drawn, from exec
to the first flight frame, and the peak resident memory in flight.

    bench/startup.py [path/to/zelvane] [runs]

Starts its own Xvfb (through xvfb-run) unless DISPLAY is set. Each run copies data/ into a
temporary working directory, starts the program with SDL's x11 driver and reads the screen back
from the X server every few milliseconds: the first frame is the first picture that is not black;
Return is then pressed at once (the frontend starts the flight with it) and the first flight frame
is the first picture that is neither the frontend's nor a black wait screen. After three seconds
of flight the peak resident memory (VmHWM) is read and the program is ended with SIGTERM. Goals:
first frame at most 230 ms, first flight frame at most 500 ms, peak memory at most 100 MB.
"""
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POLL_S = 0.002
TIMEOUT_S = 20


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """The root window's pixels through XGetImage."""

    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self, width, height):
        """Bytes of the top-left width x height pixels, 4 per pixel."""
        image = self.x.XGetImage(self.display, self.root, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            return b""
        i = image.contents
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        self.x.XFree(i.data)
        self.x.XFree(image)
        return data


def lit(picture):
    """About how many pixels are not black (the padding byte of each pixel is 0)."""
    return len(picture) // 4 - picture.count(b"\0\0\0\0")


def differing(a, b):
    """About how many pixels differ, from a sample of bytes."""
    step = 97
    return step // 4 * sum(x != y for x, y in zip(a[::step], b[::step]))


def wait(screen, width, height, test):
    deadline = time.monotonic() + TIMEOUT_S
    while time.monotonic() < deadline:
        picture = screen.grab(width, height)
        if test(picture):
            return time.monotonic(), picture
        time.sleep(POLL_S)
    return None, None


def one_run(program, screen, width, height):
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(os.path.join(TOP, "data"), work, dirs_exist_ok=True)
        env = dict(os.environ, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null")
        start = time.monotonic()
        child = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            first, frontend = wait(screen, width, height, lambda p: lit(p) > len(p) // 400)
            if first is None:
                return None
            subprocess.run(["xdotool", "key", "Return"], check=False)
            flight, _ = wait(screen, width, height,
                             lambda p: lit(p) > len(p) // 64 and differing(p, frontend) > len(p) // 64)
            time.sleep(3)
            peak = None
            with open(f"/proc/{child.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = int(line.split()[1]) / 1024
            return (first - start) * 1e3, (flight - start) * 1e3 if flight else None, peak
        finally:
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                              os.path.join(TOP, "build/rel/zelvane"))
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -br", sys.executable,
                               os.path.abspath(__file__), program, str(runs)])
    sys.stdout.reconfigure(line_buffering=True)
    with open("/proc/loadavg") as f:
        print("load average:", " ".join(f.read().split()[:3]))
    screen = Screen()
    results = []
    for n in range(runs):
        r = one_run(program, screen, 1280, 1024)
        print(f"run {n + 1}: first frame {r[0]:.0f} ms, first flight frame "
              f"{r[1]:.0f} ms, peak memory {r[2]:.1f} MB" if r and r[1] else f"run {n + 1}: {r}")
        if r and r[1]:
            results.append(r)
    if results:
        print(f"median: first frame {statistics.median(r[0] for r in results):.0f} ms, "
              f"first flight frame {statistics.median(r[1] for r in results):.0f} ms, "
              f"peak memory {statistics.median(r[2] for r in results):.1f} MB")


if __name__ == "__main__":
    main()
