#pragma once
// Stand-in for the SDK's plug-in classes, action tables and menus: what a
// global utility plug-in uses at start-up. Included by maxsdk.h.
#include <memory>
#include <string>
#include <vector>

#include "maxsdk.h"

// The SDK a module is built against: a build defines MAXHOST_SDK_YEAR (2023
// by default) and LibVersion returns VERSION_3DSMAX.
#ifndef MAXHOST_SDK_YEAR
#define MAXHOST_SDK_YEAR 2023
#endif
#if MAXHOST_SDK_YEAR == 2024
#define MAX_RELEASE 26000
#define MAX_API_NUM 64
#elif MAXHOST_SDK_YEAR == 2023
#define MAX_RELEASE 25000
#define MAX_API_NUM 62
#else
#error "MAXHOST_SDK_YEAR is 2023 or 2024"
#endif
#define MAX_SDK_REV 0
#define VERSION_3DSMAX ((MAX_RELEASE << 16) + (MAX_API_NUM << 8) + MAX_SDK_REV)

constexpr SClass_ID GUP_CLASS_ID = 0x000010E0;

using DWORD_PTR = uintptr_t;
using ActionTableId = DWORD;
using ActionContextId = DWORD;
using MenuContextId = int;

// Objects the host and plug-ins hand each other are allocated through these.
class MAXHOST_CLASS MaxHeapOperators {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* pointer);
};

// ---- Plug-in classes ----------------------------------------------------------

class ActionTable;

class MAXHOST_CLASS ClassDesc : public MaxHeapOperators {
 public:
  virtual ~ClassDesc();
  virtual int IsPublic() = 0;
  virtual void* Create(BOOL loading = FALSE) = 0;
  virtual const MCHAR* ClassName() = 0;
  virtual const MCHAR* NonLocalizedClassName() = 0;
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() = 0;
  virtual const MCHAR* Category() = 0;
  virtual int NumActionTables() { return 0; }
  virtual ActionTable* GetActionTable(int) { return nullptr; }
};

class ISave;
class ILoad;
enum IOResult { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

// What Start returns: keep the plug-in loaded, or let the host delete it.
constexpr DWORD GUPRESULT_KEEP = 0x00;
constexpr DWORD GUPRESULT_NOKEEP = 0x01;
constexpr DWORD GUPRESULT_ABORT = 0x03;

// A global utility plug-in: created and started by the host at start-up,
// stopped and deleted at shutdown.
class MAXHOST_CLASS GUP : public InterfaceServer, public MaxHeapOperators {
 public:
  ~GUP() override;
  HINSTANCE MaxInst();
  HWND MaxWnd();
  Interface* Max();
  virtual DWORD Start() = 0;
  virtual void Stop() = 0;
  virtual DWORD_PTR Control(DWORD) { return 0; }
  virtual IOResult Save(ISave*) { return IO_OK; }
  virtual IOResult Load(ILoad*) { return IO_OK; }
  virtual void DeleteThis() = 0;
};

// ---- Actions ------------------------------------------------------------------

// One action of a table: command id and the string resources naming it.
struct ActionDescription {
  int mCmdID;
  int mDescriptionResourceID;
  int mShortNameResourceID;
  int mCategoryResourceID;
};

class MAXHOST_CLASS ActionCallback : public MaxHeapOperators {
 public:
  virtual ~ActionCallback();
  virtual BOOL ExecuteAction(int id) = 0;
};

class MAXHOST_CLASS ActionItem : public MaxHeapOperators {
 public:
  virtual ~ActionItem();
  virtual int GetId() = 0;
  // Runs the action through the callback its table is active with; FALSE
  // when the table is not active.
  virtual BOOL ExecuteAction() = 0;
  virtual void GetButtonText(MSTR& text) = 0;
  virtual void GetMenuText(MSTR& text) = 0;
  virtual void GetDescriptionText(MSTR& text) = 0;
  virtual void GetCategoryText(MSTR& text) = 0;
  virtual ActionTable* GetTable() = 0;
};

// A plug-in's table of actions: texts from the module's string table, default
// hotkeys from its accelerator table.
class MAXHOST_CLASS ActionTable : public MaxHeapOperators {
 public:
  ActionTable(ActionTableId id, ActionContextId contextId, const MSTR& name, HACCEL defaultKeys,
              int count, ActionDescription* descriptions, HINSTANCE module);
  virtual ~ActionTable();
  ActionTable(const ActionTable&) = delete;
  ActionTable& operator=(const ActionTable&) = delete;
  ActionTableId GetId() const { return id_; }
  ActionContextId GetContextId() const { return contextId_; }
  const MSTR& GetName() const { return name_; }
  int Count() const { return static_cast<int>(items_.size()); }
  ActionItem* operator[](int index);
  // The action with this command id, or null.
  ActionItem* GetAction(int commandId);
  // The callback the action manager activated the table with, or null.
  ActionCallback* GetCallback() const { return callback_; }
  void SetCallback(ActionCallback* callback) { callback_ = callback; }
  // The default hotkeys, as the accelerator table gave them.
  const std::vector<ACCEL>& DefaultKeys() const { return keys_; }

