// Value lists and process messages.
#include "cef_values.h"

#include <limits>

#include "text.h"

namespace {
// A list grows no further than this: a hostile size must not take all memory.
constexpr size_t kMaxListSize = 1 << 20;
}  // namespace

CefRefPtr<CefListValue> CefListValue::Create() { return new CefListValue(); }

CefRefPtr<CefListValue> CefListValue::Copy() {
  CefRefPtr<CefListValue> copy = Create();
  copy->entries_ = entries_;
  return copy;
}

// Sizes up to 1048576 entries are accepted. Growing fills new slots with the variant's first
// alternative, which GetType reports as null.
bool CefListValue::SetSize(size_t size) {
  if (size > kMaxListSize) return false;
  entries_.resize(size);
  return true;
}
size_t CefListValue::GetSize() { return entries_.size(); }
bool CefListValue::Clear() {
  entries_.clear();
  return true;
}
bool CefListValue::Remove(size_t index) {
  if (index >= entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

CefValueType CefListValue::GetType(size_t index) {
  if (index >= entries_.size()) return VTYPE_INVALID;
  static constexpr CefValueType kTypes[] = {VTYPE_NULL, VTYPE_BOOL, VTYPE_INT, VTYPE_DOUBLE,
                                            VTYPE_STRING};
  // Looked up by the Entry variant's alternative index, so this table must follow the variant's
  // order: null, bool, int, double, string.
  return kTypes[entries_[index].index()];
}

// Entries of another type read as false, 0 or empty rather than converting; only GetDouble widens
// an int.
bool CefListValue::GetBool(size_t index) {
  if (index >= entries_.size()) return false;
  const auto* v = std::get_if<bool>(&entries_[index]);
  return v && *v;
}
int CefListValue::GetInt(size_t index) {
  if (index >= entries_.size()) return 0;
  const auto* v = std::get_if<int>(&entries_[index]);
  return v ? *v : 0;
}
double CefListValue::GetDouble(size_t index) {
  if (index >= entries_.size()) return 0;
  if (const auto* d = std::get_if<double>(&entries_[index])) return *d;
  if (const auto* i = std::get_if<int>(&entries_[index])) return *i;
  return 0;
}
CefString CefListValue::GetString(size_t index) {
  if (index >= entries_.size()) return CefString();
  const auto* v = std::get_if<std::wstring>(&entries_[index]);
  return v ? CefString(*v) : CefString();
}

bool CefListValue::Put(size_t index, Entry value) {
  // Setting past the end grows the list, as the framework's lists do.
  if (index >= entries_.size()) {
    // Growing to index + 1 keeps the list within kMaxListSize. Setting index 5 on an empty list
    // leaves entries 0 to 4 null.
    if (index >= kMaxListSize) return false;
    entries_.resize(index + 1);
  }
  entries_[index] = std::move(value);
  return true;
}
bool CefListValue::SetNull(size_t index) { return Put(index, std::monostate{}); }
bool CefListValue::SetBool(size_t index, bool value) { return Put(index, value); }
bool CefListValue::SetInt(size_t index, int value) { return Put(index, value); }
bool CefListValue::SetDouble(size_t index, double value) { return Put(index, value); }
bool CefListValue::SetString(size_t index, const CefString& value) {
  return Put(index, value.ToWString());
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() { return new CefDictionaryValue(); }

CefProcessMessage::CefProcessMessage(const CefString& name)
    : name_(name), args_(CefListValue::Create()) {}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  return new CefProcessMessage(name);
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Copy() {
  CefRefPtr<CefProcessMessage> copy = Create(name_);
  // The argument list is copied, so the copy's arguments can change without touching the
  // original's.
  copy->args_ = args_->Copy();
  return copy;
}
