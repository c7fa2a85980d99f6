// V8 names over Duktape: values are primitives kept here or objects kept in the heap's stash.
#include "v8_duktape.h"

#include <cmath>
#include <cstring>
#include <variant>

#include "text.h"

namespace cefhost {
namespace {

// The context whose code runs on this thread. CefV8Context::GetCurrentContext, CreateObject and
// CreateFunction read it; Enter, Exit and ScopedContext set it.
thread_local ContextImpl* current = nullptr;
// Enter pushes the previous current context here and Exit pops it back, so nested Enter/Exit pairs
// restore contexts in reverse order: entering A then B leaves [previous, A] here with B current.
thread_local std::vector<ContextImpl*> entered;

// Property key set on each function made by CreateFunction. Its value is that function's index
// into the context's functions() list, which CallHandler reads back.
const char kFunctionIndex[] = "\xFF" "cefhostFn";

// The constructor passes the ContextImpl as the heap's user data to duk_create_heap, so any
// Duktape callback can recover its context from the duk_context alone.
ContextImpl* ContextOf(duk_context* ctx) {
  duk_memory_functions funcs;
  duk_get_memory_functions(ctx, &funcs);
  return static_cast<ContextImpl*>(funcs.udata);
}

std::string Utf8(const CefString& s) { return s.ToString(); }

// A value is either a primitive held in primitive_ or, when object_ is set, a reference to a
// Duktape object kept alive in the heap stash of context_ under the number ref_. The stash entry
// is removed when this wrapper is destroyed.
class ValueImpl : public CefV8Value {
 public:
  struct Undefined {};
  struct Null {};
  using Primitive = std::variant<Undefined, Null, bool, int32_t, double, std::wstring>;

  explicit ValueImpl(Primitive p) : primitive_(std::move(p)) {}
  // An object kept in the stash of `context` under `ref`.
  ValueImpl(CefRefPtr<ContextImpl> context, unsigned ref, bool isFunction)
      : context_(std::move(context)), ref_(ref), object_(true), function_(isFunction) {}
  // Skips the stash once the context was disposed, since the heap and everything in it is already
  // gone then.
  ~ValueImpl() override {
    if (object_ && context_ && context_->heap()) {
      duk_context* c = context_->heap();
      duk_push_heap_stash(c);
      duk_del_prop_index(c, -1, ref_);
      duk_pop(c);
    }
  }

  // Primitives stay valid forever; an object stays valid only while its context still has a heap.
  bool IsValid() override { return !object_ || (context_ && context_->heap()); }
  bool IsUndefined() override { return !object_ && std::holds_alternative<Undefined>(primitive_); }
  bool IsNull() override { return !object_ && std::holds_alternative<Null>(primitive_); }
  bool IsBool() override { return !object_ && std::holds_alternative<bool>(primitive_); }
  bool IsInt() override { return !object_ && std::holds_alternative<int32_t>(primitive_); }
  // Only a non-negative int32 counts; a value held as a double reports false here.
  bool IsUInt() override {
    return !object_ && std::holds_alternative<int32_t>(primitive_) && std::get<int32_t>(primitive_) >= 0;
  }
  // True for int32 values too, matching GetDoubleValue, which widens them.
  bool IsDouble() override {
    return !object_ && (std::holds_alternative<double>(primitive_) || std::holds_alternative<int32_t>(primitive_));
  }
  bool IsString() override { return !object_ && std::holds_alternative<std::wstring>(primitive_); }
  bool IsObject() override { return object_; }
  bool IsFunction() override { return function_; }
  bool IsSame(CefRefPtr<CefV8Value> that) override;
  bool GetBoolValue() override {
    const auto* b = std::get_if<bool>(&primitive_);
    return !object_ && b && *b;
  }
  // Doubles truncate toward zero only when strictly inside ±2^31: 3.9 gives 3 and -2.5 gives -2,
  // while NaN, infinities, 1e10 and -2147483648.0 itself give 0. Objects, strings and other
  // primitives give 0.
  int32_t GetIntValue() override {
    if (object_) return 0;
    if (const auto* i = std::get_if<int32_t>(&primitive_)) return *i;
    if (const auto* d = std::get_if<double>(&primitive_))
      return std::isfinite(*d) && std::fabs(*d) < 2147483648.0 ? static_cast<int32_t>(*d) : 0;
    return 0;
  }
  // Reinterprets the int32 bits, so -1 reads as 4294967295, and out-of-range doubles still read as
  // 0.
  uint32_t GetUIntValue() override { return static_cast<uint32_t>(GetIntValue()); }
  double GetDoubleValue() override {
    if (object_) return 0;
    if (const auto* i = std::get_if<int32_t>(&primitive_)) return *i;
    if (const auto* d = std::get_if<double>(&primitive_)) return *d;
    return 0;
  }
  CefString GetStringValue() override {
    const auto* s = std::get_if<std::wstring>(&primitive_);
    return !object_ && s ? CefString(*s) : CefString();
  }
  bool HasValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  bool SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t attribute) override;
  CefString GetFunctionName() override { return function_ ? name_ : CefString(); }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler_; }
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) override;

  // Pushes this value onto the stack of `context`'s heap (undefined when it belongs elsewhere).
  void Push(ContextImpl* context) const;
  // Called by CreateFunction after ToValue wraps the new Duktape function, so that GetFunctionName
  // and GetFunctionHandler can answer without touching the heap.
  void SetFunction(CefRefPtr<CefV8Handler> handler, const CefString& name) {
    handler_ = std::move(handler);
    name_ = name;
  }

 private:
  Primitive primitive_;
  CefRefPtr<ContextImpl> context_;
  unsigned ref_ = 0;
  bool object_ = false;
  bool function_ = false;
  CefRefPtr<CefV8Handler> handler_;
  CefString name_;
  IMPLEMENT_REFCOUNTING(ValueImpl);
};

