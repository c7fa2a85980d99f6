#ifndef MAXHOST_STARTUP_H
#define MAXHOST_STARTUP_H
/*
 * Start-up of the 3ds Max stand-in: loading global utility plug-ins as 3ds
 * Max does from its plug-in folders, its menus and hotkeys, and shutdown.
 * Plain C, part of the control surface of maxhost_control.h.
 */

/* The host's SDK version, as LibVersion gives it: 0x61A83E00 (2023, the
 * default) or 0x65904000 (2024). A plug-in whose release or API number
 * differs is refused. Returns 0. */
MAXHOST_C_API int MaxHost_SetSdkVersion(unsigned int version);

/* Loads a .gup, reads LibVersion, its classes and their action tables, creates
 * each global utility plug-in and calls Start. Returns 0 when loaded and
 * started, non-zero with the reason on standard error otherwise. */
MAXHOST_C_API int MaxHost_LoadPlugin(const char* path);

/* The main menu bar as text, UTF-8: one line per item title, each item of an
 * item's submenu on a following line indented by two blanks. Valid until the
 * next call. */
MAXHOST_C_API const char* MaxHost_DescribeMenuBar(void);

/* Runs item `index` (from 0) of the submenu titled `menuTitle` on the main
 * menu bar: 1 or 0 as the action returns, -1 when there is no such item or
 * it runs no action. */
MAXHOST_C_API int MaxHost_RunMenuItem(const char* menuTitle, int index);

/* Presses a hotkey such as "Shift+W" (modifiers Shift, Ctrl, Alt; a letter,
 * a digit or F1 to F12): 1 or 0 as the action of an active table with that
 * default key returns, -1 when no action has that key. */
MAXHOST_C_API int MaxHost_PressHotkey(const char* keys);

/* Ends the session: Stop, then DeleteThis, for every plug-in object, last
 * started first; then the action tables, contexts and menus are forgotten,
 * the main menu bar is laid out afresh and both managers are back. */
MAXHOST_C_API void MaxHost_ShutDown(void);

/* Lays out a main menu bar of `count` dummy items ("Menu 1", ...; none for a
 * negative count) in place of the current one. */
MAXHOST_C_API void MaxHost_SetMenuBarItems(int count);

/* Gives (non-zero) or takes away (0) the action and the menu manager. */
MAXHOST_C_API void MaxHost_SetManagers(int actionManager, int menuManager);

#endif /* MAXHOST_STARTUP_H */
