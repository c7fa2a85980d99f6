// ostrivel_demo [--nodes N] [--triangles T] (T per node) | --help
// Starts the local service stand-in, lays out an installation (the start-up
// plug-in in an ext_c folder, the start script beside it, a bpy_ostrivel tree
// with the deliverables and a session), starts the 3ds Max stand-in as 3ds
// Max starts (the plug-in's submenu, Shift+W filing in the start script),
// signs in through the login window (the service's login page in the stand-in
// browser), builds a scene and drives the exports as the start script's side
// does: a first upload, a second pass that finds everything held, and an edit
// whose parts alone go up. Exits non-zero when a step disagrees with what it
// should.
#include <dlfcn.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_scene.h"
#include "local_service_process.h"
#include "maxhost_control.h"
#include "ostrivel_common_exports.h"
#include "runtime/max_ostrivel_exports.h"
#include "winapi.h"
#include "winhost_control.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The exports, bound by name.
struct Plugin {
  decltype(&::GetUserCookie) getUserCookie;
  decltype(&::GetWMeshFromHandlesWithUpload) upload;
  decltype(&::GetAllNodes) allNodes;
  decltype(&::GetGeometryChangedNodes) geometryChanged;
  decltype(&::GetGeometryChangedNodesCount) geometryChangedCount;
  decltype(&::ClearGeometryChangedNodes) clearGeometry;
  decltype(&::ReleaseAllMemory) releaseAll;
};
struct Common {
  decltype(&::CreateUserStream) createStream;
  decltype(&::GetUserStreams) userStreams;
  decltype(&::CreateStreamBranchCommit) commit;
  decltype(&::GetDiffFromServer) diff;
};

template <class Fn>
void Bind(void* lib, const char* name, Fn*& fn) {
  fn = reinterpret_cast<Fn*>(dlsym(lib, name));
  if (!fn) throw std::runtime_error(std::string("missing export ") + name);
}

void* Open(const fs::path& path) {
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) throw std::runtime_error(dlerror());
  return lib;
}

std::string TakeText(char* text) {
  std::string s = text ? text : "";
  delete[] text;
  return s;
}

struct SignInResult {
  int cookies = 0;          // records in the cookie file
  bool session = false;     // the session cookie's record among them
  std::string script;       // the refresh-user script filed in
  double seconds = 0;
};

struct PassResult {
  int nodes = 0, notMeshes = 0, parts = 0, failed = 0;  // notMeshes: nodes that gave no part
  long long triangles = 0;
  std::vector<std::string> hashes;  // held or uploaded, one per part
  double seconds = 0;
};

class Demo {
 public:
  Demo(const fs::path& root, LocalServiceProcess& service) : root_(root), service_(service) {
    const fs::path bin = root / "bpy_ostrivel" / "bin";
    fs::create_directories(bin);
    for (const char* f : {"max_ostrivel_2023.so", "ostrivel_common.so", "max_ostrivel_webprocess", "libcefhost.so",
                          "libwinhost.so", "libmaxhost.so"})
      fs::copy_file(fs::path(OSTRIVEL_BIN_DIR) / f, bin / f, fs::copy_options::overwrite_existing);

    setenv("OSTRIVEL_HOST_PRODUCTION", service.host().c_str(), 1);
    setenv("OSTRIVEL_CA_BUNDLE", service.caPem().c_str(), 1);
    setenv("OSTRIVEL_COS_ENDPOINT", service.cosEndpoint().c_str(), 1);
    setenv("OSTRIVEL_COS_DEBUG_FILE", (root / "cos-debug.txt").c_str(), 1);
    // The login page's session cookie belongs to the local host (no port in a cookie's domain).
    setenv("OSTRIVEL_COOKIE_DOMAIN", service.host().substr(0, service.host().rfind(':')).c_str(), 1);

    void* plugin = Open(bin / "max_ostrivel_2023.so");
    Bind(plugin, "GetUserCookie", p_.getUserCookie);
    Bind(plugin, "GetWMeshFromHandlesWithUpload", p_.upload);
    Bind(plugin, "GetAllNodes", p_.allNodes);
    Bind(plugin, "GetGeometryChangedNodes", p_.geometryChanged);
    Bind(plugin, "GetGeometryChangedNodesCount", p_.geometryChangedCount);
    Bind(plugin, "ClearGeometryChangedNodes", p_.clearGeometry);
    Bind(plugin, "ReleaseAllMemory", p_.releaseAll);
    void* common = Open(bin / "ostrivel_common.so");
    Bind(common, "CreateUserStream", c_.createStream);
    Bind(common, "GetUserStreams", c_.userStreams);
    Bind(common, "CreateStreamBranchCommit", c_.commit);
    Bind(common, "GetDiffFromServer", c_.diff);
  }

