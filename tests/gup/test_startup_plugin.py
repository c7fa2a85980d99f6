#!/usr/bin/env python3
"""The start-up plug-in loaded by the 3ds Max stand-in from Python with
ctypes, from an installation-like tree. Argument: the build's bin folder."""
import ctypes
import os
import shutil
import sys
import tempfile
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.getcwd(), "bin")

host = ctypes.CDLL(os.path.join(BIN, "libmaxhost.so"), mode=ctypes.RTLD_GLOBAL)
host.MaxHost_SetSdkVersion.argtypes = [ctypes.c_uint]
host.MaxHost_LoadPlugin.argtypes = [ctypes.c_char_p]
host.MaxHost_DescribeMenuBar.restype = ctypes.c_char_p
host.MaxHost_RunMenuItem.argtypes = [ctypes.c_char_p, ctypes.c_int]
host.MaxHost_PressHotkey.argtypes = [ctypes.c_char_p]
host.MaxHost_FileIn.restype = ctypes.c_char_p

SDK_2023, SDK_2024 = 0x61A83E00, 0x65904000
TITLE = "Ostrivel (&W)"


class StartupPlugin(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="ostrivel-gup-")
        host.MaxHost_ShutDown()
        host.MaxHost_Reset()
        host.MaxHost_SetSdkVersion(SDK_2023)
        host.MaxHost_SetMenuBarItems(10)

    def tearDown(self):
        host.MaxHost_ShutDown()
        shutil.rmtree(self.root, ignore_errors=True)

    def install(self, year):
        folder = os.path.join(self.root, "tools", "ext_c", "plugins", str(year))
        os.makedirs(folder)
        name = "ostrivel_%d.gup" % year
        shutil.copy(os.path.join(BIN, name), folder)
        return os.path.join(folder, name).encode()

    def test_loads_shows_its_menu_and_files_in_the_start_script(self):
        self.assertEqual(host.MaxHost_LoadPlugin(self.install(2023)), 0)
        lines = host.MaxHost_DescribeMenuBar().decode().splitlines()
        self.assertEqual(lines[7:9], [TITLE, "  Show Ostrivel Toolbar"])
        self.assertEqual(host.MaxHost_PressHotkey(b"Shift+W"), 1)
        self.assertEqual(host.MaxHost_PressHotkey(b"Shift+P"), 0)
        self.assertEqual(host.MaxHost_RunMenuItem(TITLE.encode(), 0), 1)
        script = os.path.join(self.root, "tools") + "//ostrivel_start.py"
        self.assertEqual([host.MaxHost_FileIn(i).decode() for i in range(host.MaxHost_FileInCount())],
                         [script, script])

    def test_a_plugin_of_the_other_sdk_is_refused(self):
        self.assertNotEqual(host.MaxHost_LoadPlugin(self.install(2024)), 0)
        self.assertNotIn(TITLE, host.MaxHost_DescribeMenuBar().decode())
        self.assertEqual(host.MaxHost_PressHotkey(b"Shift+W"), -1)


if __name__ == "__main__":
    unittest.main()