// Stash number for the next object reference. One counter is shared by all contexts and starts at
// 1.
unsigned NextRef() {
  static unsigned next = 0;
  return ++next;
}

// The value at `index` of the context's stack as a V8 value.
CefRefPtr<CefV8Value> ToValue(ContextImpl* context, duk_idx_t index) {
  duk_context* c = context->heap();
  switch (duk_get_type(c, index)) {
    case DUK_TYPE_NULL: return new ValueImpl(ValueImpl::Null{});
    case DUK_TYPE_BOOLEAN: return new ValueImpl(static_cast<bool>(duk_get_boolean(c, index)));
    case DUK_TYPE_NUMBER: {
      // Whole numbers in int32 range become Int so that IsInt holds: 3.0 becomes 3, and
      // -2147483648.0 stays in range. 2.5, 2147483648.0, NaN and -0.0 stay doubles, the last so
      // that its sign survives a round trip through Push.
      const double d = duk_get_number(c, index);
      if (std::isfinite(d) && std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0 &&
          !(d == 0 && std::signbit(d)))
        return new ValueImpl(static_cast<int32_t>(d));
      return new ValueImpl(d);
    }
    case DUK_TYPE_STRING: {
      duk_size_t len = 0;
      const char* s = duk_get_lstring(c, index, &len);
      return new ValueImpl(ostrivel::WideFromUtf8(std::string_view(s, len)));
    }
    case DUK_TYPE_OBJECT:
    case DUK_TYPE_LIGHTFUNC:
    case DUK_TYPE_BUFFER: {
      // Objects, functions and buffers are referenced, not copied. The value is stored in the
      // stash under a fresh number so that Duktape keeps it alive while the C++ wrapper exists.
      const unsigned ref = NextRef();
      const bool fn = duk_is_function(c, index);
      // Made absolute before the stash is pushed, which would otherwise shift a relative index
      // such as -1 onto the stash itself.
      const duk_idx_t abs = duk_normalize_index(c, index);
      duk_push_heap_stash(c);
      duk_dup(c, abs);
      duk_put_prop_index(c, -2, ref);
      duk_pop(c);
      return new ValueImpl(context, ref, fn);
    }
    // Undefined and any other Duktape type become Undefined.
    default: return new ValueImpl(ValueImpl::Undefined{});
  }
}

void ValueImpl::Push(ContextImpl* context) const {
  duk_context* c = context->heap();
  if (object_) {
    // An object of another context cannot be moved into this heap, so undefined is pushed instead.
    if (context_.get() != context) return duk_push_undefined(c);
    duk_push_heap_stash(c);
    duk_get_prop_index(c, -1, ref_);
    // Removes the stash beneath the fetched object, leaving only that object on the stack.
    duk_remove(c, -2);
    return;
  }
  std::visit(
      [c](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Undefined>) duk_push_undefined(c);
        else if constexpr (std::is_same_v<T, Null>) duk_push_null(c);
        else if constexpr (std::is_same_v<T, bool>) duk_push_boolean(c, v);
        else if constexpr (std::is_same_v<T, int32_t>) duk_push_int(c, v);
        else if constexpr (std::is_same_v<T, double>) duk_push_number(c, v);
        else {
          // Strings are held wide and converted to UTF-8 only when they enter the heap.
          const std::string utf8 = ostrivel::Utf8FromWide(v);
          duk_push_lstring(c, utf8.data(), utf8.size());
        }
      },
      primitive_);
}

