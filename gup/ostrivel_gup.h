#pragma once
// The global utility plug-in object and the callback of its action table.
#include "maxsdk.h"

namespace ostrivel {

class OstrivelActionCallback : public ActionCallback {
 public:
  ~OstrivelActionCallback() override = default;
  // Files in the start script for "Show Ostrivel Toolbar"; the other actions do nothing.
  BOOL ExecuteAction(int id) override;
};

class OstrivelGUP : public GUP {
 public:
  ~OstrivelGUP() override;
  // Activates the action table and puts the product's submenu into the main
  // menu bar. Always keeps the plug-in loaded.
  DWORD Start() override;
  void Stop() override;
  DWORD_PTR Control(DWORD) override { return 0; }
  void DeleteThis() override { delete this; }

 private:
  OstrivelActionCallback* callback_ = nullptr;
};

}  // namespace ostrivel
