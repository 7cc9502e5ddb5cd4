// The program's own profile layer held against the system's functions on
// random files: each file shaped like a real aircraft.cfg or a hostile one,
// with a random sequence of reads and writes as the programs make them, and
// the removal and renaming that uninstall makes, checked by reading every
// value of the file the layer wrote. One probe process under Wine serves a
// whole batch. A failure prints the seed and the smallest file that shows it.
//
// RANDOM_PROFILES (files, default 2000) and RANDOM_SEED (default fixed) set
// the run; tools/compare.sh runs it alone, for longer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ProfileFile.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

using Operation = std::vector<std::string>;  // R section key | W section key value

struct RandomCase {
  std::string file;
  std::vector<Operation> operations;  // on the file, through both
  std::vector<std::string> removed;   // then, by the layer alone
  std::vector<std::pair<std::string, std::string>> renamed;
};

// The names the files and the operations share, so that reads meet lines.
const char* const kSections[] = {"fltsim.0", "FLTSIM.1", "fltsim.2", "General", "Weight and Balance", "s"};
const char* const kKeys[] = {"title", "TITLE", "model", "ui_type", "k", "#k", "//k", "atc id"};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  RandomCase Next() {
    RandomCase c;
    const int lines = Pick(0, 24);
    for (int i = 0; i < lines; ++i) c.file += Line() + LineEnd();
    if (Chance(20) && !c.file.empty()) c.file.resize(c.file.find_last_not_of("\r\n") + 1);
    const int operations = Pick(0, 12);
    for (int i = 0; i < operations; ++i) {
      if (Chance(50))
        c.operations.push_back({"R", Section(), Key()});
      else
        c.operations.push_back({"W", Section(), Key(), WrittenValue()});
    }
    for (const char* section : kSections)
      for (const char* key : kKeys) c.operations.push_back({"R", section, key});
    if (Chance(50)) {
      for (const char* section : kSections)
        if (Chance(20)) c.removed.push_back(section);
      for (const char* section : kSections)
        if (Chance(20)) c.renamed.emplace_back(section, Section());
    }
    return c;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }
  std::string Blanks() {
    static const char* const kBlanks[] = {"", "", " ", "  ", "\t", " \t "};
    return kBlanks[Pick(0, 5)];
  }
  std::string LineEnd() {
    static const char* const kEnds[] = {"\r\n", "\r\n", "\n", "\r"};
    return kEnds[Pick(0, 3)];
  }
  // Names in mixed case, as people spell them.
  std::string Respell(std::string name) {
    for (char& c : name)
      if (Chance(15) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
  }
  std::string Section() { return Respell(kSections[Pick(0, 5)]); }
  std::string Key() { return Respell(kKeys[Pick(0, 7)]); }
  // Text of the ANSI code page 1252 without its five unassigned bytes, and
  // without line ends or NUL bytes.
  std::string Text(int length) {
    static const std::string kPlain = "abcXYZ09 .,-_=;/#'\"[]()";
    std::string text;
    for (int i = 0; i < length; ++i) {
      if (Chance(8)) {
        unsigned char high = 0;
        do high = static_cast<unsigned char>(Pick(0x80, 0xFF));
        while (high == 0x81 || high == 0x8D || high == 0x8F || high == 0x90 || high == 0x9D);
        text += static_cast<char>(high);
      } else {
        text += kPlain[static_cast<std::size_t>(Pick(0, static_cast<int>(kPlain.size()) - 1))];
      }
    }
    return text;
  }
  std::string Note() {
    std::string note = Text(Pick(0, 6));
    for (char& c : note)
      if (c == ']') c = ')';
    return note;
  }
  std::string Value() {
    switch (Pick(0, 5)) {
      case 0:
        return "";
      case 1:
        return "\"" + Text(Pick(0, 8)) + "\"";
      case 2:
        return "'" + Text(Pick(0, 8)) + (Chance(50) ? "'" : "\"");
      case 3:
        return Text(Pick(1000, 1500));
      default:
        return Blanks() + Text(Pick(1, 16)) + Blanks();
    }
  }
  // A value as the programs write one: a value as read (no blanks at its
  // ends) and a variant's suffix. Wine writes a value that starts with a tab
  // as an empty one, a fault in its writing that the programs never meet.
  std::string WrittenValue() {
    static const char* const kSuffixes[] = {"", "", " Full", " 2D", " 2D only", "2D"};
    std::string value = Chance(15) ? "" : Text(Pick(1, 12));
    const std::size_t begin = value.find_first_not_of(" ");
    value = begin == std::string::npos ? "" : value.substr(begin, value.find_last_not_of(" ") - begin + 1);
    if (Chance(5)) value = Text(Pick(1000, 1100));
    return value + kSuffixes[Pick(0, 5)];
  }
  std::string Line() {
    switch (Pick(0, 9)) {
      case 0:
      case 1:
        // A header, with text after its bracket now and then. The layer
        // takes a line of '[' without ']' for a header and Wine does not, and
        // Wine ends the name at the line's last ']', the layer at the first:
        // the bracket always closes, once.
        return Blanks() + "[" + Blanks() + Section() + Blanks() + "]" + (Chance(20) ? "  // " + Note() : "");
      case 2:
        return "; " + Text(Pick(0, 12));
      case 3:
        return "//" + Text(Pick(0, 12));
      case 4:
        return "";
      case 5: {
        // A line without '=' that is neither a header nor a comment.
        std::string text = Text(Pick(1, 12));
        for (char& c : text)
          if (c == '=' || c == '[' || c == ';') c = 'x';
        return text;
      }
      default:
        return Blanks() + Key() + Blanks() + "=" + Value();
    }
  }

  std::mt19937 random_;
};