bool ValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  auto* other = static_cast<ValueImpl*>(that.get());
  // Only two object wrappers of the same live context can compare equal; primitives report false,
  // even equal ones.
  if (!other || !object_ || !other->object_ || context_ != other->context_ || !context_->heap()) return false;
  duk_context* c = context_->heap();
  Push(context_.get());
  other->Push(context_.get());
  // Strict equality on objects is identity, so two wrappers made by separate ToValue calls on the
  // same object compare equal.
  const bool same = duk_strict_equals(c, -1, -2);
  duk_pop_2(c);
  return same;
}

// Property access runs protected: a getter or a frozen object may throw.
struct PropertyCall {
  // Key bytes in UTF-8 with their length, so a key containing a NUL byte is pushed whole.
  const char* key;
  size_t keyLength;
  // duk_def_prop flags for DefineProperty; the other two calls leave them 0.
  unsigned flags;
  // Set inside the protected call. It stays 0 when that call threw before the assignment, which is
  // why callers also check the call status.
  int result;
};

// Runs under duk_safe_call, so a throw during the lookup becomes an error status instead of a long
// jump through C++ frames.
duk_ret_t HasProperty(duk_context* c, void* udata) {
  auto* call = static_cast<PropertyCall*>(udata);
  duk_push_lstring(c, call->key, call->keyLength);
  call->result = duk_has_prop(c, -3);
  return 0;
}

// Returns 1 so that duk_safe_call keeps the fetched value as its single result, which GetValue
// converts.
duk_ret_t GetProperty(duk_context* c, void* udata) {
  auto* call = static_cast<PropertyCall*>(udata);
  duk_push_lstring(c, call->key, call->keyLength);
  duk_get_prop(c, -3);
  return 1;
}

duk_ret_t DefineProperty(duk_context* c, void* udata) {
  auto* call = static_cast<PropertyCall*>(udata);
  // stack: object, value
  duk_push_lstring(c, call->key, call->keyLength);
  // duk_def_prop wants the key below the value, so the key pushed last is swapped under it,
  // leaving object, key, value.
  duk_swap_top(c, -2);
  duk_def_prop(c, -3, call->flags);
  call->result = 1;
  return 0;
}

bool ValueImpl::HasValue(const CefString& key) {
  if (!object_ || !IsValid()) return false;
  duk_context* c = context_->heap();
  const std::string k = Utf8(key);
  PropertyCall call{k.data(), k.size(), 0, 0};
  Push(context_.get());
  // nargs 1 hands the pushed object to the call, and nrets 1 leaves exactly one slot, the result
  // or the error, to pop.
  const bool ok = duk_safe_call(c, HasProperty, &call, 1, 1) == DUK_EXEC_SUCCESS;
  duk_pop(c);
  return ok && call.result;
}

CefRefPtr<CefV8Value> ValueImpl::GetValue(const CefString& key) {
  if (!object_ || !IsValid()) return nullptr;
  duk_context* c = context_->heap();
  const std::string k = Utf8(key);
  PropertyCall call{k.data(), k.size(), 0, 0};
  Push(context_.get());
  const bool ok = duk_safe_call(c, GetProperty, &call, 1, 1) == DUK_EXEC_SUCCESS;
  // Converted before the pop, while the result is still on the stack; an object result gets its
  // own stash reference, so it outlives the pop.
  CefRefPtr<CefV8Value> value = ok ? ToValue(context_.get(), -1) : nullptr;
  duk_pop(c);
  return value;
}

