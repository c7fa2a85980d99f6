// The stand-in's start-up: loading global utility plug-ins as 3ds Max does
// (library, SDK version, classes, action tables, create, Start), hotkeys, and
// shutdown (Stop, DeleteThis).
#include <dlfcn.h>

#include <cstdio>
#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include "maxhost_control.h"
#include "maxsdk.h"
#include "startup_session.h"

namespace {

using LibVersionFn = ULONG();
using LibNumberClassesFn = int();
using LibClassDescFn = ClassDesc*(int);
using LibDescriptionFn = const MCHAR*();

// The session's state: the SDK version that later loads are checked against, and the plug-in
// objects that ShutDown will stop and delete.
struct Session {
  unsigned int sdkVersion = 0x61A83E00;  // 3ds Max 2023
  std::vector<GUP*> started;             // plug-in objects, in start order
};

// Allocated on first use and never deleted, so no destructor runs at process exit and the session
// stays reachable while other static objects are torn down.
Session& TheSession() {
  static auto* session = new Session;
  return *session;
}

// Reports on standard error why a load failed and gives the non-zero result that
// MaxHost_LoadPlugin returns for every refusal.
int Refuse(const char* path, const std::string& reason) {
  std::fprintf(stderr, "3ds Max stand-in: cannot load plug-in %s: %s\n", path, reason.c_str());
  return 1;
}

// Eight upper-case hex digits after 0x, e.g. 0x00ABCDEF; those ten characters plus the terminator
// fit the buffer.
std::string Hex(unsigned int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Registers the class's action tables and, for a global utility plug-in,
// creates and starts its object. An empty text when all went well.
std::string StartClass(ClassDesc* desc) {
  IActionManager* actions = maxhost::ActionManager();
  // Tables are registered for every class, not only global utility ones; with the action manager
  // taken away the loop does not run and the tables are skipped without a refusal.
  for (int t = 0; actions && t < desc->NumActionTables(); ++t) {
    if (ActionTable* table = desc->GetActionTable(t)) actions->RegisterActionTable(table);
  }
  if (desc->SuperClassID() != GUP_CLASS_ID) return {};
  auto* plugin = static_cast<GUP*>(desc->Create(FALSE));
  if (!plugin) return "its class did not create a plug-in object";
  // A plug-in that answers anything but GUPRESULT_KEEP is deleted at once, and the load still
  // counts as successful; kept ones are recorded so ShutDown can stop them.
  if (plugin->Start() == GUPRESULT_KEEP) {
    TheSession().started.push_back(plugin);
  } else {
    plugin->DeleteThis();
  }
  return {};
}

// Splits on '+' and upper-cases each part, so case does not matter: every part but the last must
// be Shift, Ctrl, Control or Alt, and the last is the key. "ctrl+f5" sets FCONTROL, then F5 gives
// n = 5 and key 0x74; "Shift+w" gives FSHIFT and key 'W'. An empty part, as in "Shift+" or
// "Shift++W", fails.
bool ParseKeys(const std::string& keys, BYTE& modifiers, WORD& key) {
  modifiers = 0;
  key = 0;
  std::string rest = keys;
  for (;;) {
    const size_t plus = rest.find('+');
    std::string token = rest.substr(0, plus);
    for (char& c : token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (plus == std::string::npos) {
      if (token.size() == 1 && std::isalnum(static_cast<unsigned char>(token[0]))) {
        key = static_cast<WORD>(token[0]);
      } else if (token.size() >= 2 && token[0] == 'F' && token.find_first_not_of("0123456789", 1) == std::string::npos &&
                 token.size() <= 3) {
        // Only reached with one or two digits after F, so stoi cannot overflow; F0 and F13 to F99
        // fail the range check.
        const int n = std::stoi(token.substr(1));
        if (n < 1 || n > 12) return false;
        key = static_cast<WORD>(0x70 + n - 1);  // VK_F1 on
      } else {
        return false;
      }
      return true;
    }
    // Modifiers are OR-ed into the mask, so repeating one changes nothing.
    if (token == "SHIFT") modifiers |= FSHIFT;
    else if (token == "CTRL" || token == "CONTROL") modifiers |= FCONTROL;
    else if (token == "ALT") modifiers |= FALT;
    else return false;
    rest = rest.substr(plus + 1);
  }
}

}  // namespace

// Any value is accepted; it applies to plug-ins loaded afterwards, not to those already started.
MAXHOST_C_API int MaxHost_SetSdkVersion(unsigned int version) {
  TheSession().sdkVersion = version;
  return 0;
}

MAXHOST_C_API int MaxHost_LoadPlugin(const char* path) {
  if (!path || !*path) return Refuse("(none)", "no path given");
  // Plug-ins stay loaded for the life of the process, as in 3ds Max.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) return Refuse(path, dlerror());
  // All four entry points must be exported; on a missing one or a version mismatch the library is
  // closed again before any of its classes is used.
  auto* version = reinterpret_cast<LibVersionFn*>(dlsym(library, "LibVersion"));
  auto* count = reinterpret_cast<LibNumberClassesFn*>(dlsym(library, "LibNumberClasses"));
  auto* classDesc = reinterpret_cast<LibClassDescFn*>(dlsym(library, "LibClassDesc"));
  auto* description = reinterpret_cast<LibDescriptionFn*>(dlsym(library, "LibDescription"));
  if (!version || !count || !classDesc || !description) {
    dlclose(library);
    return Refuse(path, "not a 3ds Max plug-in (LibVersion, LibNumberClasses, LibClassDesc or LibDescription missing)");
  }
  const unsigned int host = TheSession().sdkVersion;
  // Comparing after the shift ignores only the lowest byte: 0x11223344 against 0x112233FF passes,
  // against 0x11224344 is refused.
  const unsigned int built = version();
  // Release and API number must match; the SDK revision may differ.
  if ((built >> 8) != (host >> 8)) {
    dlclose(library);
    return Refuse(path, "built for SDK version " + Hex(built) + ", this host is " + Hex(host));
  }
  // Exceptions from the plug-in's own code (class lookup, Create, Start) become refusals instead
  // of crossing the C boundary to the caller.
  try {
    // Classes are handled in index order and null descriptors are skipped; the first problem ends
    // the load, with the classes before it already started.
    for (int i = 0; i < count(); ++i) {
      ClassDesc* desc = classDesc(i);
      if (!desc) continue;
      const std::string problem = StartClass(desc);
      if (!problem.empty()) return Refuse(path, problem);
    }
  } catch (const std::exception& e) {
    return Refuse(path, std::string("start-up threw: ") + e.what());
  } catch (...) {
    return Refuse(path, "start-up threw");
  }
  return 0;
}

MAXHOST_C_API int MaxHost_PressHotkey(const char* keys) {
  BYTE modifiers;
  WORD key;
  // A null or unparsable key text gives -1 without running any action.
  if (!keys || !ParseKeys(keys, modifiers, key)) return -1;
  return maxhost::PressKey(modifiers, key);
}

MAXHOST_C_API void MaxHost_ShutDown(void) {
  std::vector<GUP*> started;
  // Swapping first empties the session's list before any Stop runs, so a later ShutDown finds
  // nothing to stop again.
  started.swap(TheSession().started);
  for (auto it = started.rbegin(); it != started.rend(); ++it) {
    (*it)->Stop();
    (*it)->DeleteThis();
  }
  // With the plug-ins gone, the host's own state returns to its start-up form: the usual menu bar
  // (count -1) and both managers available.
  maxhost::ResetActions();
  maxhost::ResetMenus(-1);
  maxhost::SetManagersAvailable(true, true);
}

MAXHOST_C_API void MaxHost_SetManagers(int actionManager, int menuManager) {
  // Any non-zero value gives a manager back; 0 makes GetActionManager or GetMenuManager return
  // null.
  maxhost::SetManagersAvailable(actionManager != 0, menuManager != 0);
}
