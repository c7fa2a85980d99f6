#pragma once
// Texture files re-encoded in the format of their own extension, as base64
// text with its MD5, for the scripting side's texture upload.
#include <mutex>
#include <string>

namespace ostrivel {

// One texture's result as the scripting side reads it: four NUL-terminated
// texts, each a copy in TextureStringRegistry. A failed texture has only its
// path; md5, ext and base64 are "".
struct TextureRecord {
  char* path;
  char* md5;
  char* ext;
  char* base64;
};

// The texture at `path` (UTF-8) decoded to 8-bit colour and encoded again by
// its extension: ext with its dot, base64 of the new bytes, md5 of base64
// followed by `suffix`. Fills the outputs as far as it gets; never throws a
// standard exception. md5 is empty unless the texture succeeded.
void ReencodeTexture(const std::string& path, const std::string& suffix, std::string& md5,
                     std::string& ext, std::string& base64);

// The part of one ProcessTextures call its tasks share. Everything here must
// outlive the call's pool.
struct TextureBatch {
  char** paths;  // the caller's paths; a null array or entry reads as ""
  std::string suffix;
  TextureRecord** results;  // one slot per path
  std::mutex mutex;         // guards the slots of results
};

// The task queued for paths[i]: re-encodes it and stores its registered
// record in results[i].
void ProcessTextureTask(TextureBatch& batch, int i);

}  // namespace ostrivel