bool ValueImpl::SetValue(const CefString& key, CefRefPtr<CefV8Value> value, cef_v8_propertyattribute_t attribute) {
  if (!object_ || !IsValid() || !value) return false;
  duk_context* c = context_->heap();
  const std::string k = Utf8(key);
  // HAVE_WEC makes all three attributes explicit, so each attribute named in the mask turns its
  // flag off: READONLY|DONTENUM yields a property that is configurable but neither writable nor
  // enumerable.
  unsigned flags = DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_HAVE_WEC;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_READONLY)) flags |= DUK_DEFPROP_WRITABLE;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTENUM)) flags |= DUK_DEFPROP_ENUMERABLE;
  if (!(attribute & V8_PROPERTY_ATTRIBUTE_DONTDELETE)) flags |= DUK_DEFPROP_CONFIGURABLE;
  PropertyCall call{k.data(), k.size(), flags, 0};
  Push(context_.get());
  // Object first, then value: DefineProperty expects them in this order.
  static_cast<ValueImpl*>(value.get())->Push(context_.get());
  const bool ok = duk_safe_call(c, DefineProperty, &call, 2, 1) == DUK_EXEC_SUCCESS;
  duk_pop(c);
  return ok && call.result;
}

CefRefPtr<CefV8Value> ValueImpl::ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) {
  if (!function_ || !IsValid()) return nullptr;
  ContextImpl* context = context_.get();
  duk_context* c = context->heap();
  // Makes this context current for the call, so handlers run from inside it, and any CreateObject
  // or CreateFunction they call, use this heap.
  ScopedContext scope(context);
  Push(context);
  // A null receiver becomes undefined as `this`; null argument entries also become undefined.
  if (object) static_cast<ValueImpl*>(object.get())->Push(context);
  else duk_push_undefined(c);
  for (const auto& a : arguments) {
    if (a) static_cast<ValueImpl*>(a.get())->Push(context);
    else duk_push_undefined(c);
  }
  // The stack holds function, this, then the arguments. duk_pcall_method consumes them and leaves
  // either the return value or the thrown error; an error yields nullptr.
  const bool ok = duk_pcall_method(c, static_cast<duk_idx_t>(arguments.size())) == DUK_EXEC_SUCCESS;
  CefRefPtr<CefV8Value> result = ok ? ToValue(context, -1) : nullptr;
  duk_pop(c);
  return result;
}

// The C++ half of a bound function's call; it returns before any script error is raised, so
// that no C++ object is skipped by Duktape's long jump.
bool CallHandler(duk_context* c, std::string& error) {
  // Inside a Duktape/C function registered with DUK_VARARGS the stack holds just the call's
  // arguments, so its top is the argument count.
  ContextImpl* context = ContextOf(c);
  const duk_idx_t argc = duk_get_top(c);
  duk_push_current_function(c);
  duk_get_prop_string(c, -1, kFunctionIndex);
  const auto index = static_cast<size_t>(duk_get_uint(c, -1));
  duk_pop_2(c);
  // An index outside functions() returns false with an empty error, which Trampoline turns into an
  // undefined result.
  if (index >= context->functions().size()) return false;
  // Copied so that the handler stays referenced even if functions() grows and reallocates during
  // the call.
  const auto bound = context->functions()[index];
  CefV8ValueList args;
  for (duk_idx_t i = 0; i < argc; ++i) args.push_back(ToValue(context, i));
  duk_push_this(c);
  CefRefPtr<CefV8Value> receiver = ToValue(context, -1);
  duk_pop(c);
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  // C++ exceptions are caught here so that none unwinds through Duktape's C frames.
  try {
    ScopedContext scope(context);
    bound.handler->Execute(bound.name, receiver, args, retval, exception);
  } catch (...) {
    exception = "Uncaught exception in a native function";
  }
  // Exception text set by the handler becomes a script error. It goes back through `error` so that
  // the caller can throw after this function's locals are gone.
  if (!exception.empty()) {
    error = exception.ToString();
    return false;
  }
  if (retval) static_cast<ValueImpl*>(retval.get())->Push(context);
  else duk_push_undefined(c);
  return true;
}

// Runs CallHandler in an inner block so that its std::string is destroyed before duk_error
// long-jumps out. The message is first copied into a fixed buffer, cut at 511 bytes.
duk_ret_t Trampoline(duk_context* c) {
  bool threw = false;
  char message[512] = {0};
  {
    std::string error;
    if (!CallHandler(c, error)) {
      if (error.empty()) {
        duk_push_undefined(c);
      } else {
        threw = true;
        std::strncpy(message, error.c_str(), sizeof message - 1);
      }
    }
  }
  // duk_error does not return; "%s" keeps any % in the handler's text from acting as a format
  // directive.
  if (threw) return duk_error(c, DUK_ERR_ERROR, "%s", message);
  return 1;
}

