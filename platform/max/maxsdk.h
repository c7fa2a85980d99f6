#pragma once
// Stand-in for the 3ds Max SDK headers: the classes and functions the plug-ins
// call, with the SDK's names, implemented over an in-memory scene by
// libmaxhost.so. Tests drive that scene through maxhost_control.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "winapi.h"

#define MAXHOST_CLASS __attribute__((visibility("default")))
#define MAXHOST_FN extern "C++" __attribute__((visibility("default")))

using ULONG = uint32_t;
using UINT_PTR = uintptr_t;
using MtlID = unsigned short;
using TimeValue = int;
using SClass_ID = ULONG;
using AnimHandle = UINT_PTR;
using MCHAR = wchar_t;

constexpr SClass_ID BASENODE_CLASS_ID = 0x00000001;
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x00000010;
constexpr SClass_ID SHAPE_CLASS_ID = 0x00000040;
constexpr SClass_ID HELPER_CLASS_ID = 0x00000050;
constexpr SClass_ID MATERIAL_CLASS_ID = 0x00000c00;
constexpr SClass_ID CTRL_FLOAT_CLASS_ID = 0x00009003;
constexpr ULONG TRIOBJ_CLASS_ID = 0x00000009;
constexpr ULONG MULTI_MATERIAL_CLASS_ID = 0x00000200;
constexpr ULONG STANDARD_MATERIAL_CLASS_ID = 0x00000002;

class MAXHOST_CLASS Class_ID {
 public:
  constexpr Class_ID() = default;
  constexpr Class_ID(ULONG a, ULONG b) : a_(a), b_(b) {}
  constexpr ULONG PartA() const { return a_; }
  constexpr ULONG PartB() const { return b_; }
  constexpr bool operator==(const Class_ID& other) const = default;

 private:
  ULONG a_ = 0xffffffff;
  ULONG b_ = 0xffffffff;
};

class MAXHOST_CLASS Interface_ID {
 public:
  constexpr Interface_ID() = default;
  constexpr Interface_ID(ULONG a, ULONG b) : a_(a), b_(b) {}
  constexpr ULONG PartA() const { return a_; }
  constexpr ULONG PartB() const { return b_; }
  constexpr bool operator==(const Interface_ID& other) const = default;

 private:
  ULONG a_ = 0;
  ULONG b_ = 0;
};

// ---- Containers and text --------------------------------------------------

// The SDK's growable table of plain values.
template <class T>
class Tab {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  T& operator[](int i) { return items_[static_cast<size_t>(i)]; }
  const T& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  // Appends n values from `values`; returns the index of the first.
  int Append(int n, const T* values) {
    const int first = Count();
    if (n > 0 && values) items_.insert(items_.end(), values, values + n);
    return first;
  }
  void SetCount(int n) { items_.resize(n > 0 ? static_cast<size_t>(n) : 0); }
  void ZeroCount() { items_.clear(); }
  T* Addr(int i) { return items_.data() + i; }

 private:
  std::vector<T> items_;
};

class MAXHOST_CLASS CStr {
 public:
  CStr() = default;
  CStr(const char* text) : text_(text ? text : "") {}
  const char* data() const { return text_.c_str(); }
  operator const char*() const { return text_.c_str(); }
  int Length() const { return static_cast<int>(text_.size()); }
  bool isNull() const { return text_.empty(); }

 private:
  std::string text_;
};

// The SDK's wide text.
class MAXHOST_CLASS WStr {
 public:
  WStr() = default;
  WStr(const wchar_t* text) : text_(text ? text : L"") {}
  const wchar_t* data() const { return text_.c_str(); }
  operator const wchar_t*() const { return text_.c_str(); }
  int Length() const { return static_cast<int>(text_.size()); }
  bool isNull() const { return text_.empty(); }
  // The text in narrow form (UTF-8 here).
  CStr ToCStr() const;
  // Formats as the Windows wide printf does: %s and %c take wide arguments.
  int printf(const wchar_t* format, ...);

 private:
  std::wstring text_;
};
using MSTR = WStr;
using TSTR = WStr;

// ---- Geometry -------------------------------------------------------------

