// Command lines: this process's own, and the switches the framework reads and writes.
#include <fstream>
#include <iterator>

#include "cef_app.h"

namespace {

// Strips every leading dash, so "--foo", "-foo" and "foo" name the same switch; "---x" becomes "x"
// and "--" becomes empty.
std::string SwitchName(std::string name) {
  while (!name.empty() && name.front() == '-') name.erase(0, 1);
  return name;
}

}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CefCommandLine(); }

// Reads this process's arguments from /proc/self/cmdline, where each ends in a NUL: "app\0--a=1\0"
// gives {"app", "--a=1"}. The final NUL leaves start equal to the size, so no empty entry is
// added. An unreadable file gives no arguments, and InitFromArgv then leaves the line empty.
CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  // The pointers point into `args`, which lives until the return; InitFromArgv copies the text
  // into its own strings.
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  CefRefPtr<CefCommandLine> line = CreateCommandLine();
  line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return line;
}

// Clears everything first, so a second call replaces the line rather than adding to it. A bare
// "--" makes each later item an argument. "--name=value" splits at the first '=', so "--a=b=c"
// gives name "a" and value "b=c", and "--name" gets an empty value. "-x" and anything after "--"
// are kept as arguments.
void CefCommandLine::InitFromArgv(int argc, const char* const* argv) {
  program_.clear();
  switches_.clear();
  arguments_.clear();
  if (argc <= 0 || !argv) return;
  program_ = argv[0] ? argv[0] : "";
  bool onlyArguments = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (!onlyArguments && arg == "--") {
      onlyArguments = true;
    } else if (!onlyArguments && arg.size() > 2 && arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      switches_.emplace_back(arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2),
                             eq == std::string::npos ? std::string() : arg.substr(eq + 1));
    } else {
      arguments_.push_back(arg);
    }
  }
}

CefString CefCommandLine::GetProgram() { return program_; }
void CefCommandLine::SetProgram(const CefString& program) { program_ = program.ToString(); }

// A linear search; the name is stripped of dashes first, so "--foo" and "foo" both find foo.
bool CefCommandLine::HasSwitch(const CefString& name) {
  const std::string n = SwitchName(name.ToString());
  for (const auto& s : switches_)
    if (s.first == n) return true;
  return false;
}

// A missing switch and one given with no value both give an empty string.
CefString CefCommandLine::GetSwitchValue(const CefString& name) {
  const std::string n = SwitchName(name.ToString());
  // The last one given wins, as on a real command line.
  for (auto it = switches_.rbegin(); it != switches_.rend(); ++it)
    if (it->first == n) return it->second;
  return CefString();
}

void CefCommandLine::AppendSwitch(const CefString& name) { AppendSwitchWithValue(name, CefString()); }

void CefCommandLine::AppendSwitchWithValue(const CefString& name, const CefString& value) {
  const std::string n = SwitchName(name.ToString());
  // A name that is empty once its dashes are gone, such as "--", is dropped.
  if (!n.empty()) switches_.emplace_back(n, value.ToString());
}

void CefCommandLine::AppendArgument(const CefString& argument) { arguments_.push_back(argument.ToString()); }

// Program first, then switches in the order they were added, then arguments. A switch with an
// empty value is written bare, as "--name" with no '='.
std::vector<std::string> CefCommandLine::Argv() {
  std::vector<std::string> argv{program_};
  for (const auto& [name, value] : switches_) argv.push_back(value.empty() ? "--" + name : "--" + name + "=" + value);
  for (const auto& a : arguments_) argv.push_back(a);
  return argv;
}

// Joins with single spaces and no quoting: {"app", "--a=1", "x"} gives "app --a=1 x".
CefString CefCommandLine::GetCommandLineString() {
  std::string text;
  for (const auto& a : Argv()) {
    if (!text.empty()) text += ' ';
    text += a;
  }
  return text;
}