  // Opens the login window as the scripting side does and runs the 3ds Max main loop until the
  // page's success has been dumped into the cookie file and the refresh-user script filed in.
  SignInResult SignIn() {
    SignInResult r;
    const auto start = std::chrono::steady_clock::now();
    const fs::path cookieFile = root_ / "bpy_ostrivel" / "temp_data" / "cookies" / "OstrivelCookie.txt";
    p_.getUserCookie(0);
    const std::string sessionRecord = "Cookie Name: vadem-jwt\r\n";
    const int filedBefore = MaxHost_FileInCount();  // the start script, filed in at start-up
    while (MaxHost_FileInCount() == filedBefore) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120))
        throw std::runtime_error("the sign-in did not complete");
      MaxHost_RunMainLoop(20);
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.script = MaxHost_FileIn(filedBefore);
    std::ifstream in(cookieFile, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (size_t at = text.find("Cookie Name: "); at != std::string::npos; at = text.find("Cookie Name: ", at + 1))
      ++r.cookies;
    r.session = text.find(sessionRecord) != std::string::npos;
    return r;
  }

  std::string CreateStream() {
    c_.createStream(0, "Demo tower", "made by the demo");
    const json streams = json::parse(TakeText(c_.userStreams(0, 10)), nullptr, false);
    const auto& items = streams.at("data").at("user").at("streams").at("items");
    if (items.empty()) throw std::runtime_error("the service lists no stream");
    return items.back().at("id").get<std::string>();
  }

  std::vector<int> AllNodes() {
    const unsigned int* block = p_.allNodes();
    std::vector<int> handles;
    for (unsigned int i = 0; block && i < block[0]; ++i) handles.push_back(static_cast<int>(block[i + 1]));
    return handles;
  }

  std::vector<int> GeometryChanged() {
    const int* count = p_.geometryChangedCount();
    int** nodes = p_.geometryChanged();
    std::vector<int> handles;
    for (int i = 0; count && nodes && i < *count; ++i) handles.push_back(*nodes[i]);
    return handles;
  }

  void ClearGeometry(std::vector<int> handles) {
    std::vector<unsigned int> h(handles.begin(), handles.end());
    p_.clearGeometry(static_cast<int>(h.size()), h.data());
  }

  PassResult Upload(const std::vector<int>& handles, const std::string& stream) {
    PassResult r;
    const auto start = std::chrono::steady_clock::now();
    char**** top = p_.upload(handles.data(), static_cast<int>(handles.size()), 0, stream.c_str());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!top) throw std::runtime_error("the upload export returned nothing");
    r.nodes = static_cast<int>(handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
      char*** table = top[i];
      const int n = std::atoi(table[0][1]);
      if (n == 0) ++r.notMeshes;
      for (int k = 1; k <= n; ++k) {
        ++r.parts;
        r.triangles += std::atoll(table[k][3]);
        const std::string hash = table[k][6];
        if (hash == "-1") ++r.failed;
        else r.hashes.push_back(hash);
      }
    }
    return r;
  }

  std::string Commit(const std::string& stream, const PassResult& r, const std::string& message) {
    const std::string objectId = r.hashes.empty() ? "" : r.hashes.front();
    return TakeText(c_.commit(0, stream.c_str(), "main", objectId.c_str(), message.c_str(),
                              "3dsmax", "", r.parts));
  }

  // Every hash the pass reported must be held by the service.
  bool ServiceHoldsAll(const std::string& stream, const PassResult& r) {
    if (r.hashes.empty()) return true;
    std::string ids;
    for (const auto& h : r.hashes) ids += h + " ";
    const json reply = json::parse(TakeText(c_.diff(0, stream.c_str(), ids.c_str())), nullptr, false);
    if (!reply.is_object()) return false;
    for (const auto& h : r.hashes)
      if (!reply.contains(h) || reply[h] != true) return false;
    return true;
  }

  long long StoredPuts() {
    httplib::Client client("https://" + service_.host());
    client.set_ca_cert_path(service_.caPem().c_str());
    client.enable_server_certificate_verification(true);
    const auto res = client.Get("/standin/stats");
    if (!res || res->status != 200) throw std::runtime_error("the stand-in gives no stats");
    return json::parse(res->body).at("storedPuts").get<long long>();
  }

  void Release() { p_.releaseAll(); }

 private:
  fs::path root_;
  LocalServiceProcess& service_;
  Plugin p_{};
  Common c_{};
};

