// The class descriptor: names, ids and the product's action table.
#include "ostrivel_class_desc.h"

#include <iterator>

#include "gup_module.h"
#include "ostrivel_gup.h"
#include "resource_ids.h"

namespace ostrivel {
namespace {

// Command, description, short name, category.
ActionDescription kActions[] = {
    {ID_SHOW_TOOLBAR, IDS_SHOW_TOOLBAR, IDS_SHOW_TOOLBAR, IDS_ACTION_TABLE_NAME},
    {ID_MATERIAL_EDITOR, IDS_MATERIAL_EDITOR, IDS_MATERIAL_EDITOR, IDS_ACTION_TABLE_NAME},
    {ID_QUADRANGULATE, IDS_QUADRANGULATE, IDS_QUADRANGULATE, IDS_ACTION_TABLE_NAME},
    {ID_HELP, IDS_HELP_ACTION, IDS_HELP_ACTION, IDS_ACTION_TABLE_NAME},
    {ID_ABOUT, IDS_ABOUT_ACTION, IDS_ABOUT_ACTION, IDS_ACTION_TABLE_NAME},
};

}  // namespace

// Each call makes a new plug-in object, which is freed through its own DeleteThis.
void* OstrivelClassDesc::Create(BOOL) { return new OstrivelGUP; }

// Null when the module handle is not yet set or the string is missing. The text lives in
// LoadResourceString's shared buffer until its next call.
const MCHAR* OstrivelClassDesc::ClassName() { return LoadResourceString(IDS_CLASS_NAME); }

const MCHAR* OstrivelClassDesc::Category() { return LoadResourceString(IDS_CATEGORY); }

// The index is ignored, so every index gets the same cached table.
ActionTable* OstrivelClassDesc::GetActionTable(int) {
  if (actionTable_) return actionTable_;
  IActionManager* manager = GetCOREInterface()->GetActionManager();
  // Without a manager nothing is cached, so a later call tries again.
  if (!manager) return nullptr;
  const MCHAR* text = LoadResourceString(IDS_ACTION_TABLE_NAME);
  // A missing table-name string gives an empty name rather than a null one.
  const MSTR name(text ? text : L"");
  // Keys are null when the accelerator resource cannot be loaded; the table is built anyway.
  const HACCEL keys = LoadAcceleratorsW(GupInstance(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  actionTable_ = new ActionTable(kOstrivelActionTableId, kOstrivelActionContextId, name, keys,
                                 static_cast<int>(std::size(kActions)), kActions, GupInstance());
  // The context is registered only when the table is first built, since later calls return from
  // the cache.
  manager->RegisterActionContext(kOstrivelActionContextId, name.data());
  return actionTable_;
}

OstrivelClassDesc* TheOstrivelClassDesc() {
  // Function-local static: LibClassDesc(0) and every other caller get this same object.
  static OstrivelClassDesc desc;
  return &desc;
}

}  // namespace ostrivel
