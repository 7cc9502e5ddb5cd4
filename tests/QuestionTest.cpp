// The question after check's plain report, for a simmer who never types an
// option: asked only where a fix would change something, the fix made only
// on a yes, and then exactly as check --fix makes it; asked only at a
// terminal of the user's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "Check.h"
#include "CheckCases.h"
#include "Question.h"
#include "Terminal.h"
#include "TestSupport.h"

namespace {

const std::string kQuestion = "Put this right now? A backup is kept. [y/N] ";

// The trees: the jet of check's cases, its livery folder texture.Red not
// registered yet.
enum class Tree {
  kLiveryNotRegistered,  // check on texture.Red: --fix registers it
  kDownloaded,           // texture.Red without livery.ini, its author's entry in a readme: --fix registers it
  kGap,                  // check on the jet, [fltsim.1] renumbered [fltsim.2]: --fix closes the gap
  kLongGap,              // the same, with thirty entries past the gap: a long diff
  kNothingToFix,         // check on the jet: the livery would need --unsafe-fixes
};

// A repaint's readme as it comes in the download, with its entry to paste.
constexpr char kReadme[] =
    "Jet Red repaint\r\n\r\nAdd this to aircraft.cfg, X being the next number:\r\n\r\n[fltsim.X]\r\n"
    "title=Jet Red\r\nsim=Jet\r\nmodel=\r\ntexture=Red\r\n\r\nHave fun.\r\n";

fs::path Arrange(CheckTree& t, Tree tree) {
  std::string config = ReadFile(t.Config());
  if (tree == Tree::kGap || tree == Tree::kLongGap)
    config.replace(config.find("[fltsim.1]"), 10, "[fltsim.2]");
  if (tree == Tree::kLongGap)
    for (int n = 3; n < 33; ++n)
      config += "\n[fltsim." + std::to_string(n) + "]\ntitle=Jet Blue " + std::to_string(n) +
                "\nsim=Jet\ntexture=Blue\n";
  WriteFile(t.Config(), config);
  if (tree == Tree::kDownloaded) {
    fs::remove(t.Livery());
    WriteFile(t.liveryFolder / "readme.txt", kReadme);
  }
  return tree == Tree::kLiveryNotRegistered || tree == Tree::kDownloaded ? t.liveryFolder : t.aircraftFolder;
}

// The folder as named in a copy of the tree.
fs::path InCopy(const CheckTree& t, const fs::path& folder, const fs::path& copy) {
  return copy / fs::relative(folder, t.temp.Path());
}

// What check --fix, run on its own on a copy of the tree, leaves: the
// tree's bytes and the code.
struct Fixed {
  std::map<std::string, std::string> tree;
  int code;
};
Fixed FixedCopy(const CheckTree& t, const fs::path& folder) {
  TempFolder copy;
  fs::copy(t.temp.Path(), copy.Path(), fs::copy_options::recursive);
  const Printed fixed = RunCheckProgram(CHECK_PROGRAM, {"--fix", InCopy(t, folder, copy.Path()).string()});
  return {TreeBytes(copy.Path()), fixed.code};
}

// The question asked in the test's own process: what it showed, what it
// said on standard error, how often it waited for an answer.
struct Asked {
  int code;
  std::string shown;
  std::string complained;
  int answers = 0;
};
Asked Ask(const std::vector<std::string>& args, int code, const std::optional<std::string>& answer,
          const std::function<void()>& meanwhile = {}) {
  Asked asked{code, "", ""};
  const Asking asking{[&](const std::string& text) { asked.shown += text; },
                      [&](const std::string& text) { asked.complained += text; },
                      [&](std::string& line) {
                        ++asked.answers;
                        if (meanwhile) meanwhile();
                        if (!answer) return false;
                        line = *answer;
                        return true;
                      }};
  asked.code = AskToPutRight(args, code, TextEncoding::Utf8, asking);
  return asked;
}

int PlainCode(const std::vector<std::string>& args) {
  std::string out;
  std::string errors;
  return RunCheck(args, TextEncoding::Utf8, out, errors);
}

struct AnswerCase {
  const char* why;
  std::optional<std::string> answer;  // none: the end of input
  bool yes;
};

const AnswerCase kAnswers[] = {
    {"y", "y", true},
    {"capital Y", "Y", true},
    {"yes", "yes", true},
    {"YES with blanks and a CR around it", "  YES \r", true},
    {"n", "n", false},
    {"an empty line", "", false},
    {"the end of input", std::nullopt, false},
    {"no", "no", false},
    {"yes and more", "yes please", false},
    {"y in another word", "yy", false},
};

struct AnswerRow {
  Tree tree;
  AnswerCase answer;
};
void PrintTo(const AnswerRow& c, std::ostream* os) { *os << c.answer.why; }

class Answered : public testing::TestWithParam<AnswerRow> {};

TEST_P(Answered, FixesExactlyAsCheckFixOnAYesAndChangesNothingOtherwise) {
  const AnswerRow& row = GetParam();
  CheckTree t;
  const fs::path folder = Arrange(t, row.tree);
  const std::vector<std::string> args{folder.string()};
  const int plain = PlainCode(args);
  const auto before = TreeBytes(t.temp.Path());
  const Fixed fixed = FixedCopy(t, folder);
  ASSERT_NE(fixed.tree, before) << "the tree holds nothing that --fix changes";

  const Asked asked = Ask(args, plain, row.answer.answer);
  EXPECT_EQ(asked.answers, 1);
  EXPECT_EQ(Occurrences(asked.shown, kQuestion), 1) << asked.shown;
  EXPECT_EQ(asked.shown.rfind("\ncheck --fix would change this:\n--- ", 0), 0u) << asked.shown;
  EXPECT_EQ(asked.complained, "");
  if (row.answer.yes) {
    EXPECT_EQ(TreeBytes(t.temp.Path()), fixed.tree) << asked.shown;
    EXPECT_EQ(ReadFile(t.Config().string() + ".backup"), before.at("Jet/aircraft.cfg"));
    EXPECT_EQ(asked.code, fixed.code);
    EXPECT_NE(asked.shown.find(": fixed: ", asked.shown.find(kQuestion)), std::string::npos) << asked.shown;
    EXPECT_EQ(asked.shown.find("nothing was changed"), std::string::npos) << asked.shown;
  } else {
    EXPECT_EQ(TreeBytes(t.temp.Path()), before);
    EXPECT_FALSE(fs::exists(t.Config().string() + ".backup"));
    EXPECT_EQ(asked.code, plain);
    // After the end of input the cursor stands behind the question.
    const std::string end = row.answer.answer ? "" : "\n";
    EXPECT_EQ(asked.shown.substr(asked.shown.find(kQuestion) + kQuestion.size()),
              end + "check: nothing was changed\n");
  }
}

std::vector<AnswerRow> AnswerRows() {
  std::vector<AnswerRow> rows;
  for (const Tree tree : {Tree::kLiveryNotRegistered, Tree::kDownloaded, Tree::kGap})
    for (const AnswerCase& answer : kAnswers) rows.push_back({tree, answer});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Answers, Answered, testing::ValuesIn(AnswerRows()),
                         [](const testing::TestParamInfo<AnswerRow>& info) {
                           const char* tree = info.param.tree == Tree::kGap          ? "AGap_"
                                              : info.param.tree == Tree::kDownloaded ? "ADownloadedLivery_"
                                                                                     : "ALiveryNotRegistered_";
                           return tree + CaseName(info.param.answer.why);
                         });

// The runs after which no question comes, on a tree that a fix would
// change, and those after which it does.
struct RunCase {
  const char* why;
  std::vector<std::string> options;  // before the folder
  bool asked;
  int code = -1;                     // the code the run ended with: -1 for the plain run's
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.why; }

class AfterARun : public testing::TestWithParam<RunCase> {};

TEST_P(AfterARun, OnlyAfterAPlainReport) {
  const RunCase& c = GetParam();
  CheckTree t;
  const fs::path folder = Arrange(t, Tree::kGap);
  std::vector<std::string> args = c.options;
  args.push_back(folder.string());
  const int code = c.code >= 0 ? c.code : PlainCode(args);
  const auto before = TreeBytes(t.temp.Path());
  const Asked asked = Ask(args, code, "y");
  EXPECT_EQ(asked.answers, c.asked ? 1 : 0) << asked.shown;
  EXPECT_EQ(MayAsk(args), c.code == kCheckUsage || c.asked);
  if (!c.asked) {
    EXPECT_EQ(asked.shown, "");
    EXPECT_EQ(asked.code, code);
    EXPECT_EQ(TreeBytes(t.temp.Path()), before);
  } else {
    EXPECT_NE(TreeBytes(t.temp.Path()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AfterARun,
    testing::Values(RunCase{"a plain report", {}, true}, RunCase{"verbose", {"--verbose"}, true},
                    RunCase{"the folder after --", {"--"}, true},
                    // A gate's code is its answer.
                    RunCase{"strict", {"--strict"}, false}, RunCase{"strict and verbose", {"--verbose", "--strict"}, false},
                    // The user has said already what he wants.
                    RunCase{"diff", {"--diff"}, false}, RunCase{"fix", {"--fix"}, false},
                    RunCase{"unsafe fixes", {"--diff", "--unsafe-fixes"}, false}, RunCase{"help", {"--help"}, false},
                    // Arguments that were refused.
                    RunCase{"an unknown option", {"--fixx"}, false},
                    RunCase{"a run whose arguments were refused", {}, false, kCheckUsage}),
    [](const testing::TestParamInfo<RunCase>& info) { return CaseName(info.param.why); });

TEST(Question, IsNotAskedWhereNoFixWouldChangeAFile) {
  CheckTree t;
  const fs::path folder = Arrange(t, Tree::kNothingToFix);
  const std::vector<std::string> args{folder.string()};
  const int plain = PlainCode(args);
  const auto before = TreeBytes(t.temp.Path());
  // A fix is said, but only --unsafe-fixes would make it.
  EXPECT_NE(RunCheckProgram(CHECK_PROGRAM, {"--diff", "--unsafe-fixes", folder.string()}).code, 0);
  const Asked asked = Ask(args, plain, "y");
  EXPECT_EQ(asked.answers, 0);
  EXPECT_EQ(asked.shown, "");
  EXPECT_EQ(asked.code, plain);
  EXPECT_EQ(TreeBytes(t.temp.Path()), before);
}

// A yes ends with the fix's code, anything else with the report's: here a
// report that ended with 1 (an error that no fix concerns, as in another
// aircraft), and a fix that ends with 0.
TEST(Question, EndsWithTheFixsCodeAfterAYesAndTheReportsOtherwise) {
  for (const char* answer : {"y", "n"}) {
    CheckTree t;
    const fs::path folder = Arrange(t, Tree::kDownloaded);
    const Fixed fixed = FixedCopy(t, folder);
    ASSERT_EQ(fixed.code, kCheckPassed);
    const Asked asked = Ask({folder.string()}, kCheckFailed, answer);
    EXPECT_EQ(asked.code, answer == std::string("y") ? kCheckPassed : kCheckFailed) << answer;
  }
}

// Where --diff finds that the fix could not write aircraft.cfg (it is
// read-only), no fix would change it: nothing is asked.
TEST(Question, IsNotAskedWhereTheFixCouldNotWriteTheFile) {
  CheckTree t;
  const fs::path folder = Arrange(t, Tree::kDownloaded);
  fs::permissions(t.Config(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::vector<std::string> args{folder.string()};
  const int plain = PlainCode(args);
  const auto before = TreeBytes(t.temp.Path());
  const Asked asked = Ask(args, plain, "y");
  EXPECT_EQ(asked.answers, 0) << asked.shown;
  EXPECT_EQ(asked.code, plain);
  EXPECT_EQ(TreeBytes(t.temp.Path()), before);
}

// The diff as check --diff prints it, before what would remain.
std::string DiffOf(const fs::path& folder) {
  const std::string out = RunCheckProgram(CHECK_PROGRAM, {"--diff", folder.string()}).out;
  return out.substr(0, out.find("check: what would remain after the fixes:\n"));
}

TEST(Question, ShowsTheWholeDiffUpToItsLimit) {
  CheckTree t;
  const fs::path folder = Arrange(t, Tree::kGap);
  const std::string diff = DiffOf(folder);
  ASSERT_LE(LinesOf(diff).size(), static_cast<std::size_t>(kQuestionDiffLines));
  EXPECT_EQ(Ask({folder.string()}, 0, "n").shown,
            "\ncheck --fix would change this:\n" + diff + kQuestion + "check: nothing was changed\n");
}

TEST(Question, ShowsALongDiffCutWithTheCountOfTheRest) {
  CheckTree t;
  const fs::path folder = Arrange(t, Tree::kLongGap);
  const std::vector<std::string> lines = LinesOf(DiffOf(folder));
  ASSERT_GT(lines.size(), static_cast<std::size_t>(kQuestionDiffLines + 1));
  std::string head;
  for (int i = 0; i < kQuestionDiffLines; ++i) head += lines[static_cast<std::size_t>(i)] + "\n";
  EXPECT_EQ(Ask({folder.string()}, 0, "n").shown,
            "\ncheck --fix would change this:\n" + head + "\xE2\x80\xA6 and " +
                std::to_string(lines.size() - kQuestionDiffLines) + " more lines\n" + kQuestion +
                "check: nothing was changed\n");
}

// Another program saved aircraft.cfg while the question waited: the fix
// that was shown is no longer the one that would be made.
TEST(Question, MakesNoFixWhereTheFileChangedWhileItWaited) {
  CheckTree t;
  const fs::path folder = Arrange(t, Tree::kGap);
  const std::vector<std::string> args{folder.string()};
  const int plain = PlainCode(args);
  const std::string edited = ReadFile(t.Config()) + "\n[fltsim.3]\ntitle=Jet Added\nsim=Jet\ntexture=Blue\n";
  const Asked asked = Ask(args, plain, "y", [&] { WriteFile(t.Config(), edited); });
  EXPECT_EQ(ReadFile(t.Config()), edited);
  EXPECT_FALSE(fs::exists(t.Config().string() + ".backup"));
  EXPECT_EQ(asked.code, plain);
  EXPECT_NE(asked.shown.find("check: nothing was changed: a file changed while the question waited"),
            std::string::npos)
      << asked.shown;
}

// The Linux program at a terminal, answered by keys typed there; and with
// either of its standard streams away from the terminal, never asked.
struct TerminalCase {
  const char* why;
  std::string keys;
  bool inputFromPipe;
  bool outputToFile;
  bool asked;
  bool fixed;
};
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.why; }

class AtATerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(AtATerminal, CheckAsksOnlyWhereInputAndOutputAreTheTerminal) {
  const TerminalCase& c = GetParam();
  CheckTree t;
  const fs::path folder = Arrange(t, Tree::kLiveryNotRegistered);
  const auto before = TreeBytes(t.temp.Path());
  const Fixed fixed = FixedCopy(t, folder);
  TempFolder streams;
  const fs::path input = streams.Path() / "input";
  const fs::path output = streams.Path() / "output";
  WriteFile(input, "y\n");
  const TerminalRun run = RunAtTerminal(CHECK_PROGRAM, {folder.string()}, "/", {{kQuestion, c.keys}}, [&] {
    if (c.inputFromPipe) {
      // A pipe that holds the answer that a script would give.
      int ends[2];
      if (pipe(ends) != 0 || write(ends[1], "y\n", 2) != 2) _exit(125);
      close(ends[1]);
      dup2(ends[0], 0);
    }
    if (c.outputToFile) dup2(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
  });
  const std::string shown = run.shown + (c.outputToFile ? ReadFile(output) : "");
  EXPECT_EQ(Occurrences(shown, kQuestion), c.asked ? 1 : 0) << shown;
  // The report first, in every case.
  EXPECT_NE(shown.find("setup would put 'Jet Red Full' into [fltsim.2]"), std::string::npos) << shown;
  if (c.fixed) {
    EXPECT_EQ(TreeBytes(t.temp.Path()), fixed.tree) << shown;
    EXPECT_EQ(run.code, fixed.code);
  } else {
    EXPECT_EQ(TreeBytes(t.temp.Path()), before) << shown;
    EXPECT_EQ(run.code, 0) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, AtATerminal,
    testing::Values(TerminalCase{"y typed", "y\n", false, false, true, true},
                    TerminalCase{"n typed", "n\n", false, false, true, false},
                    TerminalCase{"Enter alone", "\n", false, false, true, false},
                    TerminalCase{"the end of input typed", "\x04", false, false, true, false},
                    TerminalCase{"input from a pipe", "y\n", true, false, false, false},
                    TerminalCase{"output into a file", "y\n", false, true, false, false}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return CaseName(info.param.why); });

}  // namespace
