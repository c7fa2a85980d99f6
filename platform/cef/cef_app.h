/*
 * Declares what an embedding application gives the framework: an app object whose hooks hand out
 * per-process handlers, a command line, start-up arguments and settings. A program calls
 * CefExecuteProcess first; only when it returns -1, in the browser process, does it go on to
 * CefInitialize with its settings and app, and it ends with CefShutdown. Every hook here is a
 * virtual with an empty or null default, so an application overrides only what it uses. Settings
 * are a zeroed C struct wrapped by CefStructBase, which copies and frees the string fields that
 * CefSettingsTraits names.
 */
#pragma once
// The application object, its process handlers, the command line, settings and start-up.
#include <map>
#include <vector>

#include "cef_browser.h"
#include "cef_client.h"
#include "cef_v8.h"

// Holds the program, the switches and the plain arguments as separate lists; Argv joins them in
// that order.
class CEFHOST_API CefCommandLine : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The command line of this process.
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  virtual bool IsValid() { return true; }
  virtual bool IsReadOnly() { return false; }
  virtual void InitFromArgv(int argc, const char* const* argv);
  virtual CefString GetProgram();
  virtual void SetProgram(const CefString& program);
  // Names are given with or without their leading dashes.
  virtual bool HasSwitch(const CefString& name);
  virtual CefString GetSwitchValue(const CefString& name);
  virtual void AppendSwitch(const CefString& name);
  virtual void AppendSwitchWithValue(const CefString& name, const CefString& value);
  virtual void AppendArgument(const CefString& argument);
  virtual CefString GetCommandLineString();
  // argv form: program, then "--name=value" switches, then arguments.
  std::vector<std::string> Argv();

 private:
  std::string program_;
  // Name/value pairs in a vector rather than a map, so they stay in the order they are stored.
  std::vector<std::pair<std::string, std::string>> switches_;
  std::vector<std::string> arguments_;
  IMPLEMENT_REFCOUNTING(CefCommandLine);
};

class CefSchemeRegistrar;
// Has no members of its own: GetResourceBundleHandler returning null is the usual case.
class CefResourceBundleHandler : public virtual CefBaseRefCounted {};

// Browser-process hooks; both default to doing nothing.
class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnContextInitialized() {}
  virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine>) {}
};

class CefRenderProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnWebKitInitialized() {}
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefDictionaryValue>) {}
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser>) {}
  // Null by default: no load callbacks from the renderer side.
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }
  virtual void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>) {}
  virtual void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>) {}
  virtual void OnUncaughtException(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>,
                                   const CefString& /*message*/) {}
  virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}
  // Returning true marks the message as handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                        CefProcessId /*source_process*/,
                                        CefRefPtr<CefProcessMessage>) {
    return false;
  }
};

// The defaults return null handlers, so an app with no overrides gets no process callbacks.
class CefApp : public virtual CefBaseRefCounted {
 public:
  virtual void OnBeforeCommandLineProcessing(const CefString& /*process_type*/,
                                             CefRefPtr<CefCommandLine> /*command_line*/) {}
  virtual void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar>) {}
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

struct CefMainArgs {
  CefMainArgs() = default;
  // Explicit, so a bare HINSTANCE never turns into a CefMainArgs by accident.
  explicit CefMainArgs(HINSTANCE hInstance) : instance(hInstance) {}
  HINSTANCE instance = nullptr;
};

// Severities rise by one from DEFAULT (0) to FATAL (5); DISABLE stands apart from that run.
enum cef_log_severity_t {
  LOGSEVERITY_DEFAULT = 0,
  LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_FATAL,
  LOGSEVERITY_DISABLE = 99,
};

struct cef_settings_t {
  // Set by Init to sizeof(cef_settings_t) once the struct has been zeroed.
  size_t size;
  int no_sandbox;
  cef_string_t browser_subprocess_path;
  int multi_threaded_message_loop;
  int external_message_pump;
  int windowless_rendering_enabled;
  int command_line_args_disabled;
  cef_string_t cache_path;
  cef_string_t root_cache_path;
  int persist_session_cookies;
  cef_string_t user_agent;
  cef_string_t locale;
  cef_string_t log_file;
  cef_log_severity_t log_severity;
  int remote_debugging_port;
  uint32_t background_color;
};

struct CefSettingsTraits {
  using struct_type = cef_settings_t;
  // Must list every cef_string_t field: CefStructBase::Copy memcpys the whole struct, so any
  // unlisted string would share its buffer with the source and never be freed by ClearStrings.
  static constexpr cef_string_t cef_settings_t::*kStrings[] = {
      &cef_settings_t::browser_subprocess_path, &cef_settings_t::cache_path, &cef_settings_t::root_cache_path,
      &cef_settings_t::user_agent, &cef_settings_t::locale, &cef_settings_t::log_file};
  // Runs after the memset, so every other field starts at zero or empty.
  static void Init(struct_type* s) { s->size = sizeof(struct_type); }
};
using CefSettings = CefStructBase<CefSettingsTraits>;

// In a sub-process (a "--type" switch on the command line): runs it and returns its exit code.
// In the browser process: -1 at once.
CEFHOST_API int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                                  void* windows_sandbox_info);
// Called in the browser process once CefExecuteProcess has returned -1; false means the framework
// did not start.
CEFHOST_API bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                               CefRefPtr<CefApp> application, void* windows_sandbox_info);
// Closes every browser, ends the renderers and the framework's threads.
CEFHOST_API void CefShutdown();
CEFHOST_API void CefEnableHighDPISupport();
