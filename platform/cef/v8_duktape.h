#pragma once
// Script contexts and values of a renderer, kept in one Duktape heap per frame context.
#include <duktape.h>

#include <functional>
#include <string>
#include <vector>

#include "cef_browser.h"
#include "cef_v8.h"

namespace cefhost {

class ContextImpl : public CefV8Context {
 public:
  // `timers` arranges setTimeout callbacks: (context, stash key, delay in ms) -> timer id.
  using ScheduleTimer = std::function<int(ContextImpl*, const std::string& key, double delayMs)>;
  using CancelTimer = std::function<void(int id)>;
  ContextImpl(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ScheduleTimer schedule,
              CancelTimer cancel);
  ~ContextImpl() override;

  bool IsValid() override { return heap_ != nullptr; }
  CefRefPtr<CefBrowser> GetBrowser() override { return heap_ ? browser_ : nullptr; }
  CefRefPtr<CefFrame> GetFrame() override { return heap_ ? frame_ : nullptr; }
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }

  // Runs `source` as global code; the result (or the error) as text. False when it threw.
  bool Evaluate(const std::string& source, std::string& result);
  // Runs the callback kept under `key` in the stash and drops it.
  void RunTimer(const std::string& key);
  void DropStashKey(const std::string& key);
  // Frees the heap; values of this context become invalid.
  void Dispose();

  duk_context* heap() const { return heap_; }
  // Functions bound to V8 handlers: index -> (handler, name).
  struct BoundFunction {
    CefRefPtr<CefV8Handler> handler;
    CefString name;
  };
  std::vector<BoundFunction>& functions() { return functions_; }
  ScheduleTimer& schedule() { return schedule_; }
  CancelTimer& cancel() { return cancel_; }

 private:
  duk_context* heap_ = nullptr;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  std::vector<BoundFunction> functions_;
  ScheduleTimer schedule_;
  CancelTimer cancel_;
  IMPLEMENT_REFCOUNTING(ContextImpl);
};

// The context whose code runs on this thread (entered, or running a script or callback).
class ScopedContext {
 public:
  explicit ScopedContext(ContextImpl* context);
  ~ScopedContext();

 private:
  ContextImpl* previous_;
};

}  // namespace cefhost
