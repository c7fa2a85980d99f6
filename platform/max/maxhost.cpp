// The 3ds Max stand-in: an in-memory scene behind the SDK names of maxsdk.h,
// driven by the MaxHost_ control functions.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "main_window.h"
#include "maxhost_control.h"
#include "maxsdk.h"
#include "text.h"

namespace {

// Declared ahead so that HostState can hold owning pointers to nodes before HostNode is defined.
class HostNode;

// Everything the host knows. Never destroyed: plug-ins may still call in
// while the process winds down.
struct HostState {
  std::mutex mutex;  // guards every field; never held while calling out
  std::map<ULONG, std::unique_ptr<HostNode>> nodes;  // handle order is creation order
  ULONG nextHandle = 1;
  // These two maps are kept in step: GetHandleByAnim adds a pair to both, and the Animatable
  // destructor removes the pair from both.
  std::unordered_map<AnimHandle, Animatable*> animByHandle;
  std::unordered_map<const Animatable*, AnimHandle> handleByAnim;
  AnimHandle nextAnimHandle = 0x10000;  // far from node handles, so mixing them up shows
  // Node handles in the order last given to MaxHost_Select, without duplicates. DeleteNode drops a
  // handle from here before the node goes.
  std::vector<ULONG> selection;
  // ParametricObject::ConvertToType adds entries here. DeleteMe frees only objects found here and
  // counts a fault for any other.
  std::set<const Animatable*> temporaries;  // conversion results owned by callers
  // Animatables made by MaxHost_CreateAnimatable, kept alive until MaxHost_Reset.
  std::vector<std::unique_ptr<Animatable>> controllers;
  // Keys only grow, so iterating the map visits callbacks in registration order, and FireKeys
  // delivers in that order.
  std::map<int, INodeEventCallback*> callbacks;
  int nextCallbackKey = 1;
  std::deque<std::string> fileIns;  // deque: entries never move
  // Counts DeleteMe calls on objects that are not temporaries. Read by MaxHost_FaultCount and
  // zeroed by MaxHost_Reset.
  int faults = 0;
  TimeValue time = 0;
};

HostState& State() {
  // Allocated once and never freed, so no static destructor runs at exit. The function-local
  // static is initialized once even with concurrent first calls.
  static HostState* state = new HostState;
  return *state;
}

// Geometry that is not a TriObject but converts to one. Each conversion yields a new TriObject
// holding a copy of the mesh, and the caller must free it.
class ParametricObject : public GeomObject {
 public:
  explicit ParametricObject(const Mesh& mesh) : mesh_(mesh) {}
  Class_ID ClassID() override { return Class_ID(0x10, 0); }
  int CanConvertToType(Class_ID classId) override {
    return classId == Class_ID(TRIOBJ_CLASS_ID, 0) ? 1 : 0;
  }
  Object* ConvertToType(TimeValue, Class_ID classId) override {
    if (!CanConvertToType(classId)) return nullptr;
    auto* tri = new TriObject;
    tri->mesh = mesh_;
    // The result is registered only after the copy. The caller's DeleteMe then finds it, and
    // MaxHost_LiveConvertedObjects counts it until it is freed.
    std::lock_guard lock(State().mutex);
    State().temporaries.insert(tri);
    return tri;
  }
  Mesh& mesh() { return mesh_; }

 private:
  Mesh mesh_;
};

// Reports the shape superclass and refuses every conversion, so a node holding it offers no mesh
// to read.
class ShapeObject : public Object {
 public:
  SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
  Class_ID ClassID() override { return Class_ID(0x40, 0); }
  int CanConvertToType(Class_ID) override { return 0; }
  Object* ConvertToType(TimeValue, Class_ID) override { return nullptr; }
};

// A minimal animatable reporting the float-controller superclass. It gives
// MaxHost_CreateAnimatable keys that do not resolve to nodes.
class Controller : public Animatable {
 public:
  SClass_ID SuperClassID() override { return CTRL_FLOAT_CLASS_ID; }
};

class HostNode : public INode {
 public:
  HostNode(ULONG handle, std::wstring name, std::unique_ptr<Object> object)
      : handle_(handle), name_(std::move(name)), object_(std::move(object)) {}
  ULONG GetHandle() override { return handle_; }
  const MCHAR* GetName() override { return name_.c_str(); }
  int IsHidden(DWORD, BOOL) override { return hidden_ ? 1 : 0; }
  Mtl* GetMtl() override { return material_.get(); }
  // Fills the member state_ on each call and returns a reference to it. Time and flag are ignored,
  // and the object is the node's own, unconverted.
  const ObjectState& EvalWorldState(TimeValue, BOOL) override {
    state_.obj = object_.get();
    return state_;
  }
  Object* GetObjectRef() override { return object_.get(); }
  void SetHidden(bool hidden) { hidden_ = hidden; }
  void SetMaterial(std::unique_ptr<Mtl> material) { material_ = std::move(material); }
  bool Owns(const Animatable* anim) const {
    return anim == object_.get() || anim == material_.get();
  }

