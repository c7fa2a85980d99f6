// ostrivel_standin --dir DIR [--exit-on-stdin-close]
// Runs the local service on 127.0.0.1 until it is told to stop (or, with the
// option, until its standard input closes: the parent went away). Writes DIR/ca.pem (the roots to trust) and then DIR/ready,
// a JSON text naming the service host and the object-store endpoint.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "local_service.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir;
  bool watchStdin = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (arg == "--exit-on-stdin-close") watchStdin = true;
  }
  if (dir.empty()) {
    std::cerr << "usage: ostrivel_standin --dir DIR\n";
    return 2;
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  std::filesystem::create_directories(dir);
  testsupport::LocalService service;
  service.WriteCaPem((dir / "ca.pem").string());
  {
    const nlohmann::json ready = {{"host", service.host()}, {"cosEndpoint", service.cosEndpoint()}};
    std::ofstream((dir / "ready.tmp").string()) << ready.dump();
    std::filesystem::rename(dir / "ready.tmp", dir / "ready");
  }
  std::cout << "ostrivel stand-in service on https://" << service.host() << std::endl;

  if (watchStdin) {
    std::thread([] {
      while (std::getchar() != EOF) {
      }
      stopRequested = 1;
    }).detach();
  }
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}
