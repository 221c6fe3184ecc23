#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the pexa developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up of one or more builds of pexa, side by side, warm and cold.

Cold: before each run the game's own files (the program, the data folder's
files, the resources) are dropped from the page cache with
posix_fadvise(POSIX_FADV_DONTNEED); nothing else of the system is touched.

Headless: `pexa --headless --frames 1`, from the spawn to the exit.
Windowed (needs DISPLAY, an X server started with a white root, `-wr`, and
the window at 1x in its middle): the X server's pixel at the middle of the
screen read over and over (XGetImage, about 0.1 ms a read) from the spawn:
when the window shows black, and when the title picture is there.

Usage: startup.py [--runs N] [--data DIR] [--no-window] BUILD_DIR...
(each BUILD_DIR holds `pexa`; the runs alternate between them)."""

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time


def game_files(build, data):
    files = [os.path.join(build, "pexa")]
    for folder in (data, os.path.join(build, "resources")):
        if os.path.isdir(folder):
            for name in sorted(os.listdir(folder)):
                path = os.path.join(folder, name)
                if os.path.isfile(path):
                    files.append(path)
    return files


def drop_from_cache(paths):
    for path in paths:
        fd = os.open(path, os.O_RDONLY)
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


class XPixel:
    """One pixel of the root window, read from the X server."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.cx = self.x11.XDisplayWidth(self.display, 0) // 2
        self.cy = self.x11.XDisplayHeight(self.display, 0) // 2

    def read(self):
        image = self.x11.XGetImage(self.display, self.root, self.cx, self.cy, 1, 1, 0xFFFFFFFF, 2)
        # XImage: int width, height, xoffset, format; char *data.
        data = ctypes.cast(image + 16, ctypes.POINTER(ctypes.c_void_p))[0]
        b, g, r = ctypes.string_at(data, 3)
        self.x11.XFree(data)
        self.x11.XFree(ctypes.c_void_p(image))
        return r, g, b


def run_headless(build, data, env):
    start = time.monotonic()
    subprocess.run([os.path.join(build, "pexa"), "--headless", "--frames", "1", "--data", data],
                   env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return (time.monotonic() - start) * 1000


def run_window(build, data, env, pixel):
    white = (255, 255, 255)
    black = (0, 0, 0)
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(build, "pexa"), "--windowed", "--frames", "1", "--data", data,
                             "--set", "display.window_scale=1"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = title = None
    while title is None and time.monotonic() - start < 10:
        colour = pixel.read()
        now = (time.monotonic() - start) * 1000
        if shown is None and colour != white:
            shown = now
        if colour not in (white, black):
            title = now
    proc.wait(timeout=30)
    return shown, title


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return "%.1f / %.1f / %.1f ms (min / median / max of %d)" % (min(values), statistics.median(values),
                                                                 max(values), len(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--data", default=None, help="the data folder (default: BUILD_DIR/data of the first)")
    parser.add_argument("--no-window", action="store_true")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    builds = [os.path.abspath(b) for b in args.builds]
    data = os.path.abspath(args.data or os.path.join(builds[0], "data"))
    home = tempfile.mkdtemp(prefix="pexa-startup-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               SDL_AUDIODRIVER="dummy")
    pixel = None if args.no_window or "DISPLAY" not in os.environ else XPixel()
    results = {(b, cold): {"headless": [], "shown": [], "title": []} for b in builds for cold in (False, True)}
    for _ in range(args.runs):
        for cold in (False, True):
            for build in builds:
                r = results[(build, cold)]
                if cold:
                    drop_from_cache(game_files(build, data))
                r["headless"].append(run_headless(build, data, env))
                if pixel:
                    if cold:
                        drop_from_cache(game_files(build, data))
                    shown, title = run_window(build, data, env, pixel)
                    r["shown"].append(shown)
                    r["title"].append(title)
    for (build, cold), r in results.items():
        print("%s, %s:" % (build, "cold (the game's files dropped from the page cache)" if cold else "warm"))
        print("  headless --frames 1, spawn to exit: " + summary(r["headless"]))
        if pixel:
            print("  window black at the X server:       " + summary(r["shown"]))
            print("  title at the X server:              " + summary(r["title"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