 private:
  ULONG handle_;
  std::wstring name_;
  std::unique_ptr<Object> object_;
  std::unique_ptr<Mtl> material_;
  bool hidden_ = false;
  ObjectState state_;
};

class HostScene : public IScene {
 public:
  // Node pointers are copied under the lock and visited after it is released, so proc may call
  // back into the host. Order is handle order, stopping at the first result other than
  // TREE_CONTINUE. Returns 1 even when stopped early, and 0 only for a null proc.
  int EnumTree(ITreeEnumProc* proc, DWORD, bool) override {
    if (!proc) return 0;
    std::vector<INode*> nodes;
    {
      std::lock_guard lock(State().mutex);
      for (auto& [handle, node] : State().nodes) nodes.push_back(node.get());
    }
    for (INode* node : nodes) {
      if (proc->callback(node) != TREE_CONTINUE) break;
    }
    return 1;
  }
};

class HostInterface : public Interface7 {
 public:
  INode* GetINodeByHandle(ULONG handle) override {
    std::lock_guard lock(State().mutex);
    auto it = State().nodes.find(handle);
    return it == State().nodes.end() ? nullptr : it->second.get();
  }
  TimeValue GetTime() override {
    std::lock_guard lock(State().mutex);
    return State().time;
  }
  IScene* GetScene() override { return &scene_; }
  HWND GetMAXHWnd() override { return maxhost::MainWindow(); }
  void RegisterDlgWnd(HWND dialog) override {
    maxhost::NoteMainThreadCall("Interface::RegisterDlgWnd");
    maxhost::RegisterDialog(dialog);
  }
  int UnRegisterDlgWnd(HWND dialog) override {
    maxhost::NoteMainThreadCall("Interface::UnRegisterDlgWnd");
    return maxhost::UnregisterDialog(dialog);
  }
  // Appends to the caller's tab without clearing it first, in selection order. Handles whose node
  // is gone are skipped.
  void GetSelNodeTab(INodeTab& selection) override {
    std::lock_guard lock(State().mutex);
    for (ULONG handle : State().selection) {
      auto it = State().nodes.find(handle);
      if (it == State().nodes.end()) continue;
      INode* node = it->second.get();
      selection.Append(1, &node);
    }
  }