// Registered with two fixed arguments: index 0 is the callback (a function or code text) and index
// 1 the delay. The callback is parked in the stash under a key such as "timer3", and that key is
// passed to the schedule callback for later use with RunTimer or DropStashKey.
duk_ret_t SetTimeout(duk_context* c) {
  ContextImpl* context = ContextOf(c);
  static unsigned nextKey = 0;
  // A delay that is not a number counts as 0.
  const double delay = duk_is_number(c, 1) ? duk_get_number(c, 1) : 0;
  char key[32];
  std::snprintf(key, sizeof key, "timer%u", ++nextKey);
  duk_push_heap_stash(c);
  duk_dup(c, 0);
  duk_put_prop_string(c, -2, key);
  duk_pop(c);
  int id = 0;
  {
    try {
      // The id is 0 when no scheduler is set or when it throws; the stash entry stays in that
      // case.
      id = context->schedule() ? context->schedule()(context, key, delay) : 0;
    } catch (...) {
      id = 0;
    }
  }
  duk_push_int(c, id);
  return 1;
}

duk_ret_t ClearTimeout(duk_context* c) {
  ContextImpl* context = ContextOf(c);
  // Ids that are not numbers become 0. Errors from the cancel callback are swallowed so that no
  // exception crosses into Duktape.
  const int id = duk_is_number(c, 0) ? duk_get_int(c, 0) : 0;
  try {
    if (context->cancel()) context->cancel()(id);
  } catch (...) {
  }
  return 0;
}

// Both helpers run under duk_safe_call, so a syntax error, a thrown value or a failing toString
// becomes an error status.
duk_ret_t EvalSource(duk_context* c, void* udata) {
  const auto* source = static_cast<const std::string*>(udata);
  duk_eval_lstring(c, source->data(), source->size());
  return 1;
}

// duk_safe_to_string replaces the top value, the result or the error, with its string form.
duk_ret_t ToText(duk_context* c, void*) {
  duk_safe_to_string(c, -1);
  return 1;
}

}  // namespace

// Passes `this` as heap user data for ContextOf. If heap creation fails, heap_ stays null and the
// context reports invalid to every other method.
ContextImpl::ContextImpl(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ScheduleTimer schedule,
                         CancelTimer cancel)
    : browser_(std::move(browser)), frame_(std::move(frame)), schedule_(std::move(schedule)), cancel_(std::move(cancel)) {
  heap_ = duk_create_heap(nullptr, nullptr, nullptr, this, nullptr);
  if (!heap_) return;
  duk_push_global_object(heap_);
  // The global object is pushed twice so that one copy can be stored on the other as `window`.
  duk_push_global_object(heap_);
  duk_put_prop_string(heap_, -2, "window");
  duk_push_c_function(heap_, SetTimeout, 2);
  duk_put_prop_string(heap_, -2, "setTimeout");
  duk_push_c_function(heap_, ClearTimeout, 1);
  duk_put_prop_string(heap_, -2, "clearTimeout");
  duk_pop(heap_);
}

ContextImpl::~ContextImpl() { Dispose(); }

// Can run more than once: after the first call heap_ is null and the rest is already reset.
// Wrappers still holding this context then report invalid and skip stash cleanup.
void ContextImpl::Dispose() {
  if (heap_) duk_destroy_heap(heap_);
  heap_ = nullptr;
  functions_.clear();
  schedule_ = nullptr;
  cancel_ = nullptr;
  browser_ = nullptr;
  frame_ = nullptr;
}

CefRefPtr<CefV8Value> ContextImpl::GetGlobal() {
  if (!heap_) return nullptr;
  duk_push_global_object(heap_);
  CefRefPtr<CefV8Value> global = ToValue(this, -1);
  duk_pop(heap_);
  return global;
}

bool ContextImpl::Enter() {
  if (!heap_) return false;
  entered.push_back(current);
  current = this;
  return true;
}

bool ContextImpl::Exit() {
  // Exit only succeeds for the context that is current, so contexts must be exited in reverse
  // order of entering.
  if (entered.empty() || current != this) return false;
  current = entered.back();
  entered.pop_back();
  return true;
}

