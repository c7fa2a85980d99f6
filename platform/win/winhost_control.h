#ifndef WINHOST_CONTROL_H
#define WINHOST_CONTROL_H
/*
 * Control surface of the Win32 stand-in (libwinhost.so) for tests, the demo
 * and Python (ctypes): what the stand-in recorded, and the user's hand on
 * the windows. Window handles pass as void*. Texts are UTF-8.
 */
#ifdef __cplusplus
#define WINHOST_C_API extern "C" __attribute__((visibility("default")))
#else
#define WINHOST_C_API __attribute__((visibility("default")))
#endif

/* Message boxes shown since the last WinHost_ClearRecords, in order: the
 * count; box i as caption, a tab, text (null when out of range; valid until
 * the next clear); its owner window (null for none or out of range); its
 * type (MB_*; -1 when out of range). */
WINHOST_C_API int WinHost_MessageBoxCount(void);
WINHOST_C_API const char* WinHost_MessageBox(int i);
WINHOST_C_API void* WinHost_MessageBoxOwner(int i);
WINHOST_C_API int WinHost_MessageBoxType(int i);

/* A message box stays open, its thread pumping its messages, until one of its
 * buttons is pressed (or its owner window is destroyed: it then returns 0).
 *   WinHost_SetMessageBoxAnswer  non-zero: every box that opens from now on
 *                                is answered with this button (its first
 *                                button when it has no such one), after the
 *                                messages already waiting for its thread;
 *                                0 (the default): boxes wait for an answer;
 *   WinHost_OpenMessageBox       the oldest box still open, waiting up to
 *                                timeoutMs for one to open; null for none;
 *   WinHost_AnswerMessageBox     presses `button` (IDOK, IDYES, ...) on the
 *                                box as the user would, from any thread: 1
 *                                when pressed, 0 for no such open box or
 *                                button. */
WINHOST_C_API void WinHost_SetMessageBoxAnswer(int button);
WINHOST_C_API void* WinHost_OpenMessageBox(int timeoutMs);
WINHOST_C_API int WinHost_AnswerMessageBox(void* box, int button);

/* Sleep calls since the last clear, on any thread: how many, and the
 * milliseconds asked for in all. */
WINHOST_C_API int WinHost_SleepCount(void);
WINHOST_C_API long long WinHost_SleptMilliseconds(void);
/* Non-zero: Sleep records and returns at once instead of waiting. */
WINHOST_C_API void WinHost_SkipSleeps(int skip);
/* Forgets the recorded message boxes and sleeps. */
WINHOST_C_API void WinHost_ClearRecords(void);

/* The user, from any thread. The action waits in the queue of the window's
 * thread and happens when that thread pumps (as mouse input would):
 *   WinHost_UserClose   clicks the caption's close button: WM_SYSCOMMAND
 *                       SC_CLOSE, which the default handling turns into WM_CLOSE;
 *   WinHost_UserResize  drags the border until the window is width x height
 *                       (WM_SIZE follows when the size changed).
 * 1 when queued, 0 for no such window. */
WINHOST_C_API int WinHost_UserClose(void* hwnd);
WINHOST_C_API int WinHost_UserResize(void* hwnd, int width, int height);

/* Messages other threads sent to the calling thread, and user actions, that
 * it has handled so far (wraps around). */
WINHOST_C_API unsigned int WinHost_MessagesHandled(void);
/* Windows that exist now, on all threads. */
WINHOST_C_API int WinHost_WindowCount(void);

#endif /* WINHOST_CONTROL_H */
