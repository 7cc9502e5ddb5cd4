// check, the Linux program: every finding on its small tree, the example
// the project ships, and its arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "Check.h"
#include "CheckCases.h"
#include "TestSupport.h"

namespace {

const Program kCheck{CHECK_PROGRAM, "check", {}, "check"};

class CheckFinding : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckFinding, SaysWhereAndChangesNothing) {
  ExpectCheckFinds(kCheck, GetParam(), [](const fs::path& path) { return path.string(); });
}

INSTANTIATE_TEST_SUITE_P(Trees, CheckFinding, testing::ValuesIn(CheckCases()),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return CaseName(info.param.why);
                         });

// The program's own output, standard output and standard error, and its code.
struct Printed {
  int code;
  std::string out;
  std::string errors;
};

Printed RunCheckProgram(const std::vector<std::string>& args, const fs::path& from,
                        const fs::path& program = CHECK_PROGRAM) {
  TempFolder output;
  const fs::path printed = output.Path() / "out.txt";
  Printed result{};
  result.code = RunProgram(
      program, args, from,
      [&] {
        const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
      },
      &result.errors);
  result.out = ReadFile(printed);
  return result;
}

TEST(Check, PassesTheShippedExampleAndShowsWhatSetupWouldWrite) {
  TempFolder temp;
  fs::copy(EXAMPLE_AIRCRAFT, temp.Path() / "Jet", fs::copy_options::recursive);
  const fs::path livery = temp.Path() / "Jet" / "texture.Red";
  // Started without a folder from inside the livery's, as a user drops it there.
  fs::copy_file(CHECK_PROGRAM, livery / "check");
  const auto files = ListTree(temp.Path());
  const Printed printed = RunCheckProgram({}, "/", livery / "check");
  EXPECT_EQ(printed.code, kCheckPassed) << printed.out << printed.errors;
  const std::string aircraft = (temp.Path() / "Jet" / "aircraft.cfg").string();
  EXPECT_EQ(printed.out,
            "check: the livery is not registered yet: start setup in this folder, which registers it\n"
            "setup would put 'Example Jet Red Full' into [fltsim.3] of " +
                aircraft + ", a new entry\n" + "setup would put 'Example Jet Red 2D' into [fltsim.4] of " +
                aircraft + ", a new entry\n" + "check: 0 errors, 0 warnings\n");
  EXPECT_EQ(ListTree(temp.Path()), files);
}

// Started without a folder from the livery's, as a simmer double-clicks it:
// the first line says in plain words whether the simulator will list the
// livery, and if not, what to do or the first reason why.
struct VerdictCase {
  const char* why;
  std::function<void(const fs::path& livery)> arrange;
  std::string verdict;  // the first line; {aircraft} for aircraft.cfg; empty: the first error's
};
void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.why; }

class Verdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, ComesFirst) {
  const VerdictCase& c = GetParam();
  TempFolder temp;
  fs::copy(EXAMPLE_AIRCRAFT, temp.Path() / "Jet", fs::copy_options::recursive);
  const fs::path livery = temp.Path() / "Jet" / "texture.Red";
  c.arrange(livery);
  fs::copy_file(CHECK_PROGRAM, livery / "check");
  const Printed printed = RunCheckProgram({}, "/", livery / "check");
  const std::string first = printed.out.substr(0, printed.out.find('\n'));
  if (c.verdict.empty()) {
    const std::string head = "check: the livery will not show as it should: ";
    ASSERT_EQ(first.rfind(head, 0), 0u) << printed.out;
    EXPECT_NE(printed.out.find(": error: " + first.substr(head.size()) + "\n"), std::string::npos)
        << printed.out;
    EXPECT_EQ(printed.code, kCheckFailed);
    return;
  }
  std::string verdict = c.verdict;
  const std::string aircraft = (temp.Path() / "Jet" / "aircraft.cfg").string();
  if (verdict.find("{aircraft}") != std::string::npos)
    verdict.replace(verdict.find("{aircraft}"), 10, aircraft);
  EXPECT_EQ(first, verdict) << printed.out;
  EXPECT_EQ(printed.code, kCheckPassed) << printed.out;
}

void RunSetupIn(const fs::path& livery) {
  fs::copy_file(SETUP_PROGRAM, livery / "setup");
  ASSERT_EQ(RunProgram(livery / "setup", {}, "/"), 0);
  fs::remove(livery / "setup");
}

