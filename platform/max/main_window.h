#pragma once
// Inside the 3ds Max stand-in: the main window and the dialogs registered with it.
#include <vector>

#include "winapi.h"

namespace maxhost {

// Made on first use by the calling thread; made again when its thread ended.
HWND MainWindow();
void RegisterDialog(HWND dialog);
int UnregisterDialog(HWND dialog);
std::vector<HWND> RegisteredDialogs();
// 3ds Max runs `call` on its main thread only (the main window's): a call from another thread is
// recorded for MaxHost_WrongThreadCalls.
void NoteMainThreadCall(const char* call);
void ClearWrongThreadCalls();

}  // namespace maxhost
