#pragma once
// Inside the 3ds Max stand-in: the action and menu systems of one session,
// shared by the SDK classes and the start-up control calls.
#include "maxsdk.h"

namespace maxhost {

// The action manager of the session (null while taken away).
IActionManager* ActionManager();
// Runs the action of an active table whose default key is (modifiers, key):
// 1 or 0 as it returns, -1 when none has that key.
int PressKey(BYTE modifiers, WORD key);
// Forgets every table, context and activation.
void ResetActions();

IMenuManager* MenuManager();
// A fresh main menu bar: the usual items for a negative count, else `count`
// dummy items; registered menus are forgotten and every menu made is freed.
void ResetMenus(int count);

void SetManagersAvailable(bool actions, bool menus);
bool MenusAvailable();

}  // namespace maxhost
