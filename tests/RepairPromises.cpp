// The promises of check --fix, and the readings of aircraft.cfg and of
// check's output that hold them.
#include "RepairPromises.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>

#include "RealAircraft.h"

// Each piece runs up to and including its '\n', and a last line without one is kept whole, so
// "a\nb" gives (0, "a\n") and (2, "b"); empty text gives no lines.
std::vector<std::pair<std::size_t, std::string>> LinesAt(const std::string& text) {
  std::vector<std::pair<std::size_t, std::string>> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.emplace_back(at, text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// For a line of only line ends, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
// result is "".
std::string Bare(const std::string& line) { return line.substr(0, line.find_last_not_of("\r\n") + 1); }

// Spaces and tabs before '[' are allowed. The name runs to the first ']'; without one the length
// wraps large and substr takes the rest of the bare line.
bool IsHeader(const std::string& line, std::string& name) {
  const std::size_t open = line.find_first_not_of(" \t");
  if (open == std::string::npos || line[open] != '[') return false;
  name = Lower(RealValue(Bare(line).substr(open + 1, line.find(']') - open - 1)));
  return true;
}

// A prefix test (rfind at 0) treats a key starting with ';' or "//" as a comment line. A line
// without '=' has no key either.
std::string KeyOf(const std::string& line) {
  const std::size_t equals = line.find('=');
  const std::string key = equals == std::string::npos ? "" : Lower(RealValue(line.substr(0, equals)));
  return key.rfind(';', 0) == 0 || key.rfind("//", 0) == 0 ? "" : key;
}

// Lines before the first header, and every line of a repeated section, have no current map and are
// dropped. emplace keeps the first value of a key.
std::vector<Listed> SimulatorList(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::map<std::string, std::string>* current = nullptr;
  for (const auto& [at, line] : LinesAt(text)) {
    std::string name;
    if (IsHeader(line, name)) {
      // A second section of the same name gets nullptr, so the first one wins.
      current = sections.count(name) == 0 ? &sections[name] : nullptr;
      continue;
    }
    const std::string key = KeyOf(line);
    if (current != nullptr && !key.empty())
      current->emplace(key, RealValue(Bare(line).substr(line.find('=') + 1)));
  }
  std::vector<Listed> listed;
  // Listing stops at the first missing number: sections 0, 1 and 3 list only 0 and 1. A missing
  // title or texture reads as "" through operator[].
  for (int number = 0; sections.count("fltsim." + std::to_string(number)) != 0; ++number) {
    auto& values = sections["fltsim." + std::to_string(number)];
    listed.push_back({values["title"], values["texture"]});
  }
  return listed;
}

namespace {

// check's errors and warnings: where each stands ("FILE:LINE") and its
// text, a line named in the text masked, as a line may move.
std::vector<std::pair<std::string, std::string>> Findings(const std::string& out) {
  // Masks a line number after ".cfg:", ".ini:" or "line ", so "aircraft.cfg:12" becomes
  // "aircraft.cfg:N". The location part kept before the marker is not masked.
  static const std::regex kLineNamed(R"((\.cfg:|\.ini:|line )[0-9]+)", std::regex::icase);
  std::vector<std::pair<std::string, std::string>> findings;
  for (const std::string& line : LinesOf(out)) {
    std::size_t at = std::string::npos;
    for (const char* severity : {": error: ", ": warning: ", ": note: "})
      at = std::min(at, line.find(severity));
    // Takes the earliest marker on the line and skips notes. The text kept starts at "error: " or
    // "warning: ".
    if (at == std::string::npos || line.compare(at, 8, ": note: ") == 0) continue;
    findings.emplace_back(line.substr(0, at), std::regex_replace(line.substr(at + 2), kLineNamed, "$1N"));
  }
  return findings;
}

// old with a unified diff of one file applied: each context and removed
// line must stand where its hunk says.
::testing::AssertionResult Patched(const std::string& old, const std::string& diff, std::string& result) {
  // taken counts the old lines used so far. last holds the kind of the previous diff line, which
  // the "No newline" marker needs.
  std::vector<std::string> lines;
  for (const auto& [at, line] : LinesAt(old)) lines.push_back(line);
  std::size_t taken = 0;
  char last = 0;
  bool inFile = false;
  result.clear();
  for (const auto& [at, withEnd] : LinesAt(diff)) {
    // Never empty, because LinesAt yields no empty pieces.
    const std::string line = withEnd.substr(0, withEnd.size() - (withEnd.back() == '\n' ? 1 : 0));
    if (line.rfind("--- ", 0) == 0 || line.rfind("+++ ", 0) == 0) {
      inFile = true;
      continue;
    }
    if (!inFile) continue;
    // stoul reads the old start up to the comma. The old lines before it are copied through
    // unchanged.
    if (line.rfind("@@ -", 0) == 0) {
      std::size_t start = std::stoul(line.substr(4));
      const std::size_t comma = line.find(',');
      if (comma != std::string::npos && comma < line.find(' ', 4) && std::stoul(line.substr(comma + 1)) == 0)
        ++start;  // an empty old side names the line before
      for (; taken + 1 < start && taken < lines.size(); ++taken) result += lines[taken];
      continue;
    }
    // After a '-' line the marker concerns the old side, so nothing changes. Otherwise the line
    // just written loses its '\n'.
    if (line == "\\ No newline at end of file") {
      if (last != '-' && !result.empty() && result.back() == '\n') result.pop_back();
      continue;
    }
    // The first line not in diff form ends the diff, so check's own report after it is ignored.
    if (line.empty() || (line[0] != ' ' && line[0] != '-' && line[0] != '+')) break;  // the report follows
    last = line[0];
    if (last == '+') {
      result += line.substr(1) + "\n";
      continue;
    }
    // The old file's last line may lack its '\n', so both forms match.
    if (taken >= lines.size() || (lines[taken] != line.substr(1) + "\n" && lines[taken] != line.substr(1)))
      return ::testing::AssertionFailure()
             << "the diff's line '" << line << "' is not line " << taken + 1 << " of the old file";
    // Context lines are kept and removed lines are only consumed.
    if (last == ' ') result += lines[taken];
    ++taken;
  }
  // Old lines after the last hunk are copied unchanged.
  for (; taken < lines.size(); ++taken) result += lines[taken];
  return ::testing::AssertionSuccess();
}

}  // namespace

// A finding where one stood before whose text differs only in entry
// numbers is one that a closed gap renumbered (a header given twice, past
// the gap), not new.
std::string NewFindings(const std::string& before, const std::string& after) {
  // Each finding before pairs with at most one after. First an exact text match is tried; failing
  // that, location and text with "[fltsim.4]" masked to "[fltsim.N]".
  static const std::regex kNumber(R"(\[fltsim\.[0-9]+\])", std::regex::icase);
  std::multiset<std::string> texts;
  std::multiset<std::string> renumbered;
  for (const auto& [at, text] : Findings(before)) {
    texts.insert(text);
    renumbered.insert(at + ": " + std::regex_replace(text, kNumber, "[fltsim.N]"));
  }
  std::string found;
  for (const auto& [at, text] : Findings(after)) {
    if (const auto it = texts.find(text); it != texts.end()) {
      texts.erase(it);
    } else if (const auto same = renumbered.find(at + ": " + std::regex_replace(text, kNumber, "[fltsim.N]"));
               same != renumbered.end()) {
      renumbered.erase(same);
    } else {
      found += "    " + text + "\n";
    }
  }
  return found;
}

std::string FixesSaid(const std::string& out) {
  std::string said;
  for (const std::string& line : LinesOf(out))
    if (line.find("fixed: ") != std::string::npos) said += "    " + line + "\n";
  return said.empty() ? "    (no fix said)\n" : said;
}

// ": fixed: " leaves out "not fixed:" lines, where "not " stands between the colon and "fixed".
int FixedLines(const std::string& out) {
  const std::vector<std::string> lines = LinesOf(out);
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(": fixed: ") != std::string::npos;
  }));
}

