#pragma once
// The nodes that changed in geometry, material or controller since the
// scripting side last cleared them, recorded from node events from the moment
// the library is loaded.
#include <set>
#include <cstdint>
#include <unordered_map>

#include "maxsdk.h"
#include "nodes/ostrivel_callbacks.h"

// Node handles, never node pointers: a deleted node may be freed (flushed from
// the undo buffer) before a set is read, and a handle is safe to read anyway.
using NodeSet = std::set<ULONG>;

class ChangeTracker final : public NodeEventSink {
 public:
  // The one tracker; the first call builds it and registers the node event
  // callback. Main thread only, like the events themselves.
  static ChangeTracker& Instance();
  ~ChangeTracker();
  ChangeTracker(const ChangeTracker&) = delete;
  ChangeTracker& operator=(const ChangeTracker&) = delete;

  void AddGeometryNode(INode* node) override;
  // The build's own rule: material_tracking_2023.cpp (2023, only while tracking is
  // on), build2024/material_change_counters.cpp (2024, always, and counted).
  void AddMaterialNode(INode* node) override;
  void AddControllerNode(INode* node) override;
  void RemoveGeometryNodes(NodeSet nodes);
  void RemoveMaterialNodes(NodeSet nodes);
  void RemoveControllerNodes(NodeSet nodes);
  // A deleted node leaves all three sets (and its 2024 counter). It is found
  // by the event key taken when it was added, since its key may no longer
  // resolve to it.
  void ForgetNodeKey(AnimHandle key) override;
  NodeSet GeometryNodesSnapshot() const { return geometryChangedNodes; }
  NodeSet MaterialNodesSnapshot() const { return materialChangedNodes; }
  NodeSet ControllerNodesSnapshot() const { return controllerChangedNodes; }
  void ClearGeometryNodes();
  void ClearMaterialNodes();
  void ClearControllerNodes();
#ifdef OSTRIVEL_MAX_2024
  // Adds delta to each node's counter (created at 0), or erases it for delta
  // 0; handles that name no node are skipped.
  void EditMaterialChangeCounters(int delta, NodeSet nodes);
  // The nodes whose counter is below zero.
  NodeSet CollectCounterChangedNodes() const;
  void ClearMaterialChangeCounters();
#else
  void SetMaterialTrackingEnabled(bool enabled) { materialTrackingEnabled = enabled; }
#endif

  Interface7* CoreInterface() const { return coreInterface; }

 private:
  ChangeTracker();
  // The node's handle; its event key is kept so that its Deleted event finds it.
  ULONG Remember(INode* node);
  void Add(NodeSet& set, INode* node);
  void ForgetKeysOnceEmpty();

  Interface7* coreInterface;
  ISceneEventManager::CallbackKey callbackKey = 0;
  NodeSet geometryChangedNodes;
  NodeSet materialChangedNodes;
  NodeSet controllerChangedNodes;
#ifdef OSTRIVEL_MAX_2024
  std::unordered_map<ULONG, int32_t> materialChangeCounters;  // by node handle
#else
  bool materialTrackingEnabled = true;
#endif
  // The nodes added since the sets (and counters) were last empty.
  std::unordered_map<AnimHandle, ULONG> handleByKey;
};
