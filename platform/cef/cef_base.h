#pragma once
// Reference counting, smart pointer, strings and the shared enums of the browser stand-in.
#include <atomic>
#include <cstdint>
#include <string>

#define CEFHOST_API __attribute__((visibility("default")))

// The framework's reference-counted base: every object crossing its API.
class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  virtual bool Release() const = 0;
  virtual bool HasOneRef() const = 0;
  virtual bool HasAtLeastOneRef() const = 0;

 protected:
  virtual ~CefBaseRefCounted() = default;
};

class CefRefCount {
 public:
  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return count_.load(std::memory_order_acquire) >= 1; }

 private:
  mutable std::atomic<int32_t> count_{0};
};

#define IMPLEMENT_REFCOUNTING(ClassName)                                 \
 public:                                                                \
  void AddRef() const override { ref_count_.AddRef(); }                 \
  bool Release() const override {                                       \
    if (ref_count_.Release()) {                                         \
      delete static_cast<const ClassName*>(this);                       \
      return true;                                                      \
    }                                                                   \
    return false;                                                       \
  }                                                                     \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); }   \
  bool HasAtLeastOneRef() const override { return ref_count_.HasAtLeastOneRef(); } \
                                                                        \
 private:                                                               \
  CefRefCount ref_count_

#define DISALLOW_COPY_AND_ASSIGN(TypeName) \
  TypeName(const TypeName&) = delete;      \
  TypeName& operator=(const TypeName&) = delete

template <class T>
class CefRefPtr {
 public:
  CefRefPtr() = default;
  CefRefPtr(std::nullptr_t) {}
  CefRefPtr(T* p) : ptr_(p) { if (ptr_) ptr_->AddRef(); }
  CefRefPtr(const CefRefPtr& r) : CefRefPtr(r.ptr_) {}
  CefRefPtr(CefRefPtr&& r) noexcept : ptr_(r.ptr_) { r.ptr_ = nullptr; }
  template <class U>
  CefRefPtr(const CefRefPtr<U>& r) : CefRefPtr(r.get()) {}
  ~CefRefPtr() { if (ptr_) ptr_->Release(); }

  CefRefPtr& operator=(T* p) {
    if (p) p->AddRef();
    T* old = ptr_;
    ptr_ = p;
    if (old) old->Release();
    return *this;
  }
  CefRefPtr& operator=(const CefRefPtr& r) { return *this = r.ptr_; }
  CefRefPtr& operator=(CefRefPtr&& r) noexcept {
    if (this != &r) {
      T* old = ptr_;
      ptr_ = r.ptr_;
      r.ptr_ = nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  template <class U>
  CefRefPtr& operator=(const CefRefPtr<U>& r) { return *this = r.get(); }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  void reset() { *this = nullptr; }
  void swap(CefRefPtr& r) noexcept { std::swap(ptr_, r.ptr_); }

  template <class U>
  bool operator==(const CefRefPtr<U>& r) const { return ptr_ == r.get(); }
  bool operator==(std::nullptr_t) const { return ptr_ == nullptr; }
  bool operator==(const T* p) const { return ptr_ == p; }

 private:
  T* ptr_ = nullptr;
};

template <class T>
using CefRawPtr = T*;

// The framework's string struct; CefString can own its text or write through to one of these.
struct cef_string_t {
  std::wstring str;
};

class CEFHOST_API CefString {
 public:
  CefString() = default;
  CefString(const CefString& other) : own_{other.p_->str} {}
  // An attached source keeps its text: only an owned one is moved from.
  CefString(CefString&& other) noexcept
      : own_{other.p_ == &other.own_ ? std::move(other.own_.str) : other.p_->str} {}
  CefString(const std::string& utf8);
  CefString(const char* utf8);
  CefString(const std::wstring& wide) : own_{wide} {}
  CefString(const wchar_t* wide) : own_{wide ? std::wstring(wide) : std::wstring()} {}
  // Attaches to a framework string struct (settings, cookie fields): assignments write through.
  CefString(cef_string_t* attached) : p_(attached ? attached : &own_) {}
  CefString(const cef_string_t* attached)
      : p_(attached ? const_cast<cef_string_t*>(attached) : &own_) {}

  CefString& operator=(const CefString& other) {
    if (this != &other) p_->str = other.p_->str;
    return *this;
  }
  CefString& operator=(const std::string& utf8);
  CefString& operator=(const char* utf8);
  CefString& operator=(const std::wstring& wide) { p_->str = wide; return *this; }
  CefString& operator=(const wchar_t* wide) { p_->str = wide ? wide : L""; return *this; }

  std::string ToString() const;
  std::wstring ToWString() const { return p_->str; }
  operator std::string() const { return ToString(); }
  operator std::wstring() const { return ToWString(); }
  const wchar_t* c_str() const { return p_->str.c_str(); }
  size_t length() const { return p_->str.size(); }
  size_t size() const { return p_->str.size(); }
  bool empty() const { return p_->str.empty(); }
  void clear() { p_->str.clear(); }
  int compare(const CefString& other) const { return p_->str.compare(other.p_->str); }

 private:
  cef_string_t own_;
  cef_string_t* p_ = &own_;
};

inline bool operator==(const CefString& a, const CefString& b) { return a.compare(b) == 0; }
inline bool operator!=(const CefString& a, const CefString& b) { return a.compare(b) != 0; }
inline bool operator<(const CefString& a, const CefString& b) { return a.compare(b) < 0; }

enum CefProcessId { PID_BROWSER, PID_RENDERER };

enum CefThreadId {
  TID_UI,
  TID_FILE_BACKGROUND,
  TID_FILE_USER_VISIBLE,
  TID_FILE_USER_BLOCKING,
  TID_PROCESS_LAUNCHER,
  TID_IO,
  TID_RENDERER,
};

enum cef_value_type_t {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
};
using CefValueType = cef_value_type_t;

// Network error codes as the framework reports them to OnLoadError.
enum cef_errorcode_t {
  ERR_NONE = 0,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_TIMED_OUT = -7,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_INVALID_URL = -300,
  ERR_DISALLOWED_URL_SCHEME = -301,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_TOO_MANY_REDIRECTS = -310,
  ERR_EMPTY_RESPONSE = -324,
};
