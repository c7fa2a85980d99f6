// Texture re-encoding and the V-Ray script text: in process over image files
// made here with OpenCV, and through the plug-in library loaded with dlopen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <string>
#include <vector>

#include "bpy_tree.h"
#include "maxhost_control.h"
#include "nodes/vray_export.h"
#include "runtime/max_ostrivel_exports.h"
#include "runtime/returned_memory_registry.h"
#include "text/md5_hex.h"
#include "textures/texture_reencode.h"

using namespace ostrivel;

#if defined(__SANITIZE_THREAD__)
// Debian's OpenCV codecs load GDAL, which takes two of its own mutexes in both
// orders while it sets up; ThreadSanitizer reports that inside GDAL.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  // ThreadSanitizer reads this text as suppression rules, one per line; this rule silences
  // deadlock reports whose stack passes through the named library.
  return "deadlock:libgdal.so\n";
}
#endif

namespace testsupport {
namespace {

using ProcessTexturesFn = decltype(ProcessTextures);

// Suffix passed to every ProcessTextures call here; each good record's md5 must be the hash of its
// base64 text with this suffix appended.
const char kSuffix[] = "stream-42";

// Standard base64 decoding that throws std::invalid_argument on a length that is not a multiple of
// four, on a character outside the alphabet, or on misplaced padding; the tests use it to turn a
// record's base64 back into file bytes for OpenCV.
std::vector<unsigned char> Base64Decode(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Only whole four-character groups are read, so an empty string gives an empty vector and a
  // three-character string throws.
  if (text.size() % 4 != 0) throw std::invalid_argument("base64 length");
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i < text.size(); i += 4) {
    unsigned value = 0;
    int pad = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      const size_t digit = kAlphabet.find(c);
      // '=' counts as padding only in the last group and only in its third or fourth place;
      // anywhere else it is not in the alphabet, so it throws.
      const bool padding = c == '=' && i + 4 == text.size() && k >= 2;
      // Once padding has begun, any later real digit throws, so a last group with '=' in third
      // place and a digit in fourth is rejected.
      if (!padding && (pad > 0 || digit == std::string::npos))
        throw std::invalid_argument("base64 digit");
      pad += padding;
      // Each character adds six bits, so four characters fill 24 bits; padding adds zero bits.
      value = value << 6 | (padding ? 0 : static_cast<unsigned>(digit));
    }
    // Bytes are taken from the top of the 24 bits downward; a last group with one '=' yields two
    // bytes, with two '=' one byte.
    for (int k = 0; k < 3 - pad; ++k) bytes.push_back(static_cast<unsigned char>(value >> (16 - 8 * k)));
  }
  return bytes;
}