 private:
  HostScene scene_;
};

class HostEventManager : public ISceneEventManager {
 public:
  // A null callback gets key 0. No registration receives 0, since keys start at 1. The flag
  // arguments are ignored.
  CallbackKey RegisterCallback(INodeEventCallback* callback, BOOL, DWORD, BOOL) override {
    if (!callback) return 0;
    std::lock_guard lock(State().mutex);
    const int key = State().nextCallbackKey++;
    State().callbacks[key] = callback;
    return key;
  }
  // An unknown key leaves the map unchanged.
  void UnRegisterCallback(CallbackKey key) override {
    std::lock_guard lock(State().mutex);
    State().callbacks.erase(key);
  }
};

HostInterface& TheInterface() {
  static HostInterface* core = new HostInterface;
  return *core;
}

// The pointer is returned after the lock is released. The node stays alive until DeleteNode or
// MaxHost_Reset removes it from the map.
HostNode* FindNode(ULONG handle) {
  std::lock_guard lock(State().mutex);
  auto it = State().nodes.find(handle);
  return it == State().nodes.end() ? nullptr : it->second.get();
}

// Maps an event number to the matching callback method. A number outside these cases delivers
// nothing, though FireKeys rejects such numbers first.
void Deliver(INodeEventCallback* cb, int event, NodeKeyTab& keys) {
  switch (event) {
    case MAXHOST_EVENT_ADDED: return cb->Added(keys);
    case MAXHOST_EVENT_DELETED: return cb->Deleted(keys);
    case MAXHOST_EVENT_LINK_CHANGED: return cb->LinkChanged(keys);
    case MAXHOST_EVENT_LAYER_CHANGED: return cb->LayerChanged(keys);
    case MAXHOST_EVENT_GROUP_CHANGED: return cb->GroupChanged(keys);
    case MAXHOST_EVENT_HIERARCHY_OTHER: return cb->HierarchyOtherEvent(keys);
    case MAXHOST_EVENT_MODEL_STRUCTURED: return cb->ModelStructured(keys);
    case MAXHOST_EVENT_GEOMETRY_CHANGED: return cb->GeometryChanged(keys);
    case MAXHOST_EVENT_TOPOLOGY_CHANGED: return cb->TopologyChanged(keys);
    case MAXHOST_EVENT_MAPPING_CHANGED: return cb->MappingChanged(keys);
    case MAXHOST_EVENT_EXTENTION_CHANNEL_CHANGED: return cb->ExtentionChannelChanged(keys);
    case MAXHOST_EVENT_MODEL_OTHER: return cb->ModelOtherEvent(keys);
    case MAXHOST_EVENT_MATERIAL_STRUCTURED: return cb->MaterialStructured(keys);
    case MAXHOST_EVENT_MATERIAL_OTHER: return cb->MaterialOtherEvent(keys);
    case MAXHOST_EVENT_CONTROLLER_STRUCTURED: return cb->ControllerStructured(keys);
    case MAXHOST_EVENT_CONTROLLER_OTHER: return cb->ControllerOtherEvent(keys);
    case MAXHOST_EVENT_NAME_CHANGED: return cb->NameChanged(keys);
    case MAXHOST_EVENT_SELECTION_CHANGED: return cb->SelectionChanged(keys);
    case MAXHOST_EVENT_HIDE_CHANGED: return cb->HideChanged(keys);
  }
}

// Returns -1 for an event outside [0, MAXHOST_EVENT_COUNT). Otherwise it returns the number of
// callbacks registered when the event started, which counts any skipped because they were
// unregistered midway. A null key array or a count of 0 or less still fires, with an empty table.
int FireKeys(int event, const MaxHostKey* keys, int count) {
  if (event < 0 || event >= MAXHOST_EVENT_COUNT) return -1;
  NodeKeyTab table;
  if (keys && count > 0) table.Append(count, keys);
  std::vector<INodeEventCallback*> callbacks;
  {
    std::lock_guard lock(State().mutex);
    // Callbacks run without the lock, because they may register, unregister or call any host
    // function that locks.
    for (auto& [key, cb] : State().callbacks) callbacks.push_back(cb);
  }
  for (INodeEventCallback* cb : callbacks) {
    // A callback may unregister another one while this event runs.
    {
      std::lock_guard lock(State().mutex);
      bool live = false;
      // Liveness is checked by pointer value against the whole map, just before each delivery.
      for (auto& [key, registered] : State().callbacks) live = live || registered == cb;
      if (!live) continue;
    }
    // Each callback gets its own Begin, event, End bracket, all sharing the one key table.
    cb->CallbackBegin();
    Deliver(cb, event, table);
    cb->CallbackEnd();
  }
  return static_cast<int>(callbacks.size());
}

// One key per handle. A handle with no node becomes key 0, because MaxHost_NodeKey returns 0 for
// it. A null array gives no keys.
std::vector<MaxHostKey> KeysOf(const unsigned int* handles, int count) {
  std::vector<MaxHostKey> keys;
  for (int i = 0; handles && i < count; ++i) keys.push_back(MaxHost_NodeKey(handles[i]));
  return keys;
}

// The event an edit raises for its nodes once it is done (never under the lock).
void RaiseNodeEvent(int event, const std::vector<unsigned int>& handles) {
  // An empty handle list fires nothing. Because of this, a selection call that changes nothing
  // raises no event.
  const std::vector<MaxHostKey> keys = KeysOf(handles.data(), static_cast<int>(handles.size()));
  if (!keys.empty()) FireKeys(event, keys.data(), static_cast<int>(keys.size()));
}

// With `flushedFirst` the node is freed before its Deleted event goes out.
int DeleteNode(unsigned int handle, bool flushedFirst) {
  // An unknown handle returns 0 and fires no event.
  if (!FindNode(handle)) return 0;
  {
    std::lock_guard lock(State().mutex);
    auto& sel = State().selection;
    // The node leaves the selection first, so a Deleted callback reading the selection no longer
    // sees it.
    sel.erase(std::remove(sel.begin(), sel.end(), handle), sel.end());
  }
  // The key is taken while the node is still in the map; afterwards MaxHost_NodeKey would return
  // 0. With flushedFirst, the node's destructor drops the key's mapping before the event, so
  // GetNodeByKey gives null for it inside Deleted.
  const MaxHostKey key = MaxHost_NodeKey(handle);
  auto takeOut = [handle] {
    std::unique_ptr<HostNode> node;
    std::lock_guard lock(State().mutex);
    auto it = State().nodes.find(handle);
    if (it == State().nodes.end()) return node;  // a callback deleted it meanwhile
    node = std::move(it->second);
    State().nodes.erase(it);
    return node;
  };
  if (flushedFirst) takeOut().reset();  // destroyed outside the lock: its destructor takes it
  FireKeys(MAXHOST_EVENT_DELETED, &key, 1);
  // In this order, a Deleted callback can still resolve the key to the live node.
  if (!flushedFirst) takeOut().reset();
  // Returns 1 even when a callback has already removed the node.
  return 1;
}

// A null pointer converts as an empty string.
std::wstring Wide(const char* text) { return ostrivel::WideFromUtf8(text ? text : ""); }

}  // namespace

// ---- Text -------------------------------------------------------------------

CStr WStr::ToCStr() const { return CStr(ostrivel::Utf8FromWide(text_).c_str()); }

