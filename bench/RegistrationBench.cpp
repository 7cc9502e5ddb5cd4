// Measures the runs on generated aircraft configurations of growing size,
// each beside the two bounds of its work on the same file: reading it once,
// and the durable copy (reading it once, writing it once to a new file in
// the same folder, flushing that and renaming it over the old one); and
// beside mapping it once, the floor of a run that maps the file as the
// programs do, on the file as the run finds it. The
// runs: setup registering the livery; setup once the livery stands in the
// aircraft, which changes nothing and only reads; uninstall taking the
// livery out of the middle, so that half of the entries move down; and
// check, which only reads. Then check --fix closing a gap near the start of
// the file at 100,000 entries, on two shapes, beside setup, the durable
// copy and check on the same tree, and check beside its floor: the file read
// once and each of the aircraft's folders listed once. Then check on hostile shapes of both files, each
// at two sizes, to show that its time grows as the input does; and check on
// a simulator's folder of 1,000 aircraft, and of half as many.
// All run as processes of their own, each linked alike. The figures of the
// runs against entries go to FIGURES as well, a row each, tab-separated,
// for the picture of them.
// Usage: registration_bench SETUP UNINSTALL DURABLE_COPY CHECK READ_ONCE MAP_ONCE LIST_ONCE FIGURES
//        [FOLDER]
#include <malloc.h>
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
// resident memory in bytes. Where code is given, the exit code goes there
// (-1 for a run that did not end by itself) for the caller to judge; else
// any code but 0 is said.
std::pair<double, long> Run(const std::vector<std::string>& command, bool quiet = false,
                            int* code = nullptr) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);  // else the child hands on what this process has not printed yet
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
  const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code != nullptr)
    *code = exitCode;
  else if (exitCode != 0)
    std::fprintf(stderr, "%s failed: %d\n", argv[0], status);
  return {seconds, usage.ru_maxrss * 1024L};
}

// The simulator's folder that check takes whole: 1,000 aircraft of 30
// entries each.
constexpr int kFleetSize = 1000;
constexpr int kFleetEntries = 30;

