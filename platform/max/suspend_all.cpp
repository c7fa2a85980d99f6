// The suspension guard: counts of what is suspended, for the control surface.
#include <atomic>

#include "main_window.h"
#include "maxhost_control.h"
#include "maxsdk.h"

namespace {
// Counts, for each of the eight kinds, how many live SuspendAll guards suspend it. A guard adds
// one for each flag it was built with and takes it away at Resume or at destruction, whichever
// comes first.
constexpr int kKinds = 8;
std::atomic<int> suspended[kKinds];
}  // namespace

SuspendAll::SuspendAll(BOOL hold, BOOL macroRecorder, BOOL animate, BOOL setKeyMode, BOOL undo,
                       BOOL autoBackup, BOOL saveRequired, BOOL refMsgs)
    : kinds_{hold != 0, macroRecorder != 0, animate != 0, setKeyMode != 0,
             undo != 0, autoBackup != 0, saveRequired != 0, refMsgs != 0} {
  maxhost::NoteMainThreadCall("SuspendAll::SuspendAll");
  for (int i = 0; i < kKinds; ++i)
    if (kinds_[i]) ++suspended[i];
}

SuspendAll::~SuspendAll() { Resume(); }

void SuspendAll::Resume() {
  // Only the first Resume counts, so a later destructor does not lower the counts a second time.
  if (!suspended_) return;
  maxhost::NoteMainThreadCall("SuspendAll::Resume");
  suspended_ = false;
  for (int i = 0; i < kKinds; ++i)
    if (kinds_[i]) --suspended[i];
}

MAXHOST_C_API int MaxHost_SuspendCount(int kind) {
  // -1 for a kind outside 0 to 7.
  return kind >= 0 && kind < kKinds ? suspended[kind].load() : -1;
}
