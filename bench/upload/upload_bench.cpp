// Throughput of UploadDataToServer, direct and through object storage, for
// 1 MiB, 16 MiB and 49 MiB blocks, against curl doing the same exchanges with
// the same stand-ins in the same run. Prints one row per road and size and
// the ratio ours / curl.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bpy_tree.h"
#include "cos_sign.h"
#include "object_service_stand_in.h"
#include "object_store_stand_in.h"
#include "ostrivel_common_exports.h"
#include "service_stand_in.h"
#include "test_ca.h"

// Declared for `posix_spawnp` in `Run`, so each child gets this process's environment, including
// the variables the constructor sets.
extern char** environ;

namespace {

using namespace testsupport;
using Clock = std::chrono::steady_clock;

// Names the same session that the constructor writes to the cookie file, so curl's requests carry
// the cookie the library sends.
constexpr const char* kCookie = "sid=bench-session;";

// Runs a program without a shell; its standard output goes to `out` when given.
void Run(std::vector<std::string> args, const std::string& out = "/dev/null") {
  // Only standard output is redirected; curl's errors still reach this process's stderr.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // `args` is a by-value copy, so these non-const pointers into its strings stay valid until `Run`
  // returns.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // Curl runs with `--fail`, so an HTTP error answer is a nonzero exit. That exit, or a child
  // killed by a signal, ends the whole bench, so a failed exchange is never timed as a fast one.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The upper middle on an even count: {1, 2, 3, 4} gives 3. An empty vector is not allowed; `main`
// keeps `reps` at 1 or more, so it never passes one.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class Bench {
 public:
  Bench()
      : dir_(NewTempDir("bench")),
        service_(&ca_),
        store_(&ca_),
        objects_(store_),
        caPem_(ca_.WritePem((dir_ / "ca.pem").string())) {
    for (const char* host : {"OSTRIVEL_HOST_PRODUCTION", "OSTRIVEL_HOST_BETA", "OSTRIVEL_HOST_TEST"})
      setenv(host, service_.host().c_str(), 1);
    setenv("OSTRIVEL_CA_BUNDLE", caPem_.c_str(), 1);
    setenv("OSTRIVEL_COOKIE_DOMAIN", ".ostrivel.example", 1);
    setenv("OSTRIVEL_COS_ENDPOINT", store_.Endpoint().c_str(), 1);
    setenv("OSTRIVEL_COS_DEBUG_FILE", (dir_ / "cos-debug.txt").c_str(), 1);
    tree_ = std::make_unique<BpyTree>(
        std::vector<std::string>{"ostrivel_common.so", "libwinhost.so"}, "bench");
    // The cookie file is written before the library is loaded below.
    tree_->WriteCookieFile(CookieRecord("sid", "bench-session", ".ostrivel.example"));
    lib_ = std::make_unique<LoadedLibrary>(tree_->bin() / "ostrivel_common.so");
    // The type comes from the header's declaration of the export, so a signature change there
    // fails to compile here.
    upload_ = lib_->Get<decltype(::UploadDataToServer)>("UploadDataToServer");
    Forget();
  }
  ~Bench() { fs::remove_all(dir_.parent_path()); }

  // One row: the median of `reps` runs of each side, taken in turns.
  void Row(const char* road, int environment, size_t size, int reps) {
    // Both sides get the same bytes: the library gets `block` and curl gets the file written from
    // it.
    std::string block(size, '\0');
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    const fs::path file = dir_ / "block.bin";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // curl reads it.
    std::ofstream(file, std::ios::binary) << block;
    const bool direct = std::string(road) == "direct";

    std::vector<double> ours, curl;
    // Each rep times ours and then curl, so a slow stretch of the machine falls on both sides.
    for (int r = 0; r < reps; ++r) {
      ours.push_back(Time([&] {
        // The cast stays within `int` for the sizes `main` uses; the largest is 49 MiB.
        char* reply = upload_(environment, "bench", block.data(), static_cast<int>(size), 0, 0);
        if (!reply || std::string(reply).rfind("{", 0) != 0) {
          std::fprintf(stderr, "upload failed: %s\n", reply ? reply : "(null)");
          std::exit(1);
        }
        // `delete[]` matches the `new[]` block that `NewText` hands out.
        delete[] reply;
      }));
      // Reset outside the timed part, so the clearing cost counts against neither side.
      Forget();
      curl.push_back(Time([&] { direct ? CurlDirect(file) : CurlStorage(file, size); }));
      Forget();
    }
    const double mib = static_cast<double>(size) / (1 << 20);
    // Throughput is MiB over seconds: 16 MiB with a 0.5 s median gives 32 MiB/s. In the ratio the
    // size cancels, so it equals median(curl) / median(ours).
    const double a = mib / Median(ours), b = mib / Median(curl);
    ratios_.push_back(a / b);
    std::printf("%-8s %10zu  %9.1f MiB/s  %9.1f MiB/s  %6.2f\n", road, size, a, b, a / b);
  }

  // The ratios 2 and 0.5 give 1. With no rows the result is NaN (0/0); `main` always runs six
  // rows.
  double GeometricMeanRatio() const {
    double log = 0;
    for (double r : ratios_) log += std::log(r);
    return std::exp(log / static_cast<double>(ratios_.size()));
  }

 private:
  // Wall time on the steady clock. For curl it includes starting the process.
  static double Time(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  // The stand-ins keep every body they get: drop them between runs.
  void Forget() {
    service_.Reset();
    objects_.Reset();
    store_.Reset();
    objects_.AttachTo(service_);
  }

  std::vector<std::string> Curl(std::vector<std::string> more) {
    // An empty `Expect:` stops curl from sending "Expect: 100-continue" on large bodies and
    // waiting for the answer.
    std::vector<std::string> args{"curl", "-sS", "--fail", "--cacert", caPem_,
                                  "-H", std::string("Cookie: ") + kCookie, "-H", "Expect:"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  std::string Url(const std::string& target) { return "https://" + service_.host() + target; }

  void CurlDirect(const fs::path& file) {
    // `--data-binary @file` sends the bytes unchanged. The query names the same stream and branch
    // type, 0, as the library call.
    Run(Curl({"-H", "Content-Type: application/gzip", "--data-binary", "@" + file.string(),
              Url("/ostrivel/objects?streamId=bench&branchType=0")}));
  }

  // The same three exchanges as the storage road: credentials, signed PUT, follow-up.
  void CurlStorage(const fs::path& file, size_t size) {
    const fs::path sts = dir_ / "sts.json";
    Run(Curl({Url("/ostrivel/api/uploadobject/sts?prefix=%2F1D%2Fobjectsdata%2F")}), sts.string());
    // `at` throws when a field is missing. Nothing here catches it, so the bench stops.
    const auto c = nlohmann::json::parse(ReadFile(sts));
    const std::string path = c.at("path");
    const std::string bucket = c.at("physicalBucketName");
    // The same host goes into the signed `host` header and the URL. Curl takes its Host header
    // from the URL, so the signed value matches what it sends.
    const std::string host = "127.0.0.1:" + std::to_string(store_.port());
    qcloud_cos::SignInput sign;
    sign.secretId = c.at("tempAccessKeyId");
    sign.secretKey = c.at("tempAccessKeySecret");
    sign.method = "PUT";
    sign.path = path;
    // These headers must be the ones curl sends. `content-length` equals the file size that
    // `--data-binary` sends.
    sign.headers = {{"host", host},
                    {"content-length", std::to_string(size)},
                    {"content-type", "application/octet-stream"},
                    {"x-cos-security-token", c.at("securityToken")}};
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The signature is valid from 60 s before now to 600 s after.
    sign.startTime = now - 60;
    sign.endTime = now + 600;
    // Built without `Curl`, so the store gets no session cookie.
    Run({"curl", "-sS", "--fail", "--cacert", caPem_, "-X", "PUT", "-H", "Expect:", "-H",
         "Content-Type: application/octet-stream", "-H",
         "x-cos-security-token: " + c.at("securityToken").get<std::string>(), "-H",
         "Authorization: " + qcloud_cos::CosAuthorization(sign), "--data-binary",
         "@" + file.string(), "https://" + host + "/" + bucket + path});
    std::string query = "/ostrivel/objects?streamId=bench&branchType=0&path=";
    // Only slashes are escaped: "/1D/objectsdata/x" becomes "%2F1D%2Fobjectsdata%2Fx".
    for (char ch : path) query += ch == '/' ? std::string("%2F") : std::string(1, ch);
    // An empty `--data-binary` makes curl POST with an empty body.
    Run(Curl({"-H", "Content-Type: application/gzip", "--data-binary", "", Url(query)}));
  }

  fs::path dir_;
  TestCa ca_;
  ServiceStandIn service_;
  ObjectStoreStandIn store_;
  ObjectServiceStandIn objects_;
  std::string caPem_;
  std::unique_ptr<BpyTree> tree_;
  std::unique_ptr<LoadedLibrary> lib_;
  decltype(&::UploadDataToServer) upload_ = nullptr;
  std::vector<double> ratios_;
};

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument reads as 0 and is raised to 1; with no argument there are 5 runs.
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Bench bench;
  constexpr size_t MiB = 1 << 20;
  std::printf("upload_bench: the throughput of UploadDataToServer on its two roads beside curl sending the same "
              "bytes to the same local stand-ins; about %d s with %d runs per row\n",
              18 * reps, reps);
  std::printf("  road: how the bytes go. direct: in the body of one request to the object service (up to 49 MiB "
              "in environment 0);\n"
              "        storage: temporary credentials, a signed PUT to the object store, then a follow-up request "
              "(environment 2 above 1 MiB)\n"
              "  bytes: the block sent; ours, curl: MiB/s, the median of %d runs each, taken in turns;\n"
              "  ratio: ours / curl, above 1 when ours is faster\n\n",
              reps);
  std::printf("%-8s %10s  %15s  %15s  %6s\n", "road", "bytes", "ours", "curl", "ratio");
  // Environment 0 sends up to 49 MiB directly; environment 2 anything above
  // 1 MiB through object storage (so its smallest block is 1 MiB + 1 byte).
  for (size_t size : {MiB, 16 * MiB, 49 * MiB}) bench.Row("direct", 0, size, reps);
  // 1 MiB + 1 byte, because environment 2 goes through storage only above 1 MiB.
  for (size_t size : {MiB + 1, 16 * MiB, 49 * MiB}) bench.Row("storage", 2, size, reps);
  std::printf("throughput ratio ours / curl (geometric mean): %.2f\n", bench.GeometricMeanRatio());
  return 0;
}
