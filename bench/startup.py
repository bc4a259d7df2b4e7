#!/usr/bin/env python3
"""Start-up and memory of the built program on an Xvfb display, as a user meets them.

    bench/startup.py [path/to/zelvane] [runs] [--pictures DIR] [--mappings]

Starts its own Xvfb (through xvfb-run) unless DISPLAY is set. Each run copies data/ into a
temporary working directory and starts the program with SDL's x11 driver and the serial ports
COM1..COM8 pointed at absent paths, as on a machine without serial ports. The program's window
is read back from the X server every few milliseconds. Each run reports:

  first frame    exec to the first picture that is not black (goal 230 ms)
  main screen    exec to the frontend's main screen: the background tiles fill the window
  start          Return pressed (through XTest) at the main screen to the first flight frame:
                 the first picture with many pixels brighter than the main screen's, which the
                 darkened loading overlay never has (goal 200 ms for "isle")
  first flight   exec to the first flight frame, Return pressed as soon as the main screen is up
                 (goal 500 ms)
  peak memory    VmHWM after three seconds of flight, with the resident anonymous and
                 file-backed parts at that moment (goal 100 MB)

When bench/bench_memfloor lies beside the program (a build's bench/ folder), it runs once at the
end on the same display: the memory that a window with an OpenGL context, its first drawing and
an OpenAL context take without any of the program's content.

Once, when /dev/ttyS0 exists, one more run keeps the default serial ports: the difference of
its main screen time is the device search's cost with a port that answers nothing (by design
about 2.5 s per present port: two 1-second wake-up waits for a cable powered from DTR and RTS,
and half a second for an answer).

--pictures DIR keeps the main screen and the first flight frame of the first run as PPM files.
--mappings lists, for the first run, where the resident memory in flight lies: the mappings by
file (anonymous ones together, the heap apart), with their resident and anonymous kilobytes.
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
FLIGHT_S = 3
COMPORTS = 8


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class Screen:
    """The program's window as the X server shows it, and the keyboard through XTest."""

    def __init__(self):
        x = self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                           ctypes.POINTER(XWindowAttributes)]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        # A window may go between listing and asking: ignore the error instead of exiting.
        handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore = handler(lambda display, event: 0)
        x.XSetErrorHandler.argtypes = [handler]
        x.XSetErrorHandler(self.ignore)
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        self.root = x.XDefaultRootWindow(self.display)

    def window(self):
        """(id, (x, y, width, height)) of the newest viewable top-level window, or None."""
        rootout, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(rootout),
                                 ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        for i in range(count.value):
            a = XWindowAttributes()
            if (self.x.XGetWindowAttributes(self.display, children[i], ctypes.byref(a)) and
                    a.map_state == 2 and a.width > 16 and a.height > 16):
                found = (children[i], (a.x, a.y, a.width, a.height))
        if children:
            self.x.XFree(children)
        return found

    def grab(self, rect):
        """Bytes of the rectangle's pixels from the root window, 4 per pixel."""
        x, y, w, h = rect
        image = self.x.XGetImage(self.display, self.root, x, y, w, h, 0xFFFFFFFF, 2)
        if not image:
            return b""
        i = image.contents
        data = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        self.x.XFree(i.data)
        self.x.XFree(image)
        return data

    def key(self, keysym):
        code = self.x.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x.XSync(self.display, 0)


XK_RETURN = 0xFF0D


def lit(picture):
    """How many pixels are not black (the padding byte of each pixel is 0)."""
    return len(picture) // 4 - picture.count(b"\0\0\0\0")


def corners_lit(picture, width, height):
    """True when a pixel near each corner of the window is not black."""
    def at(x, y):
        i = (y * width + x) * 4
        return picture[i:i + 3] != b"\0\0\0"
    m = 4
    return all(at(x, y) for x in (m, width - 1 - m) for y in (m, height - 1 - m))


def brighter(picture, reference):
    """About how many pixels are clearly brighter than the reference's, from a sample."""
    step = 4 * 37
    n = 0
    for i in range(0, min(len(picture), len(reference)) - 3, step):
        if sum(picture[i:i + 3]) > sum(reference[i:i + 3]) + 60:
            n += 1
    return n * 37


def save_ppm(path, picture, width, height):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        rgb = bytearray(width * height * 3)
        rgb[0::3] = picture[2::4]
        rgb[1::3] = picture[1::4]
        rgb[2::3] = picture[0::4]
        f.write(rgb)


def wait_for(test, deadline):
    while time.monotonic() < deadline:
        got = test()
        if got:
            return time.monotonic(), got
        time.sleep(POLL_S)
    return None, None


def memory(pid):
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmHWM", "RssAnon", "RssFile"):
                out[key] = int(value.split()[0]) / 1024
    return out


def mappings(pid):
    """Resident and anonymous kB per mapped file, anonymous mappings and the heap, largest first."""
    rss, anon, name = {}, {}, None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            field = line.split()
            if not field[0].endswith(":"):
                name = field[5] if len(field) > 5 else "[anonymous]"
            elif field[0] == "Rss:":
                rss[name] = rss.get(name, 0) + int(field[1])
            elif field[0] == "Anonymous:":
                anon[name] = anon.get(name, 0) + int(field[1])
    return sorted(((rss[n], anon.get(n, 0), n) for n in rss), reverse=True)


