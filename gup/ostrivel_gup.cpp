// Start and stop of the plug-in object, and the action that files in the
// scripting side's start script.
#include "ostrivel_gup.h"

#include <algorithm>
#include <string>

#include "gup_module.h"
#include "module_path.h"
#include "ostrivel_class_desc.h"
#include "resource_ids.h"

namespace ostrivel {
namespace {

// Puts a new submenu titled `title`, running "Show Ostrivel Toolbar", three
// places before the end of the main menu bar; an earlier one is replaced.
void AddProductMenu(IActionManager* actions, IMenuManager* menus) {
  const MCHAR* text = LoadResourceString(IDS_MENU_TITLE);
  const MSTR title(text ? text : L"");
  if (IMenu* old = menus->FindMenu(title)) menus->UnRegisterMenu(old);
  IMenuContext* context = menus->GetContext(kMainMenuBar);
  if (!context || context->GetType() != kMenuContextMenuBar) return;
  IMenu* bar = static_cast<IMenuBarContext*>(context)->GetMenu();
  if (!bar) return;

  IMenu* menu = GetIMenu();
  if (menu) {
    menu->SetTitle(title);
    if (menus->RegisterMenu(menu, 0)) {
      ActionTable* table = actions->FindTable(kOstrivelActionTableId);
      ActionItem* action = table ? table->GetAction(ID_SHOW_TOOLBAR) : nullptr;
      if (action) {
        if (IMenuItem* item = GetIMenuItem()) {
          item->SetActionItem(action);
          menu->AddItem(item, -1);
        }
      }
      if (IMenuItem* barItem = GetIMenuItem()) {
        barItem->SetSubMenu(menu);
        bar->AddItem(barItem, std::max(bar->NumItems() - 3, 0));
      }
    }
  }
  menus->UpdateMenuBar();
}

}  // namespace

OstrivelGUP::~OstrivelGUP() {
  delete callback_;
  callback_ = nullptr;
}

DWORD OstrivelGUP::Start() {
  IActionManager* actions = GetCOREInterface()->GetActionManager();
  if (!actions) return GUPRESULT_KEEP;
  if (!callback_) callback_ = new OstrivelActionCallback();
  actions->ActivateActionTable(callback_, kOstrivelActionTableId);
  if (IMenuManager* menus = GetCOREInterface()->GetMenuManager()) AddProductMenu(actions, menus);
  return GUPRESULT_KEEP;
}

void OstrivelGUP::Stop() {
  if (IActionManager* actions = GetCOREInterface()->GetActionManager())
    actions->DeactivateActionTable(callback_, kOstrivelActionTableId);
}

BOOL OstrivelActionCallback::ExecuteAction(int id) {
  if (id != ID_SHOW_TOOLBAR) return FALSE;
  wchar_t buffer[MAX_PATH] = {};
  GetModuleFileNameW(GupInstance(), buffer, MAX_PATH);
  const std::wstring path(buffer);
  // Case-sensitive, a whole folder name: the scripting side's folder is "ext_c".
  const size_t at = FindFolderName(path, L"ext_c");
  if (at != std::wstring::npos) {
    // The start script lies in the folder that holds "ext_c".
    const std::wstring script = path.substr(0, at) + L"/" + L"ostrivel_start.py";
    filein_script_ex(script.c_str(), nullptr, false);
  }
  return TRUE;
}

}  // namespace ostrivel
