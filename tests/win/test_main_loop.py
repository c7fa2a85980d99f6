#!/usr/bin/env python3
"""The main loop and message box controls of the 3ds Max and Win32 stand-ins
from Python with ctypes, as checks outside the test suite call them.
Argument: the build's bin folder."""
import ctypes
import os
import sys
import threading
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.getcwd(), "bin")

win = ctypes.CDLL(os.path.join(BIN, "libwinhost.so"), mode=ctypes.RTLD_GLOBAL)
host = ctypes.CDLL(os.path.join(BIN, "libmaxhost.so"), mode=ctypes.RTLD_GLOBAL)

win.WinHost_MessageBox.restype = ctypes.c_char_p
win.WinHost_MessageBox.argtypes = [ctypes.c_int]
win.WinHost_MessageBoxOwner.restype = ctypes.c_void_p
win.WinHost_MessageBoxOwner.argtypes = [ctypes.c_int]
win.MessageBoxW.argtypes = [ctypes.c_void_p, ctypes.c_wchar_p, ctypes.c_wchar_p, ctypes.c_uint]
win.PostMessageW.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_size_t, ctypes.c_ssize_t]
win.SendMessageW.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_size_t, ctypes.c_ssize_t]
win.SendMessageW.restype = ctypes.c_ssize_t
win.WinHost_OpenMessageBox.restype = ctypes.c_void_p
win.WinHost_OpenMessageBox.argtypes = [ctypes.c_int]
win.WinHost_AnswerMessageBox.argtypes = [ctypes.c_void_p, ctypes.c_int]
host.MaxHost_MainWindow.restype = ctypes.c_void_p
host.MaxHost_RunMainLoop.argtypes = [ctypes.c_int]

WM_NULL, WM_APP = 0, 0x8000
IDOK, IDNO, MB_YESNO = 1, 7, 4


class MessageBoxes(unittest.TestCase):
    def setUp(self):
        win.WinHost_ClearRecords()

    def tearDown(self):
        win.WinHost_SetMessageBoxAnswer(0)

    def test_boxes_read_back_as_caption_tab_text(self):
        owner = host.MaxHost_MainWindow()
        win.WinHost_SetMessageBoxAnswer(IDOK)
        self.assertEqual(win.MessageBoxW(owner, "Error", "Cannot create browser", 0), IDOK)
        self.assertEqual(win.MessageBoxW(None, "Fehler ü", None, 0), IDOK)
        self.assertEqual(win.WinHost_MessageBoxCount(), 2)
        self.assertEqual(win.WinHost_MessageBox(0), b"Cannot create browser\tError")
        self.assertEqual(win.WinHost_MessageBox(1).decode(), "Error\tFehler ü")
        self.assertEqual(win.WinHost_MessageBoxOwner(0), owner)
        self.assertIsNone(win.WinHost_MessageBoxOwner(1))
        self.assertIsNone(win.WinHost_MessageBox(2))
        self.assertIsNone(win.WinHost_MessageBox(-1))
        win.WinHost_ClearRecords()
        self.assertEqual(win.WinHost_MessageBoxCount(), 0)

    def test_a_box_waits_for_its_answer_while_its_thread_pumps(self):
        owner = host.MaxHost_MainWindow()
        def user():
            box = win.WinHost_OpenMessageBox(60000)
            win.SendMessageW(owner, WM_NULL, 0, 0)  # handled by the box's modal loop
            win.WinHost_AnswerMessageBox(box, IDNO)
        thread = threading.Thread(target=user)
        thread.start()
        self.assertEqual(win.MessageBoxW(owner, "Sure?", "Ask", MB_YESNO), IDNO)
        thread.join()
        self.assertIsNone(win.WinHost_OpenMessageBox(0))


class MainLoop(unittest.TestCase):
    def setUp(self):
        self.main = host.MaxHost_MainWindow()  # belongs to this thread from now on
        host.MaxHost_RunMainLoop(0)

    def test_handles_what_is_waiting(self):
        for i in range(3):
            win.PostMessageW(self.main, WM_APP, i, 0)
        self.assertEqual(host.MaxHost_RunMainLoop(0), 3)
        self.assertEqual(host.MaxHost_RunMainLoop(0), 0)

    def test_quit_from_another_thread(self):
        def other():
            win.SendMessageW(self.main, WM_NULL, 0, 0)  # returns once the loop runs
            host.MaxHost_QuitMainLoop()
        thread = threading.Thread(target=other)
        thread.start()
        self.assertEqual(host.MaxHost_RunMainLoop(10 * 60 * 1000), 1)
        thread.join()

    def test_quit_before_the_loop(self):
        host.MaxHost_QuitMainLoop()
        self.assertEqual(host.MaxHost_RunMainLoop(10 * 60 * 1000), 0)


if __name__ == "__main__":
    unittest.main()