def one_run(program, screen, absent_ports, start_flight, pictures=None, maps=False):
    """Times in ms from exec (and from Return), and memory in MB; None for what never came."""
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree(os.path.join(TOP, "data"), work, dirs_exist_ok=True)
        env = dict(os.environ, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null")
        for n in range(1, COMPORTS + 1):
            env.pop(f"ZELVANE_COM{n}", None)
            if absent_ports:
                env[f"ZELVANE_COM{n}"] = os.path.join(work, f"absent-com{n}")
        result = {}
        start = time.monotonic()
        child = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)

        def shot(test):
            """(window, picture, width, height) when test(picture, width, height) holds."""
            found = screen.window()
            if not found:
                return None
            window, (x, y, w, h) = found
            picture = screen.grab((x, y, w, h))
            return (window, picture, w, h) if test(picture, w, h) else None

        try:
            deadline = start + TIMEOUT_S
            first, got = wait_for(lambda: shot(lambda p, w, h: lit(p) > len(p) // 400), deadline)
            if first is None:
                return result
            result["first frame"] = (first - start) * 1e3
            intro = got[0]
            # The main screen comes in the main window, after the intro's: the background tiles
            # reach every corner.
            main, got = wait_for(lambda: (lambda s: s if s and s[0] != intro else None)(
                shot(corners_lit)), deadline)
            if main is None:
                return result
            result["main screen"] = (main - start) * 1e3
            if not start_flight:
                return result
            _, frontend, w, h = got
            pressed = time.monotonic()
            screen.key(XK_RETURN)
            flight, got = wait_for(
                lambda: shot(lambda p, pw, ph: (pw, ph) == (w, h) and
                             brighter(p, frontend) > w * h // 8),
                time.monotonic() + TIMEOUT_S)
            if flight is None:
                return result
            result["start"] = (flight - pressed) * 1e3
            result["first flight"] = (flight - start) * 1e3
            if pictures:
                os.makedirs(pictures, exist_ok=True)
                save_ppm(os.path.join(pictures, "main-screen.ppm"), frontend, w, h)
                save_ppm(os.path.join(pictures, "first-flight-frame.ppm"), got[1], w, h)
            time.sleep(FLIGHT_S)
            result.update(memory(child.pid))
            if maps:
                result["mappings"] = mappings(child.pid)
            return result
        finally:
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()


def describe(r):
    parts = []
    for key in ("first frame", "main screen", "start", "first flight"):
        parts.append(f"{key} {r[key]:.0f} ms" if key in r else f"{key} -")
    if "VmHWM" in r:
        parts.append(f"peak memory {r['VmHWM']:.1f} MB (anonymous {r['RssAnon']:.1f}, "
                     f"file {r['RssFile']:.1f})")
    return ", ".join(parts)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    pictures = None
    if "--pictures" in sys.argv:
        pictures = os.path.abspath(sys.argv[sys.argv.index("--pictures") + 1])
        args.remove(sys.argv[sys.argv.index("--pictures") + 1])
    program = os.path.abspath(args[0] if args else os.path.join(TOP, "build/rel/zelvane"))
    runs = int(args[1]) if len(args) > 1 else 5
    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -br",
                               sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    sys.stdout.reconfigure(line_buffering=True)
    with open("/proc/loadavg") as f:
        print("load average:", " ".join(f.read().split()[:3]))
    screen = Screen()
    results = []
    for n in range(runs):
        r = one_run(program, screen, True, True, pictures if n == 0 else None,
                    n == 0 and "--mappings" in sys.argv)
        print(f"run {n + 1}: {describe(r)}")
        for resident, anonymous, name in r.get("mappings", [])[:16]:
            print(f"  {resident:7d} kB resident, {anonymous:7d} kB anonymous  {name}")
        results.append(r)
    summary = {}
    for key in ("first frame", "main screen", "start", "first flight", "VmHWM", "RssAnon",
                "RssFile"):
        values = [r[key] for r in results if key in r]
        if values:
            summary[key] = statistics.median(values)
    print(f"median of {runs}: {describe(summary)}")
    print("goals: first frame 230 ms, start 200 ms, first flight 500 ms, peak memory 100 MB")
    floor = os.path.join(os.path.dirname(program), "bench", "bench_memfloor")
    if os.path.exists(floor):
        # The libraries alone on the same display, for comparison with the peak memory.
        env = dict(os.environ, SDL_VIDEODRIVER="x11", ALSOFT_DRIVERS="null")
        out = subprocess.run([floor], env=env, capture_output=True, text=True, timeout=60)
        for line in out.stdout.splitlines():
            print(f"libraries alone: {line}")
    if os.path.exists("/dev/ttyS0") and "main screen" in summary:
        r = one_run(program, screen, False, False)
        if "main screen" in r:
            print(f"with the default serial ports (/dev/ttyS0 present): main screen "
                  f"{r['main screen']:.0f} ms, the device search costs "
                  f"{r['main screen'] - summary['main screen']:.0f} ms more")
        else:
            print("with the default serial ports: no main screen within "
                  f"{TIMEOUT_S} s")


if __name__ == "__main__":
    main()