// Rewrites the format so the Windows meaning holds under glibc: %s and %c become %ls and %lc, %hs
// becomes %s, and %% is copied as is. For example, L"%-5s|%hs" becomes L"%-5ls|%s". Conversions
// that already carry a length letter, such as %ls, are left alone. A null format returns -1 and
// leaves the text unchanged.
int WStr::printf(const wchar_t* format, ...) {
  if (!format) return -1;
  // glibc's wide printf reads %s and %c as narrow; Windows reads them as wide.
  std::wstring fmt;
  for (const wchar_t* p = format; *p; ++p) {
    fmt += *p;
    if (*p != L'%') continue;
    if (p[1] == L'%') {
      fmt += *++p;
      continue;
    }
    while (p[1] && std::wcschr(L"-+ #0123456789.*", p[1])) fmt += *++p;
    if (p[1] == L'h' && (p[2] == L's' || p[2] == L'c')) {
      ++p;  // %hs: narrow, which is glibc's plain %s
      continue;
    }
    if (p[1] == L's' || p[1] == L'c') fmt += L'l';
  }
  // vswprintf returns a negative value when the output does not fit, so the buffer is retried at
  // 256, 1024 and so on up to 2^26 wide characters. The call fails with -1 if it still does not
  // fit.
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // A va_list cannot be reused after vswprintf consumes it, so each attempt restarts the
    // arguments.
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer.data(), buffer.size(), fmt.c_str(), args);
    va_end(args);
    if (n >= 0) {
      // The text is replaced only on success; a -1 result leaves the previous text.
      text_.assign(buffer.data(), static_cast<size_t>(n));
      return n;
    }
    if (buffer.size() >= (size_t{1} << 26)) return -1;
    buffer.resize(buffer.size() * 4);
  }
}

// ---- Geometry ---------------------------------------------------------------

float Point3::Length() const { return std::sqrt(x * x + y * y + z * z); }

Point3 Point3::Normalize() const {
  const float len = Length();
  // A zero-length vector stays zero instead of dividing by zero.
  return len > 0 ? Point3(x / len, y / len, z / len) : Point3();
}

// Inverted extremes make the box empty, so the first added point sets both corners: after Init,
// adding (1,2,3) gives pmin = pmax = (1,2,3).
void Box3::Init() {
  constexpr float big = std::numeric_limits<float>::max();
  pmin = Point3(big, big, big);
  pmax = Point3(-big, -big, -big);
}

int Box3::IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }

Box3& Box3::operator+=(const Point3& p) {
  pmin = Point3(std::min(pmin.x, p.x), std::min(pmin.y, p.y), std::min(pmin.z, p.z));
  pmax = Point3(std::max(pmax.x, p.x), std::max(pmax.y, p.y), std::max(pmax.z, p.z));
  return *this;
}

Box3& Box3::operator+=(const Box3& b) {
  // An empty box is skipped, so its inverted corners cannot stretch this box to the float limits.
  if (b.IsEmpty()) return *this;
  *this += b.pmin;
  *this += b.pmax;
  return *this;
}

namespace {
template <class T>
T* Resized(T* old, int oldCount, int newCount) {
  // A count of 0 or less frees the old array and yields null.
  if (newCount <= 0) {
    delete[] old;
    return nullptr;
  }
  // The new array is value-initialized, then the common prefix is copied. Growing 3 to 5 keeps 3
  // entries and adds 2 zeroed ones; shrinking 5 to 3 keeps the first 3.
  T* fresh = new T[static_cast<size_t>(newCount)]();
  if (old) std::copy_n(old, std::min(oldCount, newCount), fresh);
  delete[] old;
  return fresh;
}
template <class T>
T* Copied(const T* from, int count) {
  // Null source or a count of 0 or less gives null, so empty parts of a mesh copy as null.
  if (!from || count <= 0) return nullptr;
  T* to = new T[static_cast<size_t>(count)];
  std::copy_n(from, count, to);
  return to;
}
}  // namespace

Mesh::Mesh(const Mesh& other) { CopyFrom(other); }

Mesh& Mesh::operator=(const Mesh& other) {
  if (this != &other) {
    // CopyFrom overwrites the pointers without freeing them, so the old arrays must be freed
    // first.
    FreeAll();
    CopyFrom(other);
  }
  return *this;
}

Mesh::~Mesh() { FreeAll(); }

void Mesh::FreeAll() {
  delete[] verts;
  delete[] faces;
  delete[] tVerts;
  delete[] tvFace;
  delete[] faceNormals_;
  verts = nullptr, faces = nullptr, tVerts = nullptr, tvFace = nullptr, faceNormals_ = nullptr;
  numVerts = numFaces = numTVerts = normalCount_ = 0;
}

void Mesh::CopyFrom(const Mesh& other) {
  verts = Copied(other.verts, other.numVerts);
  faces = Copied(other.faces, other.numFaces);
  tVerts = Copied(other.tVerts, other.numTVerts);
  // Texture faces are copied with the face count, and only when texture vertices exist. This
  // matches setNumFaces, which keeps tvFace only alongside texture vertices.
  tvFace = other.numTVerts > 0 ? Copied(other.tvFace, other.numFaces) : nullptr;
  faceNormals_ = Copied(other.faceNormals_, other.normalCount_);
  numVerts = other.numVerts;
  numFaces = other.numFaces;
  numTVerts = other.numTVerts;
  // The count stays 0 when there were no cached normals to copy.
  normalCount_ = faceNormals_ ? other.normalCount_ : 0;
}

// Drops cached face normals so the next checkNormals recomputes them. It runs after vertex or face
// resizing and after MaxHost_OffsetVertices moves vertices.
void Mesh::InvalidateGeomCache() {
  delete[] faceNormals_;
  faceNormals_ = nullptr;
  normalCount_ = 0;
}

