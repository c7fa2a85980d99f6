// The path configuration manager: the current project folder, set by the control surface.
#include <filesystem>
#include <mutex>

#include "maxhost_control.h"
#include "maxsdk.h"
#include "text.h"

namespace {

// Keeps the current project folder in one instance that is never deleted, shared by SDK callers
// through GetPathConfigMgr and by MaxHost_SetProjectFolder, with a mutex around each read and
// write. The folder starts at a default under the system temporary folder and goes back to it
// whenever it is set with null.
class HostPathConfig : public IPathConfigMgr {
 public:
  const MaxSDK::Util::Path& GetCurrentProjectFolder() const override {
    std::lock_guard lock(mutex_);
    return folder_;
  }
  void Set(const wchar_t* folder) {
    std::lock_guard lock(mutex_);
    folder_ = MaxSDK::Util::Path(folder ? folder : Default().c_str());
  }
  static std::wstring Default() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    // When the temporary folder cannot be found, /tmp is used, so the default path is never empty.
    if (error) base = "/tmp";
    return ostrivel::WideFromPath(base / "maxhost" / "Documents" / "3ds Max 2023");
  }

 private:
  mutable std::mutex mutex_;
  MaxSDK::Util::Path folder_{Default().c_str()};
};

HostPathConfig& ThePathConfig() {
  static HostPathConfig* config = new HostPathConfig;
  return *config;
}

}  // namespace

MaxSDK::Util::Path::Path(const MCHAR* path) : path_(path ? path : L"") {}
const MCHAR* MaxSDK::Util::Path::GetCStr() const { return path_.c_str(); }

IPathConfigMgr::~IPathConfigMgr() = default;
IPathConfigMgr* IPathConfigMgr::GetPathConfigMgr() { return &ThePathConfig(); }

MAXHOST_C_API void MaxHost_SetProjectFolder(const char* folder) {
  // A null folder restores the default instead of being converted from UTF-8.
  if (!folder) return ThePathConfig().Set(nullptr);
  ThePathConfig().Set(ostrivel::WideFromUtf8(folder).c_str());
}