// size bytes of the file at its start, or at its end.
std::string Stretch(const fs::path& path, bool end, std::size_t size) {
  std::ifstream file(path, std::ios::binary);
  const auto length = static_cast<std::size_t>(fs::file_size(path));
  const std::size_t taken = std::min(size, length);
  file.seekg(static_cast<std::streamoff>(end ? length - taken : 0));
  std::string bytes(taken, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(taken));
  return bytes;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr,
                 "usage: %s SETUP UNINSTALL DURABLE_COPY CHECK READ_ONCE MAP_ONCE LIST_ONCE FIGURES [FOLDER]\n",
                 argv[0]);
    return 2;
  }
  const std::string durableCopy = argv[3];
  const std::string readOnce = argv[5];
  const std::string mapOnce = argv[6];
  const std::string listOnce = argv[7];
  const fs::path folder =
      fs::path(argc > 9 ? argv[9] : fs::temp_directory_path().string()) / "registration-bench";
  std::ofstream figures(argv[8], std::ios::trunc);
  figures << "run\tentries\trun_ms\tread_ms\tcopy_ms\n";
  fs::remove_all(folder);
  fs::create_directories(folder / "Jet" / "RedLivery");
  const fs::path config = folder / "Jet" / "aircraft.cfg";
  const fs::path setup = folder / "Jet" / "RedLivery" / "setup";
  fs::copy_file(argv[1], setup);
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

  // A kind of run: its program, and the file it starts from in each round
  // (none: the file as the run before left it).
  struct Kind {
    const char* name;
    fs::path program;
    bool restore;
    int liveryAt;  // -1: no livery; -2: registered by a run of setup first; 0: its entries in the middle
  };
  const Kind kinds[] = {
      {"setup", setup, true, -1},
      {"setup, livery registered already", setup, false, -2},
      {"uninstall, livery in the middle", uninstall, true, 0},
      {"check", check, false, -1},
  };

  std::printf(
      "| run | entries | file size | run (ms) | read once (ms) | map once (ms) | durable copy (ms) "
      "| run / read | map / read | run / copy | peak memory | limit 3 x size + 8 MB |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Kind& kind : kinds) {
    for (const int entries : {100, 1000, 10000, 100000}) {
      // Each round starts from a copy kept on disk, so that this process
      // stays small: a program's peak memory counts it from before the
      // program replaced it.
      const fs::path start = folder / "start.cfg";
      WriteFile(config, Configuration(entries, kind.liveryAt >= 0 ? entries / 2 : -1));
      if (kind.liveryAt == -2) Run({setup.string()});
      fs::copy_file(config, start, fs::copy_options::overwrite_existing);
      malloc_trim(0);
      // Fifteen rounds; at 100,000 entries, where a round now and then takes
      // twice as long as the others on a machine that others share, 21.
      const int rounds = entries >= 100000 ? 21 : 15;
      // The run finds the file as a copy through the kernel leaves it where
      // the kind restores it, else as the durable copy leaves it. On some
      // virtual machines the first program to map pages fresh in the page
      // cache pays for each of them, and those that come after do not:
      // so the mapping is timed on the file in the run's state, which is
      // then made afresh, untimed, for the run.
      const auto freshFile = [&] {
        if (kind.restore)
          fs::copy_file(start, config, fs::copy_options::overwrite_existing);
        else
          Run({durableCopy, config.string()});
        sync();
      };
      std::vector<double> runs, reads, maps, copies;
      long peak = 0;
      for (int round = 0; round < rounds; ++round) {
        fs::copy_file(start, config, fs::copy_options::overwrite_existing);
        sync();
        reads.push_back(Run({readOnce, config.string()}).first);
        copies.push_back(Run({durableCopy, config.string()}).first);
        if (kind.restore)
          freshFile();
        else
          sync();
        maps.push_back(Run({mapOnce, config.string()}).first);
        freshFile();
        const auto [seconds, memory] = Run({kind.program.string()}, true);
        runs.push_back(seconds);
        peak = std::max(peak, memory);
      }
      const double size = static_cast<double>(fs::file_size(start));
      const double run = Median(runs), read = Median(reads), map = Median(maps), copy = Median(copies);
      if (std::getenv("BENCH_ROUNDS") != nullptr) {
        for (std::size_t i = 0; i < runs.size(); ++i)
          std::fprintf(stderr, "  %s, %d, round %zu: run %.1f ms, read %.1f ms, map %.1f ms, copy %.1f ms\n",
                       kind.name, entries, i, runs[i] * 1e3, reads[i] * 1e3, maps[i] * 1e3, copies[i] * 1e3);
      }
      std::printf(
          "| %s | %d | %.1f MB | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %.1f MB | %.1f MB |\n",
          kind.name, entries, size / 1e6, run * 1e3, read * 1e3, map * 1e3, copy * 1e3, run / read,
          map / read, run / copy, peak / 1e6, (3.0 * size + 8e6) / 1e6);
      std::fflush(stdout);
      figures << kind.name << '\t' << entries << '\t' << run * 1e3 << '\t' << read * 1e3 << '\t' << copy * 1e3
              << '\n';
    }
  }

  // check --fix closing a gap near the start of 100,000 entries (every
  // entry with the keys of the first table's, a texture folder and the
  // aircraft's one flight model and model), with [fltsim.1] taken out, so
  // that the fix renumbers every entry after it; beside setup's run and the
  // durable copy on the same file. Two shapes: an AI package's, every entry
  // with a texture folder of its own that holds an image, and entries that
  // share 100 texture folders, where the file is most of the work. --fix
  // keeps the file as it was beside it as a backup (written whole and
  // flushed), commits the new file as setup does, and ends with check's own
  // look at the aircraft, to say what remains. So its goal is check on the
  // same tree and two durable copies: at most 1.5 times check plus twice
  // the copy. check is on the file as --fix leaves it, and stands beside its
  // own floor on the same tree: the file read once and each of the
  // aircraft's folders listed once. A gap is closed only where no entry
  // that it brings into the simulator's list is broken: here none is, and
  // check finds nothing (0).
  std::vector<std::string> goals;  // a row for each shape, printed after both
  for (const int textureFolders : {100000, 100}) {
    constexpr int kGapEntries = 100000;
    constexpr int kGapRounds = 5;
    const fs::path gapped = folder / "gapped.cfg";
    const fs::path renumbered = folder / "Renumbered";
    const fs::path fixedConfig = renumbered / "aircraft.cfg";
    const fs::path backup = renumbered / "aircraft.cfg.backup";
    fs::create_directories(renumbered / "model");
    WriteFile(renumbered / "Jet.air", "flight model");
    WriteFile(renumbered / "model" / "model.cfg", "[models]\r\nnormal=Jet\r\n");
    WriteFile(renumbered / "model" / "Jet.mdl", "model");
    for (int n = 0; n < textureFolders; ++n) {
      const fs::path texture = renumbered / ("texture." + std::to_string(n));
      fs::create_directory(texture);
      WriteFile(texture / "Jet_T.dds", "texture");
    }
    {
      std::string text = "[General]\r\natc_type=JET\r\natc_model=EJ1\r\n\r\n";
      for (int n = 0; n < kGapEntries; ++n) {
        if (n == 1) continue;
        const std::string number = std::to_string(n);
        text += "[fltsim." + number + "]\r\ntitle=Example Jet livery " + number +
                "\r\nsim=Jet\r\nmodel=\r\npanel=\r\nsound=\r\ntexture=" + std::to_string(n % textureFolders) +
                "\r\n";
        for (const std::string key : LiveryKeyTable)
          if (key.rfind("ui_", 0) == 0 || key.rfind("atc_", 0) == 0 || key.rfind("kb_", 0) == 0 ||
              key == "description" || key == "visual_damage")
            text += key + "=value of " + key + " " + number + "\r\n";
        text += "atc_airline_code=EX" + number + "\r\n\r\n";
      }
      WriteFile(gapped, text + "[Weight_and_Balance]\r\nmax_gross_weight=8000\r\n");
    }
    malloc_trim(0);
    // Each run finds the file as a copy through the kernel leaves it, as
    // setup's runs in the first table do.
    const auto freshFile = [&](const fs::path& at) {
      fs::copy_file(gapped, at, fs::copy_options::overwrite_existing);
      fs::remove(backup);
      sync();
    };
    std::vector<double> copies, setups, fixes, checks, floors;
    long copyPeak = 0, setupPeak = 0, fixPeak = 0, checkPeak = 0;
    std::string broken;  // why a round's fix is not what it should be
    for (int round = 0; round < kGapRounds; ++round) {
      freshFile(fixedConfig);
      const auto [copySeconds, copyMemory] = Run({durableCopy, fixedConfig.string()});
      copies.push_back(copySeconds);
      copyPeak = std::max(copyPeak, copyMemory);
      freshFile(config);
      const auto [setupSeconds, setupMemory] = Run({setup.string()}, true);
      setups.push_back(setupSeconds);
      setupPeak = std::max(setupPeak, setupMemory);
      freshFile(fixedConfig);
      int code = 0;
      const auto [fixSeconds, fixMemory] = Run({check.string(), "--fix", renumbered.string()}, true, &code);
      fixes.push_back(fixSeconds);
      fixPeak = std::max(fixPeak, fixMemory);
      // Fixed: 0, nothing remains (not 1, nor setup's 4 to 8 for a file
      // not fixed), the old file kept, [fltsim.1] near the start and the last
      // entry moved down to [fltsim.99998].
      const std::string tail = Stretch(fixedConfig, true, 4096);
      if (code != 0 || !fs::exists(backup) ||
          Stretch(fixedConfig, false, 4096).find("\r\n[fltsim.1]\r\n") == std::string::npos ||
          tail.find("[fltsim.99998]") == std::string::npos ||
          tail.find("[fltsim.99999]") != std::string::npos)
        broken = "round " + std::to_string(round) + ": check --fix ended with " + std::to_string(code) +
                 " and did not close the gap";
      const auto [checkSeconds, checkMemory] = Run({check.string(), renumbered.string()}, true, &code);
      if (code != 0 && broken.empty())
        broken =
            "round " + std::to_string(round) + ": check after the fix ended with " + std::to_string(code);
      checks.push_back(checkSeconds);
      checkPeak = std::max(checkPeak, checkMemory);
      floors.push_back(Run({listOnce, renumbered.string()}).first);
    }
    const double size = static_cast<double>(fs::file_size(gapped));
    const double copy = Median(copies);
    const std::string shape = textureFolders == kGapEntries
                                  ? "each with a texture folder of its own"
                                  : "sharing " + std::to_string(textureFolders) + " texture folders";
    std::printf(
        "\n| run, on %d entries with [fltsim.1] missing, %s | file size | time (ms) | run / copy "
        "| peak memory | limit 3 x size + 8 MB |\n",
        kGapEntries, shape.c_str());
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    const auto row = [&](const char* what, double seconds, long peak) {
      std::printf("| %s | %.1f MB | %.1f | %.2f | %.1f MB | %.1f MB |\n", what, size / 1e6, seconds * 1e3,
                  seconds / copy, peak / 1e6, (3.0 * size + 8e6) / 1e6);
    };
    row("durable copy", copy, copyPeak);
    row("setup", Median(setups), setupPeak);
    if (broken.empty()) {
      row("check --fix, renumbering 99,998 entries", Median(fixes), fixPeak);
    } else {
      std::printf("| check --fix: not fixed | | | | | |\n");
      std::fprintf(stderr, "%s\n", broken.c_str());
    }
    row("check, on the file as --fix leaves it", Median(checks), checkPeak);
    const double checkTime = Median(checks), floor = Median(floors), fix = Median(fixes);
    std::printf("| reading the file once and listing each folder once | %.1f MB | %.1f | %.2f | | |\n",
                size / 1e6, floor * 1e3, floor / copy);
    const double goal = 1.5 * checkTime + 2.0 * copy;
    char fixed[32] = "not fixed";
    if (broken.empty()) std::snprintf(fixed, sizeof fixed, "%.1f", fix * 1e3);
    char line[512];
    std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %.1f | %.2f | %s | %.1f | %s |", shape.c_str(),
                  copy * 1e3, checkTime * 1e3, floor * 1e3, checkTime / floor, fixed, goal * 1e3,
                  broken.empty() && fix <= goal ? "yes" : "no");
    goals.push_back(line);
    if (std::getenv("BENCH_ROUNDS") != nullptr)
      for (int i = 0; i < kGapRounds; ++i)
        std::fprintf(stderr,
                     "  --fix, round %d: copy %.1f ms, setup %.1f ms, fix %.1f ms, check %.1f ms, floor %.1f ms\n",
                     i, copies[i] * 1e3, setups[i] * 1e3, fixes[i] * 1e3, checks[i] * 1e3, floors[i] * 1e3);
    std::fflush(stdout);
    fs::remove_all(renumbered);
    fs::remove(gapped);
  }
  std::printf(
      "\n| check --fix on 100000 entries with [fltsim.1] missing | durable copy (ms) | check (ms) "
      "| floor: read once, list each folder once (ms) | check / floor | check --fix (ms) "
      "| goal 1.5 x check + 2 x copy (ms) | held |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---|\n");
  for (const std::string& goal : goals) std::printf("%s\n", goal.c_str());
  std::fflush(stdout);

  // Hostile shapes: each at half its size and at its size; time and peak
  // memory of check grow with the input, no faster. A child holds what its
  // parent held until it starts the program, and its peak memory counts
  // that: each shape's files are written and let go before check runs.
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
      {"aircraft.cfg, entries that each name a panel and a sound of their own", 100000,
       [&](int n) {
         std::string entries;
         for (int i = 0; i < n; ++i) {
           const std::string number = std::to_string(i);
           entries += "[fltsim." + number + "]\r\ntitle=Jet " + number + "\r\npanel=P" + number +
                      "\r\nsound=S" + number + "\r\n";
         }
         // The livery names a panel and a sound that the aircraft lacks, so
         // that check holds every entry's against the folder.
         return std::make_pair(entries, plainLivery + "panel=Missing\r\nsound=Missing\r\n");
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
      malloc_trim(0);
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

  // check on an aircraft of an AI package's shape: every entry names a
  // texture folder of its own, which holds only a texture.cfg that falls
  // back to the shared texture.common. Each folder is listed once and
  // each name found by hash, so the time grows with the entries, no faster.
  std::printf(
      "\n| entries, each with its own texture folder falling back to texture.common | check (ms) |\n");
  std::printf("|---:|---:|\n");
  for (const int count : {4000, 8000}) {
    const fs::path shared = folder / "Shared" / "Jet";
    fs::remove_all(folder / "Shared");
    fs::create_directories(shared / "model");
    fs::create_directories(shared / "texture.common");
    WriteFile(shared / "model" / "model.cfg", "[models]\r\nnormal=Jet\r\n");
    WriteFile(shared / "model" / "Jet.mdl", "model");
    WriteFile(shared / "texture.common" / "Jet_T.dds", "texture");
    WriteFile(shared / "Jet.air", "flight model");
    std::string text;
    for (int n = 0; n < count; ++n) {
      const std::string number = std::to_string(n);
      text += "[fltsim." + number + "]\r\ntitle=Jet " + number +
              "\r\nsim=Jet\r\nmodel=\r\ntexture=" + number + "\r\n";
      fs::create_directory(shared / ("texture." + number));
      WriteFile(shared / ("texture." + number) / "texture.cfg",
                "[fltsim]\r\nfallback.1=..\\texture.common\r\n");
    }
    WriteFile(shared / "aircraft.cfg", text);
    sync();
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round)
      rounds.push_back(Run({check.string(), shared.string()}, true).first);
    std::printf("| %d | %.1f |\n", count, Median(rounds) * 1e3);
  }
  fs::remove_all(folder / "Shared");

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