BOOL Mesh::setNumVerts(int n) {
  verts = Resized(verts, numVerts, n);
  // Negative counts are stored as 0, matching the null array Resized returns for them.
  numVerts = std::max(n, 0);
  InvalidateGeomCache();
  return TRUE;
}

BOOL Mesh::setNumFaces(int n) {
  faces = Resized(faces, numFaces, n);
  // tvFace is resized while numFaces still holds the old count, which Resized needs for its copy.
  // This keeps one texture face per face.
  if (numTVerts > 0) tvFace = Resized(tvFace, numFaces, n);
  numFaces = std::max(n, 0);
  InvalidateGeomCache();
  return TRUE;
}

BOOL Mesh::setNumTVerts(int n) {
  tVerts = Resized(tVerts, numTVerts, n);
  // Creating texture vertices on a mesh without texture faces adds a zeroed texture face for every
  // current face.
  if (n > 0 && !tvFace) tvFace = Resized<TVFace>(nullptr, 0, numFaces);
  // Dropping all texture vertices also drops the texture faces, so tvFace exists only while
  // numTVerts > 0.
  if (n <= 0) {
    delete[] tvFace;
    tvFace = nullptr;
  }
  numTVerts = std::max(n, 0);
  return TRUE;
}

void Mesh::checkNormals(BOOL force) {
  // Recomputes only when forced, when there is no cache, or when the cache size no longer matches
  // the face count.
  if (faceNormals_ && normalCount_ == numFaces && !force) return;
  delete[] faceNormals_;
  faceNormals_ = numFaces > 0 ? new Point3[static_cast<size_t>(numFaces)] : nullptr;
  normalCount_ = numFaces;
  // Face vertex indices must lie within verts; MaxHost_CreateMeshNode checks this for the meshes
  // it builds.
  for (int f = 0; f < numFaces; ++f) {
    const Point3& a = verts[faces[f].v[0]];
    const Point3& b = verts[faces[f].v[1]];
    const Point3& c = verts[faces[f].v[2]];
    // The two edges from corner a are combined with ^ and normalized. A degenerate face yields the
    // zero vector through Normalize.
    faceNormals_[f] = ((b - a) ^ (c - a)).Normalize();
  }
}

Point3* Mesh::getFaceNormalPtr(int face) {
  // Returns null until checkNormals has run, after any invalidation, and for out-of-range faces.
  if (!faceNormals_ || face < 0 || face >= normalCount_) return nullptr;
  return faceNormals_ + face;
}

// The transform argument is ignored; the box covers the raw vertex positions.
Box3 Mesh::getBoundingBox(Matrix3*) {
  Box3 box;
  for (int i = 0; i < numVerts; ++i) box += verts[i];
  return box;
}

// ---- Animatables ------------------------------------------------------------

InterfaceServer::~InterfaceServer() = default;
BaseInterface* InterfaceServer::GetInterface(Interface_ID) { return nullptr; }
BaseInterface::~BaseInterface() = default;
BaseInterface* BaseInterface::GetInterface(Interface_ID id) {
  // An interface answers for itself only under its own ID. Other IDs fall to InterfaceServer,
  // which returns null.
  return id == GetID() ? this : InterfaceServer::GetInterface(id);
}
Interface_ID BaseInterface::GetID() { return Interface_ID(0, 0); }

Animatable::Animatable() = default;

// Removing the handle makes keys of destroyed objects resolve to null. The destructor takes
// State().mutex, which is not recursive, so animatables must be destroyed outside that lock.
Animatable::~Animatable() {
  std::lock_guard lock(State().mutex);
  auto it = State().handleByAnim.find(this);
  if (it != State().handleByAnim.end()) {
    State().animByHandle.erase(it->second);
    State().handleByAnim.erase(it);
  }
  // A converted object destroyed by any route stops counting as live.
  State().temporaries.erase(this);
}

Animatable* Animatable::GetAnimByHandle(AnimHandle handle) {
  std::lock_guard lock(State().mutex);
  auto it = State().animByHandle.find(handle);
  return it == State().animByHandle.end() ? nullptr : it->second;
}

// Handles are assigned on first request, and the same object gets the same handle while it lives.
// The counter is not reset by MaxHost_Reset, so handles are not reused: the first call gives
// 0x10000 and the next new object 0x10001. A null pointer gives 0.
AnimHandle Animatable::GetHandleByAnim(Animatable* anim) {
  if (!anim) return 0;
  std::lock_guard lock(State().mutex);
  auto [it, added] = State().handleByAnim.try_emplace(anim, State().nextAnimHandle);
  if (added) State().animByHandle[State().nextAnimHandle++] = anim;
  return it->second;
}

void ReferenceMaker::DeleteMe() {
  {
    std::lock_guard lock(State().mutex);
    // Only registered conversion results are freed. Any other object is left alone and counted as
    // a fault.
    if (State().temporaries.erase(this) == 0) {
      ++State().faults;
      return;
    }
  }
  // Deleted after the lock is released, because the destructor takes it.
  delete this;
}

Mtl::Mtl(const wchar_t* name) : name_(name) {}
Mtl::~Mtl() = default;
MSTR Mtl::GetSubMtlSlotName(int, bool) { return MSTR(); }

