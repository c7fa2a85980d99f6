#pragma once
// Tasks on the framework's threads, and the wrapper library's bound closures.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "cef_base.h"

class CefTask : public virtual CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

namespace base {

class OnceClosure {
 public:
  OnceClosure() = default;
  explicit OnceClosure(std::function<void()> f) : f_(std::move(f)) {}
  explicit operator bool() const { return static_cast<bool>(f_); }
  void Run() && {
    auto f = std::move(f_);
    f_ = nullptr;
    if (f) f();
  }

 private:
  std::function<void()> f_;
};

// A method bound to a reference-counted object: the closure holds a reference until it has run.
template <class R, class C, class... P, class O, class... A>
OnceClosure BindOnce(R (C::*method)(P...), O* object, A&&... args) {
  CefRefPtr<O> keep(object);
  return OnceClosure([keep, method, bound = std::make_tuple(std::decay_t<A>(std::forward<A>(args))...)]() mutable {
    std::apply([&](auto&... a) { ((*keep).*method)(a...); }, bound);
  });
}

template <class R, class... P, class... A>
OnceClosure BindOnce(R (*function)(P...), A&&... args) {
  return OnceClosure([function, bound = std::make_tuple(std::decay_t<A>(std::forward<A>(args))...)]() mutable {
    std::apply([&](auto&... a) { function(a...); }, bound);
  });
}

}  // namespace base

CEFHOST_API CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure);
// False when the thread does not run (before CefInitialize, after CefShutdown).
CEFHOST_API bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
CEFHOST_API bool CefPostTask(CefThreadId threadId, base::OnceClosure closure);
CEFHOST_API bool CefCurrentlyOn(CefThreadId threadId);
