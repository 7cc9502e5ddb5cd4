// check --fix on the jet broken two ways at once, every pair of eight
// kinds of break, with and without --unsafe-fixes: --diff shows what --fix
// writes, the old file kept as the backup and every other byte of the
// tree as it was; a second --fix changes nothing; and a safe --fix brings
// no new error or warning, keeps every entry the simulator listed, and
// leaves to --unsafe-fixes the count of fixes that it then makes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CheckCases.h"
#include "RepairCases.h"
#include "RepairPromises.h"
#include "TestSupport.h"

namespace {

// An entry's lines after its header.
std::string Body(const std::string& title, const std::string& texture, const std::string& sim = "Jet") {
  return "title=" + title + "\nsim=" + sim + "\nmodel=\ntexture=" + texture + "\n";
}

// A texture folder with its image.
void Paint(const fs::path& aircraft, const std::string& name) {
  fs::create_directories(aircraft / ("texture." + name));
  WriteFile(aircraft / ("texture." + name) / "Jet_T.dds", name);
}

// The livery Jet NAME in its folder texture.NAME, as its author ships it,
// wearing the paint of texture.
void AddLivery(const fs::path& aircraft, const std::string& name, const std::string& texture) {
  const fs::path livery = aircraft / ("texture." + name);
  fs::create_directories(livery);
  WriteFile(livery / "livery.ini",
            CheckLivery({{"title", "Jet " + name}, {"texture", texture}, {"ui_variation", name}}));
  WriteFile(livery / "Jet_T.dds", "texture");
}

// Entries after the shown ones: numbered on from the last, after a gap of
// one number where gapBefore; or one entry under the number repeats, a
// header given again.
struct Block {
  bool gapBefore;
  std::vector<std::string> bodies;
  int repeats = -1;
};

// The jet as the breaks compose it. The entries are listed first and
// numbered only when the file is written, so that two breaks never claim
// one number.
struct Composed {
  std::vector<std::string> shown{Body("Jet White", "White"), Body("Jet Blue", "Blue")};
  std::vector<Block> after;
  std::vector<std::function<void(Simulator&)>> arrange;
  bool acrossAircraft = false;  // check the folder of aircraft, not the jet's
  std::vector<std::string> said;

