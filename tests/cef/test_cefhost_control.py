#!/usr/bin/env python3
"""The browser stand-in's CefHost_ control calls from Python with ctypes, as the demo and
scripts bind them. Argument: the build's bin folder."""
import ctypes
import os
import sys
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.getcwd(), "bin")

cef = ctypes.CDLL(os.path.join(BIN, "libcefhost.so"))
C = ctypes.c_char_p
cef.CefHost_SetCookie.argtypes = [C, C]
cef.CefHost_Cookies.argtypes = [ctypes.c_char_p, ctypes.c_int]
cef.CefHost_Settings.argtypes = [ctypes.c_char_p, ctypes.c_int]
cef.CefHost_RunScript.argtypes = [ctypes.c_int, ctypes.c_longlong, C, ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
cef.CefHost_ListFrames.argtypes = [ctypes.c_int, ctypes.POINTER(ctypes.c_longlong), ctypes.c_int]
cef.CefHost_ListBrowsers.argtypes = [ctypes.POINTER(ctypes.c_int), ctypes.c_int]
cef.CefHost_ReloadFrame.argtypes = [ctypes.c_int, ctypes.c_longlong, ctypes.c_int]


def cookies():
    size = cef.CefHost_Cookies(None, 0)
    buf = ctypes.create_string_buffer(size + 1)
    cef.CefHost_Cookies(buf, size + 1)
    return buf.value.decode()


class ControlCalls(unittest.TestCase):
    def test_before_start_up_nothing_runs_and_nothing_breaks(self):
        self.assertEqual(0, cef.CefHost_IsInitialized())
        self.assertEqual(-1, cef.CefHost_Settings(None, 0))
        self.assertEqual(0, cef.CefHost_ListBrowsers(None, 0))
        self.assertEqual(0, cef.CefHost_ListFrames(1, None, 5))
        out = ctypes.create_string_buffer(16)
        self.assertEqual(-1, cef.CefHost_RunScript(1, 1, b"1", out, 16, 100))
        self.assertEqual(-1, cef.CefHost_RunScript(1, 1, None, None, -3, 100))
        self.assertEqual(0, cef.CefHost_ReloadFrame(-1, -1, 0))
        self.assertEqual(-1, cef.CefHost_RendererPid(7))
        cef.CefHost_RefuseNextCreations(-4)
        cef.CefHost_FailInitialize(0)
        cef.CefHost_OfferNoCookieManager(0)

    def test_the_cookie_store_is_filled_and_read_longest_path_first(self):
        cef.CefHost_ClearCookies()
        self.assertEqual(1, cef.CefHost_SetCookie(b"https://127.0.0.1:9/pub/x", b"vadem-jwt=t1"))
        self.assertEqual(1, cef.CefHost_SetCookie(b"https://a.example.com/", b"k=\xc3\xa4; Domain=example.com"))
        self.assertEqual(0, cef.CefHost_SetCookie(b"https://a.example.com/", b"k=v; Domain=other.com"))
        self.assertEqual(0, cef.CefHost_SetCookie(None, None))
        self.assertEqual(0, cef.CefHost_SetCookie(b"\xff\xfe", b"\xff=\xfe"))
        self.assertEqual("vadem-jwt\tt1\t127.0.0.1\t/pub\nk\t\u00e4\t.example.com\t/\n", cookies())
        cef.CefHost_ClearCookies()
        self.assertEqual("", cookies())

    def test_prefixed_and_same_site_none_cookies_need_their_attributes(self):
        cases = [
            (b"https://[::1]:8443/", b"n=v", "n\tv\t[::1]\t/\n"),
            (b"https://a.example.com/x", b"__Host-n=v; Secure; Path=/", "__Host-n\tv\ta.example.com\t/\n"),
            (b"https://a.example.com/", b"__Host-n=v; Secure; Path=/; Domain=a.example.com", ""),
            (b"https://a.example.com/", b"__Host-n=v; Path=/", ""),
            (b"https://a.example.com/", b"__Host-n=v; Secure; Path=/p", ""),
            (b"https://a.example.com/", b"__Secure-n=v", ""),
            (b"https://a.example.com/", b"n=v; SameSite=None", ""),
        ]
        for url, header, stored in cases:
            with self.subTest(url=url, header=header):
                cef.CefHost_ClearCookies()
                self.assertEqual(1 if stored else 0, cef.CefHost_SetCookie(url, header))
                self.assertEqual(stored, cookies())
        cef.CefHost_ClearCookies()


if __name__ == "__main__":
    unittest.main()