MultiMtl::MultiMtl(const wchar_t* name) : Mtl(name) {}
MultiMtl::~MultiMtl() {
  // Each slot owns its sub-material; empty slots hold null, which delete ignores.
  for (Slot& slot : slots_) delete slot.sub;
}
int MultiMtl::NumSubMtls() { return static_cast<int>(slots_.size()); }
Mtl* MultiMtl::GetSubMtl(int i) {
  return i >= 0 && i < NumSubMtls() ? slots_[static_cast<size_t>(i)].sub : nullptr;
}
MSTR MultiMtl::GetSubMtlSlotName(int i, bool) {
  return i >= 0 && i < NumSubMtls() ? MSTR(slots_[static_cast<size_t>(i)].name.c_str()) : MSTR();
}
// Takes ownership of sub. A null slot name is stored as an empty name.
void MultiMtl::AddSlot(const wchar_t* slotName, Mtl* sub) {
  slots_.push_back({slotName ? slotName : L"", sub});
}

TriObject::TriObject() = default;
TriObject::~TriObject() = default;
int TriObject::CanConvertToType(Class_ID classId) {
  return classId == Class_ID(TRIOBJ_CLASS_ID, 0) ? 1 : 0;
}
// Returns the object itself, not a registered temporary, so a DeleteMe on the result only counts a
// fault.
Object* TriObject::ConvertToType(TimeValue, Class_ID classId) {
  return CanConvertToType(classId) ? this : nullptr;
}

ITreeEnumProc::~ITreeEnumProc() = default;
IScene::~IScene() = default;
Interface::~Interface() = default;
ISceneEventManager::~ISceneEventManager() = default;

MAXHOST_FN Interface* GetCOREInterface() { return &TheInterface(); }
// Both accessors return the same interface object.
MAXHOST_FN Interface7* GetCOREInterface7() { return &TheInterface(); }

MAXHOST_FN ISceneEventManager* GetISceneEventManager() {
  static HostEventManager* manager = new HostEventManager;
  return manager;
}

MAXHOST_FN INode* NodeEventNamespace::GetNodeByKey(NodeKey key) {
  Animatable* anim = Animatable::GetAnimByHandle(key);
  // Only objects reporting BASENODE_CLASS_ID are returned. Keys from MaxHost_CreateAnimatable
  // resolve to controllers and give null.
  return anim && anim->SuperClassID() == BASENODE_CLASS_ID ? static_cast<INode*>(anim) : nullptr;
}

// Only records the path as UTF-8 for MaxHost_FileIn; nothing is run, and the result is always
// TRUE. A null path is recorded as an empty string.
MAXHOST_FN BOOL filein_script_ex(const MCHAR* path, MCHAR*, bool) {
  maxhost::NoteMainThreadCall("filein_script_ex");
  std::lock_guard lock(State().mutex);
  State().fileIns.push_back(ostrivel::Utf8FromWide(path ? path : L""));
  return TRUE;
}

// ---- Control surface --------------------------------------------------------

MAXHOST_C_API void MaxHost_Reset(void) {
  // The selection is cleared first. Deleted then fires for every node while the nodes can still be
  // resolved from their keys.
  std::vector<unsigned int> handles;
  {
    std::lock_guard lock(State().mutex);
    State().selection.clear();
    for (auto& [handle, node] : State().nodes) handles.push_back(handle);
  }
  const std::vector<MaxHostKey> keys = KeysOf(handles.data(), static_cast<int>(handles.size()));
  if (!keys.empty()) FireKeys(MAXHOST_EVENT_DELETED, keys.data(), static_cast<int>(keys.size()));
  // Nodes and controllers are swapped out under the lock and destroyed when these locals go out of
  // scope. Registered callbacks, animatable handles and conversion results are kept.
  std::map<ULONG, std::unique_ptr<HostNode>> nodes;
  std::vector<std::unique_ptr<Animatable>> controllers;
  {
    std::lock_guard lock(State().mutex);
    nodes.swap(State().nodes);
    controllers.swap(State().controllers);
    State().nextHandle = 1;
    State().fileIns.clear();
    State().faults = 0;
    State().time = 0;
  }
  maxhost::ClearWrongThreadCalls();
  // Destroyed outside the lock: their destructors take it.
}