bool ContextImpl::Evaluate(const std::string& source, std::string& result) {
  if (!heap_) return false;
  ScopedContext scope(this);
  std::string copy = source;
  // nrets 1 leaves one slot holding the value or the error; ToText consumes that slot and leaves
  // its text, which is read and then popped.
  const bool ok = duk_safe_call(heap_, EvalSource, &copy, 0, 1) == DUK_EXEC_SUCCESS;
  duk_safe_call(heap_, ToText, nullptr, 1, 1);
  duk_size_t len = 0;
  const char* text = duk_get_lstring(heap_, -1, &len);
  result.assign(text ? text : "", text ? len : 0);
  duk_pop(heap_);
  return ok;
}

// The stash entry is read and deleted before it runs, so each key's callback runs at most once,
// even if it schedules further timers.
void ContextImpl::RunTimer(const std::string& key) {
  if (!heap_) return;
  ScopedContext scope(this);
  duk_push_heap_stash(heap_);
  duk_get_prop_string(heap_, -1, key.c_str());
  duk_del_prop_string(heap_, -2, key.c_str());
  duk_remove(heap_, -2);
  if (duk_is_function(heap_, -1)) {
    // The return value or error left by duk_pcall is discarded.
    duk_pcall(heap_, 0);
    duk_pop(heap_);
  } else if (duk_is_string(heap_, -1)) {
    // setTimeout with a code text runs it as global code.
    duk_size_t len = 0;
    const char* code = duk_get_lstring(heap_, -1, &len);
    // Copied out before the string is popped, since the pointer is only valid while the string is
    // on the stack.
    std::string source(code, len);
    duk_pop(heap_);
    duk_safe_call(heap_, EvalSource, &source, 0, 1);
    duk_pop(heap_);
  } else {
    // A key that was already dropped, or a value of another type, runs nothing.
    duk_pop(heap_);
  }
}

// Frees a parked callback whose timer will never run, such as one that was cleared.
void ContextImpl::DropStashKey(const std::string& key) {
  if (!heap_) return;
  duk_push_heap_stash(heap_);
  duk_del_prop_string(heap_, -1, key.c_str());
  duk_pop(heap_);
}

// Unlike Enter and Exit, this does not touch the entered stack. It restores the previous context
// on destruction, even when that context was null.
ScopedContext::ScopedContext(ContextImpl* context) : previous_(current) { current = context; }
ScopedContext::~ScopedContext() { current = previous_; }

}  // namespace cefhost

using cefhost::ValueImpl;

// Both return the same context; no separate entered context is tracked.
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() { return cefhost::current; }
CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() { return cefhost::current; }
bool CefV8Context::InContext() { return cefhost::current != nullptr; }

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return new ValueImpl(ValueImpl::Undefined{}); }
CefRefPtr<CefV8Value> CefV8Value::CreateNull() { return new ValueImpl(ValueImpl::Null{}); }
CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) { return new ValueImpl(value); }
CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32_t value) { return new ValueImpl(value); }
// Values above INT32_MAX become doubles: 3000000000 is stored as a double, so IsInt stays false.
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32_t value) {
  if (value <= 0x7fffffffu) return new ValueImpl(static_cast<int32_t>(value));
  return new ValueImpl(static_cast<double>(value));
}
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) { return new ValueImpl(value); }
CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) { return new ValueImpl(value.ToWString()); }

// Needs a current context from Enter or ScopedContext and returns nullptr otherwise.
CefRefPtr<CefV8Value> CefV8Value::CreateObject() {
  cefhost::ContextImpl* context = cefhost::current;
  if (!context || !context->heap()) return nullptr;
  duk_push_object(context->heap());
  CefRefPtr<CefV8Value> value = cefhost::ToValue(context, -1);
  duk_pop(context->heap());
  return value;
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler) {
  cefhost::ContextImpl* context = cefhost::current;
  if (!context || !context->heap() || !handler) return nullptr;
  duk_context* c = context->heap();
  auto& functions = context->functions();
  // Functions are appended and only cleared by Dispose, so the stored index stays valid for the
  // heap's life; a context's first function gets index 0.
  functions.push_back({handler, name});
  // DUK_VARARGS keeps the real argument count on the stack for CallHandler.
  duk_push_c_function(c, cefhost::Trampoline, DUK_VARARGS);
  duk_push_uint(c, static_cast<duk_uint_t>(functions.size() - 1));
  duk_put_prop_string(c, -2, cefhost::kFunctionIndex);
  CefRefPtr<CefV8Value> value = cefhost::ToValue(context, -1);
  duk_pop(c);
  static_cast<ValueImpl*>(value.get())->SetFunction(handler, name);
  return value;
}
