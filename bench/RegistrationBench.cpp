// Measures a registration run on generated aircraft configurations of
// growing size, beside the durable copy that bounds it: reading the file
// once, writing it once to a new file in the same folder, flushing it and
// renaming it over the old one. Then a run on the largest aircraft once
// the livery stands in it: that run only reads; and the companion that takes
// the livery out again from the middle of the largest aircraft, so that half
// of its entries move down; and check on the largest aircraft, beside
// setup's run there.
// All run as processes of their own, each linked alike.
// Usage: registration_bench SETUP_PROGRAM UNINSTALL_PROGRAM DURABLE_COPY_PROGRAM CHECK_PROGRAM [FOLDER]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Registration.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// An aircraft with entries of 20 keys each, in CRLF as the simulator's own
// files; from entry liveryAt on, the red livery's two entries.
std::string Configuration(int entries, int liveryAt = -1) {
  std::string text = "[General]\r\natc_type=JET\r\natc_model=EJ1\r\n\r\n";
  for (int n = 0; n < entries; ++n) {
    const std::string number = std::to_string(n);
    const bool livery = liveryAt >= 0;
    const std::string title = livery && n == liveryAt       ? "Example Jet Red Full"
                              : livery && n == liveryAt + 1 ? "Example Jet Red 2D"
                                                            : "Example Jet livery " + number;
    text += "[fltsim." + number + "]\r\ntitle=" + title + "\r\n";
    // The entry's own keys, and one more as many aircraft carry.
    for (const std::string key : LiveryKeyTable)
      if (key != "title") text += key + "=value of " + key + " " + number + "\r\n";
    text += "atc_airline_code=EX" + number + "\r\n";
    text += "\r\n";
  }
  return text + "[Weight_and_Balance]\r\nmax_gross_weight=8000\r\n";
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One run of a program as a process of its own; its time and its peak
// resident memory in bytes.
std::pair<double, long> Run(const std::vector<std::string>& command, bool quiet = false) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (quiet) freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "%s failed: %d\n", argv[0], status);
  return {seconds, usage.ru_maxrss * 1024L};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: %s SETUP_PROGRAM UNINSTALL_PROGRAM DURABLE_COPY_PROGRAM CHECK_PROGRAM [FOLDER]\n",
                 argv[0]);
    return 2;
  }
  const char* const durableCopy = argv[3];
  const fs::path folder =
      fs::path(argc > 5 ? argv[5] : fs::temp_directory_path().string()) / "registration-bench";
  fs::remove_all(folder);
  fs::create_directories(folder / "Jet" / "RedLivery");
  const fs::path config = folder / "Jet" / "aircraft.cfg";
  const fs::path program = folder / "Jet" / "RedLivery" / "setup";
  fs::copy_file(argv[1], program);
  const fs::path uninstall = folder / "Jet" / "RedLivery" / "uninstall";
  fs::copy_file(argv[2], uninstall);
  const fs::path check = folder / "Jet" / "RedLivery" / "check";
  fs::copy_file(argv[4], check);
  WriteFile(folder / "Jet" / "RedLivery" / "livery.ini",
            "[fltsim.0]\r\ntitle=Example Jet Red\r\ntexture=Red\r\nui_type=Jet\r\n");
  // What the livery's entries name, so that check finds nothing to report.
  for (const char* named : {"model", "model.2D", "panel", "sound", "texture.Red"})
    fs::create_directories(folder / "Jet" / named);

  std::printf(
      "| entries | file size | run (ms) | durable copy (ms) | run / copy | peak memory | limit 3 x size + 8 "
      "MB |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
  double largestCopy = 0;
  double largestRun = 0;
  std::string largest;
  for (const int entries : {100, 1000, 10000, 100000}) {
    const std::string original = Configuration(entries);
    const int rounds = entries >= 100000 ? 15 : 21;
    std::vector<double> runs, copies;
    long peak = 0;
    for (int round = 0; round < rounds; ++round) {
      WriteFile(config, original);
      sync();
      copies.push_back(Run({durableCopy, config.string()}).first);
      WriteFile(config, original);
      sync();
      const auto [seconds, memory] = Run({program.string()});
      runs.push_back(seconds);
      peak = std::max(peak, memory);
    }
    const double run = Median(runs), copy = Median(copies);
    largestCopy = copy;
    largestRun = run;
    largest = original;
    if (std::getenv("BENCH_ROUNDS") != nullptr) {
      for (std::size_t i = 0; i < runs.size(); ++i)
        std::fprintf(stderr, "  round %zu: run %.1f ms, copy %.1f ms\n", i, runs[i] * 1e3, copies[i] * 1e3);
    }
    std::printf("| %d | %.1f MB | %.1f | %.1f | %.2f | %.1f MB | %.1f MB |\n", entries, original.size() / 1e6,
                run * 1e3, copy * 1e3, run / copy, peak / 1e6, (3.0 * original.size() + 8e6) / 1e6);
  }

  // The file stays as it is from one run to the next: nothing to restore.
  WriteFile(config, largest);
  Run({program.string()});
  sync();
  std::vector<double> again;
  for (int round = 0; round < 15; ++round) again.push_back(Run({program.string()}).first);
  const double run = Median(again);
  std::printf("\n| entries | run, livery registered already (ms) | durable copy (ms) | run / copy |\n");
  std::printf("|---:|---:|---:|---:|\n");
  std::printf("| %zu | %.1f | %.1f | %.2f |\n", static_cast<std::size_t>(100000), run * 1e3,
              largestCopy * 1e3, run / largestCopy);

  // The livery taken out of the middle: half of the entries move down.
  const std::string middle = Configuration(100000, 50000);
  std::vector<double> removals, copies;
  long peak = 0;
  for (int round = 0; round < 15; ++round) {
    WriteFile(config, middle);
    sync();
    copies.push_back(Run({durableCopy, config.string()}).first);
    WriteFile(config, middle);
    sync();
    const auto [seconds, memory] = Run({uninstall.string()});
    removals.push_back(seconds);
    peak = std::max(peak, memory);
  }
  const double removal = Median(removals), copy = Median(copies);
  std::printf(
      "\n| entries | uninstall, livery in the middle (ms) | durable copy (ms) | uninstall / copy | peak "
      "memory | "
      "limit 3 x size + 8 MB |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  std::printf("| %zu | %.1f | %.1f | %.2f | %.1f MB | %.1f MB |\n", static_cast<std::size_t>(100000),
              removal * 1e3, copy * 1e3, removal / copy, peak / 1e6, (3.0 * middle.size() + 8e6) / 1e6);

  // check reads the largest aircraft and writes nothing.
  WriteFile(config, largest);
  sync();
  std::vector<double> checks;
  for (int round = 0; round < 15; ++round) checks.push_back(Run({check.string()}, true).first);
  const double checked = Median(checks);
  std::printf("\n| entries | check (ms) | setup's run (ms) | check / run |\n");
  std::printf("|---:|---:|---:|---:|\n");
  std::printf("| %zu | %.1f | %.1f | %.2f |\n", static_cast<std::size_t>(100000), checked * 1e3,
              largestRun * 1e3, checked / largestRun);
  fs::remove_all(folder);
  return 0;
}
