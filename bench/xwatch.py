#!/usr/bin/env python3
"""Starts a program on an X display and prints the seconds until something shows, for
bench/start.sh. The display is watched through Xlib itself (ctypes), without a tool per look:

  xwatch.py map PROGRAM [ARG...]            until the program's first top-level window is mapped
                                            (an event: resolution well under a millisecond)
  xwatch.py colour RRGGBB PROGRAM [ARG...]  until the screen holds at least 2000 pixels of that
                                            colour (looks every 5 ms: that is the resolution)
  xwatch.py click X Y PROGRAM [ARG...]      input latency: 0.2 s after the window is mapped, a
                                            click at X,Y (xdotool, XTEST) and the seconds until the
                                            screen changes (looks every 5 ms)

The program runs with the environment as given (DISPLAY set) and is ended once the moment is seen.
Exit status 1 when the moment does not come within --limit seconds (default 60)."""

import ctypes
import ctypes.util
import os
import select
import signal
import subprocess
import sys
import time

X = ctypes.CDLL(ctypes.util.find_library("X11"))
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XPending.argtypes = [ctypes.c_void_p]
X.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
X.XConnectionNumber.argtypes = [ctypes.c_void_p]
X.XGetImage.restype = ctypes.c_void_p
X.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
X.XDestroyImage.argtypes = [ctypes.c_void_p]
X.XCloseDisplay.argtypes = [ctypes.c_void_p]

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("map", MapEvent), ("pad", ctypes.c_long * 24)]


class Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def screen(display, root):
    """The pixels of the screen's top-left corner, where the window is."""
    image = X.XGetImage(display, root, 0, 0, 800, 600, ALL_PLANES, Z_PIXMAP)
    if not image:
        return b""
    img = Image.from_address(image)
    data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
    X.XDestroyImage(image)
    return data


def main():
    args = sys.argv[1:]
    limit = 60.0
    if args[:1] == ["--limit"]:
        limit = float(args[1])
        args = args[2:]
    mode = args.pop(0)
    colour = None
    if mode == "colour":
        rgb = bytes.fromhex(args.pop(0))
        colour = bytes([rgb[2], rgb[1], rgb[0]])  # 32-bit TrueColor pixels, least significant byte first
    elif mode == "click":
        click = (args.pop(0), args.pop(0))
    display = X.XOpenDisplay(None)
    if not display:
        sys.exit("xwatch: cannot open the display")
    root = X.XDefaultRootWindow(display)
    X.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    X.XSync(display, 0)
    fd = X.XConnectionNumber(display)

    start = time.monotonic()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    seen = None
    event = Event()
    try:
        while seen is None and time.monotonic() - start < limit and proc.poll() is None:
            if mode in ("map", "click"):
                select.select([fd], [], [], 0.05)
                while X.XPending(display):
                    X.XNextEvent(display, ctypes.byref(event))
                    if event.type == MAP_NOTIFY and not event.map.override_redirect and seen is None:
                        seen = time.monotonic() - start
            else:
                if screen(display, root).count(colour) >= 2000:
                    seen = time.monotonic() - start
                    break
                while X.XPending(display):
                    X.XNextEvent(display, ctypes.byref(event))
                time.sleep(0.005)
        if mode == "click" and seen is not None:
            seen = None
            time.sleep(0.2)
            before = screen(display, root)
            clicked = time.monotonic()
            subprocess.run(["xdotool", "mousemove", click[0], click[1], "click", "1"], check=True)
            while time.monotonic() - clicked < limit and proc.poll() is None:
                if screen(display, root) != before:
                    seen = time.monotonic() - clicked
                    break
                time.sleep(0.005)
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        X.XCloseDisplay(display)
    if seen is None:
        sys.exit(1)
    print(f"{seen:.3f}")


main()