std::string Joined(const std::vector<Operation>& operations) {
  std::string text;
  for (const Operation& op : operations) {
    for (std::size_t i = 0; i < op.size(); ++i) text += (i > 0 ? "\t" : "") + op[i];
    text += "\n";
  }
  return text;
}

// What the layer reads for the operations; and the file it writes after the
// removal and renaming, with what it reads there for every name.
struct LayerResult {
  std::string reads;
  std::string edited;
  std::string editedReads;
};

LayerResult ThroughTheLayer(const RandomCase& c) {
  LayerResult result;
  ProfileFile profile(c.file);
  for (const Operation& op : c.operations) {
    if (op[0] == "R") result.reads += std::string(profile.Read(op[1], op[2]).substr(0, 1023)) + "\n";
    if (op[0] == "W") profile.Write(op[1], op[2], op[3]);
  }
  if (!c.removed.empty()) profile.Remove(c.removed);
  if (!c.renamed.empty()) profile.Rename(c.renamed);
  result.edited = profile.Contents();
  for (const char* section : kSections)
    for (const char* key : kKeys)
      result.editedReads += std::string(profile.Read(section, key).substr(0, 1023)) + "\n";
  return result;
}

std::vector<Operation> ReadEverything() {
  std::vector<Operation> reads;
  for (const char* section : kSections)
    for (const char* key : kKeys) reads.push_back({"R", section, key});
  return reads;
}

// Runs a batch of cases through the system's functions under Wine, one
// process for all: each case's operations on its file, then a reading of
// every name in the file the layer wrote. Returns, per case, the two reads.
std::vector<std::pair<std::string, std::string>> ThroughWine(const std::vector<RandomCase>& cases,
                                                             const std::vector<LayerResult>& layer) {
  TempFolder temp;
  std::string batch;
  const std::string everything = Joined(ReadEverything());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path folder = temp.Path() / std::to_string(i);
    fs::create_directory(folder);
    WriteFile(folder / "a.ini", cases[i].file);
    WriteFile(folder / "a.txt", Joined(cases[i].operations));
    WriteFile(folder / "b.ini", layer[i].edited);
    WriteFile(folder / "b.txt", everything);
    for (const char* job : {"a", "b"}) {
      const fs::path base = folder / job;
      batch += WindowsPath(base.string() + ".txt") + "\t" + WindowsPath(base.string() + ".out") + "\t" +
               WindowsPath(base.string() + ".ini") + "\n";
    }
  }
  WriteFile(temp.Path() / "batch.txt", batch);
  const int code = RunProgram("/usr/lib/wine/wine64",
                              {PROFILE_PROBE_PROGRAM, WindowsPath(temp.Path() / "batch.txt")}, temp.Path());
  EXPECT_EQ(code, 0) << "the probe failed";
  std::vector<std::pair<std::string, std::string>> reads;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path folder = temp.Path() / std::to_string(i);
    reads.emplace_back(fs::exists(folder / "a.out") ? ReadFile(folder / "a.out") : "",
                       fs::exists(folder / "b.out") ? ReadFile(folder / "b.out") : "");
  }
  return reads;
}