// One line that is rewritten while the demo works, on a terminal only.
void Progress(const std::string& text) {
  static const bool terminal = isatty(STDOUT_FILENO);
  if (terminal) std::cout << "\r\033[K" << text << std::flush;
}

std::string Grouped(long long n) {
  std::string s = std::to_string(n);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return s;
}

// What a pass should give.
struct Expected {
  long long uploads = 0;
  long long sameGeometry = 0;  // parts held by another node with the same geometry
  int notMeshes = 0;
};

// Prints the pass, with where each part went, and says whether it agrees with the service.
// Every part is one of: uploaded by this pass, already held by the service, held by another
// node with the same geometry (the same hash, sent once), or failed.

bool Report(const char* title, const PassResult& r, long long uploaded, const Expected& expected, bool held) {
  const long long distinct = static_cast<long long>(std::set<std::string>(r.hashes.begin(), r.hashes.end()).size());
  const long long alreadyHeld = distinct - uploaded;
  const long long sameGeometry = static_cast<long long>(r.hashes.size()) - distinct;
  const int meshNodes = r.nodes - r.notMeshes;
  Progress("");
  std::fflush(stdout);
  std::printf("%s\n  nodes %d (%d not a mesh, no parts), parts %d, triangles %s (%s per mesh node)\n"
              "  where the parts went: uploaded %lld, already held by the service %lld, held by another node with "
              "the same geometry %lld, failed %d\n  time %.2f s\n",
              title, r.nodes, r.notMeshes, r.parts, Grouped(r.triangles).c_str(),
              Grouped(meshNodes ? r.triangles / meshNodes : 0).c_str(), uploaded, alreadyHeld, sameGeometry,
              r.failed, r.seconds);
  bool ok = true;
  if (r.failed) ok = false, std::printf("  ! %d parts were neither held nor uploaded\n", r.failed);
  if (uploaded != expected.uploads)
    ok = false, std::printf("  ! expected %lld uploads, the store took %lld\n", expected.uploads, uploaded);
  if (sameGeometry != expected.sameGeometry || r.notMeshes != expected.notMeshes)
    ok = false, std::printf("  ! expected %lld parts held by another node and %d nodes that are not a mesh\n",
                            expected.sameGeometry, expected.notMeshes);
  if (!held) ok = false, std::printf("  ! the service does not hold every reported object\n");
  return ok;
}

