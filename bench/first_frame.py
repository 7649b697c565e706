#!/usr/bin/env python3
"""Waits for the top-level X window whose title holds the given text and prints "painted" once
its contents are more than a blank fill: at least three colours on a grid of sample points.
Reads the window's pixels (XGetImage) every few milliseconds; exits 1 after the time limit."""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
Window = ctypes.c_ulong


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("pad", ctypes.c_long * 8)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)  # a window not yet mapped, or gone
x11.XSetErrorHandler(ignore_errors)
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Attributes)]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
ZPIXMAP, VIEWABLE = 2, 2

title = sys.argv[1].encode()
limit = time.monotonic() + float(sys.argv[2] if len(sys.argv) > 2 else 30)
display = x11.XOpenDisplay(None)
while not display and time.monotonic() < limit:  # a busy server may turn a client away
    time.sleep(0.01)
    display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
root = x11.XDefaultRootWindow(display)


def find_window():
    root_out, parent = Window(), Window()
    children, count = ctypes.POINTER(Window)(), ctypes.c_uint()
    x11.XQueryTree(display, root, ctypes.byref(root_out), ctypes.byref(parent),
                   ctypes.byref(children), ctypes.byref(count))
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, children[i], ctypes.byref(name)) and title in (name.value or b""):
            return children[i]
    return None


def colours(window):
    attributes = Attributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return 0
    if attributes.map_state != VIEWABLE:
        return 0
    image = x11.XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                          0xFFFFFFFF, ZPIXMAP)
    if not image:
        return 0
    img = image.contents
    seen = set()
    step = max(1, img.bits_per_pixel // 8)
    for row in range(8, img.height, max(1, img.height // 24)):
        for column in range(8, img.width, max(1, img.width // 24)):
            at = row * img.bytes_per_line + column * step
            seen.add(bytes(img.data[at:at + 3]))
    x11.XDestroyImage(image)
    return len(seen)


while time.monotonic() < limit:
    window = find_window()
    if window and colours(window) >= 3:
        print("painted", flush=True)
        sys.exit(0)
    time.sleep(0.005)
sys.exit(1)
