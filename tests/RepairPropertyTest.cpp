// check --fix on the real aircraft, each broken two or three ways at once,
// drawn from a seeded generator: whatever the mix, a safe --fix brings no
// new error or warning and takes no entry out of the simulator's list, a
// second --fix changes nothing, the count of fixes left to --unsafe-fixes
// is the count that it then makes, and --diff shows what --fix writes, the
// old file kept as the backup. A failure names the seed, the round, the
// aircraft and its breaks; REPAIR_SEED and REPAIR_ROUND run one round again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CheckCases.h"
#include "RealAircraft.h"
#include "RepairPromises.h"
#include "TestSupport.h"

namespace {

constexpr unsigned kSeed = 20261214;
constexpr int kRoundsPerAircraft = 4;

bool IsPath(const std::string& value) { return value.find_first_of("\\/:") != std::string::npos; }

// A folder or file name that a value of key gives ("texture" and "Red":
// texture.Red).
std::string Named(const std::string& stem, const std::string& value) {
  return value.empty() ? stem : stem + "." + value;
}

std::string Value(const RealEntry& entry, const std::string& key) {
  const auto found = entry.values.find(key);
  return found == entry.values.end() ? std::string() : found->second;
}

// A section of the file as it lies: its name in lower case ("" before the
// first header) and the offsets of its header line and of the next header.
struct Section {
  std::string name;
  std::size_t begin;
  std::size_t end;
};

std::vector<Section> Sections(const std::string& text) {
  std::vector<Section> sections{{"", 0, text.size()}};
  for (const auto& [at, line] : LinesAt(text)) {
    std::string name;
    if (!IsHeader(line, name)) continue;
    sections.back().end = at;
    sections.push_back({name, at, text.size()});
  }
  return sections;
}

// section's text with the first line of key given value, its line end kept.
std::string WithValue(const std::string& section, const std::string& key, const std::string& value) {
  for (const auto& [at, line] : LinesAt(section)) {
    if (KeyOf(line) != key) continue;
    return section.substr(0, at) + key + "=" + value + line.substr(Bare(line).size()) +
           section.substr(at + line.size());
  }
  return section;
}

std::string TitleOf(const std::string& section) {
  for (const auto& [at, line] : LinesAt(section))
    if (KeyOf(line) == "title") return RealValue(Bare(line).substr(line.find('=') + 1));
  return "";
}

// The aircraft as its breaks leave it, and the breaks in words.
struct Breaking {
  const RealAircraft& aircraft;
  std::mt19937& random;
  std::string text;                 // aircraft.cfg as broken so far
  std::size_t firstGap;             // the lowest number deleted, or the count of entries
  std::vector<std::string> said{};  // each break, in words

  fs::path Config() const { return aircraft.folder / "aircraft.cfg"; }
  std::size_t Below(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  }

  // Takes away every name of the aircraft's folder (or of sub, in it) that
  // reads as name without regard to case, as the simulator finds it.
  bool Remove(const std::string& name, const std::string& sub = "") {
    bool removed = false;
    const fs::path folder = sub.empty() ? aircraft.folder : aircraft.folder / sub;
    if (!fs::is_directory(folder)) return false;
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(folder))
      if (Lower(item.path().filename().string()) == Lower(name)) found.push_back(item.path());
    for (const fs::path& path : found) removed = fs::remove_all(path) > 0 || removed;
    return removed;
  }

  // The numbers of the entries shown, from the laid-out ones, that name a
  // texture folder of their own which stands.
  std::vector<std::size_t> ShownWithTexture() const {
    std::vector<std::size_t> numbers;
    for (std::size_t n = 0; n < std::min(firstGap, aircraft.entries.size()); ++n) {
      const std::string texture = Value(aircraft.entries[n], "texture");
      if (!texture.empty() && !IsPath(texture) && fs::exists(aircraft.folder / Named("texture", texture)))
        numbers.push_back(n);
    }
    return numbers;
  }

