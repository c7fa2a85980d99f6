#!/usr/bin/env python3
"""The login exports of both plug-in builds from Python with ctypes, bound by
name as the scripting side binds them: the window opens on the 3ds Max main
loop, its browser starts in the helper program, and the user's close button
ends both. Argument: the build's bin folder."""
import ctypes
import os
import subprocess
import sys
import time
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.getcwd(), "bin")

# A service that refuses connections: the window and its browser come and go
# all the same. Settings are read when a library loads.
os.environ["OSTRIVEL_HOST_PRODUCTION"] = "127.0.0.1:1"

win = ctypes.CDLL(os.path.join(BIN, "libwinhost.so"), mode=ctypes.RTLD_GLOBAL)
host = ctypes.CDLL(os.path.join(BIN, "libmaxhost.so"), mode=ctypes.RTLD_GLOBAL)
cef = ctypes.CDLL(os.path.join(BIN, "libcefhost.so"), mode=ctypes.RTLD_GLOBAL)
host.MaxHost_RunMainLoop.argtypes = [ctypes.c_int]
host.MaxHost_WrongThreadCall.restype = ctypes.c_char_p
host.MaxHost_WrongThreadCall.argtypes = [ctypes.c_int]
win.WinHost_UserClose.argtypes = [ctypes.c_void_p]
win.IsWindow.argtypes = [ctypes.c_void_p]
win.WinHost_SkipSleeps(1)
win.WinHost_SetMessageBoxAnswer(1)  # IDOK: a start-up failure's box must not wait for a user

WAIT_SECONDS = 60


def run_until(condition):
    deadline = time.monotonic() + WAIT_SECONDS
    while not condition():
        if time.monotonic() > deadline:
            return False
        host.MaxHost_RunMainLoop(10)
    return True


def browsers():
    return cef.CefHost_ListBrowsers(None, 0)


def sign_in_window_comes_and_goes(year):
    """One build per process, as in 3ds Max: the framework starts once per process."""
    plugin = ctypes.CDLL(os.path.join(BIN, "max_ostrivel_%d.so" % year))
    plugin.GetUserCookie.restype = ctypes.c_char_p
    plugin.GetUserCookie.argtypes = [ctypes.c_int]
    plugin.ShowLoginDialog.restype = ctypes.c_uint64
    plugin.hello_world.restype = ctypes.c_char_p
    try:
        assert plugin.hello_world() == b"", plugin.hello_world()
        assert plugin.GetUserCookie(0) == b""
        dialog = plugin.ShowLoginDialog()
        assert dialog != 0
        assert plugin.hello_world() == b"Show Login Dialog", plugin.hello_world()
        assert run_until(lambda: browsers() == 1), "no browser in the window"
        assert win.WinHost_UserClose(dialog) == 1
        assert run_until(lambda: browsers() == 0 and not win.IsWindow(dialog)), "the window stays"
        wrong = [host.MaxHost_WrongThreadCall(i) for i in range(host.MaxHost_WrongThreadCalls())]
        assert not wrong, "main-thread calls from other threads: %s" % wrong
    finally:
        getattr(cef, "_Z11CefShutdownv")()  # joins the framework's threads before the interpreter goes


class LoginExports(unittest.TestCase):
    def test_open_and_close_in_each_build(self):
        for year in (2023, 2024):
            with self.subTest(build=year):
                child = subprocess.run([sys.executable, __file__, BIN, str(year)],
                                       capture_output=True, text=True, timeout=2 * WAIT_SECONDS)
                self.assertEqual(child.returncode, 0, child.stdout + child.stderr)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1].isdigit():
        sign_in_window_comes_and_goes(int(sys.argv[1]))
    else:
        unittest.main()
