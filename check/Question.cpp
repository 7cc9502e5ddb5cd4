// The question after a plain report: the fix shown short, asked for, and
// made through the same run as check --fix.
#include "Question.h"

#include <string>
#include <vector>

#include "Check.h"

namespace {

constexpr char kQuestion[] = "Put this right now? A backup is kept. [y/N] ";

// The folders as given, each after --, so that a folder named like an
// option stays a folder in the runs that follow.
std::vector<std::string> FoldersOf(const std::vector<std::string>& args) {
  // Until the first "--", an argument of two or more characters that starts with '-' is an option
  // and is dropped, while a lone "-" is kept. After "--", every argument is a folder:
  // {"--verbose", "a", "--", "-b"} gives {"a", "-b"}.
  std::vector<std::string> folders;
  bool options = true;
  for (const std::string& arg : args) {
    if (options && arg == "--")
      options = false;
    else if (!options || arg.size() < 2 || arg[0] != '-')
      folders.push_back(arg);
  }
  return folders;
}

std::vector<std::string> Run(const char* option, const std::vector<std::string>& folders) {
  // The option comes first and "--" before the folders, so a folder such as "-b" from FoldersOf is
  // not taken for an option again.
  std::vector<std::string> args{option, "--"};
  args.insert(args.end(), folders.begin(), folders.end());
  return args;
}

// text cut after lines lines, with a count of the rest.
std::string Short(const std::string& text, TextEncoding shown) {
  std::size_t at = 0;
  // Steps past at most kQuestionDiffLines lines, each up to and including its '\n'; a last line
  // without one ends at the text's end.
  for (int taken = 0; taken < kQuestionDiffLines && at < text.size(); ++taken) {
    const std::size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  std::size_t rest = 0;
  // Counts the lines left after the cut in the same way: 25 lines with a limit of 20 gives rest 5.
  for (std::size_t next = at; next < text.size(); ++rest) {
    const std::size_t end = text.find('\n', next);
    next = end == std::string::npos ? text.size() : end + 1;
  }
  std::string shortened = text.substr(0, at);
  // A cut text whose last line lacks '\n' still gets one, so the count or the question starts a
  // line of its own.
  if (!shortened.empty() && shortened.back() != '\n') shortened += '\n';
  if (rest > 0)
    shortened += ConvertText("\xE2\x80\xA6", TextEncoding::Utf8, shown) + " and " + std::to_string(rest) +
                 (rest == 1 ? " more line\n" : " more lines\n");
  return shortened;
}

}  // namespace

bool MayAsk(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Arguments after the first "--" are folders and are not looked at; a lone "-" is not an
    // option either.
    if (arg == "--") return true;
    if (arg.size() > 1 && arg[0] == '-' && arg != "--verbose") return false;
  }
  return true;
}

bool ReadAnswer(std::FILE* in, std::string& line) {
  line.clear();
  int c = std::getc(in);
  // The end of input before any character is no answer; an empty line is an answer, which SaysYes
  // takes as no.
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::getc(in)) line += static_cast<char>(c);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool SaysYes(const std::string& answer) {
  const std::size_t first = answer.find_first_not_of(" \t\r");
  if (first == std::string::npos) return false;
  const std::size_t last = answer.find_last_not_of(" \t\r");
  // Blanks are trimmed and only ASCII letters are lowered: "  YES\r" gives "yes".
  std::string word = answer.substr(first, last - first + 1);
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word == "y" || word == "yes";
}

int AskToPutRight(const std::vector<std::string>& args, int code, TextEncoding shown, const Asking& asking) {
  if (code == kCheckUsage || !MayAsk(args)) return code;
  const std::vector<std::string> folders = FoldersOf(args);
  std::string out;
  std::string errors;
  RepairShown offered;
  // This --diff run writes nothing and only fills offered. A run with errors, or one that would
  // change nothing, leaves code as it was.
  RunCheck(Run("--diff", folders), shown, out, errors, &offered);
  if (offered.changed == 0 || !errors.empty()) return code;

  asking.show("\ncheck --fix would change this:\n" + Short(offered.text, shown) + kQuestion);
  std::string answer;
  const bool answered = asking.answer(answer);
  if (!answered) asking.show("\n");
  if (!answered || !SaysYes(answer)) {
    asking.show("check: nothing was changed\n");
    return code;
  }

  // What the user said yes to must still be what the fix does.
  out.clear();
  errors.clear();
  RepairShown now;
  // The whole diff text is compared, so any difference from what was shown refuses the fix.
  RunCheck(Run("--diff", folders), shown, out, errors, &now);
  if (now.text != offered.text) {
    asking.show(
        "check: nothing was changed: a file changed while the question waited, and the fix is no longer the "
        "one shown: run check again\n");
    return code;
  }
  out.clear();
  errors.clear();
  const int fixed = RunCheck(Run("--fix", folders), shown, out, errors);
  asking.show(out);
  if (!errors.empty()) asking.complain(errors);
  // After a yes, the fix run's own exit code replaces code.
  return fixed;
}
