#!/usr/bin/env python3
"""Presses and releases keys through XTEST on $DISPLAY, for timings that must not hold a
process start: one command a line on stdin, "down KEY..." or "up KEY..." (X key names, or ctrl,
alt, shift), each answered with the epoch time in milliseconds once the X server holds the events
(after XSync)."""
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

NAMES = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L"}

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("key-presser: no X display")

for line in sys.stdin:
    verb, *keys = line.split()
    for key in keys:
        code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(NAMES.get(key, key).encode()))
        if code == 0:
            sys.exit(f"key-presser: no key {key}")
        xtst.XTestFakeKeyEvent(display, code, verb == "down", 0)
    x11.XSync(display, 0)
    print(int(time.time() * 1000), flush=True)