// 3ds Max's start-up with the start-up plug-in in <root>/ext_c/plugins: its
// submenu, and Shift+W filing in the start script that lies beside ext_c.
bool StartMax(const fs::path& root) {
  const fs::path plugins = root / "ext_c" / "plugins";
  fs::create_directories(plugins);
  fs::copy_file(fs::path(OSTRIVEL_BIN_DIR) / "ostrivel_2023.gup", plugins / "ostrivel_2023.gup",
                fs::copy_options::overwrite_existing);
  std::ofstream(root / "ostrivel_start.py") << "# The scripting side's start script: loads max_ostrivel_2023 and "
                                               "ostrivel_common from bpy_ostrivel/bin.\n";
  MaxHost_Reset();
  MaxHost_SetSdkVersion(0x61A83E00);
  if (MaxHost_LoadPlugin((plugins / "ostrivel_2023.gup").c_str()) != 0) {
    std::printf("3ds Max start-up\n  ! the start-up plug-in did not load\n");
    return false;
  }
  std::printf("3ds Max start-up: ext_c/plugins/ostrivel_2023.gup loaded\n");
  // The product's submenu and its items, as the main menu bar shows them.
  std::istringstream bar(MaxHost_DescribeMenuBar());
  int position = 0, found = -1;
  for (std::string line; std::getline(bar, line);) {
    const bool item = line.rfind("  ", 0) == 0;
    if (!item && found >= 0 && position > found) break;
    if (!item && line == "Ostrivel (&W)") found = position;
    if (found >= 0) std::printf("  %s%s\n", line.c_str(), item ? "" : ("  (main menu item " + std::to_string(position) + ")").c_str());
    if (!item) ++position;
  }
  const int pressed = MaxHost_PressHotkey("Shift+W");
  const std::string filed = MaxHost_FileInCount() == 1 ? MaxHost_FileIn(0) : "";
  std::printf("  Shift+W: action returned %d, filed in %s\n", pressed, filed.empty() ? "nothing" : filed.c_str());
  bool ok = true;
  std::error_code error;
  if (found < 0) ok = false, std::printf("  ! no Ostrivel (&W) submenu on the main menu bar\n");
  if (pressed != 1 || filed.empty() || !fs::equivalent(filed, root / "ostrivel_start.py", error))
    ok = false, std::printf("  ! Shift+W did not file in %s\n", (root / "ostrivel_start.py").c_str());
  return ok;
}

// The demo's folder below the temp folder, removed however the run ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(fs::path path) : path_(std::move(path)) { fs::remove_all(path_); }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  const fs::path path_;
};

