// The stand-in's menu system: menus and items (owned by the session), the
// menu manager and the main menu bar context, and the bar as text.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "maxhost_control.h"
#include "maxsdk.h"
#include "startup_session.h"
#include "text.h"

IMenuItem::~IMenuItem() = default;
IMenu::~IMenu() = default;
IMenuContext::~IMenuContext() = default;
IMenuManager::~IMenuManager() = default;

namespace {

// A menu entry whose action and submenu are pointers it holds but does not own; the menu system
// owns every item made through GetIMenuItem.
class HostMenuItem : public IMenuItem {
 public:
  void SetTitle(const MSTR& title) override { title_ = title; }
  MSTR GetTitle() override;
  // Null clears the action but reports false.
  bool SetActionItem(ActionItem* action) override {
    action_ = action;
    return action != nullptr;
  }
  ActionItem* GetActionItem() override { return action_; }
  void SetSubMenu(IMenu* menu) override { subMenu_ = menu; }
  IMenu* GetSubMenu() override { return subMenu_; }

 private:
  MSTR title_;
  ActionItem* action_ = nullptr;
  IMenu* subMenu_ = nullptr;
};

class HostMenu : public IMenu {
 public:
  void SetTitle(const MSTR& title) override { title_ = title; }
  const MSTR& GetTitle() override { return title_; }
  int NumItems() override { return static_cast<int>(items_.size()); }
  IMenuItem* GetItem(int position) override {
    return position >= 0 && position < NumItems() ? items_[static_cast<size_t>(position)] : nullptr;
  }
  // A null item is ignored; a negative position or one at or past the end appends, so position -1
  // puts the item last and 0 puts it first.
  void AddItem(IMenuItem* item, int position) override {
    if (!item) return;
    const bool atEnd = position < 0 || position >= NumItems();
    items_.insert(atEnd ? items_.end() : items_.begin() + position, item);
  }
  // Out-of-range positions are ignored. The item is only unlinked; its storage stays with the menu
  // system.
  void RemoveItem(int position) override {
    if (position >= 0 && position < NumItems()) items_.erase(items_.begin() + position);
  }

 private:
  MSTR title_;
  std::vector<IMenuItem*> items_;
};

// The first non-empty source wins: its own title, then the submenu's title, then the action's menu
// text, else empty. Bar entries made by LayOut have no title of their own, so they show their
// submenu's, e.g. "&File".
MSTR HostMenuItem::GetTitle() {
  if (!title_.isNull()) return title_;
  if (subMenu_) return subMenu_->GetTitle();
  MSTR text;
  if (action_) action_->GetMenuText(text);
  return text;
}

// The session's menus: everything made through GetIMenu and GetIMenuItem
// lives until the menu system is laid out afresh.
struct MenuSystem {
  // These two vectors own every menu and item; registered and bar only point into them.
  std::vector<std::unique_ptr<HostMenu>> menus;
  std::vector<std::unique_ptr<HostMenuItem>> items;
  std::vector<IMenu*> registered;
  HostMenu* bar = nullptr;
  std::string described;

