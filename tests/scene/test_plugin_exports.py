#!/usr/bin/env python3
"""The plug-in library's node exports from Python with ctypes, over a scene
built with the 3ds Max stand-in's MaxHost_ calls. Argument: the build's bin
folder."""
import ctypes
import os
import sys
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.getcwd(), "bin")

host = ctypes.CDLL(os.path.join(BIN, "libmaxhost.so"), mode=ctypes.RTLD_GLOBAL)
plugin = ctypes.CDLL(os.path.join(BIN, "max_ostrivel_2023.so"))

UINT = ctypes.c_uint
host.MaxHost_CreateMeshNode.restype = UINT
host.MaxHost_CreateMeshNode.argtypes = [
    ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_float), ctypes.c_int,
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.c_int,
    ctypes.POINTER(ctypes.c_float), ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
host.MaxHost_FireNodeEvent.argtypes = [ctypes.c_int, ctypes.POINTER(UINT), ctypes.c_int]
host.MaxHost_Select.argtypes = [ctypes.POINTER(UINT), ctypes.c_int]
host.MaxHost_SetHidden.argtypes = [UINT, ctypes.c_int]
host.MaxHost_DeleteNode.argtypes = [UINT]
host.MaxHost_SetMultiMaterial.argtypes = [UINT, ctypes.c_char_p, ctypes.c_int,
                                          ctypes.POINTER(ctypes.c_char_p),
                                          ctypes.POINTER(ctypes.c_int)]

INT_P = ctypes.POINTER(ctypes.c_int)
for name in ("GetGeometryChangedNodes", "GetMaterialChangedNodes", "GetControllerChangedNodes"):
    getattr(plugin, name).restype = ctypes.POINTER(INT_P)
    getattr(plugin, name + "Count").restype = INT_P
    getattr(plugin, name.replace("Get", "Clear")).argtypes = [ctypes.c_int, ctypes.POINTER(UINT)]
for name in ("GetAllNodes", "GetSelectedNodes"):
    getattr(plugin, name).restype = ctypes.POINTER(UINT)
plugin.GetDataTest.restype = ctypes.POINTER(ctypes.c_char_p)
plugin.MaxSDKTest.restype = ctypes.c_char_p
plugin.SetMaterialUpdatedValid.argtypes = [ctypes.c_bool]

GEOMETRY_CHANGED, MATERIAL_OTHER, CONTROLLER_OTHER = 7, 13, 15
NOT_CONVERTIBLE = 2


def arr(ctype, values):
    return (ctype * max(len(values), 1))(*values)


def triangle(name, kind=0):
    positions = arr(ctypes.c_float, [0, 0, 0, 1, 0, 0, 0, 1, 0])
    faces = arr(ctypes.c_int, [0, 1, 2])
    return host.MaxHost_CreateMeshNode(name.encode(), kind, positions, 3, faces, None, 1,
                                       None, 0, None)


def fire(event, handles):
    host.MaxHost_FireNodeEvent(event, arr(UINT, handles), len(handles))


def changed(kind):
    count = getattr(plugin, "Get%sChangedNodesCount" % kind)().contents.value
    array = getattr(plugin, "Get%sChangedNodes" % kind)()
    return sorted(array[i].contents.value for i in range(count))


def handle_list(name):
    block = getattr(plugin, name)()
    return [block[1 + i] for i in range(block[0])]


class PluginExports(unittest.TestCase):
    def setUp(self):
        host.MaxHost_Reset()
        for kind in ("Geometry", "Material", "Controller"):
            getattr(plugin, "ClearAll%sChangedNodes" % kind)()
        plugin.SetMaterialUpdatedValid(True)

    def tearDown(self):
        plugin.ReleaseAllMemory()

    def test_changed_nodes_read_and_clear(self):
        a, b, c = triangle("a"), triangle("b"), triangle("c")
        fire(GEOMETRY_CHANGED, [a, b, a])
        fire(MATERIAL_OTHER, [c])
        fire(CONTROLLER_OTHER, [b])
        self.assertEqual(changed("Geometry"), sorted([a, b]))
        self.assertEqual(changed("Material"), [c])
        self.assertEqual(changed("Controller"), [b])
        plugin.ClearGeometryChangedNodes(2, arr(UINT, [a, 999]))
        self.assertEqual(changed("Geometry"), [b])
        plugin.ClearAllMaterialChangedNodes()
        self.assertEqual(changed("Material"), [])

    def test_material_tracking_switch(self):
        a = triangle("a")
        plugin.SetMaterialUpdatedValid(False)
        fire(MATERIAL_OTHER, [a])
        plugin.SetMaterialUpdatedValid(True)
        self.assertEqual(changed("Material"), [])
        fire(MATERIAL_OTHER, [a])
        self.assertEqual(changed("Material"), [a])

    def test_deleted_node_is_forgotten(self):
        a, b = triangle("a"), triangle("b")
        fire(GEOMETRY_CHANGED, [a, b])
        host.MaxHost_DeleteNode(a)
        self.assertEqual(changed("Geometry"), [b])

    def test_all_and_selected_nodes(self):
        a, b, c = triangle("a"), triangle("b"), triangle("shape", NOT_CONVERTIBLE)
        host.MaxHost_SetHidden(b, 1)
        self.assertEqual(handle_list("GetAllNodes"), [a, c])
        host.MaxHost_Select(arr(UINT, [c, b]), 2)
        self.assertEqual(handle_list("GetSelectedNodes"), [c, b])
        self.assertEqual(plugin.MaxSDKTest(),
                         ("Selected nodes: 2, First node handle: %d" % c).encode())

    def test_diagnostics(self):
        texts = plugin.GetDataTest()
        self.assertEqual(texts[0], b"the size of the float: 4")
        self.assertEqual(texts[1], b"the size of the point3: 12")
        self.assertEqual(plugin.MaxSDKTest(), b"None has been selected")


if __name__ == "__main__":
    unittest.main()