int Run(int nodes, int triangles) {
  // First, so that it goes after the service and the libraries' users.
  const ScratchFolder scratch(fs::temp_directory_path() / ("ostrivel-demo-" + std::to_string(getpid())));
  const fs::path& base = scratch.path();
  // The product tree lies in the scripting side's EXT_C folder, where the refresh-user script is.
  const fs::path root = base / "EXT_C";
  // Nobody sits at this 3ds Max: a box (a failed start-up) is answered with its first button.
  WinHost_SetMessageBoxAnswer(IDOK);
  Progress("starting the local service ...");
  LocalServiceProcess service(base / "service");
  Progress("");
  bool ok = StartMax(base);
  // From here on, what the start script's side does: load the libraries and call them.
  Demo demo(root, service);

  Progress("signing in ...");
  const SignInResult signIn = demo.SignIn();
  Progress("");
  std::printf("Sign-in: login page https://%s/pub/saas/uic/3dsmax-plugin-login\n"
              "  the page reported success; cookie file holds %d cookie%s, session cookie %s\n"
              "  refresh-user script filed in: %s\n  time %.2f s\n",
              service.host().c_str(), signIn.cookies, signIn.cookies == 1 ? "" : "s",
              signIn.session ? "present" : "MISSING", signIn.script.c_str(), signIn.seconds);
  if (!signIn.session) {
    std::printf("The sign-in wrote no session cookie.\n");
    return 1;
  }
  for (int i = 0; i < MaxHost_WrongThreadCalls(); ++i)
    ok = false, std::printf("  ! %s was called off 3ds Max's main thread\n", MaxHost_WrongThreadCall(i));

  Progress("building the scene ...");
  const DemoScene scene = BuildDemoScene(nodes, triangles);
  const std::string stream = demo.CreateStream();
  Progress("");
  std::printf("Scene: %zu mesh nodes of about %s triangles each (--triangles is per node), two of them with one\n"
              "  geometry, one with a multi-material; and one node that is not a mesh\n"
              "local service https://%s, stream %s\n",
              scene.meshNodes.size(), Grouped(triangles).c_str(), service.host().c_str(), stream.c_str());

  // Pass 1: every visible node; the shared geometry goes up once.
  std::vector<int> all = demo.AllNodes();
  Progress("pass 1: extracting, encoding and uploading " + std::to_string(all.size()) + " nodes ...");
  long long before = demo.StoredPuts();
  PassResult first = demo.Upload(all, stream);
  long long uploaded = demo.StoredPuts() - before;
  const long long distinct = static_cast<long long>(std::set<std::string>(first.hashes.begin(), first.hashes.end()).size());
  // Column B has Column A's geometry; the outline is not a mesh.
  ok &= Report("Pass 1: the whole scene", first, uploaded, {distinct, 1, 1}, demo.ServiceHoldsAll(stream, first));
  ok &= first.parts > 0;
  demo.Commit(stream, first, "first upload");
  demo.Release();

  // Pass 2: nothing changed, so the service holds everything.
  Progress("pass 2: checking " + std::to_string(all.size()) + " nodes ...");
  before = demo.StoredPuts();
  PassResult second = demo.Upload(all, stream);
  uploaded = demo.StoredPuts() - before;
  ok &= Report("Pass 2: unchanged scene", second, uploaded, {0, 1, 1}, demo.ServiceHoldsAll(stream, second));
  demo.Commit(stream, second, "unchanged");
  demo.Release();

  // Pass 3: one node edited; only its parts go up.
  demo.ClearGeometry(demo.GeometryChanged());
  const unsigned int edited = scene.multiMaterialNode;
  MaxHost_OffsetVertices(edited, 0.0f, 0.0f, 0.25f);  // raises the geometry event itself
  const std::vector<int> changed = demo.GeometryChanged();
  Progress("pass 3: uploading " + std::to_string(changed.size()) + " changed node ...");
  before = demo.StoredPuts();
  PassResult third = demo.Upload(changed, stream);
  uploaded = demo.StoredPuts() - before;
  ok &= Report("Pass 3: one node edited", third, uploaded, {third.parts, 0, 0},
               demo.ServiceHoldsAll(stream, third));
  ok &= changed == std::vector<int>{static_cast<int>(edited)};
  demo.ClearGeometry(changed);
  demo.Commit(stream, third, "edited the facade");
  demo.Release();

  std::printf("%s\n", ok ? "Start-up and all passes agree with what the service holds."
                         : "A step disagrees with what it should give.");
  MaxHost_ShutDown();
  return ok ? 0 : 1;
}

}  // namespace

constexpr const char* kUsage =
    "usage: ostrivel_demo [--nodes N] [--triangles T]\n"
    "  --nodes N      mesh nodes in the scene, at least 3 (default 8); a node that is not a mesh is added\n"
    "  --triangles T  triangles per mesh node, rounded down to a whole grid, at least 2 (default 4000)\n";

int main(int argc, char** argv) {
  int nodes = 8, triangles = 4000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--nodes" && i + 1 < argc) nodes = std::atoi(argv[++i]);
    else if (arg == "--triangles" && i + 1 < argc) triangles = std::atoi(argv[++i]);
    else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (nodes < 3 || triangles < 2) {
    std::fprintf(stderr, "ostrivel_demo: --nodes needs at least 3 and --triangles at least 2\n");
    return 2;
  }
  try {
    return Run(nodes, triangles);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nostrivel_demo: %s\n", e.what());
    return 1;
  }
}
