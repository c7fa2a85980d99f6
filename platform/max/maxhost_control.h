#ifndef MAXHOST_CONTROL_H
#define MAXHOST_CONTROL_H
/*
 * Control surface of the 3ds Max stand-in (libmaxhost.so) for tests,
 * benchmarks and the demo. Plain C, so that Python can call it with ctypes:
 *
 *   host = ctypes.CDLL("libmaxhost.so", mode=ctypes.RTLD_GLOBAL)
 *   host.MaxHost_CreateMeshNode.restype = ctypes.c_uint
 *
 * Node handles are unsigned 32-bit numbers above 0; 0 means "no node" or a
 * refused request. Event keys (MaxHostKey) are the animatable handles that
 * node events carry; they differ from node handles.
 * Strings are UTF-8. Calls are meant for the thread that plays 3ds Max's main
 * thread, never concurrently with a running export.
 */
#include <stdint.h>

#ifdef __cplusplus
#define MAXHOST_C_API extern "C" __attribute__((visibility("default")))
#else
#define MAXHOST_C_API __attribute__((visibility("default")))
#endif

typedef uintptr_t MaxHostKey;

/* Kinds of scene object. */
enum {
  MAXHOST_TRIANGLE_MESH = 0, /* a TriObject: converting returns the object itself */
  MAXHOST_PARAMETRIC = 1,    /* converts to a new TriObject at every conversion */
  MAXHOST_NOT_CONVERTIBLE = 2 /* a shape or dummy: cannot become a triangle mesh */
};

/* Node events, delivered to every registered INodeEventCallback. */
enum {
  MAXHOST_EVENT_ADDED = 0,
  MAXHOST_EVENT_DELETED = 1,
  MAXHOST_EVENT_LINK_CHANGED = 2,
  MAXHOST_EVENT_LAYER_CHANGED = 3,
  MAXHOST_EVENT_GROUP_CHANGED = 4,
  MAXHOST_EVENT_HIERARCHY_OTHER = 5,
  MAXHOST_EVENT_MODEL_STRUCTURED = 6,
  MAXHOST_EVENT_GEOMETRY_CHANGED = 7,
  MAXHOST_EVENT_TOPOLOGY_CHANGED = 8,
  MAXHOST_EVENT_MAPPING_CHANGED = 9,
  MAXHOST_EVENT_EXTENTION_CHANNEL_CHANGED = 10,
  MAXHOST_EVENT_MODEL_OTHER = 11,
  MAXHOST_EVENT_MATERIAL_STRUCTURED = 12,
  MAXHOST_EVENT_MATERIAL_OTHER = 13,
  MAXHOST_EVENT_CONTROLLER_STRUCTURED = 14,
  MAXHOST_EVENT_CONTROLLER_OTHER = 15,
  MAXHOST_EVENT_NAME_CHANGED = 16,
  MAXHOST_EVENT_SELECTION_CHANGED = 17,
  MAXHOST_EVENT_HIDE_CHANGED = 18,
  MAXHOST_EVENT_COUNT = 19
};

/* Deletes every node (each gets its Deleted event first), clears the
 * selection, the recorded file-ins, the wrong-thread calls and the fault
 * count, and sets the time to 0. Registered callbacks stay registered; converted objects that a caller
 * still owns stay alive. */
MAXHOST_C_API void MaxHost_Reset(void);

/* Creates a node holding a mesh and returns its handle (0 when refused).
 *   name          node name (null: "")
 *   objectKind    MAXHOST_TRIANGLE_MESH, MAXHOST_PARAMETRIC or MAXHOST_NOT_CONVERTIBLE
 *   positions     3 floats per vertex
 *   faces         3 vertex indices per face
 *   faceMatIds    one 0-based material id per face, or null for all 0
 *   texVerts      3 floats (u, v, w) per texture vertex, or null when texVertCount is 0
 *   texFaces      3 texture-vertex indices per face; required when texVertCount > 0
 * Refused: negative counts, missing arrays, an index out of range, or an
 * unknown kind. The new node gets an Added event. */
MAXHOST_C_API unsigned int MaxHost_CreateMeshNode(const char* name, int objectKind,
                                                  const float* positions, int vertexCount,
                                                  const int* faces, const int* faceMatIds,
                                                  int faceCount, const float* texVerts,
                                                  int texVertCount, const int* texFaces);

/* Edits raise the node events 3ds Max raises for them, after the edit:
 * vertices GEOMETRY_CHANGED, materials MATERIAL_STRUCTURED, hiding
 * HIDE_CHANGED, the selection SELECTION_CHANGED for every node that entered
 * or left it. Firing events by hand (below) stays possible. */

/* Moves every vertex of the node's mesh by (dx, dy, dz), as an edit in the
 * viewport would. Returns 1, or 0 for an unknown handle or an object without
 * a mesh. */
MAXHOST_C_API int MaxHost_OffsetVertices(unsigned int handle, float dx, float dy, float dz);

/* Gives the node a plain material named `name`. Returns 1, or 0 for an
 * unknown handle. */