  // Every section named [fltsim.number] deleted, whole.
  void DeleteEntry(std::size_t number) {
    const std::vector<Section> sections = Sections(text);
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
      if (it->name == "fltsim." + std::to_string(number)) text.erase(it->begin, it->end - it->begin);
    firstGap = std::min(firstGap, number);
  }

  // The livery Skylark NAME in its folder texture.SkylarkNAME, as its
  // author ships it (wearing texture, where given, instead of its own), its
  // values those of the aircraft's first entry; and the aircraft's 2D
  // model, which the livery's 2D-only entry names.
  void AddLivery(const std::string& name, std::string texture = "") {
    const RealEntry& first = aircraft.entries.front();
    if (texture.empty()) texture = "Skylark" + name;
    const fs::path livery = aircraft.folder / Named("texture", "Skylark" + name);
    fs::create_directories(livery);
    std::string ini = "[fltsim.0]\r\ntitle=Skylark " + name + "\r\n";
    for (const char* key : {"sim", "model", "panel", "sound", "ui_manufacturer", "ui_type"})
      ini += std::string(key) + "=" + Value(first, key) + "\r\n";
    ini += "texture=" + texture + "\r\natc_id=SKY01\r\nui_variation=" + name + "\r\ndescription=A " + name +
           " scheme of the Skylark paint shop.\r\n";
    WriteFile(livery / "livery.ini", ini);
    WriteFile(livery / "x.dds", "texture");
    const std::string model = Value(first, "model");
    const fs::path model2D = aircraft.folder / Named("model", model + "2D");
    if (!IsPath(model) && !fs::exists(model2D)) {
      fs::create_directories(model2D);
      WriteFile(model2D / "model.cfg", "[models]\nnormal=placeholder\n");
      WriteFile(model2D / "placeholder.mdl", "model");
    }
  }
};

// A way to break an aircraft. Breaks are made in the table's order, so that
// setup runs on the file as it came and the gaps fall among its own
// entries; each says false where the aircraft, as broken so far, offers
// nothing to break so.
struct BreakKind {
  const char* name;
  std::function<bool(const RealAircraft&)> possible;
  std::function<bool(Breaking&)> make;
};

// A gap in the middle: the entries after it hidden, the number returned.
std::size_t MakeGap(Breaking& b) {
  const std::size_t number = 1 + b.Below(b.aircraft.entries.size() - 2);
  b.DeleteEntry(number);
  b.said.push_back("[fltsim." + std::to_string(number) + "] deleted, whole: a gap");
  return number;
}

