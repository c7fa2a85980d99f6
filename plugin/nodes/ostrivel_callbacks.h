#pragma once
// The node event callback that feeds the ChangeTracker.
#include "maxsdk.h"

namespace ostrivel {

// What the callback feeds; the ChangeTracker gives itself when it registers
// the callback, so the callback knows no tracker.
class NodeEventSink {
 public:
  virtual void AddGeometryNode(INode* node) = 0;
  virtual void AddMaterialNode(INode* node) = 0;
  virtual void AddControllerNode(INode* node) = 0;
  virtual void ForgetNodeKey(AnimHandle key) = 0;

 protected:
  ~NodeEventSink() = default;
};

class OstrivelCallbacks : public INodeEventCallback {
 public:
  static constexpr Interface_ID kId{0x6a173454, 0x4b420bbc};

  static OstrivelCallbacks& Instance();

  // The sink events go to from now on (null: none).
  void Feed(NodeEventSink* sink) { sink_ = sink; }

  BaseInterface* GetInterface(Interface_ID id) override;
  Interface_ID GetID() override { return kId; }

  // Model events record geometry changes; ModelStructured records nothing.
  void GeometryChanged(NodeKeyTab& nodes) override { OnGeometry(nodes); }
  void TopologyChanged(NodeKeyTab& nodes) override { OnGeometry(nodes); }
  void MappingChanged(NodeKeyTab& nodes) override { OnGeometry(nodes); }
  void ExtentionChannelChanged(NodeKeyTab& nodes) override { OnGeometry(nodes); }
  void ModelOtherEvent(NodeKeyTab& nodes) override { OnGeometry(nodes); }
  void MaterialStructured(NodeKeyTab& nodes) override { OnMaterial(nodes); }
  void MaterialOtherEvent(NodeKeyTab& nodes) override { OnMaterial(nodes); }
#ifndef OSTRIVEL_MAX_2024  // the 2024 build keeps the SDK's empty ControllerStructured
  void ControllerStructured(NodeKeyTab& nodes) override { OnController(nodes); }
#endif
  void ControllerOtherEvent(NodeKeyTab& nodes) override { OnController(nodes); }
  void Deleted(NodeKeyTab& nodes) override { OnDeleted(nodes); }

 private:
  OstrivelCallbacks() = default;
  static void OnGeometry(NodeKeyTab& nodes);
  static void OnMaterial(NodeKeyTab& nodes);
  static void OnController(NodeKeyTab& nodes);
  static void OnDeleted(NodeKeyTab& nodes);

  NodeEventSink* sink_ = nullptr;
};

}  // namespace ostrivel
