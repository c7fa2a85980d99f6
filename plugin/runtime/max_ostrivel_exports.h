#pragma once
// The C exports of max_ostrivel_2023 and max_ostrivel_2024, as the scripting side binds them.
// The 2024 build, compiled with OSTRIVEL_MAX_2024, has its own set (exports_2023.txt,
// exports_2024.txt). What they return stays the library's (runtime/returned_memory_registry.h).
// In runtime/, so that every folder that defines an export sees it.
#include <cstdint>

#include "maxsdk.h"  // ULONG

namespace ostrivel {
struct TextureRecord;  // textures/texture_reencode.h
}  // namespace ostrivel

extern "C" {
// Returned memory
void ReleaseAllMemory();
void ReleaseWMeshManagerMemmory();

// Changed nodes: an array of pointers to handles, and a pointer to its count
int** GetGeometryChangedNodes();
int** GetMaterialChangedNodes();
int** GetControllerChangedNodes();
int* GetGeometryChangedNodesCount();
int* GetMaterialChangedNodesCount();
int* GetControllerChangedNodesCount();
void ClearGeometryChangedNodes(int count, unsigned int* handles);
void ClearMaterialChangedNodes(int count, unsigned int* handles);
void ClearControllerChangedNodes(int count, unsigned int* handles);
void ClearAllGeometryChangedNodes();
void ClearAllMaterialChangedNodes();
void ClearAllControllerChangedNodes();
#ifdef OSTRIVEL_MAX_2024
// Material change counters
void ostrivel_editMaterialChangedNodes(int delta, int count, unsigned int* handles);
int** ostrivel_GetMaterialChangedNodes();
int* ostrivel_GetMaterialChangedNodesCount();
void ostrivel_ClearAllMaterialChangedNodes();
#else
void SetMaterialUpdatedValid(unsigned char valid);
#endif

// Scene nodes and diagnostics: a handle list is its count k, then k handles
unsigned int* GetAllNodes();
unsigned int* GetSelectedNodes();
char** GetDataTest();
char* MaxSDKTest();

#ifndef OSTRIVEL_MAX_2024
// Textures
ostrivel::TextureRecord** ProcessTextures(char** paths, int count, const char* suffix);
#endif
// V-Ray materials
void ExportVRayMaterials(const wchar_t* path);

// Single-node meshes: a table (WMeshTable, mesh/result_table.h) is a header of two texts, then
// one row of texts per part
char*** GetWMeshFromNode(ULONG handle);
#ifndef OSTRIVEL_MAX_2024
char*** GetWMeshFromNodeHandle(ULONG handle, int environment, const char* streamId);

// Incremental upload: one table per handle (upload/wmesh_table.h)
char**** GetWMeshFromHandlesWithUpload(const int* handles, int count, int environment,
                                       const char* streamId);
#endif

// Login window
const char* GetUserCookie(int environment);
uint64_t ShowLoginDialog();
const char* hello_world();
}
