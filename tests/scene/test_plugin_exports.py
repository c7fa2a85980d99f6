#!/usr/bin/env python3
"""The plug-in library's node and mesh exports from Python with ctypes, as the
scripting side binds them: the 2023 and the 2024 build are copied side by side
into one bpy_ostrivel tree, loaded together over one 3ds Max stand-in and each
driven through a scene built with its MaxHost_ calls. Argument: the build's
bin folder."""
import atexit
import ctypes
import os
import shutil
import sys
import tempfile
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.getcwd(), "bin")
WORK = tempfile.mkdtemp(prefix="ostrivel-py-")
atexit.register(shutil.rmtree, WORK, ignore_errors=True)
TREE = os.path.join(WORK, "bpy_ostrivel", "bin")
os.makedirs(TREE)
for name in ("libwinhost.so", "libmaxhost.so", "libcefhost.so", "max_ostrivel_2023.so", "max_ostrivel_2024.so"):
    shutil.copy(os.path.join(BIN, name), TREE)

host = ctypes.CDLL(os.path.join(TREE, "libmaxhost.so"), mode=ctypes.RTLD_GLOBAL)
BUILDS = {year: ctypes.CDLL(os.path.join(TREE, "max_ostrivel_%d.so" % year))
          for year in (2023, 2024)}

