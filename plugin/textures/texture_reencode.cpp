#include "textures/texture_reencode.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "export_guard.h"
#include "regular_file.h"
#include "runtime/returned_memory_registry.h"
#include "text.h"
#include "text/base64.h"
#include "text/md5_hex.h"

namespace ostrivel {
namespace {

// Larger files are not textures a scene would hold; the bound also keeps the
// size within what the decoder takes.
constexpr size_t kMaxTextureBytes = size_t(1) << 30;

// The file name's extension with its dot; "" when the name has no dot or only
// a leading one.
std::string ExtensionOf(const std::wstring& widePath) {
  const std::string narrow = Utf8FromWide(widePath);
  return std::filesystem::path(narrow).extension().string();
}

}  // namespace

void ReencodeTexture(const std::string& path, const std::string& suffix, std::string& md5,
                     std::string& ext, std::string& base64) {
  try {
    // Malformed UTF-8 would name some other file after conversion.
    if (!IsValidUtf8(path)) return;
    const std::wstring widePath = WideFromUtf8(path);
    const std::string filePath = Utf8FromWide(widePath);  // the file system's form
    struct stat info{};
    if (::stat(filePath.c_str(), &info) != 0) return;

    ext = ExtensionOf(widePath);
    // A FIFO or a device would hang the read or never end it.
    const auto bytes = ReadRegularFile(filePath, kMaxTextureBytes);
    if (!bytes) return;
    // 8-bit three-channel colour: alpha dropped, 16-bit samples reduced.
    const cv::Mat image = cv::imdecode(
        cv::_InputArray(reinterpret_cast<const unsigned char*>(bytes->data()),
                        static_cast<int>(bytes->size())),
        cv::IMREAD_COLOR);
    if (image.empty()) return;

    std::vector<unsigned char> encoded;
    // An encoder that reports failure or writes nothing fails the texture
    // rather than passing an empty image on as a good one.
    if (!cv::imencode(ext, image, encoded) || encoded.empty()) return;
    base64 = Base64Encode(encoded.data(), encoded.size(), false);
    md5 = Md5Hex(base64 + suffix);
  } catch (const std::exception&) {
    // The texture fails; the outputs keep what was set before.
  }
}

void ProcessTextureTask(TextureBatch& batch, int i) {
  const std::string path = TextArg(batch.paths ? batch.paths[i] : nullptr);
  std::string md5, ext, base64;
  ReencodeTexture(path, batch.suffix, md5, ext, base64);

  // new TextureRecord[1]: freed by RowArrayRegistry's array form.
  TextureRecord* record = new TextureRecord[1]{};
  RowArrayRegistry().Add(record);
  record->path = CopyStringToTextureRegistry(path.c_str());
  // Three separate copies either way, so every field is its own block.
  const bool succeeded = !md5.empty();
  record->md5 = CopyStringToTextureRegistry(succeeded ? md5.c_str() : "");
  record->ext = CopyStringToTextureRegistry(succeeded ? ext.c_str() : "");
  record->base64 = CopyStringToTextureRegistry(succeeded ? base64.c_str() : "");

  std::lock_guard lock(batch.mutex);
  batch.results[i] = record;
}

}  // namespace ostrivel