const std::vector<BreakKind>& BreakKinds() {
  const auto always = [](const RealAircraft&) { return true; };
  const auto threeEntries = [](const RealAircraft& a) { return a.entries.size() >= 3; };
  const auto aTexture = [](const RealAircraft& a) {
    return std::any_of(a.entries.begin(), a.entries.end(), [](const RealEntry& entry) {
      return !Value(entry, "texture").empty() && !IsPath(Value(entry, "texture"));
    });
  };
  static const std::vector<BreakKind> kinds{
      {"an out-of-date registered livery", always,
       [](Breaking& b) {
         b.AddLivery("Amber");
         const fs::path livery = b.aircraft.folder / "texture.SkylarkAmber";
         WriteFile(b.Config(), b.text);
         fs::copy_file(SETUP_PROGRAM, livery / "setup");
         const int code = RunProgram(livery / "setup", {}, livery);
         fs::remove(livery / "setup");
         b.text = ReadFile(b.Config());
         const char* keys[] = {"ui_variation", "description", "atc_id"};
         const std::string key = keys[b.Below(3)];
         for (const Section& section : Sections(b.text)) {
           const std::string entry = b.text.substr(section.begin, section.end - section.begin);
           if (section.name.rfind("fltsim.", 0) != 0 || TitleOf(entry) != "Skylark Amber Full") continue;
           b.text.replace(section.begin, entry.size(), WithValue(entry, key, "Faded by hand"));
           b.said.push_back("livery texture.SkylarkAmber registered by setup (code " + std::to_string(code) +
                            "), then " + key + " of its [" + section.name + "] edited by hand");
           return true;
         }
         return false;
       }},
      {"a gap, the entries it hides sound", threeEntries,
       [](Breaking& b) {
         MakeGap(b);
         return true;
       }},
      {"a gap, an entry it hides broken", threeEntries,
       [](Breaking& b) {
         const std::size_t gap = MakeGap(b);
         const std::size_t hidden = gap + 1 + b.Below(b.aircraft.entries.size() - gap - 1);
         const RealEntry& entry = b.aircraft.entries[hidden];
         const std::string at = " of the hidden [fltsim." + std::to_string(hidden) + "]";
         std::vector<std::function<bool()>> ways;
         if (const std::string texture = Value(entry, "texture"); !texture.empty() && !IsPath(texture))
           ways.push_back([&b, texture, at] {
             b.said.push_back("texture." + texture + at + " deleted");
             return b.Remove("texture." + texture);
           });
         if (const std::string sim = Value(entry, "sim"); !sim.empty() && !IsPath(sim))
           ways.push_back([&b, sim, at] {
             b.said.push_back(sim + ".air" + at + " deleted");
             return b.Remove(sim + ".air");
           });
         if (const std::string model = Value(entry, "model"); !IsPath(model))
           ways.push_back([&b, model, at] {
             b.said.push_back(Named("model", model) + "/model.cfg" + at + " deleted");
             return b.Remove("model.cfg", Named("model", model));
           });
         return !ways.empty() && ways[b.Below(ways.size())]();
       }},
      {"orphaned entries", aTexture,
       [](Breaking& b) {
         const std::vector<std::size_t> shown = b.ShownWithTexture();
         if (shown.empty()) return false;
         const std::size_t number = shown[b.Below(shown.size())];
         const std::string texture = Value(b.aircraft.entries[number], "texture");
         b.said.push_back("texture." + texture + " of the shown [fltsim." + std::to_string(number) +
                          "] deleted");
         return b.Remove("texture." + texture);
       }},
      {"a repeated header", always,
       [](Breaking& b) {
         const std::size_t number = b.Below(std::min(b.firstGap, b.aircraft.entries.size()));
         const std::string name = "fltsim." + std::to_string(number);
         for (const Section& section : Sections(b.text)) {
           if (section.name != name) continue;
           const std::string copy =
               WithValue(b.text.substr(section.begin, section.end - section.begin), "title", "Skylark Copy");
           if (!b.text.empty() && b.text.back() != '\n')
             b.text += b.text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
           b.text += copy;
           b.said.push_back("[" + name + "] given again at the end, a copy titled 'Skylark Copy'");
           return true;
         }
         return false;
       }},
      {"an unregistered livery", always,
       [](Breaking& b) {
         b.AddLivery("Red");
         b.said.push_back("livery texture.SkylarkRed, not registered");
         return true;
       }},
      {"a livery that wears another's paint", aTexture,
       [](Breaking& b) {
         const std::vector<std::size_t> shown = b.ShownWithTexture();
         if (shown.empty()) return false;
         const std::string texture = Value(b.aircraft.entries[shown[b.Below(shown.size())]], "texture");
         b.AddLivery("Teal", texture);
         b.said.push_back("livery texture.SkylarkTeal, not registered, whose livery.ini says texture=" +
                          texture);
         return true;
       }},
  };
  return kinds;
}

