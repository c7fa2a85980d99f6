/*
 * Lists hold typed entries addressed by index from 0. A process message carries a name and one
 * argument list, and so moves data between the browser and a renderer. GetArgumentList hands out
 * the message's own list, so a sender fills in the arguments in place after Create. Lists and
 * messages here are never read-only and always valid.
 */
#pragma once
// Value lists and process messages: what travels between the browser and a renderer.
#include <string>
#include <variant>
#include <vector>

#include "cef_base.h"

class CEFHOST_API CefListValue : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefListValue> Create();

  virtual bool IsValid() { return true; }
  virtual bool IsReadOnly() { return false; }
  // Gives a separate list, so later changes to either one leave the other alone.
  virtual CefRefPtr<CefListValue> Copy();
  virtual bool SetSize(size_t size);
  virtual size_t GetSize();
  virtual bool Clear();
  virtual bool Remove(size_t index);
  virtual CefValueType GetType(size_t index);
  virtual bool GetBool(size_t index);
  virtual int GetInt(size_t index);
  virtual double GetDouble(size_t index);
  // Empty for a value that is not a string.
  virtual CefString GetString(size_t index);
  virtual bool SetNull(size_t index);
  virtual bool SetBool(size_t index, bool value);
  virtual bool SetInt(size_t index, int value);
  virtual bool SetDouble(size_t index, double value);
  virtual bool SetString(size_t index, const CefString& value);

  // One entry; monostate is the null value.
  using Entry = std::variant<std::monostate, bool, int, double, std::wstring>;
  // Gives the storage itself; changes through it do not pass through the setters.
  std::vector<Entry>& entries() { return entries_; }

 private:
  // Stores `value` at `index` for the setters.
  bool Put(size_t index, Entry value);
  std::vector<Entry> entries_;
  IMPLEMENT_REFCOUNTING(CefListValue);
};

// Only named so that signatures match; holds nothing.
class CEFHOST_API CefDictionaryValue : public virtual CefBaseRefCounted {
 public:
  // Holds no entries and has no methods to read or write any.
  static CefRefPtr<CefDictionaryValue> Create();
  IMPLEMENT_REFCOUNTING(CefDictionaryValue);
};

class CEFHOST_API CefProcessMessage : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  virtual bool IsValid() { return true; }
  virtual bool IsReadOnly() { return false; }
  virtual CefRefPtr<CefProcessMessage> Copy();
  virtual CefString GetName() { return name_; }
  // Returns the message's own list, not a copy: adding to it changes the message.
  virtual CefRefPtr<CefListValue> GetArgumentList() { return args_; }

 private:
  // Private, so a message is made only through Create.
  explicit CefProcessMessage(const CefString& name);
  CefString name_;
  CefRefPtr<CefListValue> args_;
  IMPLEMENT_REFCOUNTING(CefProcessMessage);
};
