#pragma once
// Reference counting, smart pointer, strings and the shared enums of the browser stand-in.
#include <atomic>
#include <cstdint>
#include <cstring>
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

// The framework's strings: UTF-16 units, their count and the function that frees them. An empty
// string has no units at all (str is null).
using char16 = char16_t;
struct cef_string_utf16_t {
  char16* str;
  size_t length;
  void (*dtor)(char16* str);
};
using cef_string_t = cef_string_utf16_t;

extern "C" {
// Sets `output` to `src` (copied, or referenced when `copy` is 0), freeing what it held first.
CEFHOST_API int cef_string_utf16_set(const char16* src, size_t src_len, cef_string_utf16_t* output, int copy);
// Frees what the string holds and leaves it empty.
CEFHOST_API void cef_string_utf16_clear(cef_string_utf16_t* str);
}

// The C++ face of a framework string: it owns one, or writes through to one of the framework's
// structs (settings, cookie fields).
class CEFHOST_API CefString {
 public:
  CefString() = default;
  CefString(const CefString& other) : CefString() { Assign(other.c_str(), other.length()); }
  // An attached source keeps its text: only an owned one is moved from.
  CefString(CefString&& other) noexcept;
  CefString(const std::string& utf8);
  CefString(const char* utf8);
  CefString(const std::wstring& wide);
  CefString(const wchar_t* wide);
  CefString(const std::u16string& utf16) { Assign(utf16.data(), utf16.size()); }
  // Attaches to a framework string struct: assignments write through; the struct stays the owner.
  CefString(cef_string_t* attached) : string_(attached ? attached : &own_) {}
  // A copy of a framework string struct's text.
  CefString(const cef_string_t* source) {
    if (source) Assign(source->str, source->length);
  }
  ~CefString() { cef_string_utf16_clear(&own_); }

  CefString& operator=(const CefString& other) {
    if (this != &other) Assign(other.c_str(), other.length());
    return *this;
  }
  CefString& operator=(const std::string& utf8) { return *this = CefString(utf8); }
  CefString& operator=(const char* utf8) { return *this = CefString(utf8); }
  CefString& operator=(const std::wstring& wide) { return *this = CefString(wide); }
  CefString& operator=(const wchar_t* wide) { return *this = CefString(wide); }

  std::string ToString() const;
  std::wstring ToWString() const;
  std::u16string ToString16() const { return empty() ? std::u16string() : std::u16string(c_str(), length()); }
  operator std::string() const { return ToString(); }
  operator std::wstring() const { return ToWString(); }
  // The UTF-16 units; null for an empty string, as the framework keeps it.
  const char16* c_str() const { return string_->str; }
  size_t length() const { return string_->str ? string_->length : 0; }
  size_t size() const { return length(); }
  bool empty() const { return length() == 0; }
  void clear() { cef_string_utf16_clear(string_); }
  int compare(const CefString& other) const;
  const cef_string_t* GetStruct() const { return string_; }

 private:
  void Assign(const char16* text, size_t count) { cef_string_utf16_set(text, text ? count : 0, string_, 1); }

  cef_string_t own_{};
  cef_string_t* string_ = &own_;
};

inline bool operator==(const CefString& a, const CefString& b) { return a.compare(b) == 0; }
inline bool operator!=(const CefString& a, const CefString& b) { return a.compare(b) != 0; }
inline bool operator<(const CefString& a, const CefString& b) { return a.compare(b) < 0; }

// The framework's C structs as C++ objects: zeroed when made, their strings copied deep and freed
// with them. Traits name the struct (struct_type), its string fields (kStrings) and Init.
template <class Traits>
class CefStructBase : public Traits::struct_type {
 public:
  using struct_type = typename Traits::struct_type;
  CefStructBase() { Init(); }
  CefStructBase(const CefStructBase& other) : CefStructBase(static_cast<const struct_type&>(other)) {}
  CefStructBase(const struct_type& other) {
    Init();
    Copy(other);
  }
  ~CefStructBase() { ClearStrings(); }
  CefStructBase& operator=(const CefStructBase& other) { return *this = static_cast<const struct_type&>(other); }
  CefStructBase& operator=(const struct_type& other) {
    if (&other != this) Copy(other);
    return *this;
  }

 private:
  void Init() {
    std::memset(static_cast<struct_type*>(this), 0, sizeof(struct_type));
    Traits::Init(this);
  }
  void ClearStrings() {
    for (auto field : Traits::kStrings) cef_string_utf16_clear(&(this->*field));
  }
  void Copy(const struct_type& other) {
    ClearStrings();
    std::memcpy(static_cast<struct_type*>(this), &other, sizeof(struct_type));
    for (auto field : Traits::kStrings) {
      this->*field = cef_string_t{};
      cef_string_utf16_set((other.*field).str, (other.*field).length, &(this->*field), 1);
    }
  }
};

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
  ERR_FILE_TOO_BIG = -8,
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
