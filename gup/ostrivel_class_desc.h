#pragma once
// The start-up plug-in's class descriptor and its action table.
#include "maxsdk.h"

namespace ostrivel {

constexpr ActionTableId kOstrivelActionTableId = 0x3E933E13;
constexpr ActionContextId kOstrivelActionContextId = 0x43600383;

class OstrivelClassDesc : public ClassDesc {
 public:
  ~OstrivelClassDesc() override = default;
  int IsPublic() override { return 1; }
  void* Create(BOOL loading) override;
  const MCHAR* ClassName() override;
  const MCHAR* NonLocalizedClassName() override { return L"Ostrivel"; }
  SClass_ID SuperClassID() override { return GUP_CLASS_ID; }
  Class_ID ClassID() override { return Class_ID(0x55395F3F, 0x37FC3779); }
  const MCHAR* Category() override;
  int NumActionTables() override { return 1; }
  // Built on first use; stays cached for the life of the module.
  ActionTable* GetActionTable(int index) override;

 private:
  ActionTable* actionTable_ = nullptr;
};

// The one descriptor, made on first use.
OstrivelClassDesc* TheOstrivelClassDesc();

}  // namespace ostrivel
