#pragma once
// 3ds Max SDK names around windows and the main thread: centring a dialog,
// the path configuration and the suspension guard (included by maxsdk.h).
#include <string>

// Moves the top-level window `child` so that it is centred over `parent`
// (over the 1920 x 1080 screen for a null parent); FALSE for a child window
// or an unknown handle.
MAXHOST_FN BOOL CenterWindow(HWND child, HWND parent);

namespace MaxSDK::Util {

class MAXHOST_CLASS Path {
 public:
  Path() = default;
  explicit Path(const MCHAR* path);
  const MCHAR* GetCStr() const;

 private:
  std::wstring path_;
};

}  // namespace MaxSDK::Util

class MAXHOST_CLASS IPathConfigMgr {
 public:
  virtual ~IPathConfigMgr();
  static IPathConfigMgr* GetPathConfigMgr();
  // The current project folder (MaxHost_SetProjectFolder; by default
  // "<temporary folder>/maxhost/Documents/3ds Max 2023").
  virtual const MaxSDK::Util::Path& GetCurrentProjectFolder() const = 0;
};

// Suspends what its flags name (hold, macro recorder, animate, set-key mode,
// undo, auto backup, save required, reference messages) until Resume or the
// end of its life. MaxHost_SuspendCount tells what is suspended.
class MAXHOST_CLASS SuspendAll {
 public:
  SuspendAll(BOOL holdSuspend = FALSE, BOOL macroRecorderSuspend = FALSE,
             BOOL animateSuspend = FALSE, BOOL setKeyModeSuspend = FALSE,
             BOOL undoSuspend = FALSE, BOOL autoBackupSuspend = FALSE,
             BOOL saveRequiredSuspend = FALSE, BOOL refMsgsSuspend = FALSE);
  ~SuspendAll();
  SuspendAll(const SuspendAll&) = delete;
  SuspendAll& operator=(const SuspendAll&) = delete;
  void Resume();

 private:
  bool kinds_[8];
  bool suspended_ = true;
};