UINT = ctypes.c_uint
INT_P = ctypes.POINTER(ctypes.c_int)
host.MaxHost_CreateMeshNode.restype = UINT
host.MaxHost_CreateMeshNode.argtypes = [
    ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(ctypes.c_float), ctypes.c_int,
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.c_int,
    ctypes.POINTER(ctypes.c_float), ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
host.MaxHost_FireNodeEvent.argtypes = [ctypes.c_int, ctypes.POINTER(UINT), ctypes.c_int]
host.MaxHost_Select.argtypes = [ctypes.POINTER(UINT), ctypes.c_int]
host.MaxHost_SetHidden.argtypes = [UINT, ctypes.c_int]
host.MaxHost_DeleteNode.argtypes = [UINT]
host.MaxHost_DeleteNodeFlushed.argtypes = [UINT]
host.MaxHost_OffsetVertices.argtypes = [UINT, ctypes.c_float, ctypes.c_float, ctypes.c_float]
host.MaxHost_SetMultiMaterial.argtypes = [UINT, ctypes.c_char_p, ctypes.c_int,
                                          ctypes.POINTER(ctypes.c_char_p),
                                          ctypes.POINTER(ctypes.c_int)]

for plugin in BUILDS.values():
    for name in ("GetGeometryChangedNodes", "GetMaterialChangedNodes",
                 "GetControllerChangedNodes"):
        getattr(plugin, name).restype = ctypes.POINTER(INT_P)
        getattr(plugin, name + "Count").restype = INT_P
        getattr(plugin, name.replace("Get", "Clear")).argtypes = [ctypes.c_int,
                                                                  ctypes.POINTER(UINT)]
    for name in ("GetAllNodes", "GetSelectedNodes"):
        getattr(plugin, name).restype = ctypes.POINTER(UINT)
    plugin.GetDataTest.restype = ctypes.POINTER(ctypes.c_char_p)
    plugin.MaxSDKTest.restype = ctypes.c_char_p
    plugin.GetWMeshFromNode.restype = ctypes.POINTER(ctypes.POINTER(ctypes.c_char_p))
    plugin.GetWMeshFromNode.argtypes = [UINT]
BUILDS[2023].SetMaterialUpdatedValid.argtypes = [ctypes.c_bool]
plugin2024 = BUILDS[2024]
plugin2024.ostrivel_editMaterialChangedNodes.argtypes = [ctypes.c_int, ctypes.c_int,
                                                         ctypes.POINTER(UINT)]
plugin2024.ostrivel_GetMaterialChangedNodes.restype = ctypes.POINTER(INT_P)
plugin2024.ostrivel_GetMaterialChangedNodesCount.restype = INT_P

GEOMETRY_CHANGED, MATERIAL_OTHER, CONTROLLER_STRUCTURED, CONTROLLER_OTHER = 7, 13, 14, 15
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


def select(handles):
    host.MaxHost_Select(arr(UINT, handles), len(handles))


def read(plugin, count_name, array_name):
    count = getattr(plugin, count_name)().contents.value
    array = getattr(plugin, array_name)()
    return sorted(array[i].contents.value for i in range(count))


def changed(plugin, kind):
    return read(plugin, "Get%sChangedNodesCount" % kind, "Get%sChangedNodes" % kind)


def counted(plugin):
    return read(plugin, "ostrivel_GetMaterialChangedNodesCount",
                "ostrivel_GetMaterialChangedNodes")


def handle_list(plugin, name):
    block = getattr(plugin, name)()
    return [block[1 + i] for i in range(block[0])]


def mesh_table(plugin, handle):
    """Header and rows of GetWMeshFromNode as texts."""
    table = plugin.GetWMeshFromNode(handle)
    rows = [[table[0][0], table[0][1]]]
    for i in range(1, int(table[0][0]) + 1):
        rows.append([table[i][slot] for slot in range(7)])
    return rows


class BothBuilds(unittest.TestCase):
    def setUp(self):
        host.MaxHost_Reset()
        for plugin in BUILDS.values():
            for kind in ("Geometry", "Material", "Controller"):
                getattr(plugin, "ClearAll%sChangedNodes" % kind)()
        BUILDS[2023].SetMaterialUpdatedValid(True)
        plugin2024.ostrivel_ClearAllMaterialChangedNodes()

    def tearDown(self):
        for plugin in BUILDS.values():
            plugin.ReleaseAllMemory()

    def test_both_builds_listen_to_the_one_host(self):
        self.assertEqual(host.MaxHost_CallbackCount(), 2)
        a = triangle("a")
        fire(GEOMETRY_CHANGED, [a])
        for year, plugin in BUILDS.items():
            self.assertEqual(changed(plugin, "Geometry"), [a], year)

    def test_changed_nodes_read_and_clear(self):
        for year, plugin in BUILDS.items():
            with self.subTest(build=year):
                self.setUp()
                a, b, c = triangle("a"), triangle("b"), triangle("c")
                fire(GEOMETRY_CHANGED, [a, b, a])
                fire(MATERIAL_OTHER, [c])
                fire(CONTROLLER_OTHER, [b])
                self.assertEqual(changed(plugin, "Geometry"), sorted([a, b]))
                self.assertEqual(changed(plugin, "Material"), [c])
                self.assertEqual(changed(plugin, "Controller"), [b])
                plugin.ClearGeometryChangedNodes(2, arr(UINT, [a, 999]))
                self.assertEqual(changed(plugin, "Geometry"), [b])
                plugin.ClearAllMaterialChangedNodes()
                self.assertEqual(changed(plugin, "Material"), [])
                host.MaxHost_DeleteNode(b)
                self.assertEqual(changed(plugin, "Geometry"), [])

    def test_controller_structured_only_in_2023(self):
        a = triangle("a")
        fire(CONTROLLER_STRUCTURED, [a])
        self.assertEqual(changed(BUILDS[2023], "Controller"), [a])
        self.assertEqual(changed(plugin2024, "Controller"), [])

    def test_material_switch_2023_and_counters_2024(self):
        a, b = triangle("a"), triangle("b")
        BUILDS[2023].SetMaterialUpdatedValid(False)
        self.assertFalse(hasattr(plugin2024, "SetMaterialUpdatedValid"))
        plugin2024.ostrivel_editMaterialChangedNodes(1, 1, arr(UINT, [a]))
        fire(MATERIAL_OTHER, [a, b])
        self.assertEqual(changed(BUILDS[2023], "Material"), [])
        self.assertEqual(changed(plugin2024, "Material"), sorted([a, b]))
        self.assertEqual(counted(plugin2024), [b])
        fire(MATERIAL_OTHER, [a])
        self.assertEqual(counted(plugin2024), sorted([a, b]))
        plugin2024.ostrivel_editMaterialChangedNodes(0, 2, arr(UINT, [a, b]))
        self.assertEqual(counted(plugin2024), [])
        self.assertEqual(changed(plugin2024, "Material"), sorted([a, b]))

    def test_deleted_node_is_forgotten(self):
        # also when the node was flushed from the undo buffer before its event
        for delete in (host.MaxHost_DeleteNode, host.MaxHost_DeleteNodeFlushed):
            a, b = triangle("a"), triangle("b")
            fire(GEOMETRY_CHANGED, [a, b])
            delete(a)
            for year, plugin in BUILDS.items():
                self.assertEqual(changed(plugin, "Geometry"), [b], year)
                plugin.ClearAllGeometryChangedNodes()

    def test_host_edits_are_recorded(self):
        a = triangle("a")
        host.MaxHost_OffsetVertices(a, 0.0, 0.0, 1.0)
        for year, plugin in BUILDS.items():
            self.assertEqual(changed(plugin, "Geometry"), [a], year)

    def test_all_and_selected_nodes(self):
        a, b, c = triangle("a"), triangle("b"), triangle("shape", NOT_CONVERTIBLE)
        host.MaxHost_SetHidden(b, 1)
        self.assertEqual(handle_list(BUILDS[2023], "GetAllNodes"), [a, c])
        self.assertEqual(handle_list(plugin2024, "GetAllNodes"), [a, b, c])
        select([c, b])
        for plugin in BUILDS.values():
            self.assertEqual(handle_list(plugin, "GetSelectedNodes"), [c, b])
            self.assertEqual(plugin.MaxSDKTest(),
                             ("Selected nodes: 2, First node handle: %d" % c).encode())

    def test_mesh_texts_by_handle_2023_and_in_the_selection_2024(self):
        a = triangle("a")
        # Without texture vertices: (0, 0) in the 2023 build, (0, 0, 1) in the 2024 build.
        uv_header = {2023: b"ZIPC08000000", 2024: b"ZIPC0C000000"}
        self.assertEqual(mesh_table(plugin2024, a), [[b"0", b"Failed to Get WMesh."]])
        select([a])
        for year, plugin in BUILDS.items():
            rows = mesh_table(plugin, a)
            self.assertEqual(rows[0], [b"1", b"No SubMeshes."], year)
            self.assertTrue(rows[1][2].startswith(uv_header[year]), rows[1][2])
        select([])
        self.assertEqual(mesh_table(BUILDS[2023], a)[0], [b"1", b"No SubMeshes."])

    def test_diagnostics(self):
        for plugin in BUILDS.values():
            texts = plugin.GetDataTest()
            self.assertEqual(texts[0], b"the size of the float: 4")
            self.assertEqual(texts[1], b"the size of the point3: 12")
            self.assertEqual(plugin.MaxSDKTest(), b"None has been selected")


if __name__ == "__main__":
    unittest.main()
