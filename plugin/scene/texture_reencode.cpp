#include "texture_reencode.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "base64.h"
#include "export_guard.h"
#include "md5_hex.h"
#include "returned_memory_registry.h"
#include "text.h"

namespace {

// The whole file, read once. Throws when it cannot be read (a folder, a
// read error), so that an unreadable file fails the texture.
std::vector<unsigned char> ReadWholeFile(const std::string& path, size_t sizeHint) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open texture file");
  std::vector<unsigned char> bytes;
  // One spare byte, so that a file of exactly sizeHint bytes ends in one read.
  size_t chunk = sizeHint + 1;
  for (;;) {
    const size_t used = bytes.size();
    bytes.resize(used + chunk);
    in.read(reinterpret_cast<char*>(bytes.data() + used), static_cast<std::streamsize>(chunk));
    bytes.resize(used + static_cast<size_t>(in.gcount()));
    if (in.bad()) throw std::runtime_error("cannot read texture file");
    if (in.eof()) return bytes;
    chunk = 1 << 20;  // the file grew since it was stat'ed
  }
}

// The file name's extension with its dot; "" when the name has no dot or only
// a leading one.
std::string ExtensionOf(const std::wstring& widePath) {
  const std::string narrow = ostrivel::Utf8FromWide(widePath);
  return std::filesystem::path(narrow).extension().string();
}

}  // namespace

void ReencodeTexture(const std::string& path, const std::string& suffix, std::string& md5,
                     std::string& ext, std::string& base64) {
  try {
    // Malformed UTF-8 would name some other file after conversion.
    if (!ostrivel::IsValidUtf8(path)) return;
    const std::wstring widePath = ostrivel::WideFromUtf8(path);
    const std::string filePath = ostrivel::Utf8FromWide(widePath);  // the file system's form
    struct stat info{};
    if (::stat(filePath.c_str(), &info) != 0) return;

    ext = ExtensionOf(widePath);
    const std::vector<unsigned char> bytes =
        ReadWholeFile(filePath, info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0);
    // 8-bit three-channel colour: alpha dropped, 16-bit samples reduced.
    const cv::Mat image = cv::imdecode(bytes, cv::IMREAD_COLOR);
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
  const std::string path = ostrivel::TextArg(batch.paths ? batch.paths[i] : nullptr);
  std::string md5, ext, base64;
  ReencodeTexture(path, batch.suffix, md5, ext, base64);

  // new TextureRecord[1]: freed by RowArrayRegistry's array form.
  TextureRecord* record = new TextureRecord[1]{};
  try {
    RowArrayRegistry().Add(record);
  } catch (...) {
    delete[] record;
    throw;
  }
  record->path = CopyStringToTextureRegistry(path.c_str());
  // Three separate copies either way, so every field is its own block.
  const bool succeeded = !md5.empty();
  record->md5 = CopyStringToTextureRegistry(succeeded ? md5.c_str() : "");
  record->ext = CopyStringToTextureRegistry(succeeded ? ext.c_str() : "");
  record->base64 = CopyStringToTextureRegistry(succeeded ? base64.c_str() : "");

  std::lock_guard lock(batch.mutex);
  batch.results[i] = record;
}
