#include "nodes/ostrivel_callbacks.h"

namespace ostrivel {

OstrivelCallbacks& OstrivelCallbacks::Instance() {
  static OstrivelCallbacks callbacks;
  return callbacks;
}

BaseInterface* OstrivelCallbacks::GetInterface(Interface_ID id) {
  return id == kId ? this : BaseInterface::GetInterface(id);
}

namespace {

// Calls `record` for every key of the event that names a scene node; keys of
// other animatables or of nothing are skipped.
template <class Record>
void ForEachNode(NodeKeyTab& keys, Record record) {
  const int n = keys.Count();
  for (int i = 0; i < n; ++i) {
    Animatable* anim = Animatable::GetAnimByHandle(keys[i]);
    if (anim && anim->SuperClassID() == BASENODE_CLASS_ID) record(static_cast<INode*>(anim));
  }
}

}  // namespace

void OstrivelCallbacks::OnGeometry(NodeKeyTab& nodes) {
  if (NodeEventSink* sink = Instance().sink_) {
    ForEachNode(nodes, [sink](INode* node) { sink->AddGeometryNode(node); });
  }
}

void OstrivelCallbacks::OnMaterial(NodeKeyTab& nodes) {
  if (NodeEventSink* sink = Instance().sink_) {
    ForEachNode(nodes, [sink](INode* node) { sink->AddMaterialNode(node); });
  }
}

void OstrivelCallbacks::OnController(NodeKeyTab& nodes) {
  if (NodeEventSink* sink = Instance().sink_) {
    ForEachNode(nodes, [sink](INode* node) { sink->AddControllerNode(node); });
  }
}

// Not resolved: a node flushed from the undo buffer no longer resolves, and
// the tracker knows its nodes by key.
void OstrivelCallbacks::OnDeleted(NodeKeyTab& nodes) {
  NodeEventSink* sink = Instance().sink_;
  if (!sink) return;
  const int n = nodes.Count();
  for (int i = 0; i < n; ++i) sink->ForgetNodeKey(nodes[i]);
}

}  // namespace ostrivel
