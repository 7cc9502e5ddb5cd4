// check, the Linux program: every finding on its small tree, the example
// the project ships, and its arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "Check.h"
#include "CheckCases.h"
#include "VerdictCases.h"
#include "LiveryRun.h"
#include "TestSupport.h"

namespace {

// The check program as ExpectCheckFinds and RunCheckProgram take it; every test below runs the
// built CHECK_PROGRAM, either in place or copied into a folder.
const Program kCheck{CHECK_PROGRAM, "check", {}, "check"};

class CheckFinding : public testing::TestWithParam<CheckCase> {};

// Each shared CheckCase is run through ExpectCheckFinds, with a path in the expected text written
// just as path.string() gives it.
TEST_P(CheckFinding, SaysWhereAndChangesNothing) {
  ExpectCheckFinds(kCheck, GetParam(), [](const fs::path& path) { return path.string(); });
}

// Test names come from each case's why, through CaseName, so a failing case is named by what it
// breaks.
INSTANTIATE_TEST_SUITE_P(Trees, CheckFinding, testing::ValuesIn(CheckCases()),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                           return CaseName(info.param.why);
                         });

// The shipped example, copied whole, must pass, and the output must match exactly: the
// unregistered verdict, one line for each entry setup would add, and a summary with no errors or
// warnings.
TEST(Check, PassesTheShippedExampleAndShowsWhatSetupWouldWrite) {
  TempFolder temp;
  fs::copy(EXAMPLE_AIRCRAFT, temp.Path() / "Jet", fs::copy_options::recursive);
  const fs::path livery = temp.Path() / "Jet" / "texture.Red";
  // Started without a folder from inside the livery's, as a user drops it there.
  fs::copy_file(CHECK_PROGRAM, livery / "check");
  // The listing is taken after check is copied in, so the comparison at the end shows only whether
  // the run itself added or removed a file.
  const auto files = ListTree(temp.Path());
  const Printed printed = RunCheckProgram(livery / "check", {});
  EXPECT_EQ(printed.code, kCheckPassed) << printed.out << printed.errors;
  const std::string aircraft = (temp.Path() / "Jet" / "aircraft.cfg").string();
  EXPECT_EQ(printed.out,
            "check: the livery is not registered yet: start setup in this folder, which registers it\n"
            "setup would put 'Example Jet Red Full' into [fltsim.3] of " +
                aircraft + ", a new entry\n" + "setup would put 'Example Jet Red 2D' into [fltsim.4] of " +
                aircraft + ", a new entry\n" + "check: 0 errors, 0 warnings\n");
  EXPECT_EQ(ListTree(temp.Path()), files);
}

class Verdict : public testing::TestWithParam<VerdictCase> {};

// Each VerdictCase arranges the livery, then the first printed line must be the verdict, so it
// comes before any finding.
TEST_P(Verdict, ComesFirst) {
  const VerdictCase& c = GetParam();
  TempFolder temp;
  fs::copy(EXAMPLE_AIRCRAFT, temp.Path() / "Jet", fs::copy_options::recursive);
  const fs::path livery = temp.Path() / "Jet" / "texture.Red";
  c.arrange(livery);
  // check is copied only after arrange has run, so arrange never sees or changes the program's own
  // file.
  fs::copy_file(CHECK_PROGRAM, livery / "check");
  const Printed printed = RunCheckProgram(livery / "check", {});
  // Without a newline, find gives npos and substr keeps the whole output as the first line.
  const std::string first = printed.out.substr(0, printed.out.find('\n'));
  // An empty verdict means the case expects a failure: the first line is the failing head plus
  // some error's text, and that same text must also appear as an ": error: " finding.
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
  // Only the first "{aircraft}", whose 10 characters are replaced, becomes the path of the copy's
  // aircraft.cfg.
  if (verdict.find("{aircraft}") != std::string::npos)
    verdict.replace(verdict.find("{aircraft}"), 10, aircraft);
  EXPECT_EQ(first, verdict) << printed.out;
  EXPECT_EQ(printed.code, c.code) << printed.out;
}

INSTANTIATE_TEST_SUITE_P(Livery, Verdict, testing::ValuesIn(VerdictCases()),
                         [](const testing::TestParamInfo<VerdictCase>& info) {
                           return CaseName(info.param.why);
                         });


// check foretells setup's code 1 for a livery folder whose path is too long
// for the paths setup forms from it: on either side of the longest that
// works, check and setup agree.
struct PathCase {
  std::size_t length;  // of the livery folder's full path
  int setup;           // what setup ends with there, as users.md gives the limit
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.length << " characters"; }