// The first read on which the two disagree, told for the failure message.
std::string FirstDifference(const RandomCase& c) {
  const std::vector<LayerResult> layer{ThroughTheLayer(c)};
  const auto wine = ThroughWine({c}, layer);
  std::vector<Operation> reads;
  for (const Operation& op : c.operations)
    if (op[0] == "R") reads.push_back(op);
  for (const Operation& op : ReadEverything()) reads.push_back(op);
  std::istringstream ours(layer[0].reads + layer[0].editedReads), theirs(wine[0].first + wine[0].second);
  std::string mine, wines;
  const std::size_t during = reads.size() - ReadEverything().size();
  for (std::size_t i = 0; std::getline(ours, mine) && std::getline(theirs, wines); ++i)
    if (mine != wines)
      return "[" + reads[i % reads.size()][1] + "] " + reads[i % reads.size()][2] +
             (i >= reads.size() ? " (in the file the layer wrote)"
              : i >= during     ? " (at the end)"
                                : "") +
             ": the layer reads \"" + mine + "\", Wine \"" + wines + "\"";
  return "the probe's output ends early";
}

bool Agrees(const RandomCase& c) {
  const std::vector<LayerResult> layer{ThroughTheLayer(c)};
  const auto wine = ThroughWine({c}, layer);
  return wine[0].first == layer[0].reads && wine[0].second == layer[0].editedReads;
}

// The case with as few lines of its file as still disagree.
RandomCase Shrunk(RandomCase c) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    // Lines with their own ends: CRLF, LF or CR alone.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < c.file.size();) {
      std::size_t end = c.file.find_first_of("\r\n", at);
      end = end == std::string::npos ? c.file.size() : end + (c.file.compare(end, 2, "\r\n") == 0 ? 2 : 1);
      lines.push_back(c.file.substr(at, end - at));
      at = end;
    }
    for (std::size_t drop = 0; drop < lines.size(); ++drop) {
      RandomCase tried = c;
      tried.file.clear();
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (i != drop) tried.file += lines[i];
      if (!Agrees(tried)) {
        c = tried;
        smaller = true;
        break;
      }
    }
  }
  return c;
}

unsigned Setting(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? static_cast<unsigned>(std::strtoul(value, nullptr, 10))
                                            : fallback;
}

TEST(ProfileLayerAgainstWindows, AgreesOnRandomFiles) {
  const unsigned seed = Setting("RANDOM_SEED", 20261212);
  const unsigned files = Setting("RANDOM_PROFILES", 2000);
  Generator generator(seed);
  std::vector<RandomCase> cases;
  std::vector<LayerResult> layer;
  for (unsigned i = 0; i < files; ++i) {
    cases.push_back(generator.Next());
    layer.push_back(ThroughTheLayer(cases.back()));
  }
  const auto wine = ThroughWine(cases, layer);
  std::size_t operations = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    operations += cases[i].operations.size() + ReadEverything().size();
    if (wine[i].first == layer[i].reads && wine[i].second == layer[i].editedReads) continue;
    const RandomCase smallest = Shrunk(cases[i]);
    ADD_FAILURE() << "seed " << seed << ", file " << i << " of " << files
                  << " reads otherwise through Wine; the smallest file that shows it:\n"
                  << smallest.file << "\n-- operations:\n"
                  << Joined(smallest.operations) << "-- removed: " << smallest.removed.size()
                  << ", renamed: " << smallest.renamed.size() << "\n-- " << FirstDifference(smallest);
    return;
  }
  std::printf("seed %u: %u files and %zu operations agree\n", seed, files, operations);
}

}  // namespace