// Raw bytes of the file on disk, compared with a record's decoded bytes to show the texture was
// encoded anew rather than copied.
std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Equal only when size, type and every channel value match; size and type are checked first
// because cv::norm of two arrays needs them to agree.
bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Odd sizes and noise, so that row padding and compression both matter.
cv::Mat Noise(int type, int seed) {
  // Rows of 37 three-byte pixels are 111 bytes, not a multiple of four, so any format that pads
  // rows has to do so.
  cv::Mat image(23, 37, type);
  cv::RNG rng(seed);
  // The upper bound is exclusive, so 8-bit values span 0..255 and 16-bit values 0..65535; the
  // fixed seed gives the same image on every run.
  rng.fill(image, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
  return image;
}

cv::Mat FirstThreeChannels(const cv::Mat& bgra) {
  cv::Mat bgr(bgra.size(), CV_8UC3);
  // Pairs of source and destination channel indices, 0 to 0, 1 to 1 and 2 to 2; the fourth source
  // channel, alpha, is not copied.
  const int pairs[] = {0, 0, 1, 1, 2, 2};
  cv::mixChannels(&bgra, 1, &bgr, 1, pairs, 3);
  return bgr;
}

// What a texture should come back as. `pixels` empty: the texture fails.
struct TextureCase {
  std::string label;
  std::string name;  // below the test folder
  std::string ext;
  cv::Mat pixels;    // the decoded result, compared exactly
  bool freshEncoding = true;  // the bytes differ from the file's own
};

// Fixture whose files and case table are built once for the suite and shared by its tests, while
// each test starts and ends with empty memory registries.
class Textures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(NewTempDir("textures"));
    cases_ = new std::vector<TextureCase>();
    // Seventeen cases are built below: seven that must come back as pixels and ten that must fail
    // with empty md5, ext and base64.
    const cv::Mat rgb = Noise(CV_8UC3, 1);
    const cv::Mat rgba = Noise(CV_8UC4, 2);
    const cv::Mat deep = Noise(CV_16UC3, 3);
    // Stored uncompressed, so that a copy of the file's bytes cannot pass for
    // a fresh PNG.
    const std::vector<int> storedFlat = {cv::IMWRITE_PNG_COMPRESSION, 0};
    Write("plain.png", rgb, storedFlat);
    Write("photo.jpg", rgb);
    Write("alpha.png", rgba, storedFlat);
    // A 16-bit three-channel PNG; imread with default flags turns it into 8-bit, which is what its
    // case expects back.
    Write("deep.png", deep);
    // Written with default compression, so a re-encode may give the very same bytes; this case and
    // map.v2.png are therefore marked not fresh.
    Write("текстура.png", rgb);
    Write("map.v2.png", rgb);
    // Copies of the uncompressed PNG under other names: the .bmp one must still decode and come
    // back in the format of its extension, the others have names that must fail.
    fs::copy_file(*dir_ / "plain.png", *dir_ / "png-inside.bmp");
    fs::copy_file(*dir_ / "plain.png", *dir_ / "noextension");
    fs::copy_file(*dir_ / "plain.png", *dir_ / ".png");
    fs::copy_file(*dir_ / "plain.png", *dir_ / "unknown.xyz");
    // On Linux a file name is a byte string, so two bytes that are not valid UTF-8 can still name
    // a file.
    fs::copy_file(*dir_ / "plain.png", *dir_ / "bad\xff\xfename.png");
    // A text file with an image extension, so it must fail at decoding rather than at naming.
    std::ofstream(*dir_ / "notes.png") << "not an image";
    // The stream's constructor creates the file and its destructor closes it at the end of the
    // statement, leaving it empty.
    std::ofstream(*dir_ / "empty.png");
    fs::create_directory(*dir_ / "folder.png");
    // Reading these would wait for a writer, or never end.
    ASSERT_EQ(mkfifo((*dir_ / "pipe.png").c_str(), 0600), 0);
    // A symbolic link to a device that yields zero bytes without end.
    fs::create_symlink("/dev/zero", *dir_ / "zero.png");

    // A JPEG comes back as OpenCV's own decode and re-encode of the file.
    std::vector<unsigned char> jpeg;
    // imread with default flags gives 8-bit BGR, which is then encoded as JPEG with OpenCV's
    // defaults; JPEG is lossy, so the pixels expected back are those of this second encoding, not
    // those of rgb.
    ASSERT_TRUE(cv::imencode(".jpg", cv::imread((*dir_ / "photo.jpg").string()), jpeg));
    const cv::Mat reencodedJpeg = cv::imdecode(jpeg, cv::IMREAD_UNCHANGED);

    *cases_ = {
        {"png", "plain.png", ".png", rgb},
        {"jpeg", "photo.jpg", ".jpg", reencodedJpeg},
        {"alpha dropped", "alpha.png", ".png", FirstThreeChannels(rgba)},
        {"16-bit to 8-bit", "deep.png", ".png", cv::imread((*dir_ / "deep.png").string())},
        {"non-ASCII name", "текстура.png", ".png", rgb, false},
        {"last dot wins", "map.v2.png", ".png", rgb, false},
        {"format of the extension", "png-inside.bmp", ".bmp", rgb},
        {"missing file", "missing.png", "", {}},
        {"no extension", "noextension", "", {}},
        {"only a leading dot", ".png", "", {}},
        {"unsupported extension", "unknown.xyz", "", {}},
        {"invalid UTF-8 name", "bad\xff\xfename.png", "", {}},
        {"not an image", "notes.png", "", {}},
        {"empty file", "empty.png", "", {}},
        {"folder", "folder.png", "", {}},
        {"FIFO", "pipe.png", "", {}},
        {"device", "zero.png", "", {}},
    };
  }
  static void TearDownTestSuite() {
    // remove_all deletes the FIFO and the link themselves, not the device the link points to.
    fs::remove_all(*dir_);
    delete cases_;
    delete dir_;
  }
  // Clearing before each test makes the registry sizes a test checks start at zero; clearing after
  // keeps nothing for the next test.
  void SetUp() override { TearDownRegistries(); }
  void TearDown() override { TearDownRegistries(); }

  static void Write(const std::string& name, const cv::Mat& image,
                    const std::vector<int>& params = {}) {
    // An ASSERT in a helper only returns from the helper; the file name is added to the failure
    // message.
    ASSERT_TRUE(cv::imwrite((*dir_ / name).string(), image, params)) << name;
  }
  static std::string PathOf(const std::string& name) { return (*dir_ / name).string(); }

  // Runs `process` over the paths and checks one record per case.
  static void ExpectRecords(ProcessTexturesFn* process, const std::vector<TextureCase>& cases) {
    // The strings live in this vector through the call so argv's pointers stay valid; data() gives
    // the non-const char* the C signature takes.
    std::vector<std::string> paths;
    for (const TextureCase& c : cases) paths.push_back(PathOf(c.name));
    std::vector<char*> argv;
    for (std::string& p : paths) argv.push_back(p.data());
    TextureRecord** records = process(argv.data(), static_cast<int>(argv.size()), kSuffix);
    ASSERT_NE(records, nullptr);
    // records[i] must belong to paths[i], whatever order the work finishes in.
    for (size_t i = 0; i < cases.size(); ++i) ExpectRecord(records[i], paths[i], cases[i]);
  }

  static void ExpectRecord(const TextureRecord* record, const std::string& path,
                           const TextureCase& c) {
    SCOPED_TRACE(c.label);
    ASSERT_NE(record, nullptr);
    // The record carries the path text exactly as it was passed in.
    EXPECT_STREQ(record->path, path.c_str());
    if (c.pixels.empty()) {
      // A failed texture has all three fields as empty strings, not null pointers.
      EXPECT_STREQ(record->md5, "");
      EXPECT_STREQ(record->ext, "");
      EXPECT_STREQ(record->base64, "");
      return;
    }
    EXPECT_STREQ(record->ext, c.ext.c_str());
    const std::string base64 = record->base64;
    // For example, with this file's suffix the expected md5 is Md5Hex(base64 + "stream-42").
    EXPECT_EQ(record->md5, Md5Hex(base64 + kSuffix));
    const std::vector<unsigned char> bytes = Base64Decode(base64);
    // IMREAD_UNCHANGED keeps depth and channel count as encoded, so they must match the expected
    // pixels exactly.
    EXPECT_TRUE(SamePixels(cv::imdecode(bytes, cv::IMREAD_UNCHANGED), c.pixels));
    if (c.freshEncoding) {
      // Differing bytes show the file was re-encoded rather than passed through.
      EXPECT_NE(bytes, ReadBytes(path));
    }
  }

  static fs::path* dir_;
  static std::vector<TextureCase>* cases_;
};
fs::path* Textures::dir_ = nullptr;
std::vector<TextureCase>* Textures::cases_ = nullptr;

