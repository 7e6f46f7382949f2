#!/usr/bin/env python3
"""A label printed through kvrsdk from Python, with ctypes from the standard library only.

usage: demo.py [--library PATH] [PORT]

PORT defaults to NET127.0.0.1:9100; PATH to libkvrsdk.so in the build folder beside this
folder. The exit status is 0 when every call returned KVR_OK.
"""
import argparse
import ctypes
import os
import sys

KVR_OK = 0

# The library's text is UTF-16, zero-terminated: an array of 16-bit units, so that it is aligned
# as the library reads it.
Text = ctypes.POINTER(ctypes.c_uint16)


def u16(text):
    data = text.encode("utf-16-le") + b"\0\0"
    return (ctypes.c_uint16 * (len(data) // 2)).from_buffer_copy(data)


def load(path):
    lib = ctypes.CDLL(path)
    i32 = ctypes.c_int32
    # Every function returns an int32_t status; declare what we call, so that ctypes passes and
    # reads the exact C types.
    signatures = {
        "ConnectPrinter": [Text, i32],
        "DisconnectPrinter": [],
        "SetPaper": [i32] * 5,
        "SetConfigOfPrinter": [i32, i32, i32, ctypes.c_bool, i32, ctypes.c_bool],
        "PrintBlock": [i32] * 6,
        "PrintDeviceFont": [i32] * 7 + [Text],
        "Print1DBarcode": [i32] * 8 + [Text],
        "PrintQRCode": [i32] * 6 + [Text],
        "Prints": [i32, i32],
        "CheckPrinterStatus": [],
    }
    for name, argtypes in signatures.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = i32
    return lib


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Print a label through kvrsdk.")
    parser.add_argument("--library", default=os.path.join(here, "..", "build", "libkvrsdk.so"),
                        help="path of libkvrsdk.so (default: %(default)s)")
    parser.add_argument("port", nargs="?", default="NET127.0.0.1:9100",
                        help="port string (default: %(default)s)")
    args = parser.parse_args()
    try:
        lib = load(args.library)
    except OSError as e:
        print(f"cannot load {args.library}: {e}", file=sys.stderr)
        return 2

    failures = 0

    def check(what, rc):
        nonlocal failures
        print(f"{what:<26} -> {rc}")
        if rc != KVR_OK:
            failures += 1
        return rc

    if check("ConnectPrinter", lib.ConnectPrinter(u16(args.port), 3000)) != KVR_OK:
        return 1
    check("SetConfigOfPrinter", lib.SetConfigOfPrinter(3, 10, ord("T"), False, 0, False))
    check("SetPaper", lib.SetPaper(832, 1248, 0, 24, 0))
    check("PrintBlock (box)", lib.PrintBlock(10, 10, 820, 600, 0, 0))
    check("PrintDeviceFont", lib.PrintDeviceFont(40, 40, 3, 1, 1, 0, 0, u16("FROM PYTHON")))
    check("PrintDeviceFont (accent)", lib.PrintDeviceFont(40, 90, 3, 1, 1, 0, 0, u16("Crème brûlée")))
    check("Print1DBarcode", lib.Print1DBarcode(40, 160, 1, 2, 6, 80, 1, 0, u16("4006381333931")))
    check("PrintQRCode", lib.PrintQRCode(500, 160, 1, 2, 4, 0, u16("https://example.invalid/python")))
    check("Prints", lib.Prints(1, 1))
    check("CheckPrinterStatus", lib.CheckPrinterStatus())
    check("DisconnectPrinter", lib.DisconnectPrinter())
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