INSTANTIATE_TEST_SUITE_P(
    Livery, Verdict,
    testing::Values(
        VerdictCase{
            "not registered yet", [](const fs::path&) {},
            "check: the livery is not registered yet: start setup in this folder, which registers it"},
        VerdictCase{
            "registered", RunSetupIn,
            "check: the livery is registered, in [fltsim.3] and [fltsim.4] of {aircraft}: the simulator "
            "will list it"},
        VerdictCase{
            "registered with older values",
            [](const fs::path& livery) {
              RunSetupIn(livery);
              std::string ini = ReadFile(livery / "livery.ini");
              ini.replace(ini.find("ui_variation="), 13, "ui_variation=Crimson ");
              WriteFile(livery / "livery.ini", ini);
            },
            "check: the livery is registered with older values: start setup in this folder, which brings "
            "them up to date"},
        VerdictCase{"will not show",
                    [](const fs::path& livery) { fs::remove(livery.parent_path() / "ExampleJet.air"); }, ""}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return CaseName(info.param.why); });

// In an aircraft's folder there is no one livery to give a verdict on: the
// findings come first, the errors among them.
TEST(Check, GivesNoLiveryVerdictInAnAircraftSFolder) {
  TempFolder temp;
  fs::copy(EXAMPLE_AIRCRAFT, temp.Path() / "Jet", fs::copy_options::recursive);
  fs::remove_all(temp.Path() / "Jet" / "texture.Blue");
  fs::copy_file(CHECK_PROGRAM, temp.Path() / "Jet" / "check");
  const Printed printed = RunCheckProgram({}, "/", temp.Path() / "Jet" / "check");
  EXPECT_EQ(printed.code, kCheckFailed) << printed.out;
  EXPECT_EQ(printed.out.find("the livery will not show"), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find(": error: "), std::string::npos) << printed.out;
}

TEST(Check, TakesOnlyItsOptionsAndFolders) {
  const Printed help = RunCheckProgram({"--help"}, "/");
  EXPECT_EQ(help.code, kCheckPassed);
  EXPECT_EQ(help.out.rfind("usage: check [--strict] [--verbose] [FOLDER...]\n", 0), 0u) << help.out;
  EXPECT_EQ(help.errors, "");

  const Printed unknown = RunCheckProgram({"--repair", "."}, "/");
  EXPECT_EQ(unknown.code, kCheckUsage);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.errors.rfind(
                "check: unknown option --repair\nusage: check [--strict] [--verbose] [FOLDER...]\n", 0),
            0u)
      << unknown.errors;

  // The repair's options go together only as they make sense: a fix that
  // was never asked for is never made.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--unsafe-fixes", "."}, std::vector<std::string>{"--diff", "--fix", "."}}) {
    const Printed refused = RunCheckProgram(args, "/");
    EXPECT_EQ(refused.code, kCheckUsage) << args[0];
    EXPECT_EQ(refused.out, "");
  }

  // An empty FOLDER names no folder; it is not taken for the root.
  const Printed empty = RunCheckProgram({""}, "/");
  EXPECT_EQ(empty.code, kCheckUsage);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.errors.rfind("check: an empty FOLDER names no folder\nusage: check", 0), 0u)
      << empty.errors;

  // A folder that does not exist is named, not checked; a file of the two
  // that check reads stands for its folder, any other file is refused.
  CheckTree tree;
  const std::string gone = (tree.temp.Path() / "Gone" / "texture.Red").string();
  const Printed missing = RunCheckProgram({tree.liveryFolder.string(), gone}, "/");
  EXPECT_EQ(missing.code, kCheckUsage);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(
      missing.errors,
      "check: " + gone + " does not exist: name the livery's folder, the aircraft's or the simulator's\n");
  const Printed file = RunCheckProgram({tree.Config().string()}, "/");
  EXPECT_EQ(file.code, kCheckPassed) << file.out;
  EXPECT_NE(file.out.find(tree.Config().string() + ": 2 entries read, 0 never shown"), std::string::npos)
      << file.out;
  const Printed other = RunCheckProgram({(tree.aircraftFolder / "Jet.air").string()}, "/");
  EXPECT_EQ(other.code, kCheckUsage);
  EXPECT_EQ(other.errors, "check: " + (tree.aircraftFolder / "Jet.air").string() +
                              " is a file, not a folder: name the livery's folder, the aircraft's or the "
                              "simulator's\n");

  // Two liveries at once: the findings of each, then one summary of both.
  CheckTree first;
  CheckTree second;
  fs::remove(second.aircraftFolder / "Jet.air");
  const Printed both = RunCheckProgram({first.liveryFolder.string(), second.liveryFolder.string()}, "/");
  EXPECT_EQ(both.code, kCheckFailed);
  EXPECT_NE(both.out.find(first.Config().string() + ", a new entry\n"), std::string::npos) << both.out;
  EXPECT_NE(both.out.find(second.Livery().string() + ":3: error: 'sim' is 'Jet'"), std::string::npos)
      << both.out;
  EXPECT_EQ(both.out.substr(both.out.rfind("check:")), "check: 1 error, 0 warnings\n");
}

}  // namespace
