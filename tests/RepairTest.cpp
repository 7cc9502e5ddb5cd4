// check --diff and check --fix on a simulator's folder: every byte of the
// tree before and after, the backup, what --diff shows against what --fix
// then does, a second --fix that changes nothing, and check afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>

#include "CheckCases.h"
#include "TestSupport.h"

namespace {

constexpr char kWhite[] = "[fltsim.0]\ntitle=Jet White\nsim=Jet\nmodel=\ntexture=White\n\n";
constexpr char kBlue[] = "[fltsim.1]\ntitle=Jet Blue\nsim=Jet\nmodel=\ntexture=Blue\n\n";
std::string Green(const std::string& header, const std::string& title = "Jet Green",
                  const std::string& texture = "Green") {
  return header + "\ntitle=" + title + "\nsim=Jet\nmodel=\ntexture=" + texture + "\n";
}

// An aircraft folder in SimObjects/Airplanes: its flight model, model and
// 2D model, panel, sound and the texture folders White, Blue and Green, each with an
// image.
struct Simulator {
  TempFolder temp;
  fs::path planes = temp.Path() / "SimObjects" / "Airplanes";
  fs::path jet = planes / "Jet";
  fs::path prop = planes / "Prop";

  static void MakeAircraft(const fs::path& folder, const std::string& config) {
    fs::create_directories(folder);
    WriteFile(folder / "aircraft.cfg", config);
    WriteFile(folder / "Jet.air", "flight model");
    for (const char* model : {"model", "model.2D"}) {
      fs::create_directories(folder / model);
      WriteFile(folder / model / "model.cfg", "[models]\nnormal=Jet\n");
      WriteFile(folder / model / "Jet.mdl", "model");
    }
    for (const char* other : {"panel", "sound", "texture.White", "texture.Blue", "texture.Green"}) {
      fs::create_directory(folder / other);
      WriteFile(folder / other / "Jet_T.dds", other);
    }
  }
  // The red livery's folder, as its author ships it.
  fs::path AddLivery(const fs::path& aircraft) const {
    const fs::path livery = aircraft / "texture.Red";
    fs::create_directories(livery);
    WriteFile(livery / "livery.ini", CheckLivery());
    WriteFile(livery / "Jet_T.dds", "texture");
    return livery;
  }
};

// The aircraft.cfg that setup leaves, run from the livery's folder of a copy
// of the aircraft.
std::string AsSetupLeavesIt(const fs::path& aircraft) {
  TempFolder copy;
  fs::copy(aircraft, copy.Path() / "Jet", fs::copy_options::recursive);
  const fs::path livery = copy.Path() / "Jet" / "texture.Red";
  fs::copy_file(SETUP_PROGRAM, livery / "setup");
  EXPECT_EQ(RunProgram(livery / "setup", {}, livery), 0);
  return ReadFile(copy.Path() / "Jet" / "aircraft.cfg");
}

Printed RunCheck(const std::vector<std::string>& args, bool asAnotherUser = false) {
  return RunCheckProgram(CHECK_PROGRAM, args, asAnotherUser);
}

// before with each file that a unified diff names patched: every context
// and removed line must stand where the hunk says.
::testing::AssertionResult Patched(std::map<std::string, std::string>& files, const std::string& diff,
                                   const fs::path& root) {
  std::istringstream lines(diff);
  std::string line;
  std::string* file = nullptr;
  std::vector<std::string> old;  // the file's lines, each with its LF
  std::string result;
  std::size_t taken = 0;  // lines of old copied or consumed
  const auto finish = [&] {
    if (file == nullptr) return;
    for (; taken < old.size(); ++taken) result += old[taken];
    *file = result;
    file = nullptr;
  };
  while (std::getline(lines, line)) {
    if (line.rfind("--- ", 0) == 0) {
      finish();
      const std::string name = fs::relative(line.substr(4), root).string();
      if (files.count(name) == 0) return ::testing::AssertionFailure() << "the diff names " << name;
      file = &files[name];
      old.clear();
      for (std::size_t at = 0; at < file->size();) {
        const std::size_t end = file->find('\n', at);
        const std::size_t next = end == std::string::npos ? file->size() : end + 1;
        old.push_back(file->substr(at, next - at));
        at = next;
      }
      result.clear();
      taken = 0;
      continue;
    }
    if (file == nullptr || line.rfind("+++ ", 0) == 0) continue;
    if (line.rfind("@@ -", 0) == 0) {
      std::size_t start = std::stoul(line.substr(4));
      if (line.find(',') != std::string::npos && std::stoul(line.substr(line.find(',') + 1)) == 0) ++start;
      for (; taken + 1 < start; ++taken) result += old[taken];
      continue;
    }
    if (line == "\\ No newline at end of file") {
      if (!result.empty() && result.back() == '\n') result.pop_back();
      continue;
    }
    if (line.empty()) break;  // the report after the diffs
    const char mark = line[0];
    const std::string text = line.substr(1) + "\n";
    if (mark == '+') {
      result += text;
      continue;
    }
    if (mark != ' ' && mark != '-') break;
    if (taken >= old.size() || (old[taken] != text && old[taken] + "\n" != text))
      return ::testing::AssertionFailure() << "line " << taken + 1 << " is not '" << line.substr(1) << "'";
    if (mark == ' ') result += old[taken];
    ++taken;
  }
  finish();
  return ::testing::AssertionSuccess();
}

struct RepairCase {
  std::string why;
  std::string config;  // the jet's aircraft.cfg
  std::function<void(Simulator&)> arrange;
  std::vector<std::string> options;
  // The jet's aircraft.cfg after --fix: "" unchanged, or written out here.
  std::function<std::string(const Simulator&)> fixed;
  int exit;
  // Text that --fix prints, and text that check afterwards must not print.
  std::vector<std::string> said;
  std::vector<std::string> gone;
  std::string target = "jet";  // or "livery", "planes"
  bool asAnotherUser = false;
};
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.why; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

const std::vector<RepairCase>& RepairCases() {
  static const std::vector<RepairCase> cases{
      {"a gap closed by the header's number alone",
       std::string(kWhite) + kBlue + Green("[FLTSIM.3]  // KLM"),
       nullptr,
       {"--fix"},
       [](const Simulator&) { return std::string(kWhite) + kBlue + Green("[FLTSIM.2]  // KLM"); },
       0,
       {"fixed: the gap before [fltsim.3] closed"},
       {"past the first free number"}},
      {"a gap whose hidden entry repeats a shown title stays open",
       std::string(kWhite) + kBlue + Green("[fltsim.3]", "Jet Blue"),
       nullptr,
       {"--fix"},
       nullptr,
       0,
       {"not fixed: the gap before [fltsim.3] stays open: it has the title 'Jet Blue' of [fltsim.1]"},
       {}},
      {"a gap whose hidden entry lacks its texture folder stays open",
       std::string(kWhite) + kBlue + Green("[fltsim.3]", "Jet Gone", "Gone"),
       nullptr,
       {"--fix"},
       nullptr,
       0,
       {"stays open: its texture folder texture.Gone is missing"},
       {}},
      {"a livery not registered, registered as setup registers it",
       std::string(kWhite) + kBlue + Green("[fltsim.2]"),
       [](Simulator& s) { s.AddLivery(s.jet); },
       {"--fix"},
       [](const Simulator& s) { return AsSetupLeavesIt(s.jet); },
       0,
       {"'Jet Red Full' of the livery in texture.Red registered in [fltsim.3], as setup registers it"},
       {"is not registered"}},
      {"a livery registered with older values, brought up to date as setup does",
       std::string(kWhite) + kBlue +
           "[fltsim.2]\ntitle=Jet Red Full\nsim=Jet\nmodel=\ntexture=Red\nui_variation=Old ; kept\n",
       [](Simulator& s) { s.AddLivery(s.jet); },
       {"--fix"},
       [](const Simulator& s) { return AsSetupLeavesIt(s.jet); },
       0,
       {"[fltsim.2] 'Jet Red Full' of the livery in texture.Red brought up to date, as setup does"},
       {"out of date", "registered in [fltsim.2] only"}},
      {"a livery whose titles another livery's entry carries is not registered",
       std::string(kWhite) + kBlue + "[fltsim.2]\ntitle=Jet Red Full\nsim=Jet\nmodel=\ntexture=Blue\n",
       [](Simulator& s) { s.AddLivery(s.jet); },
       {"--fix"},
       nullptr,
       0,
       {"not fixed: the livery in texture.Red has the title of [fltsim.2], whose 'texture' is 'Blue'"},
       {}},
      {"entries whose texture folder is gone are kept without --unsafe-fixes",
       std::string(kWhite) + Green("[fltsim.1]", "Jet Gone", "Gone") + "\n" + Green("[fltsim.2]"),
       nullptr,
       {"--fix"},
       nullptr,
       1,
       {"check: --unsafe-fixes would make 1 more fix"},
       {}},
      {"entries whose texture folder is gone removed with --unsafe-fixes, as uninstall removes them",
       std::string(kWhite) + Green("[fltsim.1]", "Jet Gone", "Gone") + "\n" + Green("[fltsim.2]  ; last"),
       nullptr,
       {"--fix", "--unsafe-fixes"},
       [](const Simulator&) { return std::string(kWhite) + Green("[fltsim.1]  ; last"); },
       0,
       {"[fltsim.1] 'Jet Gone' removed, whose texture folder texture.Gone is gone"},
       {"texture.Gone"}},
      {"a header given twice given the lowest free number with --unsafe-fixes",
       std::string(kWhite) + kBlue + Green("[fltsim.1]"),
       nullptr,
       {"--fix", "--unsafe-fixes"},
       [](const Simulator&) { return std::string(kWhite) + kBlue + Green("[fltsim.2]"); },
       0,
       {"fixed: the second [fltsim.1] given the lowest free number, [fltsim.2]"},
       {"is given twice"}},
      {"a fallback-only folder and a folder that no entry names left alone",
       std::string(kWhite) + kBlue,
       [](Simulator& s) {
         fs::create_directory(s.jet / "texture.Shared");
         WriteFile(s.jet / "texture.Shared" / "Jet_T.dds", "shared");
         WriteFile(s.jet / "texture.White" / "texture.cfg", "[fltsim]\nfallback.1=..\\texture.Shared\n");
         fs::create_directory(s.jet / "texture.Old");
         WriteFile(s.jet / "texture.Old" / "Jet_T.dds", "old");
       },
       {"--fix", "--unsafe-fixes"},
       nullptr,
       0,
       {},
       {}},
      {"8-bit text with CRLF, comments and no final line end: only the number changes",
       "; caf\xe9 \xab jet \xbb\r\n[fltsim.0]\r\ntitle=Jet White\r\ntexture=White ; c\xf4t\xe9\r\n\r\n"
       "[fltsim.2] // moved\r\ntitle=Jet Blue\r\ntexture=Blue",
       nullptr,
       {"--fix"},
       [](const Simulator&) {
         return std::string(
             "; caf\xe9 \xab jet \xbb\r\n[fltsim.0]\r\ntitle=Jet White\r\ntexture=White ; c\xf4t\xe9\r\n\r\n"
             "[fltsim.1] // moved\r\ntitle=Jet Blue\r\ntexture=Blue");
       },
       0,
       {"fixed: the gap before [fltsim.2] closed"},
       {"past the first free number"}},
      {"a livery's folder: that livery alone, as setup would register it",
       std::string(kWhite) + kBlue + Green("[fltsim.3]"),
       [](Simulator& s) { s.AddLivery(s.jet); },
       {"--fix"},
       [](const Simulator& s) { return AsSetupLeavesIt(s.jet); },
       0,
       {"'Jet Red Full' of the livery in texture.Red registered in [fltsim.2]"},
       {"is not registered"},
       "livery"},
      {"a folder of aircraft: the read-only aircraft.cfg named with its reason, the other fixed",
       std::string(kWhite) + kBlue + Green("[fltsim.3]"),
       [](Simulator& s) {
         // No write bit at all: the read-only mark, which even the superuser's runs respect.
         Simulator::MakeAircraft(s.prop, Replaced(std::string(kWhite), "Jet White", "Prop White") +
                                             Green("[fltsim.2]", "Prop Green"));
         fs::permissions(s.prop / "aircraft.cfg", fs::perms::owner_read | fs::perms::group_read);
       },
       {"--fix"},
       [](const Simulator&) { return std::string(kWhite) + kBlue + Green("[fltsim.2]"); },
       4,
       {"Prop/aircraft.cfg: error: not fixed: the file is read-only"},
       {"[fltsim.3] lies past"},
       "planes"},
  };
  return cases;
}

class Repair : public testing::TestWithParam<RepairCase> {};

TEST_P(Repair, ShowsThenFixesExactlyThatAndOnce) {
  const RepairCase& c = GetParam();
  Simulator sim;
  Simulator::MakeAircraft(sim.jet, c.config);
  if (c.arrange) c.arrange(sim);
  const fs::path target = c.target == "livery"   ? sim.jet / "texture.Red"
                          : c.target == "planes" ? sim.planes
                                                 : sim.jet;
  std::vector<std::string> options = c.options;
  options.push_back(target.string());
  std::vector<std::string> diffOptions = options;
  diffOptions[0] = "--diff";
  const auto before = TreeBytes(sim.temp.Path());
  const std::string expected = c.fixed ? c.fixed(sim) : ReadFile(sim.jet / "aircraft.cfg");

  const Printed diff = RunCheck(diffOptions, c.asAnotherUser);
  EXPECT_EQ(TreeBytes(sim.temp.Path()), before) << "--diff wrote";

  const Printed fix = RunCheck(options, c.asAnotherUser);
  EXPECT_EQ(fix.code, c.exit) << fix.out;
  for (const std::string& text : c.said)
    EXPECT_NE(fix.out.find(text), std::string::npos) << text << "\n" << fix.out;
  auto after = before;
  const std::string jetConfig = fs::relative(sim.jet / "aircraft.cfg", sim.temp.Path()).string();
  after[jetConfig] = expected;
  if (expected != before.at(jetConfig)) after[jetConfig + ".backup"] = before.at(jetConfig);
  const auto fixedTree = TreeBytes(sim.temp.Path());
  EXPECT_TRUE(SameBytes(fixedTree.at(jetConfig), expected));
  EXPECT_EQ(fixedTree, after);

  // What --diff showed is what --fix did.
  auto patched = before;
  EXPECT_TRUE(Patched(patched, diff.out, sim.temp.Path())) << diff.out;
  for (const auto& [name, bytes] : patched)
    if (name.find(".backup") == std::string::npos) {
      EXPECT_TRUE(SameBytes(bytes, fixedTree.at(name))) << name;
    }
  EXPECT_EQ(diff.code, expected != before.at(jetConfig) || c.exit != 0 ? 1 : 0) << diff.out;

  const Printed again = RunCheck(options, c.asAnotherUser);
  EXPECT_EQ(TreeBytes(sim.temp.Path()), fixedTree) << "a second --fix changed the tree\n" << again.out;
  EXPECT_EQ(again.out.find(": fixed:"), std::string::npos) << again.out;

  const Printed checked = RunCheck({target.string()}, c.asAnotherUser);
  for (const std::string& text : c.gone)
    EXPECT_EQ(checked.out.find(text), std::string::npos) << text << "\n" << checked.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Repair, testing::ValuesIn(RepairCases()),
                         [](const testing::TestParamInfo<RepairCase>& info) {
                           return CaseName(info.param.why);
                         });

// A backup never overwrites an earlier one: the next takes a name of its own.
TEST(RepairBackup, KeepsEveryEarlierBackup) {
  Simulator sim;
  const std::string gap = std::string(kWhite) + kBlue + Green("[fltsim.3]");
  Simulator::MakeAircraft(sim.jet, gap);
  WriteFile(sim.jet / "aircraft.cfg.backup", "an earlier backup");
  EXPECT_EQ(RunCheck({"--fix", sim.jet.string()}).code, 0);
  EXPECT_EQ(ReadFile(sim.jet / "aircraft.cfg.backup"), "an earlier backup");
  EXPECT_EQ(ReadFile(sim.jet / "aircraft.cfg.backup-2"), gap);
}

// A folder of aircraft is fixed one aircraft's turn at a time: where a run
// of setup holds one aircraft's turn past the wait, that aircraft is left
// as it is and said (7), and the others are fixed.
TEST(RepairTurn, IsTakenAtEachAircraftOfAFolder) {
  Simulator sim;
  const std::string jetGap = std::string(kWhite) + kBlue + Green("[fltsim.3]");
  const std::string propGap =
      Replaced(Replaced(Replaced(jetGap, "Jet White", "Prop White"), "Jet Blue", "Prop Blue"), "Jet Green",
               "Prop Green");
  Simulator::MakeAircraft(sim.jet, jetGap);
  Simulator::MakeAircraft(sim.prop, propGap);
  // setup, stopped with the prop's turn in hand (a build for the tests).
  const fs::path livery = sim.AddLivery(sim.prop);
  fs::copy_file(SETUP_STEPS_PROGRAM, livery / "setup");
  const pid_t holder = fork();
  if (holder == 0) {
    setenv("PLAY_STOP_AT", "turn", 1);
    execl((livery / "setup").c_str(), "setup", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
  ASSERT_TRUE(WIFSTOPPED(status)) << "setup did not stop with the turn in hand";
  const Printed fixed = RunCheck({"--fix", sim.planes.string()});
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(fixed.code, 7) << fixed.out;
  EXPECT_EQ(ReadFile(sim.jet / "aircraft.cfg"), std::string(kWhite) + kBlue + Green("[fltsim.2]"))
      << fixed.out;
  EXPECT_EQ(ReadFile(sim.prop / "aircraft.cfg"), propGap) << fixed.out;
  EXPECT_NE(fixed.out.find((sim.prop / "aircraft.cfg").string() + ": error: not fixed: another run"),
            std::string::npos)
      << fixed.out;
}

}  // namespace