class MAXHOST_CLASS Point3 {
 public:
  float x = 0, y = 0, z = 0;
  constexpr Point3() = default;
  constexpr Point3(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  Point3 operator+(const Point3& p) const { return {x + p.x, y + p.y, z + p.z}; }
  Point3 operator-(const Point3& p) const { return {x - p.x, y - p.y, z - p.z}; }
  Point3 operator*(float f) const { return {x * f, y * f, z * f}; }
  // Cross product.
  Point3 operator^(const Point3& p) const {
    return {y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x};
  }
  bool operator==(const Point3& p) const { return x == p.x && y == p.y && z == p.z; }
  float Length() const;
  // The unit vector; the zero vector stays zero.
  Point3 Normalize() const;
};
using UVVert = Point3;
inline float DotProd(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 CrossProd(const Point3& a, const Point3& b) { return a ^ b; }

class Matrix3;

// Axis-aligned box; empty when constructed (min above max).
class MAXHOST_CLASS Box3 {
 public:
  Point3 pmin, pmax;
  Box3() { Init(); }
  Box3(const Point3& p, const Point3& q) : pmin(p), pmax(q) {}
  void Init();
  int IsEmpty() const;
  Box3& operator+=(const Point3& p);
  Box3& operator+=(const Box3& b);
  Point3 Min() const { return pmin; }
  Point3 Max() const { return pmax; }
  Point3 Center() const { return (pmin + pmax) * 0.5f; }
  Point3 Width() const { return pmax - pmin; }
};

class MAXHOST_CLASS Face {
 public:
  DWORD v[3] = {0, 0, 0};
  DWORD smGroup = 0;
  DWORD flags = 0;
  MtlID getMatID() const { return matId_; }
  void setMatID(MtlID id) { matId_ = id; }
  DWORD getVert(int i) const { return v[i]; }
  void setVerts(DWORD a, DWORD b, DWORD c) { v[0] = a, v[1] = b, v[2] = c; }

 private:
  MtlID matId_ = 0;
};

class MAXHOST_CLASS TVFace {
 public:
  DWORD t[3] = {0, 0, 0};
  DWORD getTVert(int i) const { return t[i]; }
  void setTVerts(DWORD a, DWORD b, DWORD c) { t[0] = a, t[1] = b, t[2] = c; }
};

// A triangle mesh. The arrays are public, as in the SDK; their sizes are the
// num* counts. Copies are deep.
class MAXHOST_CLASS Mesh {
 public:
  Point3* verts = nullptr;
  Face* faces = nullptr;
  UVVert* tVerts = nullptr;
  TVFace* tvFace = nullptr;  // one per face when the mesh has texture vertices
  int numVerts = 0;
  int numFaces = 0;
  int numTVerts = 0;

  Mesh() = default;
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  ~Mesh();

  int getNumVerts() const { return numVerts; }
  int getNumFaces() const { return numFaces; }
  int getNumTVerts() const { return numTVerts; }
  BOOL setNumVerts(int n);
  BOOL setNumFaces(int n);     // also sizes tvFace when texture vertices exist
  BOOL setNumTVerts(int n);    // sizes tvFace to the face count (or frees it for 0)
  Point3& getVert(int i) { return verts[i]; }
  void setVert(int i, const Point3& p) { verts[i] = p; }

  // Builds the face normals (unit, counter-clockwise winding) when they are
  // missing or `force` is set.
  void checkNormals(BOOL force);
  // The face normals from `face` on, one Point3 per face, contiguous.
  // Valid after checkNormals until the mesh changes.
  Point3* getFaceNormalPtr(int face);
  // Box of all vertices; only the object-space form (null matrix) exists here.
  Box3 getBoundingBox(Matrix3* tm = nullptr);
  // Drops what was derived from the geometry (the face normals) after an edit.
  void InvalidateGeomCache();

 private:
  void FreeAll();
  void CopyFrom(const Mesh& other);
  Point3* faceNormals_ = nullptr;
  int normalCount_ = 0;
};

// ---- Animatables and references -------------------------------------------

class MAXHOST_CLASS InterfaceServer {
 public:
  virtual ~InterfaceServer();
  virtual class BaseInterface* GetInterface(Interface_ID id);
};

class MAXHOST_CLASS BaseInterface : public InterfaceServer {
 public:
  ~BaseInterface() override;
  BaseInterface* GetInterface(Interface_ID id) override;
  virtual Interface_ID GetID();
};

class MAXHOST_CLASS Animatable {
 public:
  Animatable();
  virtual ~Animatable();
  Animatable(const Animatable&) = delete;
  Animatable& operator=(const Animatable&) = delete;
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() { return Class_ID(0, 0); }
  // The animatable with this handle, or null when none has it (never had, or deleted).
  static Animatable* GetAnimByHandle(AnimHandle handle);
  // The handle of `anim`, given on first request.
  static AnimHandle GetHandleByAnim(Animatable* anim);
};

class MAXHOST_CLASS ReferenceMaker : public Animatable {
 public:
  // Deletes an object that nothing in the scene owns (a temporary conversion
  // result). Asked of an object the scene owns, the host notes a fault and
  // keeps the object.
  void DeleteMe();
};

class MAXHOST_CLASS ReferenceTarget : public ReferenceMaker {};

// ---- Materials ------------------------------------------------------------

class MAXHOST_CLASS Mtl : public ReferenceTarget {
 public:
  explicit Mtl(const wchar_t* name = L"");
  ~Mtl() override;
  SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
  Class_ID ClassID() override { return Class_ID(STANDARD_MATERIAL_CLASS_ID, 0); }
  virtual MSTR GetName() { return name_; }
  virtual int NumSubMtls() { return 0; }
  virtual Mtl* GetSubMtl(int) { return nullptr; }
  virtual MSTR GetSubMtlSlotName(int, bool localized = true);

 private:
  MSTR name_;
};

// Multi/Sub-Object material: numbered slots, each with a name and a
// sub-material or none.
class MAXHOST_CLASS MultiMtl : public Mtl {
 public:
  explicit MultiMtl(const wchar_t* name = L"");
  ~MultiMtl() override;
  Class_ID ClassID() override { return Class_ID(MULTI_MATERIAL_CLASS_ID, 0); }
  int NumSubMtls() override;
  Mtl* GetSubMtl(int i) override;
  MSTR GetSubMtlSlotName(int i, bool localized = true) override;
  // Appends a slot; the material takes `sub` (null for an empty slot).
  void AddSlot(const wchar_t* slotName, Mtl* sub);

 private:
  struct Slot {
    std::wstring name;
    Mtl* sub;
  };
  std::vector<Slot> slots_;
};

// ---- Objects --------------------------------------------------------------

class Object;

class MAXHOST_CLASS ObjectState {
 public:
  Object* obj = nullptr;
};

class MAXHOST_CLASS Object : public ReferenceTarget {
 public:
  virtual int CanConvertToType(Class_ID classId) = 0;
  // The object itself when it already is of that type, else a new object the
  // caller owns (freed with DeleteMe); null when it cannot convert.
  virtual Object* ConvertToType(TimeValue t, Class_ID classId) = 0;
};

class MAXHOST_CLASS GeomObject : public Object {
 public:
  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
};

class MAXHOST_CLASS TriObject : public GeomObject {
 public:
  Mesh mesh;
  TriObject();
  ~TriObject() override;
  Class_ID ClassID() override { return Class_ID(TRIOBJ_CLASS_ID, 0); }
  int CanConvertToType(Class_ID classId) override;
  Object* ConvertToType(TimeValue t, Class_ID classId) override;
  Mesh& GetMesh() { return mesh; }
};

// ---- Nodes and the scene --------------------------------------------------

class MAXHOST_CLASS INode : public ReferenceTarget {
 public:
  SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
  virtual ULONG GetHandle() = 0;
  virtual const MCHAR* GetName() = 0;
  // Non-zero when hidden.
  virtual int IsHidden(DWORD hflags = 0, BOOL forRenderer = FALSE) = 0;
  virtual Mtl* GetMtl() = 0;
  virtual const ObjectState& EvalWorldState(TimeValue time, BOOL evalHidden = TRUE) = 0;
  virtual Object* GetObjectRef() = 0;
};
using INodeTab = Tab<INode*>;

constexpr int TREE_CONTINUE = 0;
constexpr int TREE_IGNORECHILDREN = 1;
constexpr int TREE_ABORT = 2;

class MAXHOST_CLASS ITreeEnumProc {
 public:
  virtual ~ITreeEnumProc();
  // Called once per visited node; anything but TREE_CONTINUE ends the walk.
  virtual int callback(INode* node) = 0;
};

class MAXHOST_CLASS IScene {
 public:
  virtual ~IScene();
  // Visits the scene's nodes in creation order. `flags` is reserved (0);
  // `visitAll` false stops at the top level (the scene is flat here).
  virtual int EnumTree(ITreeEnumProc* proc, DWORD flags = 0, bool visitAll = true) = 0;
};

class IActionManager;
class IMenuManager;

class MAXHOST_CLASS Interface {
 public:
  virtual ~Interface();
  // Null while a test has taken the manager away (MaxHost_SetManagers).
  IActionManager* GetActionManager();
  IMenuManager* GetMenuManager();
  // The node with this handle, or null.
  virtual INode* GetINodeByHandle(ULONG handle) = 0;
  virtual TimeValue GetTime() = 0;
  virtual IScene* GetScene() = 0;
  // The main window: it belongs to the thread that first asked for it.
  virtual HWND GetMAXHWnd() = 0;
  // A modeless dialog that the main loop treats as 3ds Max's own (its
  // messages go through IsDialogMessageW); unregistering returns 1 when it
  // was registered.
  virtual void RegisterDlgWnd(HWND dialog) = 0;
  virtual int UnRegisterDlgWnd(HWND dialog) = 0;
};

class MAXHOST_CLASS Interface7 : public Interface {
 public:
  // Appends the selected nodes, in selection order.
  virtual void GetSelNodeTab(INodeTab& selection) = 0;
};

MAXHOST_FN Interface* GetCOREInterface();
MAXHOST_FN Interface7* GetCOREInterface7();

// ---- Node events ----------------------------------------------------------

namespace NodeEventNamespace {
using NodeKey = AnimHandle;
// The node behind a key, or null when the key names no (living) node.
MAXHOST_FN INode* GetNodeByKey(NodeKey key);
}  // namespace NodeEventNamespace
using NodeKeyTab = Tab<NodeEventNamespace::NodeKey>;

class MAXHOST_CLASS ISceneEventCallback : public BaseInterface {};

class MAXHOST_CLASS INodeEventCallback : public ISceneEventCallback {
 public:
  // Hierarchy events.
  virtual void Added(NodeKeyTab&) {}
  virtual void Deleted(NodeKeyTab&) {}
  virtual void LinkChanged(NodeKeyTab&) {}
  virtual void LayerChanged(NodeKeyTab&) {}
  virtual void GroupChanged(NodeKeyTab&) {}
  virtual void HierarchyOtherEvent(NodeKeyTab&) {}
  // Model events.
  virtual void ModelStructured(NodeKeyTab&) {}
  virtual void GeometryChanged(NodeKeyTab&) {}
  virtual void TopologyChanged(NodeKeyTab&) {}
  virtual void MappingChanged(NodeKeyTab&) {}
  virtual void ExtentionChannelChanged(NodeKeyTab&) {}
  virtual void ModelOtherEvent(NodeKeyTab&) {}
  // Material events.
  virtual void MaterialStructured(NodeKeyTab&) {}
  virtual void MaterialOtherEvent(NodeKeyTab&) {}
  // Controller events.
  virtual void ControllerStructured(NodeKeyTab&) {}
  virtual void ControllerOtherEvent(NodeKeyTab&) {}
  // Property events.
  virtual void NameChanged(NodeKeyTab&) {}
  virtual void WireColorChanged(NodeKeyTab&) {}
  virtual void RenderPropertiesChanged(NodeKeyTab&) {}
  virtual void DisplayPropertiesChanged(NodeKeyTab&) {}
  virtual void UserPropertiesChanged(NodeKeyTab&) {}
  virtual void PropertiesOtherEvent(NodeKeyTab&) {}
  // Display, selection and other events.
  virtual void DisplayOtherEvent(NodeKeyTab&) {}
  virtual void SelectionChanged(NodeKeyTab&) {}
  virtual void HideChanged(NodeKeyTab&) {}
  virtual void FreezeChanged(NodeKeyTab&) {}
  virtual void CallbackBegin() {}
  virtual void CallbackEnd() {}
  virtual BOOL VerboseDeleted() { return FALSE; }
};

class MAXHOST_CLASS ISceneEventManager {
 public:
  using CallbackKey = int;
  virtual ~ISceneEventManager();
  // A key above 0 for the registration. Events are delivered on the thread
  // that causes them, at once (polling and delay have no effect here).
  virtual CallbackKey RegisterCallback(INodeEventCallback* callback, BOOL polling = FALSE,
                                       DWORD delayMilliseconds = 0,
                                       BOOL verboseDeleted = FALSE) = 0;
  virtual void UnRegisterCallback(CallbackKey key) = 0;
};

MAXHOST_FN ISceneEventManager* GetISceneEventManager();

// ---- Scripts --------------------------------------------------------------

// Runs a script file; here the path is recorded for MaxHost_FileIn* and the
// call succeeds.
MAXHOST_FN BOOL filein_script_ex(const MCHAR* path, MCHAR* errorMessage, bool quiet);

#include "maxsdk_ui.h"
#include "maxsdk_gup.h"
