// check, the Linux program: every finding on its small tree, the example
// the project ships, and its arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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
  EXPECT_EQ(printed.out, "setup would put 'Example Jet Red Full' into [fltsim.3] of " + aircraft +
                             ", a new entry\n" + "setup would put 'Example Jet Red 2D' into [fltsim.4] of " +
                             aircraft + ", a new entry\n" + "check: 0 errors, 0 warnings\n");
  EXPECT_EQ(ListTree(temp.Path()), files);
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