 private:
  ActionTableId id_;
  ActionContextId contextId_;
  MSTR name_;
  std::vector<std::unique_ptr<ActionItem>> items_;
  std::vector<ACCEL> keys_;
  ActionCallback* callback_ = nullptr;
};

class MAXHOST_CLASS IActionManager {
 public:
  virtual ~IActionManager();
  virtual int NumActionTables() = 0;
  virtual ActionTable* GetTable(int index) = 0;
  virtual ActionTable* FindTable(ActionTableId id) = 0;
  virtual BOOL RegisterActionTable(ActionTable* table) = 0;
  // FALSE for a table that is not registered.
  virtual BOOL ActivateActionTable(ActionCallback* callback, ActionTableId id) = 0;
  // FALSE unless the table is active with this callback.
  virtual BOOL DeactivateActionTable(ActionCallback* callback, ActionTableId id) = 0;
  // FALSE when the context is registered already.
  virtual BOOL RegisterActionContext(ActionContextId id, const MCHAR* name) = 0;
};

// ---- Menus ----------------------------------------------------------------------

class IMenu;

class MAXHOST_CLASS IMenuItem : public MaxHeapOperators {
 public:
  virtual ~IMenuItem();
  virtual void SetTitle(const MSTR& title) = 0;
  // The item's own title, else its submenu's title, else its action's menu text.
  virtual MSTR GetTitle() = 0;
  virtual bool SetActionItem(ActionItem* action) = 0;
  virtual ActionItem* GetActionItem() = 0;
  virtual void SetSubMenu(IMenu* menu) = 0;
  virtual IMenu* GetSubMenu() = 0;
};

class MAXHOST_CLASS IMenu : public MaxHeapOperators {
 public:
  virtual ~IMenu();
  virtual void SetTitle(const MSTR& title) = 0;
  virtual const MSTR& GetTitle() = 0;
  virtual int NumItems() = 0;
  virtual IMenuItem* GetItem(int position) = 0;
  // At `position` (the end for -1 or beyond it); the menu keeps the item.
  virtual void AddItem(IMenuItem* item, int position = -1) = 0;
  virtual void RemoveItem(int position) = 0;
};

enum MenuContextType { kMenuContextMenuBar = 0, kMenuContextQuadMenu, kMenuContextPopupMenu };
constexpr MenuContextId kMainMenuBar = 1;

class MAXHOST_CLASS IMenuContext {
 public:
  virtual ~IMenuContext();
  virtual MenuContextId GetId() = 0;
  virtual MenuContextType GetType() = 0;
};

class MAXHOST_CLASS IMenuBarContext : public IMenuContext {
 public:
  virtual IMenu* GetMenu() = 0;
  virtual void SetMenu(IMenu* menu) = 0;
};

class MAXHOST_CLASS IMenuManager {
 public:
  virtual ~IMenuManager();
  // FALSE for a menu registered already.
  virtual bool RegisterMenu(IMenu* menu, DWORD flags = 0) = 0;
  // Also takes the menu out of the main menu bar.
  virtual bool UnRegisterMenu(IMenu* menu) = 0;
  virtual IMenu* FindMenu(const MCHAR* title) = 0;
  virtual IMenuContext* GetContext(MenuContextId id) = 0;
  virtual void UpdateMenuBar() = 0;
};

// New menus and menu items; the menu system owns them.
MAXHOST_FN IMenu* GetIMenu();
MAXHOST_FN IMenuItem* GetIMenuItem();