class PathLength : public testing::TestWithParam<PathCase> {};

TEST_P(PathLength, CheckSaysWhatSetupDoes) {
  CheckTree tree;
  const std::size_t length = GetParam().length;
  // stem counts the fixed part of the livery path: the temp folder, the slash before the
  // aircraft's folder and "/texture.Red". If the temp path were 6 characters, stem would be 6 + 1
  // + 12 = 19, and a length of 242 would name the aircraft's folder with 223 'J's.
  const std::size_t stem =
      tree.temp.Path().string().size() + std::string("/").size() + std::string("/texture.Red").size();
  ASSERT_LT(stem, length);
  const fs::path aircraft = tree.temp.Path() / std::string(length - stem, 'J');
  fs::rename(tree.aircraftFolder, aircraft);
  const fs::path livery = aircraft / "texture.Red";
  ASSERT_EQ(livery.string().size(), length);
  // check runs before setup is copied in, so it sees the livery folder without the setup file.
  const Printed checked = RunCheckProgram(CHECK_PROGRAM, {livery.string()});
  fs::copy_file(SETUP_PROGRAM, livery / "setup");
  const int setup = RunProgram(livery / "setup", {}, "/");
  EXPECT_EQ(setup, GetParam().setup);
  // check foretells a failure only by the text "setup would end with 1;". That text must appear
  // exactly when setup ends with kProgramPathUnusable, and check may pass only where setup ended
  // with 0.
  const bool foretold = checked.out.find("setup would end with 1;") != std::string::npos;
  EXPECT_EQ(foretold, setup == kProgramPathUnusable) << "setup ended with " << setup << "\n" << checked.out;
  EXPECT_EQ(checked.code, setup == 0 ? kCheckPassed : kCheckFailed) << checked.out;
}

// The longest livery folder path that works, and one more character.
INSTANTIATE_TEST_SUITE_P(Check, PathLength,
                         testing::Values(PathCase{242, kRegistered}, PathCase{243, kProgramPathUnusable}));

// In an aircraft's folder there is no one livery to give a verdict on: the
// findings come first, the errors among them.
TEST(Check, GivesNoLiveryVerdictInAnAircraftSFolder) {
  // With texture.Blue removed and check started in the aircraft's folder, the run must fail with
  // an ": error: " line but print no livery verdict.
  TempFolder temp;
  fs::copy(EXAMPLE_AIRCRAFT, temp.Path() / "Jet", fs::copy_options::recursive);
  fs::remove_all(temp.Path() / "Jet" / "texture.Blue");
  fs::copy_file(CHECK_PROGRAM, temp.Path() / "Jet" / "check");
  const Printed printed = RunCheckProgram(temp.Path() / "Jet" / "check", {});
  EXPECT_EQ(printed.code, kCheckFailed) << printed.out;
  EXPECT_EQ(printed.out.find("the livery will not show"), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find(": error: "), std::string::npos) << printed.out;
}

// What check is given, as rows: its options, which go together only as
// they make sense (a fix that was never asked for is never made), and its
// folders, on two small trees.
struct Trees {
  // Two separate trees, so one case can break the second without touching the first.
  CheckTree first;
  CheckTree second;
};

struct ArgumentCase {
  const char* why;
  // args takes the trees by non-const reference, so a case may change a tree before check runs.
  // expect later sees them only as const.
  std::function<std::vector<std::string>(Trees&)> args;
  int code;
  std::function<void(const Trees&, const Printed&)> expect;
};
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.why; }

constexpr char kUsageLine[] = "usage: check [--strict] [--verbose] [FOLDER...]\n";

// Nothing on standard output, and standard error starting with start.
void ExpectRefused(const Printed& printed, const std::string& start) {
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(printed.errors.rfind(start, 0), 0u) << printed.errors;
}

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, AreTakenOrRefused) {
  const ArgumentCase& c = GetParam();
  Trees trees;
  // Each case gets fresh trees, so a change made by one case's args never reaches another case.
  const Printed printed = RunCheckProgram(CHECK_PROGRAM, c.args(trees));
  EXPECT_EQ(printed.code, c.code) << printed.out << printed.errors;
  c.expect(trees, printed);
}