int UnsafeLeft(const std::string& out) {
  const std::string said = "check: --unsafe-fixes would make ";
  const std::size_t at = out.find(said);
  // atoi reads the number right after the phrase.
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + said.size());
}

Printed Check(const std::vector<std::string>& options, const fs::path& folder) {
  std::vector<std::string> args = options;
  // The folder always goes last, after the options.
  args.push_back(folder.string());
  return RunCheckProgram(CHECK_PROGRAM, args, false);
}

std::string TreeChanges(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string changes;
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0)
      changes += "    " + name + " created\n";
    else if (before.at(name) != bytes)
      changes += "    " + name + " changed: " + SameBytes(bytes, before.at(name)).message() + "\n";
  }
  // Created and changed names come from after; deleted ones from before.
  for (const auto& [name, bytes] : before)
    if (after.count(name) == 0) changes += "    " + name + " deleted\n";
  return changes;
}

Printed ExpectFixAsShown(const std::vector<std::string>& options, const fs::path& root,
                         const fs::path& folder, const fs::path& config) {
  const auto before = TreeBytes(root);
  // The name is relative to root, because TreeBytes keys are looked up with it.
  const std::string name = fs::relative(config.empty() ? folder / "aircraft.cfg" : config, root).string();
  std::vector<std::string> diffOptions = options;
  // Keeps any second option, so the unsafe diff is checked against the unsafe fix.
  diffOptions.front() = "--diff";
  // --diff runs first. The tree is compared only after both runs, so any write by --diff shows up
  // as a change.
  const Printed diff = Check(diffOptions, folder);
  const Printed fix = Check(options, folder);
  const auto after = TreeBytes(root);
  const std::string asRun = "check " + options.front() + (options.size() > 1 ? " " + options[1] : "");

  std::string patched;
  const ::testing::AssertionResult applies = Patched(before.at(name), diff.out, patched);
  EXPECT_TRUE(applies) << asRun << ": the diff does not apply to the old file\n" << diff.out;
  auto expected = before;
  // A diff that changes nothing expects no backup and an untouched tree.
  if (applies && patched != before.at(name)) {
    expected[name] = patched;
    std::string backup = name + ".backup";
    // Backup names run .backup, .backup-2, .backup-3 and so on, skipping names that already exist.
    for (int n = 2; before.count(backup) != 0; ++n) backup = name + ".backup-" + std::to_string(n);
    expected[backup] = before.at(name);
  }
  // With no applicable diff there is nothing to compare the tree against.
  if (applies) {
    EXPECT_TRUE(after == expected) << asRun
                                   << ": the tree is not the old one with --diff applied and the old "
                                   << "file as the backup; against that:\n"
                                   << TreeChanges(expected, after) << "  --fix said:\n"
                                   << FixesSaid(fix.out);
  }
  return fix;
}

void ExpectSecondFixIdle(const std::vector<std::string>& options, const fs::path& root,
                         const fs::path& folder) {
  const auto before = TreeBytes(root);
  const Printed again = Check(options, folder);
  // Compares the whole tree, so a new backup written by the second run also counts as a change.
  const std::string changes = TreeChanges(before, TreeBytes(root));
  EXPECT_TRUE(changes.empty() && FixedLines(again.out) == 0)
      << "a second check " << options.front() << (options.size() > 1 ? " " + options[1] : "")
      << " changed the tree or made a fix\n"
      << changes << "  it said:\n"
      << FixesSaid(again.out);
}
