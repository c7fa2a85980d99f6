// The stand-in's plug-in classes and action system: action tables with their
// texts and default keys read from the owning module's resources, the action
// manager, and hotkeys pressed against the active tables.
#include <algorithm>
#include <map>
#include <string>

#include "maxsdk.h"
#include "startup_session.h"

void* MaxHeapOperators::operator new(size_t size) { return ::operator new(size); }
void MaxHeapOperators::operator delete(void* pointer) { ::operator delete(pointer); }

ClassDesc::~ClassDesc() = default;
GUP::~GUP() = default;
HINSTANCE GUP::MaxInst() { return WinhostModuleOf(reinterpret_cast<const void*>(&GetCOREInterface)); }
HWND GUP::MaxWnd() { return GetCOREInterface()->GetMAXHWnd(); }
Interface* GUP::Max() { return GetCOREInterface(); }
ActionCallback::~ActionCallback() = default;
ActionItem::~ActionItem() = default;
IActionManager::~IActionManager() = default;

namespace {

// A missing or empty string resource gives an empty MSTR.
MSTR LoadText(HINSTANCE module, int id) {
  wchar_t buffer[256];
  return LoadStringW(module, static_cast<UINT>(id), buffer, 256) > 0 ? MSTR(buffer) : MSTR();
}

// An action whose texts are loaded once, when the table is built; menu and button share the short
// name.
class TableAction : public ActionItem {
 public:
  TableAction(ActionTable* table, const ActionDescription& description, HINSTANCE module)
      : table_(table),
        id_(description.mCmdID),
        description_(LoadText(module, description.mDescriptionResourceID)),
        shortName_(LoadText(module, description.mShortNameResourceID)),
        category_(LoadText(module, description.mCategoryResourceID)) {}
  int GetId() override { return id_; }
  // Runs through whatever callback the table holds at call time, so an inactive table returns
  // FALSE.
  BOOL ExecuteAction() override {
    ActionCallback* callback = table_->GetCallback();
    return callback ? callback->ExecuteAction(id_) : FALSE;
  }
  void GetButtonText(MSTR& text) override { text = shortName_; }
  void GetMenuText(MSTR& text) override { text = shortName_; }
  void GetDescriptionText(MSTR& text) override { text = description_; }
  void GetCategoryText(MSTR& text) override { text = category_; }
  ActionTable* GetTable() override { return table_; }

 private:
  ActionTable* table_;
  int id_;
  MSTR description_, shortName_, category_;
};

// Holds tables without owning them, in registration order. Table IDs are unique, since a duplicate
// registration is refused.
class HostActionManager : public IActionManager {
 public:
  int NumActionTables() override { return static_cast<int>(tables_.size()); }
  ActionTable* GetTable(int index) override {
    return index >= 0 && index < NumActionTables() ? tables_[static_cast<size_t>(index)] : nullptr;
  }
  ActionTable* FindTable(ActionTableId id) override {
    for (ActionTable* table : tables_) {
      if (table->GetId() == id) return table;
    }
    return nullptr;
  }
  BOOL RegisterActionTable(ActionTable* table) override {
    if (!table || FindTable(table->GetId())) return FALSE;
    tables_.push_back(table);
    return TRUE;
  }
  BOOL ActivateActionTable(ActionCallback* callback, ActionTableId id) override {
    ActionTable* table = FindTable(id);
    if (!table) return FALSE;
    // The callback is stored as given; activating with null leaves the table inactive.
    table->SetCallback(callback);
    return TRUE;
  }
  BOOL DeactivateActionTable(ActionCallback* callback, ActionTableId id) override {
    ActionTable* table = FindTable(id);
    // Only the callback that is currently active can deactivate its table.
    if (!table || !callback || table->GetCallback() != callback) return FALSE;
    table->SetCallback(nullptr);
    return TRUE;
  }
  BOOL RegisterActionContext(ActionContextId id, const MCHAR* name) override {
    // The first name for a context ID wins; registering that ID again returns FALSE.
    return contexts_.try_emplace(id, name ? name : L"").second ? TRUE : FALSE;
  }

  // Only active tables are searched, in registration order. An accelerator matches when it is a
  // virtual-key entry, its Shift, Control and Alt bits equal modifiers exactly, and its key
  // matches; Ctrl+S therefore misses an entry for Ctrl+Shift+S. Returns 1 or 0 for the action's
  // result, or -1 when nothing matches.
  int Press(BYTE modifiers, WORD key) {
    constexpr BYTE kModifiers = FSHIFT | FCONTROL | FALT;
    for (ActionTable* table : tables_) {
      if (!table->GetCallback()) continue;
      for (const ACCEL& accel : table->DefaultKeys()) {
        if (!(accel.fVirt & FVIRTKEY) || (accel.fVirt & kModifiers) != modifiers || accel.key != key) continue;
        // An accelerator whose command has no action is passed over and the search continues.
        if (ActionItem* action = table->GetAction(accel.cmd)) return action->ExecuteAction() ? 1 : 0;
      }
    }
    return -1;
  }

  void Reset() {
    // The tables belong to their plug-ins; their callbacks are gone with the plug-in objects.
    for (ActionTable* table : tables_) table->SetCallback(nullptr);
    tables_.clear();
    contexts_.clear();
  }

 private:
  std::vector<ActionTable*> tables_;
  std::map<ActionContextId, std::wstring> contexts_;
};

HostActionManager& TheActionManager() {
  // Allocated once and never freed.
  static auto* manager = new HostActionManager;  // outlives plug-ins that call in at exit
  return *manager;
}

// Cleared by SetManagersAvailable; while false, GetActionManager returns null, but PressKey still
// reaches the manager.
bool actionsAvailable = true;
bool menusAvailable = true;

}  // namespace

ActionTable::ActionTable(ActionTableId id, ActionContextId contextId, const MSTR& name, HACCEL defaultKeys,
                         int count, ActionDescription* descriptions, HINSTANCE module)
    : id_(id), contextId_(contextId), name_(name) {
  // One action per description, each keeping a pointer back to this table.
  for (int i = 0; descriptions && i < count; ++i) {
    items_.push_back(std::make_unique<TableAction>(this, descriptions[i], module));
  }
  // The first call, with no destination, asks for the count. The second call copies the entries
  // and trims the vector to the number actually copied, treating a negative result as 0.
  keys_.resize(static_cast<size_t>(std::max(CopyAcceleratorTableW(defaultKeys, nullptr, 0), 0)));
  keys_.resize(static_cast<size_t>(
      std::max(CopyAcceleratorTableW(defaultKeys, keys_.data(), static_cast<int>(keys_.size())), 0)));
}

ActionTable::~ActionTable() = default;

// Indexes by position, not by command ID; out of range gives null.
ActionItem* ActionTable::operator[](int index) {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

// Finds by command ID; the first match wins.
ActionItem* ActionTable::GetAction(int commandId) {
  for (auto& item : items_) {
    if (item->GetId() == commandId) return item.get();
  }
  return nullptr;
}

IActionManager* Interface::GetActionManager() { return maxhost::ActionManager(); }
IMenuManager* Interface::GetMenuManager() { return maxhost::MenuManager(); }

namespace maxhost {

IActionManager* ActionManager() { return actionsAvailable ? &TheActionManager() : nullptr; }
int PressKey(BYTE modifiers, WORD key) { return TheActionManager().Press(modifiers, key); }
void ResetActions() { TheActionManager().Reset(); }

void SetManagersAvailable(bool actions, bool menus) {
  actionsAvailable = actions;
  menusAvailable = menus;
}

bool MenusAvailable() { return menusAvailable; }

}  // namespace maxhost