  std::string Text() const {
    std::string text;
    int number = 0;
    const auto add = [&text](int n, const std::string& body) {
      text += "[fltsim." + std::to_string(n) + "]\n" + body + "\n";
    };
    for (const std::string& body : shown) add(number++, body);
    for (const Block& block : after) {
      if (block.repeats >= 0) {
        for (const std::string& body : block.bodies) add(block.repeats, body);
        continue;
      }
      if (block.gapBefore) ++number;
      for (const std::string& body : block.bodies) add(number++, body);
    }
    return text;
  }
};

// The two entries that setup writes for the livery Jet Amber, their headers
// taken off: setup run once from the livery's folder in an aircraft of the
// shown entries alone, as its user would.
const std::vector<std::string>& AmberAsSetupWritesIt() {
  static const std::vector<std::string> bodies = [] {
    Simulator sim;
    Simulator::MakeAircraft(sim.jet, Composed().Text());
    AddLivery(sim.jet, "Amber", "Amber");
    const fs::path livery = sim.jet / "texture.Amber";
    fs::copy_file(SETUP_PROGRAM, livery / "setup");
    EXPECT_EQ(RunProgram(livery / "setup", {}, livery), 0);
    const std::string text = ReadFile(sim.jet / "aircraft.cfg");
    std::vector<std::string> found;
    for (const char* header : {"[fltsim.2]\n", "[fltsim.3]\n"}) {
      const std::size_t at = text.find(header);
      if (at == std::string::npos) continue;
      const std::size_t from = at + std::string(header).size();
      const std::size_t end = text.find("\n[", from);
      std::string body = text.substr(from, end == std::string::npos ? end : end + 1 - from);
      // The blank line that Text puts between entries is its own.
      while (body.size() > 1 && body.compare(body.size() - 2, 2, "\n\n") == 0) body.pop_back();
      found.push_back(body);
    }
    return found;
  }();
  return bodies;
}

// A way to break the jet, composable with any other. other picks one of
// two forms where the kind has two.
struct Kind {
  const char* names[2];
  std::function<void(Composed&, bool other)> make;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds{
      {{"a gap over an entry without its texture folder", "a gap over an entry without its flight model"},
       [](Composed& c, bool other) {
         if (!other) {
           c.after.push_back({true, {Body("Jet Gone", "Gone")}});
           c.said.push_back("a gap, the hidden 'Jet Gone' naming texture.Gone, which is missing");
           return;
         }
         c.after.push_back({true, {Body("Jet Stray", "Slate", "Missing")}});
         c.arrange.push_back([](Simulator& s) { Paint(s.jet, "Slate"); });
         c.said.push_back("a gap, the hidden 'Jet Stray' naming Missing.air, which is missing");
       }},
      {{"a gap over a sound entry", "a gap over a sound entry"},
       [](Composed& c, bool) {
         c.after.push_back({true, {Body("Jet Green", "Green")}});
         c.said.push_back("a gap, the hidden 'Jet Green' sound");
       }},
      {{"an unregistered livery", "an unregistered livery"},
       [](Composed& c, bool) {
         c.arrange.push_back([](Simulator& s) { s.AddLivery(s.jet); });
         c.said.push_back("the livery in texture.Red, not registered");
       }},
      {{"an out-of-date livery", "an out-of-date livery"},
       [](Composed& c, bool) {
         std::vector<std::string> bodies = AmberAsSetupWritesIt();
         ASSERT_EQ(bodies.size(), 2u) << "setup did not write the livery's two entries";
         const std::size_t at = bodies[0].find("ui_variation=Amber\n");
         ASSERT_NE(at, std::string::npos) << bodies[0];
         bodies[0].replace(at, 19, "ui_variation=Faded by hand\n");
         c.shown.insert(c.shown.end(), bodies.begin(), bodies.end());
         c.arrange.push_back([](Simulator& s) { AddLivery(s.jet, "Amber", "Amber"); });
         c.said.push_back(
             "the livery in texture.Amber registered by setup, then its Full entry's ui_variation "
             "edited by hand");
       }},
      {{"an orphaned entry", "an orphaned entry"},
       [](Composed& c, bool) {
         c.shown.push_back(Body("Jet Lost", "Lost"));
         c.said.push_back("the shown 'Jet Lost' naming texture.Lost, which is gone");
       }},
      {{"a repeated header", "a repeated header"},
       [](Composed& c, bool) {
         c.after.push_back({false, {Body("Jet Copper", "Copper")}, 1});
         c.arrange.push_back([](Simulator& s) { Paint(s.jet, "Copper"); });
         c.said.push_back("[fltsim.1] given again, titled 'Jet Copper' over the sound texture.Copper");
       }},
      {{"a title the prop shows of a hidden entry", "a title the prop shows of a livery"},
       [](Composed& c, bool other) {
         const std::string title = other ? "Jet Violet Full" : "Jet Indigo";
         if (other) {
           c.arrange.push_back([](Simulator& s) { AddLivery(s.jet, "Violet", "Violet"); });
         } else {
           c.after.push_back({true, {Body("Jet Indigo", "Indigo")}});
           c.arrange.push_back([](Simulator& s) { Paint(s.jet, "Indigo"); });
         }
         c.arrange.push_back([title](Simulator& s) {
           Simulator::MakeAircraft(s.prop, "[fltsim.0]\n" + Body(title, "White"));
         });
         c.acrossAircraft = true;
         c.said.push_back(
             other ? "the livery in texture.Violet, not registered, whose Full title the prop shows"
                   : "a gap, the hidden 'Jet Indigo' sound, whose title the prop shows");
       }},
      {{"a livery wearing the paint of the blue livery", "a livery wearing the paint of the blue livery"},
       [](Composed& c, bool) {
         c.arrange.push_back([](Simulator& s) { AddLivery(s.jet, "Teal", "Blue"); });
         c.said.push_back("the livery in texture.Teal, not registered, whose livery.ini says texture=Blue");
       }},
  };
  return kinds;
}

struct Row {
  std::size_t first;
  std::size_t second;
  bool unsafe;