MAXHOST_C_API unsigned int MaxHost_CreateMeshNode(const char* name, int objectKind,
                                                  const float* positions, int vertexCount,
                                                  const int* faces, const int* faceMatIds,
                                                  int faceCount, const float* texVerts,
                                                  int texVertCount, const int* texFaces) {
  // All input is checked before anything is built, and any bad input returns 0, which no node gets
  // because handles start at 1. Positions and texture vertices take three floats each; faces and
  // texture faces take three indices per face. Texture faces are required only when both faces and
  // texture vertices exist.
  if (vertexCount < 0 || faceCount < 0 || texVertCount < 0) return 0;
  if ((vertexCount > 0 && !positions) || (faceCount > 0 && !faces)) return 0;
  if (texVertCount > 0 && (!texVerts || (faceCount > 0 && !texFaces))) return 0;
  if (objectKind < MAXHOST_TRIANGLE_MESH || objectKind > MAXHOST_NOT_CONVERTIBLE) return 0;
  // Every corner index must name an existing vertex: with 3 vertices, a face {0,1,3} is rejected.
  for (int i = 0; i < 3 * faceCount; ++i) {
    if (faces[i] < 0 || faces[i] >= vertexCount) return 0;
    if (texVertCount > 0 && (texFaces[i] < 0 || texFaces[i] >= texVertCount)) return 0;
  }
  for (int f = 0; faceMatIds && f < faceCount; ++f) {
    // Material IDs outside 0 to 0xffff are rejected; a null ID array gives every face ID 0.
    if (faceMatIds[f] < 0 || faceMatIds[f] > 0xffff) return 0;
  }

  Mesh mesh;
  mesh.setNumVerts(vertexCount);
  for (int i = 0; i < vertexCount; ++i) {
    mesh.verts[i] = Point3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
  }
  mesh.setNumFaces(faceCount);
  for (int f = 0; f < faceCount; ++f) {
    mesh.faces[f].setVerts(static_cast<DWORD>(faces[3 * f]), static_cast<DWORD>(faces[3 * f + 1]),
                           static_cast<DWORD>(faces[3 * f + 2]));
    mesh.faces[f].setMatID(faceMatIds ? static_cast<MtlID>(faceMatIds[f]) : 0);
  }
  // Because the faces already exist, setNumTVerts allocates a texture face for each of them here.
  mesh.setNumTVerts(texVertCount);
  for (int i = 0; i < texVertCount; ++i) {
    mesh.tVerts[i] = Point3(texVerts[3 * i], texVerts[3 * i + 1], texVerts[3 * i + 2]);
  }
  for (int f = 0; texVertCount > 0 && f < faceCount; ++f) {
    mesh.tvFace[f].setTVerts(static_cast<DWORD>(texFaces[3 * f]),
                             static_cast<DWORD>(texFaces[3 * f + 1]),
                             static_cast<DWORD>(texFaces[3 * f + 2]));
  }

  // A triangle-mesh node holds a copy of the mesh, and a parametric node holds a copy it converts
  // on request. Any other kind gets a shape with no mesh, discarding the validated geometry.
  std::unique_ptr<Object> object;
  if (objectKind == MAXHOST_TRIANGLE_MESH) {
    auto tri = std::make_unique<TriObject>();
    tri->mesh = mesh;
    object = std::move(tri);
  } else if (objectKind == MAXHOST_PARAMETRIC) {
    object = std::make_unique<ParametricObject>(mesh);
  } else {
    object = std::make_unique<ShapeObject>();
  }

  ULONG handle = 0;
  {
    std::lock_guard lock(State().mutex);
    handle = State().nextHandle++;
    State().nodes[handle] = std::make_unique<HostNode>(handle, Wide(name), std::move(object));
  }
  MaxHostKey key = MaxHost_NodeKey(handle);
  // Added fires after the lock is released, while the new node can be resolved from its key.
  FireKeys(MAXHOST_EVENT_ADDED, &key, 1);
  return handle;
}

// The whole edit happens under the lock, and the event fires afterwards. A shape node has no mesh,
// so it returns 0 without an event.
MAXHOST_C_API int MaxHost_OffsetVertices(unsigned int handle, float dx, float dy, float dz) {
  Mesh* mesh = nullptr;
  {
    std::lock_guard lock(State().mutex);
    const auto it = State().nodes.find(handle);
    if (it == State().nodes.end()) return 0;
    Object* object = it->second->GetObjectRef();
    if (auto* tri = dynamic_cast<TriObject*>(object)) mesh = &tri->mesh;
    else if (auto* parametric = dynamic_cast<ParametricObject*>(object)) mesh = &parametric->mesh();
    if (!mesh) return 0;
    for (int i = 0; i < mesh->numVerts; ++i) mesh->verts[i] = mesh->verts[i] + Point3(dx, dy, dz);
    // Moving vertices stales any cached face normals.
    mesh->InvalidateGeomCache();
  }
  RaiseNodeEvent(MAXHOST_EVENT_GEOMETRY_CHANGED, {handle});
  return 1;
}

// Replacing the material destroys the previous one. A null name gives an empty material name.
MAXHOST_C_API int MaxHost_SetMaterial(unsigned int handle, const char* name) {
  HostNode* node = FindNode(handle);
  if (!node) return 0;
  node->SetMaterial(std::make_unique<Mtl>(Wide(name).c_str()));
  RaiseNodeEvent(MAXHOST_EVENT_MATERIAL_STRUCTURED, {handle});
  return 1;
}

MAXHOST_C_API int MaxHost_SetMultiMaterial(unsigned int handle, const char* name, int slotCount,
                                           const char* const* slotNames, const int* slotFilled) {
  HostNode* node = FindNode(handle);
  if (!node || slotCount < 0 || (slotCount > 0 && !slotNames)) return 0;
  auto multi = std::make_unique<MultiMtl>(Wide(name).c_str());
  for (int i = 0; i < slotCount; ++i) {
    const std::wstring slotName = Wide(slotNames[i]);
    const bool filled = !slotFilled || slotFilled[i] != 0;
    multi->AddSlot(slotName.c_str(), filled ? new Mtl((slotName + L" material").c_str()) : nullptr);
  }
  node->SetMaterial(std::move(multi));
  RaiseNodeEvent(MAXHOST_EVENT_MATERIAL_STRUCTURED, {handle});
  return 1;
}