// One round: the aircraft laid out, broken as drawn, and every promise of
// the repair held on it.
void RunRound(const fs::path& real, unsigned seed, int round) {
  std::seed_seq seeds{seed, static_cast<unsigned>(round)};
  std::mt19937 random(seeds);
  TempFolder temp;
  const RealAircraft aircraft = LayOutReal(real, temp.Path() / "SimObjects" / "Airplanes");
  ASSERT_FALSE(aircraft.entries.empty()) << real;

  std::vector<std::size_t> kinds;
  for (std::size_t k = 0; k < BreakKinds().size(); ++k)
    if (BreakKinds()[k].possible(aircraft)) kinds.push_back(k);
  std::shuffle(kinds.begin(), kinds.end(), random);
  kinds.resize(std::min<std::size_t>(kinds.size(), 2 + random() % 2));
  std::sort(kinds.begin(), kinds.end());
  Breaking b{aircraft, random, ReadFile(aircraft.folder / "aircraft.cfg"), aircraft.entries.size()};
  for (const std::size_t k : kinds)
    if (!BreakKinds()[k].make(b))
      b.said.push_back(std::string(BreakKinds()[k].name) + ": nothing to break so");
  WriteFile(b.Config(), b.text);
  std::string breaks;
  for (const std::string& said : b.said) breaks += "\n    " + said;
  SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", " +
               real.filename().string() + ", broken:" + breaks);

  const fs::path folder = aircraft.folder;
  const std::string old = b.text;
  const Printed before = Check({}, folder);
  TempFolder unsafeCopy;  // the tree as broken, for --unsafe-fixes from the start
  fs::copy(temp.Path(), unsafeCopy.Path(), fs::copy_options::recursive);

  const Printed fix = ExpectFixAsShown({"--fix"}, temp.Path(), folder);
  const Printed after = Check({}, folder);
  const std::string news = NewFindings(before.out, after.out);
  EXPECT_TRUE(news.empty()) << "check after --fix finds what it did not before:\n"
                            << news << "  --fix said:\n"
                            << FixesSaid(fix.out);
  const std::vector<Listed> listed = SimulatorList(ReadFile(folder / "aircraft.cfg"));
  const std::set<Listed> still(listed.begin(), listed.end());
  for (const Listed& entry : SimulatorList(old))
    EXPECT_EQ(still.count(entry), 1u) << "the simulator no longer lists '" << entry.title
                                      << "' with texture '" << entry.texture << "'\n  --fix said:\n"
                                      << FixesSaid(fix.out);
  ExpectSecondFixIdle({"--fix"}, temp.Path(), folder);

  const Printed unsafeAfter = ExpectFixAsShown({"--fix", "--unsafe-fixes"}, temp.Path(), folder);
  EXPECT_EQ(UnsafeLeft(fix.out), FixedLines(unsafeAfter.out))
      << "--fix counted the fixes left to --unsafe-fixes, which then made another number\n  --fix said:\n"
      << FixesSaid(fix.out) << "  --fix --unsafe-fixes then said:\n"
      << FixesSaid(unsafeAfter.out);
  ExpectSecondFixIdle({"--fix", "--unsafe-fixes"}, temp.Path(), folder);

  const fs::path copied = unsafeCopy.Path() / fs::relative(folder, temp.Path());
  ExpectFixAsShown({"--fix", "--unsafe-fixes"}, unsafeCopy.Path(), copied);
  ExpectSecondFixIdle({"--fix", "--unsafe-fixes"}, unsafeCopy.Path(), copied);
}

unsigned FromEnvironment(const char* name, unsigned otherwise) {
  const char* value = std::getenv(name);
  return value == nullptr ? otherwise : static_cast<unsigned>(std::strtoul(value, nullptr, 10));
}

TEST(RepairProperty, HoldsOnRealAircraftBrokenAtRandom) {
  const std::vector<fs::path> real = RealFolders();
  if (real.empty()) GTEST_SKIP() << "no real aircraft files at " << RealFiles();
  const unsigned seed = FromEnvironment("REPAIR_SEED", kSeed);
  const int rounds = kRoundsPerAircraft * static_cast<int>(real.size());
  const int only = static_cast<int>(FromEnvironment("REPAIR_ROUND", static_cast<unsigned>(-1)));
  std::cout << "seed " << seed << ", " << rounds << " rounds\n";
  for (int round = 0; round < rounds; ++round)
    if (only < 0 || only == round) RunRound(real[static_cast<std::size_t>(round) % real.size()], seed, round);
}

}  // namespace