  HostMenu* NewMenu() { return menus.emplace_back(std::make_unique<HostMenu>()).get(); }
  HostMenuItem* NewItem() { return items.emplace_back(std::make_unique<HostMenuItem>()).get(); }
  // Each bar entry is an untitled item whose submenu carries the title.
  void AddBarMenu(const std::wstring& title) {
    HostMenu* menu = NewMenu();
    menu->SetTitle(title.c_str());
    HostMenuItem* item = NewItem();
    item->SetSubMenu(menu);
    bar->AddItem(item, -1);
  }
  // The usual items for a negative count, else `count` dummy items.
  void LayOut(int count) {
    // Clearing the owning vectors destroys every menu and item made so far, those handed to
    // plug-ins included; registered is emptied so it keeps no pointers to them.
    registered.clear();
    items.clear();
    menus.clear();
    bar = NewMenu();
    // -1 gives the thirteen usual menus and the counting loop below does not run; 0 gives an empty
    // bar; 3 gives "Menu 1" to "Menu 3".
    if (count < 0) {
      for (const wchar_t* title : {L"&File", L"&Edit", L"&Tools", L"&Group", L"&Views", L"&Create",
                                   L"&Modifiers", L"&Animation", L"&Graph Editors", L"&Rendering",
                                   L"&Customize", L"&Scripting", L"&Help"})
        AddBarMenu(title);
    }
    for (int i = 1; i <= count; ++i) AddBarMenu(L"Menu " + std::to_wstring(i));
  }
};

MenuSystem& Menus() {
  // Built once, on first use, with the usual bar already laid out.
  static MenuSystem* system = [] {
    auto* fresh = new MenuSystem;  // outlives plug-ins that call in at exit
    fresh->LayOut(-1);
    return fresh;
  }();
  return *system;
}

class MainMenuBarContext : public IMenuBarContext {
 public:
  MenuContextId GetId() override { return kMainMenuBar; }
  MenuContextType GetType() override { return kMenuContextMenuBar; }
  IMenu* GetMenu() override { return Menus().bar; }
  void SetMenu(IMenu* menu) override { Menus().bar = static_cast<HostMenu*>(menu); }
};

class HostMenuManager : public IMenuManager {
 public:
  // Null and already registered menus are refused with false; the DWORD argument is not used.
  bool RegisterMenu(IMenu* menu, DWORD) override {
    auto& registered = Menus().registered;
    if (!menu || std::find(registered.begin(), registered.end(), menu) != registered.end()) return false;
    registered.push_back(menu);
    return true;
  }
  bool UnRegisterMenu(IMenu* menu) override {
    auto& registered = Menus().registered;
    const auto it = std::find(registered.begin(), registered.end(), menu);
    if (it == registered.end()) return false;
    registered.erase(it);
    IMenu* bar = Menus().bar;
    // Walks the bar from the end so that removing an entry does not shift one not yet visited.
    // Every bar entry leading to the menu goes, but the menu itself stays alive with the menu
    // system.
    for (int i = bar ? bar->NumItems() - 1 : -1; i >= 0; --i) {
      if (bar->GetItem(i)->GetSubMenu() == menu) bar->RemoveItem(i);
    }
    return true;
  }
  // Looks only among registered menus, by exact title, the earliest registered first; menus made
  // by LayOut are never registered, so "&File" is not found here.
  IMenu* FindMenu(const MCHAR* title) override {
    if (!title) return nullptr;
    for (IMenu* menu : Menus().registered) {
      if (std::wstring(menu->GetTitle().data()) == title) return menu;
    }
    return nullptr;
  }
  // Only the main menu bar has a context; every other id gives null.
  IMenuContext* GetContext(MenuContextId id) override { return id == kMainMenuBar ? &barContext_ : nullptr; }
  // The bar is read from the menus whenever it is described.
  void UpdateMenuBar() override {}

 private:
  MainMenuBarContext barContext_;
};

// A submenu of the main menu bar by its title.
IMenu* BarSubMenu(const std::wstring& title) {
  // Exact match on the submenu title, ampersands included: "&File" finds the File menu, "File"
  // does not.
  IMenu* bar = Menus().bar;
  for (int i = 0; bar && i < bar->NumItems(); ++i) {
    IMenu* sub = bar->GetItem(i)->GetSubMenu();
    if (sub && std::wstring(sub->GetTitle().data()) == title) return sub;
  }
  return nullptr;
}

}  // namespace

MAXHOST_FN IMenu* GetIMenu() { return Menus().NewMenu(); }
MAXHOST_FN IMenuItem* GetIMenuItem() { return Menus().NewItem(); }

namespace maxhost {

IMenuManager* MenuManager() {
  // One manager for the whole process; while the menus are taken away callers get null, and the
  // same object comes back when they are given back.
  static auto* manager = new HostMenuManager;
  return MenusAvailable() ? manager : nullptr;
}

// Lays out a fresh bar; registered menus and the bar's previous entries are dropped.
void ResetMenus(int count) { Menus().LayOut(count); }

}  // namespace maxhost

// Negative counts are clamped to 0, so they give an empty bar rather than the usual menus that a
// count of -1 would build.
MAXHOST_C_API void MaxHost_SetMenuBarItems(int count) { maxhost::ResetMenus(std::max(count, 0)); }

MAXHOST_C_API const char* MaxHost_DescribeMenuBar(void) {
  MenuSystem& system = Menus();
  std::wstring text;
  // Only two levels are written: an item of a submenu that has its own submenu appears by its
  // title alone.
  for (int i = 0; system.bar && i < system.bar->NumItems(); ++i) {
    IMenuItem* item = system.bar->GetItem(i);
    text += std::wstring(item->GetTitle().data()) + L"\n";
    IMenu* sub = item->GetSubMenu();
    for (int k = 0; sub && k < sub->NumItems(); ++k) text += L"  " + std::wstring(sub->GetItem(k)->GetTitle().data()) + L"\n";
  }
  // Kept in the system so the returned pointer stays valid after return; the next description
  // overwrites it.
  system.described = ostrivel::Utf8FromWide(text);
  return system.described.c_str();
}

MAXHOST_C_API int MaxHost_RunMenuItem(const char* menuTitle, int index) {
  if (!menuTitle) return -1;
  // A missing submenu, an index out of range or an item without an action all give -1; otherwise
  // the action's result becomes 1 or 0.
  IMenu* sub = BarSubMenu(ostrivel::WideFromUtf8(menuTitle));
  IMenuItem* item = sub ? sub->GetItem(index) : nullptr;
  ActionItem* action = item ? item->GetActionItem() : nullptr;
  if (!action) return -1;
  return action->ExecuteAction() ? 1 : 0;
}