MAXHOST_C_API int MaxHost_ClearMaterial(unsigned int handle) {
  HostNode* node = FindNode(handle);
  if (!node) return 0;
  // The event fires even when the node had no material.
  node->SetMaterial(nullptr);
  RaiseNodeEvent(MAXHOST_EVENT_MATERIAL_STRUCTURED, {handle});
  return 1;
}

MAXHOST_C_API int MaxHost_SetHidden(unsigned int handle, int hidden) {
  HostNode* node = FindNode(handle);
  if (!node) return 0;
  // The event fires even when the hidden state does not change.
  node->SetHidden(hidden != 0);
  RaiseNodeEvent(MAXHOST_EVENT_HIDE_CHANGED, {handle});
  return 1;
}

// Replaces the whole selection, dropping unknown and repeated handles but keeping the given order.
// Returns the new selection size.
MAXHOST_C_API int MaxHost_Select(const unsigned int* handles, int count) {
  std::vector<unsigned int> changed;
  int selected = 0;
  {
    std::lock_guard lock(State().mutex);
    const std::vector<ULONG> before = std::move(State().selection);
    auto& sel = State().selection;
    // A moved-from vector is in an unspecified state, so it is cleared before refilling.
    sel.clear();
    for (int i = 0; handles && i < count; ++i) {
      const ULONG h = handles[i];
      if (!State().nodes.count(h)) continue;
      if (std::find(sel.begin(), sel.end(), h) != sel.end()) continue;
      sel.push_back(h);
    }
    // Nodes that entered or left the selection, in handle order.
    const std::set<ULONG> was(before.begin(), before.end()), is(sel.begin(), sel.end());
    std::set_symmetric_difference(was.begin(), was.end(), is.begin(), is.end(),
                                  std::back_inserter(changed));
    selected = static_cast<int>(sel.size());
  }
  RaiseNodeEvent(MAXHOST_EVENT_SELECTION_CHANGED, changed);
  return selected;
}

// Changing the time raises no event.
MAXHOST_C_API void MaxHost_SetTime(int time) {
  std::lock_guard lock(State().mutex);
  State().time = time;
}

MAXHOST_C_API MaxHostKey MaxHost_NodeKey(unsigned int handle) {
  HostNode* node = FindNode(handle);
  // An unknown handle gives 0. The first call for a node assigns its key.
  return node ? Animatable::GetHandleByAnim(node) : 0;
}

MAXHOST_C_API MaxHostKey MaxHost_CreateAnimatable(void) {
  auto controller = std::make_unique<Controller>();
  // The key is taken before State().mutex is locked, because GetHandleByAnim locks it too.
  const MaxHostKey key = Animatable::GetHandleByAnim(controller.get());
  std::lock_guard lock(State().mutex);
  State().controllers.push_back(std::move(controller));
  return key;
}

MAXHOST_C_API int MaxHost_FireNodeEvent(int event, const unsigned int* handles, int count) {
  // Handles without a node become key 0 entries. The result is FireKeys', so an invalid event
  // number gives -1.
  const std::vector<MaxHostKey> keys = KeysOf(handles, count);
  return FireKeys(event, keys.data(), static_cast<int>(keys.size()));
}

MAXHOST_C_API int MaxHost_FireNodeEventKeys(int event, const MaxHostKey* keys, int count) {
  return FireKeys(event, keys, count);
}

MAXHOST_C_API int MaxHost_DeleteNode(unsigned int handle) { return DeleteNode(handle, false); }

MAXHOST_C_API int MaxHost_DeleteNodeFlushed(unsigned int handle) {
  return DeleteNode(handle, true);
}

MAXHOST_C_API int MaxHost_CallbackCount(void) {
  std::lock_guard lock(State().mutex);
  return static_cast<int>(State().callbacks.size());
}

MAXHOST_C_API int MaxHost_LiveConvertedObjects(void) {
  std::lock_guard lock(State().mutex);
  return static_cast<int>(State().temporaries.size());
}

MAXHOST_C_API int MaxHost_FaultCount(void) {
  std::lock_guard lock(State().mutex);
  return State().faults;
}

MAXHOST_C_API int MaxHost_FileInCount(void) {
  std::lock_guard lock(State().mutex);
  return static_cast<int>(State().fileIns.size());
}

MAXHOST_C_API const char* MaxHost_FileIn(int index) {
  std::lock_guard lock(State().mutex);
  if (index < 0 || index >= static_cast<int>(State().fileIns.size())) return nullptr;
  // The pointer stays valid while later paths are appended, since deque entries do not move;
  // MaxHost_Reset clears them. An out-of-range index gives null.
  return State().fileIns[static_cast<size_t>(index)].c_str();
}
