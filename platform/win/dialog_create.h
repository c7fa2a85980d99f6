#pragma once
// Making a modeless dialog from a dialog template (what CreateDialogParamW does
// once it has found the template in the module's resources).
#include "dialog_template.h"
#include "winapi.h"

namespace winhost {

// Creates the dialog and its controls hidden, hands WM_INITDIALOG (lParam =
// `param`) to `proc`, then shows it when the template says WS_VISIBLE. Sizes:
// dialog units of an 8-point font are 6 x 13 pixels per 4 x 8 units; a popup's
// position is taken from the owner's client area. Null when a class is
// unknown or the dialog was destroyed while it initialised.
HWND CreateDialogFromTemplate(const DialogTemplate& dialog, HINSTANCE module, HWND owner,
                              DLGPROC proc, LPARAM param);

}  // namespace winhost