INSTANTIATE_TEST_SUITE_P(
    Check, Arguments,
    testing::Values(
        ArgumentCase{"--help prints the usage", [](Trees&) { return std::vector<std::string>{"--help"}; },
                     kCheckPassed,
                     [](const Trees&, const Printed& p) {
                       EXPECT_EQ(p.out.rfind(kUsageLine, 0), 0u) << p.out;
                       EXPECT_EQ(p.errors, "");
                     }},
        ArgumentCase{"an unknown option",
                     [](Trees&) {
                       // The unknown option is refused before the folder "." is read, and the
                       // usage line follows the complaint on standard error.
                       return std::vector<std::string>{"--repair", "."};
                     },
                     kCheckUsage,
                     [](const Trees&, const Printed& p) {
                       ExpectRefused(p, std::string("check: unknown option --repair\n") + kUsageLine);
                     }},
        ArgumentCase{
            "--unsafe-fixes without --diff or --fix",
            [](Trees&) {
              return std::vector<std::string>{"--unsafe-fixes", "."};
            },
            kCheckUsage,
            [](const Trees&, const Printed& p) { ExpectRefused(p, "check: --unsafe-fixes goes with"); }},
        ArgumentCase{
            "--diff and --fix together",
            [](Trees&) {
              return std::vector<std::string>{"--diff", "--fix", "."};
            },
            kCheckUsage,
            [](const Trees&, const Printed& p) { ExpectRefused(p, "check: --diff shows what --fix"); }},
        // Not the root, which an empty path would come to.
        ArgumentCase{"an empty FOLDER", [](Trees&) { return std::vector<std::string>{""}; }, kCheckUsage,
                     [](const Trees&, const Printed& p) {
                       // The refusal is followed by the usage line, so an empty argument counts as
                       // a usage error, not as a folder.
                       ExpectRefused(p, "check: an empty FOLDER names no folder\nusage: check");
                     }},
        ArgumentCase{
            "a folder that does not exist is named, not checked",
            [](Trees& t) {
              // One folder that exists and one that does not: standard output must stay empty, so
              // no folder is checked once any named folder is missing.
              return std::vector<std::string>{t.first.liveryFolder.string(),
                                              (t.first.temp.Path() / "Gone" / "texture.Red").string()};
            },
            kCheckUsage,
            [](const Trees& t, const Printed& p) {
              EXPECT_EQ(p.out, "");
              EXPECT_EQ(p.errors, "check: " + (t.first.temp.Path() / "Gone" / "texture.Red").string() +
                                      " does not exist: name the livery's folder, the aircraft's or the "
                                      "simulator's\n");
            }},
        ArgumentCase{"aircraft.cfg given stands for its folder",
                     [](Trees& t) { return std::vector<std::string>{t.first.Config().string()}; },
                     kCheckPassed,
                     [](const Trees& t, const Printed& p) {
                       // The summary line names aircraft.cfg itself and its 2 entries, so the file
                       // is read as its folder.
                       EXPECT_NE(p.out.find(t.first.Config().string() + ": 2 entries read, 0 never shown"),
                                 std::string::npos)
                           << p.out;
                     }},
        ArgumentCase{
            "any other file is refused",
            [](Trees& t) { return std::vector<std::string>{(t.first.aircraftFolder / "Jet.air").string()}; },
            kCheckUsage,
            [](const Trees& t, const Printed& p) {
              // Any file other than aircraft.cfg, here Jet.air, is refused with a usage code, and
              // the message names the file.
              EXPECT_EQ(p.errors, "check: " + (t.first.aircraftFolder / "Jet.air").string() +
                                      " is a file, not a folder: name the livery's folder, the aircraft's "
                                      "or the simulator's\n");
            }},
        // The findings of each, then one summary of both.
        ArgumentCase{
            "two liveries at once",
            [](Trees& t) {
              // Only the second tree is changed, by removing its Jet.air. The first tree must
              // still report setup's new entry.
              fs::remove(t.second.aircraftFolder / "Jet.air");
              return std::vector<std::string>{t.first.liveryFolder.string(), t.second.liveryFolder.string()};
            },
            kCheckFailed,
            [](const Trees& t, const Printed& p) {
              EXPECT_NE(p.out.find(t.first.Config().string() + ", a new entry\n"), std::string::npos)
                  << p.out;
              EXPECT_NE(p.out.find(t.second.Livery().string() + ":3: error: 'sim' is 'Jet'"),
                        std::string::npos)
                  << p.out;
              // rfind takes the last "check:" line. Both folders must share this one summary,
              // which counts the single error.
              EXPECT_EQ(p.out.substr(p.out.rfind("check:")), "check: 1 error, 0 warnings\n");
            }}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return CaseName(info.param.why); });

}  // namespace
