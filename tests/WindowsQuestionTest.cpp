// check.exe's question under Wine, at a terminal that Wine makes the
// program's console: asked only where that console is the user's own, and
// answered there by keys typed as at a console window (Enter is CR, the end
// of input Ctrl+Z then Enter).
//
// Windows gives a program started from the file manager, or with a folder
// dropped onto it, a console that lists that process alone
// (GetConsoleProcessList's documentation); Wine gives the same to a program
// started at a terminal, but check.exe keeps out of Wine by a rule of its
// own. The seams build lifts that rule where PLAY_OWN_CONSOLE is set: the
// rest of the rule, the console's processes and its standard input, meets
// Wine's console as it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Check.h"
#include "CheckCases.h"
#include "Terminal.h"
#include "TestSupport.h"

namespace {

const char* const kWine = "/usr/lib/wine/wine64";
const std::string kQuestion = "Put this right now? A backup is kept. [y/N] ";
const std::string kEnterWait = "Press Enter to close this window.";

// A downloaded livery: the texture folder texture.Red, without livery.ini,
// and its author's entry in a readme to paste into aircraft.cfg.
void Downloaded(CheckTree& t) {
  fs::remove(t.Livery());
  WriteFile(t.liveryFolder / "readme.txt",
            "Jet Red repaint\r\n\r\nAdd this to aircraft.cfg, X being the next number:\r\n\r\n[fltsim.X]\r\n"
            "title=Jet Red\r\nsim=Jet\r\nmodel=\r\ntexture=Red\r\n\r\nHave fun.\r\n");
}

struct QuestionCase {
  const char* why;
  bool seams;            // the build that may count Wine's console as the user's own
  bool doubleClicked;    // check.exe in the livery's folder, started without a folder; else the folder dropped onto it
  std::string keys;      // typed at the question
  bool inputFromFile;    // standard input a file that holds "y", not the console
  bool noTerminal;       // standard input and output files, as in a script
  bool asked;
  bool fixed;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.why; }

class WineQuestion : public testing::TestWithParam<QuestionCase> {};

TEST_P(WineQuestion, IsAskedAtAConsoleOfItsOwnAndFixesOnYesAlone) {
  const QuestionCase& c = GetParam();
  CheckTree t;
  Downloaded(t);
  // What check --fix on the folder leaves, run on a copy by the Linux
  // program, which writes the bytes that check.exe writes.
  TempFolder copy;
  fs::copy(t.temp.Path(), copy.Path(), fs::copy_options::recursive);
  const fs::path copied = copy.Path() / fs::relative(t.liveryFolder, t.temp.Path());
  const Printed expected = RunCheckProgram(CHECK_PROGRAM, {"--fix", copied.string()});
  const fs::path program = c.doubleClicked ? t.liveryFolder / "check.exe" : t.temp.Path() / "check.exe";
  fs::copy_file(c.seams ? WINDOWS_CHECK_SEAMS_PROGRAM : WINDOWS_CHECK_PROGRAM, program);
  fs::copy_file(program, (c.doubleClicked ? copied : copy.Path()) / "check.exe");
  const auto before = TreeBytes(t.temp.Path());
  const auto fixed = TreeBytes(copy.Path());
  ASSERT_NE(fixed, before) << expected.out;

  std::vector<std::string> args{"PLAY_OWN_CONSOLE=1", kWine, WindowsPath(program)};
  if (!c.doubleClicked) args.push_back(WindowsPath(t.liveryFolder));
  TempFolder streams;
  const fs::path input = streams.Path() / "input.txt";
  const fs::path output = streams.Path() / "output.txt";
  WriteFile(input, "y\r\n");
  const TerminalRun run =
      RunAtTerminal("/usr/bin/env", args, program.parent_path(), {{kQuestion, c.keys}, {kEnterWait, "\r"}}, [&] {
        if (c.inputFromFile || c.noTerminal) dup2(open(input.c_str(), O_RDONLY), 0);
        if (c.noTerminal) dup2(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      });
  const std::string shown = run.shown + (c.noTerminal ? ReadFile(output) : "");

  EXPECT_NE(shown.find("the author's entry for texture.Red, 'Jet Red'"), std::string::npos) << shown;
  EXPECT_EQ(Occurrences(shown, kQuestion), c.asked ? 1 : 0) << shown;
  // The window waits for Enter where it asked; under Wine without the
  // seam it does neither.
  EXPECT_EQ(Occurrences(shown, kEnterWait), c.asked ? 1 : 0) << shown;
  if (c.fixed) {
    EXPECT_EQ(TreeBytes(t.temp.Path()), fixed) << shown;
    EXPECT_EQ(run.code, expected.code) << shown;
    EXPECT_NE(shown.find(": fixed: 'Jet Red', the author's entry for texture.Red"), std::string::npos) << shown;
  } else {
    EXPECT_EQ(TreeBytes(t.temp.Path()), before) << shown;
    EXPECT_EQ(run.code, kCheckPassed) << shown;
  }
  if (c.asked && !c.fixed) {
    EXPECT_NE(shown.find("check: nothing was changed"), std::string::npos) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Consoles, WineQuestion,
    testing::Values(
        QuestionCase{"the livery's folder dropped onto check.exe, y", true, false, "y\r", false, false, true, true},
        QuestionCase{"check.exe double-clicked in the livery's folder, y", true, true, "y\r", false, false, true,
                     true},
        QuestionCase{"n", true, false, "n\r", false, false, true, false},
        QuestionCase{"Enter alone", true, false, "\r", false, false, true, false},
        QuestionCase{"the end of input, Ctrl+Z", true, false, "\x1a\r", false, false, true, false},
        QuestionCase{"under Wine, without the seam", false, false, "y\r", false, false, false, false},
        QuestionCase{"input redirected from a file", true, false, "y\r", true, false, false, false},
        QuestionCase{"no console at all, as in a script", true, false, "y\r", false, true, false, false}),
    [](const testing::TestParamInfo<QuestionCase>& info) { return CaseName(info.param.why); });

}  // namespace
