// CreateDialogParamW: a dialog template of the module's compiled resources, made into a dialog.
#include "dialog_create.h"

WINHOST_API HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc,
                                    LPARAM param) {
  // Templates are found by number only, as the resource reader offers them.
  const auto dialog = IS_INTRESOURCE(name)
                          ? winhost::FindDialogTemplate(module, static_cast<int>(reinterpret_cast<uintptr_t>(name)))
                          : std::nullopt;
  if (!dialog) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return winhost::CreateDialogFromTemplate(*dialog, module, owner, proc, param);
}
