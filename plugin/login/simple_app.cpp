// The application object: the helper program lies beside the plug-in library.
#include "login/simple_app.h"

namespace ostrivel {
namespace {
constexpr wchar_t kHelperProgram[] = L"max_ostrivel_webprocess";
}

// Only '/' separates: "C:/x/lib.dlu" gives "C:/x/max_ostrivel_webprocess"; with no '/' the folder
// is empty and the result starts with '/'.
std::wstring HelperProgramBeside(const std::wstring& libraryPath) {
  const auto slash = libraryPath.rfind(L'/');
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : libraryPath.substr(0, slash);
  return folder + L"/" + kHelperProgram;
}

void SimpleApp::OnBeforeCommandLineProcessing(const CefString& processType,
                                              CefRefPtr<CefCommandLine> commandLine) {
  // An empty process type is the browser process itself; only its command line gets the switch.
  if (!processType.empty() || !commandLine) return;
  wchar_t path[MAX_PATH] = {};
  // The path is that of module_, the handle given to the constructor.
  GetModuleFileNameW(module_, path, MAX_PATH);
  commandLine->AppendSwitchWithValue("--browser-subprocess-path", HelperProgramBeside(path));
}

}  // namespace ostrivel