  // Each kind of two forms takes the one its partner's place picks, so
  // that both forms meet partners.
  const char* FirstName() const { return Kinds()[first].names[second % 2]; }
  const char* SecondName() const { return Kinds()[second].names[first % 2]; }
  std::string Name() const {
    return CaseName(FirstName()) + "With" + CaseName(SecondName()) + (unsafe ? "_Unsafe" : "_Safe");
  }
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.Name(); }

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (std::size_t a = 0; a < Kinds().size(); ++a)
    for (std::size_t b = a + 1; b < Kinds().size(); ++b)
      for (const bool unsafe : {false, true}) rows.push_back({a, b, unsafe});
  return rows;
}

class RepairCombination : public testing::TestWithParam<Row> {};

TEST_P(RepairCombination, KeepsEveryPromise) {
  const Row& row = GetParam();
  Composed composed;
  Kinds()[row.first].make(composed, row.second % 2 == 1);
  Kinds()[row.second].make(composed, row.first % 2 == 1);
  if (HasFatalFailure()) return;
  Simulator sim;
  const std::string old = composed.Text();
  Simulator::MakeAircraft(sim.jet, old);
  for (const auto& arrange : composed.arrange) arrange(sim);
  const fs::path root = sim.temp.Path();
  const fs::path target = composed.acrossAircraft ? sim.planes : sim.jet;
  const fs::path config = sim.jet / "aircraft.cfg";
  std::string breaks;
  for (const std::string& said : composed.said) breaks += "\n    " + said;
  SCOPED_TRACE(std::string(row.FirstName()) + " with " + row.SecondName() +
               (row.unsafe ? ", --unsafe-fixes" : ", safe") + ", on " + target.filename().string() + ":" +
               breaks + "\n  the jet's aircraft.cfg:\n" + old);

  const Printed before = Check({}, target);
  const std::vector<std::string> unsafe{"--fix", "--unsafe-fixes"};
  const std::vector<std::string> options = row.unsafe ? unsafe : std::vector<std::string>{"--fix"};
  const Printed fix = ExpectFixAsShown(options, root, target, config);
  ExpectSecondFixIdle(options, root, target);
  if (row.unsafe) return;

  const Printed after = Check({}, target);
  const std::string news = NewFindings(before.out, after.out);
  EXPECT_TRUE(news.empty()) << "check after --fix finds what it did not before:\n"
                            << news << "  --fix said:\n"
                            << FixesSaid(fix.out);
  const std::vector<Listed> listed = SimulatorList(ReadFile(config));
  const std::set<Listed> still(listed.begin(), listed.end());
  for (const Listed& entry : SimulatorList(old))
    EXPECT_EQ(still.count(entry), 1u) << "the simulator no longer lists '" << entry.title
                                      << "' with texture '" << entry.texture << "'\n  --fix said:\n"
                                      << FixesSaid(fix.out);

  const Printed unsafeAfter = ExpectFixAsShown(unsafe, root, target, config);
  EXPECT_EQ(UnsafeLeft(fix.out), FixedLines(unsafeAfter.out))
      << "--fix counted the fixes left to --unsafe-fixes, which then made another number\n  --fix said:\n"
      << FixesSaid(fix.out) << "  --fix --unsafe-fixes then said:\n"
      << FixesSaid(unsafeAfter.out);
  ExpectSecondFixIdle(unsafe, root, target);
}

INSTANTIATE_TEST_SUITE_P(Pairs, RepairCombination, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.Name(); });

}  // namespace