// The whole case table in one call, each slot checked against its own case.
TEST_F(Textures, EachPathGetsItsRecordInItsSlot) {
  ExpectRecords(ProcessTextures, *cases_);
}

TEST_F(Textures, BmpAndJpegBytesAreThoseOfTheirFormat) {
  for (const char* name : {"png-inside.bmp", "photo.jpg"}) {
    std::string path = PathOf(name);
    char* argv[] = {path.data()};
    const TextureRecord* record = ProcessTextures(argv, 1, kSuffix)[0];
    const std::vector<unsigned char> bytes = Base64Decode(record->base64);
    ASSERT_GE(bytes.size(), 2u) << name;
    if (std::string(name).ends_with(".bmp")) {
      // "BM" starts every BMP file and the bytes FF D8 start every JPEG stream, so the output
      // format follows the extension even for a PNG inside a .bmp.
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM");
    } else {
      EXPECT_EQ(bytes[0], 0xFF);
      EXPECT_EQ(bytes[1], 0xD8);
    }
  }
}

TEST_F(Textures, ManyPathsOnThePoolLandInOrder) {
  // More textures than workers, each case several times over.
  std::vector<TextureCase> many;
  // Four rounds of the 17 cases give 68 paths in one call.
  for (int round = 0; round < 4; ++round) many.insert(many.end(), cases_->begin(), cases_->end());
  ExpectRecords(ProcessTextures, many);
}

