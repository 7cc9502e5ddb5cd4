// Measures a registration run on generated aircraft configurations of
// growing size, beside the durable copy that bounds it: reading the file
// once, writing it once to a new file in the same folder, flushing it and
// renaming it over the old one. Then a run on the largest aircraft once
// the livery stands in it: that run only reads; and the companion that takes
// the livery out again from the middle of the largest aircraft, so that half
// of its entries move down; and check on the largest aircraft, beside
// setup's run there, and on hostile shapes of both files, each at two
// sizes, to show that its time grows as the input does; and check on a
// simulator's folder of 1,000 aircraft, and of half as many.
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
#include <functional>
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
  // The child must not write the table again from its copy of the buffer.
  std::fflush(stdout);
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

// The simulator's folder that check takes whole: 1,000 aircraft of 30
// entries each.
constexpr int kFleetSize = 1000;
constexpr int kFleetEntries = 30;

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
  for (const char* model : {"model", "model.2D"}) {
    WriteFile(folder / "Jet" / model / "model.cfg", "[models]\r\nnormal=Jet\r\n");
    WriteFile(folder / "Jet" / model / "Jet.mdl", "model");
  }
  WriteFile(folder / "Jet" / "texture.Red" / "Jet_T.dds", "texture");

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
  std::string middle = Configuration(100000, 50000);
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

  // Hostile shapes: each at half its size and at its size; time and peak
  // memory of check grow with the input, no faster. A child holds what its
  // parent held until it starts the program, and its peak memory counts
  // that: the large files are let go first, and each shape's files are
  // written and let go before check runs.
  std::string().swap(largest);
  std::string().swap(middle);
  const fs::path livery = folder / "Jet" / "RedLivery" / "livery.ini";
  const std::string plainLivery = "[fltsim.0]\r\ntitle=Example Jet Red\r\ntexture=Red\r\nui_type=Jet\r\n";
  struct Shape {
    const char* what;
    int size;
    std::function<std::pair<std::string, std::string>(int)> files;  // aircraft.cfg, livery.ini
  };
  const Shape shapes[] = {
      {"aircraft.cfg, entries with every header given twice", 40000,
       [&](int n) {
         std::string entries;
         for (int i = 0; i < n; ++i)
           entries += "[fltsim." + std::to_string(i) + "]\r\ntitle=Jet " + std::to_string(i) + "\r\n";
         return std::make_pair(entries + entries, plainLivery);
       }},
      {"livery.ini, one key given again and again", 40000,
       [&](int n) {
         std::string text = plainLivery;
         for (int i = 0; i < n; ++i) text += "ui_type=Jet\r\n";
         return std::make_pair(std::string("[fltsim.0]\r\ntitle=Jet\r\n"), text);
       }},
      {"livery.ini, keys that no entry has", 80000,
       [&](int n) {
         std::string text = plainLivery;
         for (int i = 0; i < n; ++i) text += "unknown_key_" + std::to_string(i) + "=v\r\n";
         return std::make_pair(std::string("[fltsim.0]\r\ntitle=Jet\r\n"), text);
       }},
      {"livery.ini, other sections (28 MB at the size)", 190000,
       [&](int n) {
         std::string text = plainLivery;
         for (int i = 0; i < n; ++i) {
           text += "[other." + std::to_string(i) + "]\r\n";
           for (int k = 0; k < 10; ++k)
             text += "key" + std::to_string(k) + "=value " + std::to_string(k) + "\r\n";
         }
         return std::make_pair(std::string("[fltsim.0]\r\ntitle=Jet\r\n"), text);
       }},
  };
  std::printf(
      "\n| shape | size | check at half (ms) | check (ms) | ratio | peak memory at half | peak memory |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (const Shape& shape : shapes) {
    double times[2];
    long peaks[2];
    for (int half = 0; half < 2; ++half) {
      {
        const auto [aircraft, description] = shape.files(half == 0 ? shape.size / 2 : shape.size);
        WriteFile(config, aircraft);
        WriteFile(livery, description);
      }
      sync();
      std::vector<double> rounds;
      long peak = 0;
      for (int round = 0; round < 5; ++round) {
        const auto [seconds, memory] = Run({check.string()}, true);
        rounds.push_back(seconds);
        peak = std::max(peak, memory);
      }
      times[half] = Median(rounds);
      peaks[half] = peak;
    }
    std::printf("| %s | %d | %.1f | %.1f | %.2f | %.1f MB | %.1f MB |\n", shape.what, shape.size,
                times[0] * 1e3, times[1] * 1e3, times[1] / times[0], peaks[0] / 1e6, peaks[1] / 1e6);
  }

  // check on the simulator's folder of aircraft, at half and at the whole
  // count: each aircraft with its flight model, model, panel, sound, a
  // texture folder with an image for each of its entries, and one of
  // them a livery's folder, held against setup's plan.
  const fs::path simulator = folder / "Simulator";
  // Half of the aircraft in Airplanes, half in Rotorcraft: the first is
  // the simulator's folder of airplanes at half the count, the whole
  // simulator's folder holds them all.
  for (int a = 0; a < kFleetSize; ++a) {
    const std::string name = "Aircraft" + std::to_string(a);
    const fs::path aircraft =
        simulator / "SimObjects" / (a < kFleetSize / 2 ? "Airplanes" : "Rotorcraft") / name;
    fs::create_directories(aircraft / "model");
    WriteFile(aircraft / (name + ".air"), "flight model");
    WriteFile(aircraft / "model" / "model.cfg", "[models]\r\nnormal=" + name + "\r\n");
    WriteFile(aircraft / "model" / (name + ".mdl"), "model");
    fs::create_directory(aircraft / "panel");
    fs::create_directory(aircraft / "sound");
    std::string text = "[General]\r\natc_type=JET\r\n\r\n";
    for (int n = 0; n < kFleetEntries; ++n) {
      const std::string number = std::to_string(n);
      text += "[fltsim." + number + "]\r\ntitle=" + name + " livery " + number + "\r\nsim=" + name +
              "\r\nmodel=\r\npanel=\r\nsound=\r\ntexture=" + number + "\r\n";
      for (const std::string key : LiveryKeyTable)
        if (key.rfind("ui_", 0) == 0 || key.rfind("atc_", 0) == 0)
          text += key + "=value of " + key + " " + number + "\r\n";
      text += "\r\n";
      fs::create_directory(aircraft / ("texture." + number));
      WriteFile(aircraft / ("texture." + number) / (name + "_T.dds"), "texture");
    }
    WriteFile(aircraft / "aircraft.cfg", text);
    WriteFile(aircraft / "texture.0" / "livery.ini",
              "[fltsim.0]\r\ntitle=" + name + " livery 0\r\nsim=" + name + "\r\ntexture=0\r\n");
  }
  sync();
  std::printf("\n| aircraft | entries | check (ms) | peak memory |\n");
  std::printf("|---:|---:|---:|---:|\n");
  for (const int count : {kFleetSize / 2, kFleetSize}) {
    const fs::path scanned = count < kFleetSize ? simulator / "SimObjects" / "Airplanes" : simulator;
    std::vector<double> rounds;
    long peak = 0;
    for (int round = 0; round < 5; ++round) {
      const auto [seconds, memory] = Run({check.string(), scanned.string()}, true);
      rounds.push_back(seconds);
      peak = std::max(peak, memory);
    }
    std::printf("| %d | %d | %.1f | %.1f MB |\n", count, count * kFleetEntries, Median(rounds) * 1e3,
                peak / 1e6);
  }
  fs::remove_all(folder);
  return 0;
}