MAXHOST_C_API int MaxHost_SetMaterial(unsigned int handle, const char* name);
/* Gives the node a Multi/Sub-Object material of slotCount slots. Slot i is
 * named slotNames[i] (shown as given, e.g. "(1) Wood") and holds a
 * sub-material when slotFilled[i] is non-zero, else it is empty. slotFilled
 * may be null (all filled). Returns 1, or 0 when refused. */
MAXHOST_C_API int MaxHost_SetMultiMaterial(unsigned int handle, const char* name, int slotCount,
                                           const char* const* slotNames, const int* slotFilled);
/* Takes the node's material away. Returns 1, or 0 for an unknown handle. */
MAXHOST_C_API int MaxHost_ClearMaterial(unsigned int handle);

/* Hides (non-zero) or unhides the node. Returns 1, or 0 for an unknown handle. */
MAXHOST_C_API int MaxHost_SetHidden(unsigned int handle, int hidden);
/* Replaces the selection with these nodes, in this order; unknown handles and
 * repeats are skipped. Returns the number selected. */
MAXHOST_C_API int MaxHost_Select(const unsigned int* handles, int count);
/* Sets the current animation time. */
MAXHOST_C_API void MaxHost_SetTime(int time);

/* The event key of a node (0 for an unknown handle). */
MAXHOST_C_API MaxHostKey MaxHost_NodeKey(unsigned int handle);
/* Creates an animatable that is not a node (a controller) and returns its
 * key; it lives until the next reset. */
MAXHOST_C_API MaxHostKey MaxHost_CreateAnimatable(void);

/* Fires one event (MAXHOST_EVENT_*) whose key table holds the keys of these
 * nodes in order (an unknown handle puts key 0 into the table). Returns the
 * number of callbacks that received it, or -1 for an unknown event. */
MAXHOST_C_API int MaxHost_FireNodeEvent(int event, const unsigned int* handles, int count);
/* The same with raw keys: keys of deleted nodes, of other animatables or of
 * nothing at all. */
MAXHOST_C_API int MaxHost_FireNodeEventKeys(int event, const MaxHostKey* keys, int count);

/* Deletes the node: it leaves the selection, its Deleted event is delivered
 * (the key still resolves while callbacks run), then it is freed. Returns 1,
 * or 0 for an unknown handle. */
MAXHOST_C_API int MaxHost_DeleteNode(unsigned int handle);
/* The same as 3ds Max does it once the deletion has been flushed from the
 * undo buffer: the node is freed first, so its Deleted event carries a key
 * that no longer resolves. */
MAXHOST_C_API int MaxHost_DeleteNodeFlushed(unsigned int handle);

/* Number of registered node event callbacks. */
MAXHOST_C_API int MaxHost_CallbackCount(void);
/* Converted objects made by ConvertToType and not yet passed to DeleteMe. */
MAXHOST_C_API int MaxHost_LiveConvertedObjects(void);
/* Misuses the host noticed since the last reset (DeleteMe on an object that
 * the scene owns). */
MAXHOST_C_API int MaxHost_FaultCount(void);

/* Scripts filed in with filein_script_ex since the last reset: the count, and
 * the path of entry i as UTF-8 (null when out of range; valid until the next
 * file-in or reset). */
MAXHOST_C_API int MaxHost_FileInCount(void);
MAXHOST_C_API const char* MaxHost_FileIn(int index);

/* ---- The main thread, its window and dialogs ---------------------------- */

/* Runs 3ds Max's message loop on the calling thread, which becomes the main
 * thread, until `milliseconds` have passed (0 or less: handles what is
 * waiting and returns) or MaxHost_QuitMainLoop is called. Messages of
 * registered dialogs go through IsDialogMessageW. Returns the number of
 * messages handled: posted ones, ones sent from other threads, and user
 * actions (WinHost_User*); -1 when a loop is already running. */
MAXHOST_C_API int MaxHost_RunMainLoop(int milliseconds);
/* From any thread: ends the running loop; with none running, the next one
 * returns 0 at once. */
MAXHOST_C_API void MaxHost_QuitMainLoop(void);
/* The main window (GetMAXHWnd) and whether a dialog is registered with it. */
MAXHOST_C_API void* MaxHost_MainWindow(void);
MAXHOST_C_API int MaxHost_IsDialogRegistered(void* hwnd);
/* The folder IPathConfigMgr gives as the current project folder (UTF-8);
 * null restores the default. Set it while no plug-in reads it. */
MAXHOST_C_API void MaxHost_SetProjectFolder(const char* folder);
/* Live SuspendAll guards that suspend `kind`, 0 (hold) to 7 (reference
 * messages), 4 being undo; -1 for another kind. */
MAXHOST_C_API int MaxHost_SuspendCount(int kind);
/* Calls that 3ds Max allows on its main thread only (the main window's:
 * filein_script_ex, Interface::RegisterDlgWnd and UnRegisterDlgWnd,
 * SuspendAll::SuspendAll and SuspendAll::Resume) made from another thread
 * since the last reset: the count, and the name of call i (null when out of
 * range; valid until the next reset). The calls still take effect. */
MAXHOST_C_API int MaxHost_WrongThreadCalls(void);
MAXHOST_C_API const char* MaxHost_WrongThreadCall(int index);

#include "maxhost_startup.h"

#endif /* MAXHOST_CONTROL_H */