TEST_F(Textures, TheSamePathTwiceGivesTwoEqualRecords) {
  std::string path = PathOf("plain.png");
  char* argv[] = {path.data(), path.data()};
  TextureRecord** records = ProcessTextures(argv, 2, kSuffix);
  ASSERT_NE(records[0], records[1]);
  const auto fields = [](const TextureRecord* r) {
    return std::array<const char*, 4>{r->path, r->md5, r->ext, r->base64};
  };
  for (size_t f = 0; f < 4; ++f) {
    // Pointers differ field by field while the texts match, so each record owns its own copy of
    // every string even for the same path.
    EXPECT_NE(fields(records[0])[f], fields(records[1])[f]) << f;
    EXPECT_STREQ(fields(records[0])[f], fields(records[1])[f]) << f;
  }
  EXPECT_STRNE(records[0]->base64, "");
}

TEST_F(Textures, TheSuffixEntersOnlyTheMd5) {
  std::string path = PathOf("plain.png");
  char* argv[] = {path.data()};
  const TextureRecord* a = ProcessTextures(argv, 1, "one")[0];
  const TextureRecord* b = ProcessTextures(argv, 1, "two")[0];
  const TextureRecord* none = ProcessTextures(argv, 1, nullptr)[0];  // read as ""
  EXPECT_STREQ(a->base64, b->base64);
  EXPECT_EQ(a->md5, Md5Hex(std::string(a->base64) + "one"));
  EXPECT_EQ(b->md5, Md5Hex(std::string(b->base64) + "two"));
  // With no suffix, md5 hashes the base64 text alone.
  EXPECT_EQ(none->md5, Md5Hex(a->base64));
  const std::string md5 = a->md5;
  // MD5 is 128 bits, written as 32 lowercase hex digits.
  EXPECT_EQ(md5.size(), 32u);
  EXPECT_EQ(md5.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(Textures, NoCountGivesARegisteredEmptyArrayAndNoRecords) {
  std::string path = PathOf("plain.png");
  char* argv[] = {path.data()};
  for (int count : {0, -1, -1000}) {
    SCOPED_TRACE(count);
    // Sizes are read before each call, so every round expects exactly one more result array and no
    // new rows or strings.
    const size_t arrays = ResultArrayRegistry().Size();
    const size_t rows = RowArrayRegistry().Size();
    const size_t strings = TextureStringRegistry().Size();
    EXPECT_NE(ProcessTextures(argv, count, kSuffix), nullptr);
    EXPECT_EQ(ResultArrayRegistry().Size(), arrays + 1);
    EXPECT_EQ(RowArrayRegistry().Size(), rows);
    EXPECT_EQ(TextureStringRegistry().Size(), strings);
  }
}

TEST_F(Textures, NullPathsReadAsEmptyAndFail) {
  char* argv[] = {nullptr};
  // Both a null entry and a null array, with a count of 1, give one record of empty texts.
  for (char** paths : {argv, static_cast<char**>(nullptr)}) {
    TextureRecord** records = ProcessTextures(paths, 1, kSuffix);
    ASSERT_NE(records, nullptr);
    ExpectRecord(records[0], "", {"null path", "", "", {}});
  }
}

TEST_F(Textures, ReleaseFreesRecordsAndArraysButKeepsStringsUntilUnload) {
  std::string good = PathOf("plain.png");
  std::string missing = PathOf("missing.png");
  char* argv[] = {good.data(), missing.data()};
  TextureRecord** records = ProcessTextures(argv, 2, kSuffix);
  // One result array, one row per path, and four strings (path, md5, ext, base64) for each of the
  // two records, the missing file's empty ones included.
  EXPECT_EQ(ResultArrayRegistry().Size(), 1u);
  EXPECT_EQ(RowArrayRegistry().Size(), 2u);
  EXPECT_EQ(TextureStringRegistry().Size(), 8u);  // four separate copies per record
  // Copies of the records themselves, so their string pointers can still be read after the rows
  // are released.
  const TextureRecord kept[] = {*records[0], *records[1]};
  const std::string base64 = kept[0].base64;

  // Frees the result array and the rows but leaves the strings registered.
  ReleaseAllMemory();
  EXPECT_EQ(ResultArrayRegistry().Size(), 0u);
  EXPECT_EQ(RowArrayRegistry().Size(), 0u);
  EXPECT_EQ(TextureStringRegistry().Size(), 8u);
  // Still readable (the sanitizer pass would catch a freed block).
  EXPECT_STREQ(kept[0].path, good.c_str());
  EXPECT_EQ(kept[0].base64, base64);
  EXPECT_EQ(kept[0].md5, Md5Hex(base64 + kSuffix));
  EXPECT_STREQ(kept[1].path, missing.c_str());
  EXPECT_STREQ(kept[1].ext, "");

  TearDownRegistries();  // what unload does
  EXPECT_EQ(TextureStringRegistry().Size(), 0u);
}

TEST_F(Textures, ReencodeTextureKeepsTheExtensionOfAnUndecodableFile) {
  std::string md5, ext, base64;
  // Unlike ProcessTextures, whose record for this file has an empty ext in the case table, the
  // direct call leaves ext as taken from the name while md5 and base64 stay empty.
  ReencodeTexture(PathOf("notes.png"), kSuffix, md5, ext, base64);
  EXPECT_EQ(ext, ".png");
  EXPECT_EQ(md5, "");
  EXPECT_EQ(base64, "");
}

// ---- V-Ray script text -------------------------------------------------------

std::vector<std::wstring> Lines(const std::wstring& text) {
  // Starts with one empty line, so text without '\n' gives one line and each '\n' adds one; "a\nb"
  // gives {"a", "b"}, and a trailing '\n' would give an empty last line.
  std::vector<std::wstring> lines(1);
  for (wchar_t c : text) {
    if (c == L'\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

TEST(VRayScript, FormatHas447CharactersAndEightLines) {
  const std::wstring format = kVRayExportFormat;
  // The count includes the two characters of "%s".
  EXPECT_EQ(format.size(), 447u);
  // Eight lines means exactly seven '\n' characters, none at the end.
  EXPECT_EQ(Lines(format).size(), 8u);
  // The first "%s" is also the last '%' in the text.
  EXPECT_EQ(format.find(L"%s"), format.rfind(L"%"));  // the one placeholder
}

TEST(VRayScript, ThePathLandsBetweenTheQuotesAsGiven) {
  const std::vector<std::wstring> keywords = {
      L"separateFiles:True",   L"exportView:False",     L"exportLights:False",
      L"exportGeometry:False", L"exportNodes:False",    L"exportMaterials:True",
      L"exportTextures:True",  L"exportBitmaps:True",   L"exportSelectionOnly:True",
      L"exportSettings:False", L"prefix:\"ostrivel_\"", L"stripPaths:False"};
  // Percent signs in the path are text, not format directives.
  for (const std::wstring path : {L"C:\\exports\\materials.vrscene", L"100%s %d %n.vrscene", L""}) {
    const std::wstring script = VRayExportScript(path.c_str()).data();
    // The two characters of "%s" give way to the path unchanged: 445 characters for the empty
    // path, 464 for the 19-character path with percent signs.
    EXPECT_EQ(script.size(), 447 - 2 + path.size());
    std::wstring call = L"    vrayExportVRScene \"" + path + L"\"";
    // Each keyword follows a run of spaces on the same line as the call.
    for (const std::wstring& k : keywords) call += L"         " + k;
    const std::vector<std::wstring> expected = {
        L"if classof renderers.current == Vray then",
        L"(",
        call,
        L")",
        L"else",
        L"(",
        L"    messageBox \"\u8BF7\u6B63\u786E\u5B89\u88C5\u6216\u8BBE\u7F6EVRay\u6E32\u67D3\u5668!\"",
        L")"};
    EXPECT_EQ(Lines(script), expected);
  }
  // A null path gives the same script as an empty one.
  EXPECT_EQ(std::wstring(VRayExportScript(nullptr).data()), VRayExportScript(L"").data());
}

// ---- Through the plug-in library ---------------------------------------------

class TextureExports : public Textures {
 protected:
  // Order: registries cleared, host reset, a fresh tree holding the four libraries, then the
  // plug-in loaded from that tree's bin folder.
  void SetUp() override {
    Textures::SetUp();
    MaxHost_Reset();
    tree_ = std::make_unique<BpyTree>(
        std::vector<std::string>{"max_ostrivel_2023.so", "libmaxhost.so", "libwinhost.so", "libcefhost.so"});
    lib_ = std::make_unique<LoadedLibrary>(tree_->bin() / "max_ostrivel_2023.so");
  }
  void TearDown() override {
    // The library is unloaded first, which frees its strings, then the host and registries are
    // reset, the reverse of SetUp.
    lib_.reset();
    MaxHost_Reset();
    Textures::TearDown();
  }
  std::unique_ptr<BpyTree> tree_;
  std::unique_ptr<LoadedLibrary> lib_;
};

TEST_F(TextureExports, ProcessTexturesBoundByName) {
  // The function reached by its symbol name must behave like the one linked into the test.
  ExpectRecords(lib_->Get<ProcessTexturesFn>("ProcessTextures"), *cases_);
  ProcessTexturesFn* process = lib_->Get<ProcessTexturesFn>("ProcessTextures");
  // No paths at all, with a zero or negative count, still give a non-null array.
  EXPECT_NE(process(nullptr, 0, kSuffix), nullptr);
  EXPECT_NE(process(nullptr, -5, kSuffix), nullptr);
}

TEST_F(TextureExports, ReleaseAllMemoryLeavesTheStringsUntilUnload) {
  ProcessTexturesFn* process = lib_->Get<ProcessTexturesFn>("ProcessTextures");
  std::string path = PathOf("plain.png");
  char* argv[] = {path.data(), path.data()};
  TextureRecord** records = process(argv, 2, kSuffix);
  const TextureRecord kept = *records[1];
  const std::string base64 = kept.base64;
  ASSERT_FALSE(base64.empty());

  lib_->Get<decltype(ReleaseAllMemory)>("ReleaseAllMemory")();
  // The records are gone; the strings they pointed to are not.
  EXPECT_STREQ(kept.path, path.c_str());
  EXPECT_STREQ(kept.ext, ".png");
  EXPECT_EQ(kept.md5, Md5Hex(base64 + kSuffix));
  EXPECT_EQ(kept.base64, base64);
  // A second release, with no records or arrays left to free.
  lib_->Get<decltype(ReleaseAllMemory)>("ReleaseAllMemory")();
  lib_->Close();  // frees them; the leak check of the sanitizer pass sees none left
}

TEST_F(TextureExports, ExportVRayMaterialsRunsNothing) {
  auto* exportMaterials = lib_->Get<decltype(ExportVRayMaterials)>("ExportVRayMaterials");
  // Paths include one with quotes and newlines, an empty one and null.
  for (const wchar_t* path : {L"C:\\out\\m.vrscene", L"\")\nshellLaunch \"x\" \"\"\n(\"", L"",
                              static_cast<const wchar_t*>(nullptr)}) {
    exportMaterials(path);
  }
  // None of the calls handed a script to the host.
  EXPECT_EQ(MaxHost_FileInCount(), 0);
}

}  // namespace
}  // namespace testsupport
