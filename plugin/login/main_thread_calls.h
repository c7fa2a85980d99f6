#pragma once
// Work handed from the browser's UI thread to the 3ds Max main thread, through a hidden window.
#include <functional>

namespace ostrivel {

// Main thread: makes the hand-off window on the calling thread (once per thread that asks).
bool PrepareMainThreadCalls();
// Any thread: `call` runs when the main thread next pumps; false when there is no hand-off window.
bool PostToMainThread(std::function<void()> call);
// At unload: the window stops calling into this library.
void ReleaseMainThreadCalls();

}  // namespace ostrivel
