// The cases of check --diff and check --fix, and how each is held.
#include "RepairCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <utility>

#include "ProfileText.h"

// Builds one entry under header in the shape the cases use: sim=Jet matches the Jet.air that
// MakeAircraft writes, and the empty model goes with its plain model folder. A case breaks an
// entry on purpose by putting another title or texture in, or by passing the result through
// Replaced.
std::string Green(const std::string& header, const std::string& title, const std::string& texture) {
  return header + "\ntitle=" + title + "\nsim=Jet\nmodel=\ntexture=" + texture + "\n";
}

// Lays out a complete aircraft in folder: aircraft.cfg holding config, a flight model, the model
// and model.2D folders each with model.cfg and a model file, and a panel, a sound and three
// texture folders that each hold an image. The entries that Green, kWhite and kBlue write then
// find every folder they name.
void Simulator::MakeAircraft(const fs::path& folder, const std::string& config) {
  fs::create_directories(folder);
  WriteFile(folder / "aircraft.cfg", config);
  WriteFile(folder / "Jet.air", "flight model");
  // model.2D is the folder that setup's 2D-only entry names. One case removes it to get the
  // warning about a 2D-only entry that would not load.
  for (const char* model : {"model", "model.2D"}) {
    fs::create_directories(folder / model);
    WriteFile(folder / model / "model.cfg", "[models]\nnormal=Jet\n");
    WriteFile(folder / model / "Jet.mdl", "model");
  }
  // Each image holds its own folder's name as its bytes, so no two images in the tree are alike.
  for (const char* other : {"panel", "sound", "texture.White", "texture.Blue", "texture.Green"}) {
    fs::create_directory(folder / other);
    WriteFile(folder / other / "Jet_T.dds", other);
  }
}
// Puts a livery in texture.Red under aircraft, with CheckLivery's text as livery.ini and one
// image. It returns the folder so that a case can rewrite its livery.ini or move it elsewhere. The
// folder may be nested inside another texture.Red, which is how the case of a livery unpacked one
// level too deep is built.
fs::path Simulator::AddLivery(const fs::path& aircraft) const {
  const fs::path livery = aircraft / "texture.Red";
  fs::create_directories(livery);
  WriteFile(livery / "livery.ini", CheckLivery());
  WriteFile(livery / "Jet_T.dds", "texture");
  return livery;
}

namespace {

// The aircraft.cfg that setup leaves, run from the livery's folder of a copy
// of the aircraft.
std::string AsSetupLeavesIt(const fs::path& aircraft) {
  // Works on a copy, so the tree under test keeps the bytes that the TreeBytes snapshots in
  // ExpectRepairs compare.
  TempFolder copy;
  fs::copy(aircraft, copy.Path() / "Jet", fs::copy_options::recursive);
  const fs::path livery = copy.Path() / "Jet" / "texture.Red";
  // setup registers the livery of the folder it stands in. It is therefore copied into texture.Red
  // and started there, and it must end with 0.
  fs::copy_file(SETUP_PROGRAM, livery / "setup");
  EXPECT_EQ(RunProgram(livery / "setup", {}, livery), 0);
  // The file is looked up without regard to case, because a case renames it to Aircraft.cfg. With
  // no such file the result is "".
  for (const fs::directory_entry& entry : fs::directory_iterator(copy.Path() / "Jet"))
    if (EqualsNoCase(entry.path().filename().string(), "aircraft.cfg")) return ReadFile(entry.path());
  return "";
}

// check's run through program, its output as the native program prints it:
// a Windows program's text output has CRLF for each LF.
Printed RunCheck(const Program& program, const std::vector<std::string>& args, bool asAnotherUser) {
  // An empty runner means the native program, which is started directly. Otherwise the runner's
  // first element is what gets started, and its remaining elements, the program and args follow in
  // that order. For example, a runner of {"wine"} starts wine with {built, args...}.
  if (program.runner.empty()) return RunCheckProgram(program.built, args, asAnotherUser);
  std::vector<std::string> all(program.runner.begin() + 1, program.runner.end());
  all.push_back(program.built.string());
  all.insert(all.end(), args.begin(), args.end());
  Printed printed = RunCheckProgram(program.runner.front(), all, asAnotherUser);
  // Drops the CR of every CRLF. After an erase, at points at the LF that remains, so the next
  // search starts there and goes on past it. For example, "a\r\nb\r\n" becomes "a\nb\n".
  for (std::size_t at = 0; (at = printed.out.find("\r\n", at)) != std::string::npos;)
    printed.out.erase(at, 1);
  return printed;
}

// before with each file that a unified diff names patched: every context
// and removed line must stand where the hunk says.
// A file is named as the program names it, under root.
::testing::AssertionResult Patched(std::map<std::string, std::string>& files, const std::string& diff,
                                   const std::string& root) {
  // Parses the diff one line at a time. file points at the map entry being patched, old holds its
  // lines as they were before, and result collects the patched text.
  std::istringstream lines(diff);
  std::string line;
  std::string* file = nullptr;
  std::vector<std::string> old;  // the file's lines, each with its LF
  std::string result;
  std::size_t taken = 0;  // lines of old copied or consumed
  char lastMark = ' ';
  // Copies every line after the last hunk unchanged, then stores result in the file's map entry.
  // It does nothing before the first header or after a file has already been finished.
  const auto finish = [&] {
    if (file == nullptr) return;
    for (; taken < old.size(); ++taken) result += old[taken];
    *file = result;
    file = nullptr;
  };
  while (std::getline(lines, line)) {
    // A "--- " header begins the next file, so the one before it is finished first.
    if (line.rfind("--- ", 0) == 0) {
      finish();
      std::string name = line.substr(4);
      // The name must begin with root, the temporary tree's path as pathOf spells it. Any other
      // path is a file outside the tree, and the check fails.
      if (name.rfind(root, 0) != 0) return ::testing::AssertionFailure() << "the diff names " << name;
      // Removes root together with the separator after it, which leaves the file's path relative
      // to the tree.
      name.erase(0, root.size() + 1);
      // Backslashes become slashes so that a name printed in Windows style matches the map's
      // names, which are spelled with slashes.
      std::replace(name.begin(), name.end(), '\\', '/');
      // Windows may name the file in another case than it is spelled.
      for (const auto& [known, bytes] : files)
        if (EqualsNoCase(known, name)) name = known;
      // Only a file that was there before may be patched. A name that the diff invents fails the
      // check.
      if (files.count(name) == 0) return ::testing::AssertionFailure() << "the diff names " << name;
      // std::map keeps its elements in place, and nothing is inserted while file is in use, so
      // this pointer stays valid until finish.
      file = &files[name];
      old.clear();
      // Splits the file into lines that each keep their LF, with a last line that lacks one kept
      // as it is. For example, "a\nb" becomes {"a\n", "b"}.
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
    // Anything before the first "--- " header is skipped, and so is the "+++ " line that names the
    // new side.
    if (file == nullptr || line.rfind("+++ ", 0) == 0) continue;
    if (line.rfind("@@ -", 0) == 0) {
      std::size_t start = std::stoul(line.substr(4));
      // A count of 0 on the first side means the start number names the line after which the hunk
      // inserts. For example, "@@ -13,0 +14,2 @@" becomes start 14, so all 13 lines are copied
      // first.
      if (line.find(',') != std::string::npos && std::stoul(line.substr(line.find(',') + 1)) == 0) ++start;
      // Copies the unchanged lines up to, but not including, the hunk's start.
      for (; taken + 1 < start; ++taken) result += old[taken];
      continue;
    }
    // Said of the line before it: of a removed line, which the result
    // never took, it changes nothing there.
    if (line == "\\ No newline at end of file") {
      // Undoes the LF that was just appended after a kept or added line. A removed line never
      // reached result, so the marker after it leaves result alone. A kept last line that lacked
      // its LF was copied without one, so no LF is taken from the line before it.
      if (lastMark != '-' && !result.empty() && result.back() == '\n') result.pop_back();
      continue;
    }
    // A unified diff has no empty line, because even an empty context line carries its space. The
    // first empty line therefore ends the diffs, and the check's report that follows is ignored.
    if (line.empty()) break;  // the report after the diffs
    const char mark = line[0];
    lastMark = mark;
    // Every line is compared and added with its LF. The missing-newline marker above is what takes
    // the LF off again.
    const std::string text = line.substr(1) + "\n";
    if (mark == '+') {
      result += text;
      continue;
    }
    // Any mark other than space, plus or minus ends the parsing at that line.
    if (mark != ' ' && mark != '-') break;
    // A context or removed line must match the old file exactly where the hunk has reached. The
    // second comparison accepts a last old line that has no LF. The failure gives the line's
    // number counted from 1.
    if (taken >= old.size() || (old[taken] != text && old[taken] + "\n" != text))
      return ::testing::AssertionFailure() << "line " << taken + 1 << " is not '" << line.substr(1) << "'";
    // A context line is copied and a removed line is dropped. Both use up one old line.
    if (mark == ' ') result += old[taken];
    ++taken;
  }
  // The last file named is finished as well, with its remaining lines copied.
  finish();
  return ::testing::AssertionSuccess();
}

}  // namespace

// Replaces the first occurrence of from only. If from does not occur at all, find yields npos, and
// std::string::replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

namespace {

// The liveries that arrive as a texture folder and a text to paste: the
// author's entry registered by check --fix as its author wrote it.

// The jet's three entries, the first free number 3.
std::string Jet() { return std::string(kWhite) + kBlue + Green("[fltsim.2]"); }

// Puts a CR before each LF, and at += 2 steps past the CR and the LF it just produced. For
// example, "a\nb\n" becomes "a\r\nb\r\n". The input is expected to have plain LFs, because an
// existing CRLF would gain a second CR.
std::string Crlf(std::string text) {
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
  return text;
}

// A texture folder of the jet's with an image, and a text beside it or
// inside it.
void Paint(const Simulator& s, const std::string& folder) {
  // Makes a texture folder in the jet that holds one image, whose bytes are the folder's name.
  fs::create_directories(s.jet / folder);
  WriteFile(s.jet / folder / "Jet_T.dds", folder);
}
// Returns an arrange step that paints folder and writes text at where, a path relative to the
// jet's folder. By default that is readme.txt beside aircraft.cfg. The arguments are captured by
// value, so the step can run after this call has returned.
std::function<void(Simulator&)> Shipped(const std::string& folder, const std::string& text,
                                        const std::string& where = "readme.txt") {
  return [=](Simulator& s) {
    Paint(s, folder);
    WriteFile(s.jet / where, text);
  };
}

// The red livery's entry as its author writes it, under header.
std::string RedEntry(const std::string& header, const std::string& title = "Jet Red") {
  // Same shape as Green, but always with texture=Red, so the entry names the folder that the
  // author cases paint.
  return header + "\ntitle=" + title + "\nsim=Jet\nmodel=\ntexture=Red\n";
}
// A readme around it, as repainters write theirs.
std::string Readme(const std::string& entry) {
  return "Jet Red repaint by A. Painter\n\nAdd this to aircraft.cfg, X being the next number:\n\n" + entry +
         "\nHave fun, and fly safe.\n";
}

// The expected aircraft.cfg for cases whose result does not depend on where the Simulator's tree
// lies.
std::function<std::string(const Simulator&)> Gives(const std::string& after) {
  return [after](const Simulator&) { return after; };
}

// The author-entry cases are built in code rather than written out in the table, because most of
// them differ only in one placeholder, one text or one key. They are appended after the fixed
// cases.
std::vector<RepairCase> AuthorEntryCases() {
  std::vector<RepairCase> cases;
  // Each placeholder that authors and their tools write for the number.
  const std::pair<const char*, const char*> placeholders[] = {
      {"X", "capital X"},     {"x", "small x"}, {"XX", "XX"},
      {"N", "N"},             {"#", "hash"},    {"?", "question mark"},
      {"", "nothing"},        {"%", "percent"}, {"{AIRCRAFT_INDEX}", "a name in braces"},
      {"<n>", "a name in angle brackets"},      {"1", "a number that is taken"}};
  // Every placeholder, the taken number "1" included, has to end up under [fltsim.3], because Jet
  // holds entries 0 to 2. Each readme lies inside texture.Red, and --fix runs on that folder.
  for (const auto& [placeholder, name] : placeholders)
    cases.push_back({std::string("the author's entry under ") + name + ", registered under the first free number",
                     Jet(),
                     Shipped("texture.Red", Readme(RedEntry(std::string("[fltsim.") + placeholder + "]")),
                             "texture.Red/readme.txt"),
                     {"--fix"},
                     Gives(Jet() + RedEntry("[fltsim.3]")),
                     0,
                     {"'Jet Red', the author's entry for texture.Red in ", "readme.txt:5, registered in [fltsim.3]"},
                     {"registers it as", "livery.ini is missing"},
                     "livery"});

  // substr(10) removes "[fltsim.X]", which is 10 characters long. The comments, blank lines and
  // spacing after it have to arrive in aircraft.cfg unchanged.
  const std::string commented =
      "[fltsim.X]\n// Jet Red, by A. Painter\ntitle = Jet Red\nsim=Jet\n\n; the model of the jet itself\nmodel=\n"
      "texture = \"Red\" ; the red paint\n";
  // The same title is written in single-byte code-page form here and in UTF-8 on the next line, so
  // each case can pair one form of the text with either form of aircraft.cfg.
  const std::string accented = "[fltsim.X]\ntitle=Jet Caf\xe9 cr\xe8me\nsim=Jet\nmodel=\ntexture=Red\n";
  const std::string accentedUtf8 = "[fltsim.X]\ntitle=Jet Caf\xc3\xa9 cr\xc3\xa8me\nsim=Jet\nmodel=\ntexture=Red\n";
  // The leading comment holds a two-byte UTF-8 letter, which makes this aircraft.cfg a UTF-8 file
  // rather than a code-page one.
  const std::string utf8Jet = "; \xc3\x9c" "berflug\n" + Jet();  // a UTF-8 aircraft.cfg
  // The rows fill RepairCase in the order of its fields: why, the aircraft.cfg, the arrange step,
  // the options, the expected file, the exit code, the texts that must be said, the texts that
  // must be gone and the target.
  const std::vector<RepairCase> rows{
      {"comments and blank lines inside the entry, and a quoted texture with a comment behind it, kept as written",
       Jet(), Shipped("texture.Red", Readme(commented), "texture.Red/Red.cfg"), {"--fix"},
       Gives(Jet() + "[fltsim.3]" + commented.substr(10)), 0, {"registered in [fltsim.3]"}, {"registers it as"},
       "livery"},
      {"a CRLF text into an LF aircraft.cfg: the file's own line ends",
       Jet(), Shipped("texture.Red", Crlf(Readme(RedEntry("[fltsim.X]"))), "texture.Red/readme.txt"), {"--fix"},
       Gives(Jet() + RedEntry("[fltsim.3]")), 0, {"registered in [fltsim.3]"}, {"registers it as"}, "livery"},
      {"an LF text into a CRLF aircraft.cfg without a final line end: the file's own line ends, one put before",
       Crlf(Jet()).substr(0, Crlf(Jet()).size() - 2),
       Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "texture.Red/readme.txt"), {"--fix"},
       Gives(Crlf(Jet() + RedEntry("[fltsim.3]"))), 0, {"registered in [fltsim.3]"}, {"registers it as"},
       "livery"},
      {"a code page text with an accented title into a code page aircraft.cfg",
       Jet(), Shipped("texture.Red", Readme(accented), "texture.Red/readme.txt"), {"--fix"},
       Gives(Jet() + "[fltsim.3]" + accented.substr(10)), 0, {"registered in [fltsim.3]"}, {"registers it as"},
       "livery"},
      {"a code page text with an accented title into a UTF-8 aircraft.cfg, converted",
       utf8Jet, Shipped("texture.Red", Readme(accented), "texture.Red/readme.txt"), {"--fix"},
       Gives(utf8Jet + "[fltsim.3]" + accentedUtf8.substr(10)), 0, {"registered in [fltsim.3]"},
       {"registers it as"}, "livery"},
      {"a UTF-8 text with its mark into a code page aircraft.cfg, converted",
       Jet(), Shipped("texture.Red", "\xef\xbb\xbf" + Readme(accentedUtf8), "texture.Red/readme.txt"), {"--fix"},
       Gives(Jet() + "[fltsim.3]" + accented.substr(10)), 0, {"registered in [fltsim.3]"}, {"registers it as"},
       "livery"},
      {"a UTF-8 text with its mark into a UTF-8 aircraft.cfg, as it stands",
       utf8Jet, Shipped("texture.Red", "\xef\xbb\xbf" + Readme(accentedUtf8), "texture.Red/readme.txt"),
       {"--fix"}, Gives(utf8Jet + "[fltsim.3]" + accentedUtf8.substr(10)), 0, {"registered in [fltsim.3]"},
       {"registers it as"}, "livery"},
      {"the author's text in the aircraft's folder",
       Jet(), Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "Red_aircraft_cfg.txt"), {"--fix"},
       Gives(Jet() + RedEntry("[fltsim.3]")), 0, {"Red_aircraft_cfg.txt:5, registered in [fltsim.3]"},
       {"registers it as"}, "livery"},
      {"a pack's text for three folders, on one of them: that folder's entry alone",
       Jet(),
       [](Simulator& s) {
         for (const char* folder : {"texture.Red", "texture.Sky", "texture.Dawn"}) Paint(s, folder);
         WriteFile(s.jet / "Pack.cfg", "; Jet pack\n" + Replaced(RedEntry("[fltsim.X]", "Jet Sky"), "Red\n", "Sky\n") + "\n" +
                                           RedEntry("[fltsim.X+1]") + "\n" +
                                           Replaced(RedEntry("[fltsim.X+2]", "Jet Dawn"), "Red\n", "Dawn\n"));
       },
       {"--fix"}, Gives(Jet() + RedEntry("[fltsim.3]")), 0, {"Pack.cfg:8, registered in [fltsim.3]"},
       {"registers it as [fltsim.3]"}, "livery"},
      {"a pack's text for three folders, on the aircraft with --unsafe-fixes: each under the next number, by "
       "folder name",
       Jet(),
       [](Simulator& s) {
         // Without the comment line, and with --unsafe-fixes on the whole aircraft, the three
         // entries are registered in folder-name order: Dawn under 3, Red under 4 and Sky under 5.
         for (const char* folder : {"texture.Red", "texture.Sky", "texture.Dawn"}) Paint(s, folder);
         WriteFile(s.jet / "Pack.cfg", Replaced(RedEntry("[fltsim.X]", "Jet Sky"), "Red\n", "Sky\n") + "\n" +
                                           RedEntry("[fltsim.X+1]") + "\n" +
                                           Replaced(RedEntry("[fltsim.X+2]", "Jet Dawn"), "Red\n", "Dawn\n"));
       },
       {"--fix", "--unsafe-fixes"},
       Gives(Jet() + Replaced(RedEntry("[fltsim.3]", "Jet Dawn"), "Red\n", "Dawn\n") + RedEntry("[fltsim.4]") +
             Replaced(RedEntry("[fltsim.5]", "Jet Sky"), "Red\n", "Sky\n")),
       0, {"'Jet Dawn', the author's entry for texture.Dawn", "'Jet Sky', the author's entry for texture.Sky in"},
       {"registers it as"}},
      {"on the aircraft without --unsafe-fixes: said and counted, not registered",
       Jet(), Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "texture.Red/readme.txt"), {"--fix"}, nullptr,
       0,
       {"texture.Red: note: no entry of aircraft.cfg names this texture folder, nor a texture.cfg's fallback; its "
        "author's entry stands in ",
        "readme.txt:5, 'Jet Red': check --fix ", "texture.Red registers it as [fltsim.3]",
        "check: --unsafe-fixes would make 1 more fix"},
       {}},
      {"a gap before the first free number: filled from the folder, the entry past it brought to light",
       std::string(kWhite) + kBlue + Green("[fltsim.3]"),
       Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "texture.Red/readme.txt"), {"--fix"},
       Gives(std::string(kWhite) + kBlue + Green("[fltsim.3]") + RedEntry("[fltsim.2]")), 0,
       {"registered in [fltsim.2]"}, {"registers it as"}, "livery"},
      {"a gap on the aircraft with --unsafe-fixes: closed first, the entry after the last",
       std::string(kWhite) + kBlue + Green("[fltsim.3]"),
       Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "texture.Red/readme.txt"), {"--fix", "--unsafe-fixes"},
       Gives(Jet() + RedEntry("[fltsim.3]")), 0, {"registered in [fltsim.3]"}, {"registers it as"}},
      {"a text whose entry names another folder is not taken: the folder stays without livery.ini",
       Jet(), Shipped("texture.Red", Readme(Replaced(RedEntry("[fltsim.X]"), "texture=Red", "texture=Sky")),
                      "texture.Red/readme.txt"),
       {"--fix"}, nullptr, 1, {"error: livery.ini is missing"}, {"author's entry"}, "livery"},
      {"two texts that give the folder different entries: refused, both listed",
       Jet(),
       [](Simulator& s) {
         Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "texture.Red/readme.txt")(s);
         WriteFile(s.jet / "Red.txt", RedEntry("[fltsim.X]", "Jet Red Mk2"));
       },
       {"--fix"}, nullptr, 1,
       {"is not registered: the texts give different entries for this folder: 'Jet Red' in ",
        "readme.txt:5, 'Jet Red Mk2' in ", "Red.txt:1; delete the ones that are not meant, and keep one"},
       {}, "livery"},
      {"one text that holds the folder's entry twice with different titles: refused, both listed",
       Jet(),
       Shipped("texture.Red", Readme(RedEntry("[fltsim.X]") + "\n" + RedEntry("[fltsim.X]", "Jet Red Mk2")),
               "texture.Red/readme.txt"),
       {"--fix"}, nullptr, 1,
       {"holds different entries for this folder: 'Jet Red' at line 5, 'Jet Red Mk2' at line 11"}, {}, "livery"},
      {"a UTF-8 text with a letter that aircraft.cfg's code page lacks: refused, never written as '?'",
       Jet(), Shipped("texture.Red", Readme(RedEntry("[fltsim.X]", "Jet Red \xe2\x98\x85")), "texture.Red/readme.txt"),
       {"--fix"}, nullptr, 1, {"it holds letters that aircraft.cfg's code page lacks, which would arrive as '?'"},
       {}, "livery"},
      {"a section without a title at the first free number: refused, not written beside it",
       Jet() + "[fltsim.3]\nmodel=\n", Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "texture.Red/readme.txt"),
       {"--fix"}, nullptr, 1,
       {"a section [fltsim.3] without a title stands at the first free number; give it a title or remove it"}, {},
       "livery"},
      {"an entry without a title: refused",
       Jet(), Shipped("texture.Red", Readme(Replaced(RedEntry("[fltsim.X]"), "title=Jet Red\n", "")),
                      "texture.Red/readme.txt"),
       {"--fix"}, nullptr, 1, {"the entry has no title"}, {}, "livery"},
      {"a title that the aircraft shows already: refused",
       Jet(), Shipped("texture.Red", Readme(RedEntry("[fltsim.X]", "Jet Blue")), "texture.Red/readme.txt"),
       {"--fix"}, nullptr, 1,
       {"its title 'Jet Blue' is that of [fltsim.1], which the aircraft shows already"}, {}, "livery"},
      {"a title that another aircraft of the folder checked shows: refused",
       Jet(),
       [](Simulator& s) {
         // A second aircraft, prop, already shows the title Jet Red, so registering that title
         // from the folder of aircraft is refused.
         Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "texture.Red/readme.txt")(s);
         Simulator::MakeAircraft(s.prop, "[fltsim.0]\ntitle=Jet Red\nsim=Jet\nmodel=\ntexture=White\n");
       },
       {"--fix", "--unsafe-fixes"}, nullptr, 0,
       {"not fixed: the author's entry for texture.Red in ",
        "is not registered: its title 'Jet Red' is one that {prop} shows already",
        "but it cannot be registered: its title 'Jet Red' is one that {prop} shows already"},
       {}, "planes"},
      {"a model that the aircraft's folder lacks: refused",
       Jet(), Shipped("texture.Red", Readme(Replaced(RedEntry("[fltsim.X]"), "model=", "model=Gone")),
                      "texture.Red/readme.txt"),
       {"--fix"}, nullptr, 1,
       {"check would say of it: 'model' of [fltsim.3] is 'Gone', but the aircraft's folder holds no folder "
        "model.Gone"},
       {}, "livery"},
      {"a flight model that the aircraft's folder lacks: refused, but one named by a path is not looked for",
       Jet(),
       Shipped("texture.Red",
               Readme(Replaced(Replaced(RedEntry("[fltsim.X]"), "sim=Jet", "sim=Gone"), "model=", "model=..\\Other")),
               "texture.Red/readme.txt"),
       {"--fix"}, nullptr, 1, {"check would say of it: 'sim' of [fltsim.3] is 'Gone'"}, {"model.."}, "livery"},
  };
  // Appended after the placeholder cases. The livery-too-deep case and the panel and sound cases
  // follow.
  cases.insert(cases.end(), rows.begin(), rows.end());
  cases.push_back({"a folder that holds a livery one level too deep is that livery's, not an author's entry's",
                   Jet(),
                   [](Simulator& s) {
                     // AddLivery on texture.Red itself makes texture.Red/texture.Red with a
                     // livery.ini, which is a livery one level too deep. check has to name it as
                     // such and not take the readme.
                     Shipped("texture.Red", Readme(RedEntry("[fltsim.X]")), "texture.Red/readme.txt")(s);
                     s.AddLivery(s.jet / "texture.Red");
                   },
                   {"--fix", "--unsafe-fixes"}, nullptr, 0, {"this livery is unpacked one level too deep"},
                   {"author's entry"}});
  // A panel or sound folder that is not there, where the aircraft's own
  // entries find theirs.
  for (const std::string key : {"panel", "sound"})
    cases.push_back({"a " + key + " folder that the aircraft's folder lacks: refused", Jet(),
                     Shipped("texture.Red", Readme(RedEntry("[fltsim.X]") + key + "=Gone\n"), "texture.Red/readme.txt"),
                     {"--fix"}, nullptr, 1,
                     {"check would say of it: '" + key + "' of [fltsim.3] is 'Gone', but the aircraft's folder holds "
                      "no folder " + key + ".Gone"},
                     {}, "livery"});
  // Real texts as published (tests/fixtures/entry-texts), each laid into the
  // aircraft's folder beside the texture folder it names: its lines below
  // the header as they stand, comments behind the values included.
  for (const auto& [file, folder] : {std::pair<std::string, std::string>{"test-livery-example.cfg", "texture.TEST"},
                                     {"megapack-template.cfg", "texture.TEMPLATE"}}) {
    // The expected entry is [fltsim.3] followed by everything from the text's first LF on. That
    // keeps the lines below the author's header as they stand, with one LF added at the end.
    const std::string text = Fixture("entry-texts/" + file);
    cases.push_back({"the real text " + file + " registered on the aircraft with --unsafe-fixes", Jet(),
                     Shipped(folder, text, file), {"--fix", "--unsafe-fixes"},
                     Gives(Jet() + "[fltsim.3]" + text.substr(text.find('\n')) + "\n"), 0,
                     {"the author's entry for " + folder + " in ", file + ":1, registered in [fltsim.3]"},
                     {"registers it as"}});
  }
  // The author cases in order: one per placeholder, the table rows, the too-deep folder, panel and
  // sound, then the two real texts.
  return cases;
}

}  // namespace

// Built once, on the first call, as a function-local static. The table holds the repair cases that
// are not about an author's entry.
const std::vector<RepairCase>& RepairCases() {
  static std::vector<RepairCase> cases{
      {"a gap closed by the header's number alone",
       std::string(kWhite) + kBlue + Green("[FLTSIM.3]  // green"),
       nullptr,
       {"--fix"},
       [](const Simulator&) { return std::string(kWhite) + kBlue + Green("[FLTSIM.2]  // green"); },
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
      {"a livery not registered, registered on the aircraft with --unsafe-fixes as setup registers it",
       std::string(kWhite) + kBlue + Green("[fltsim.2]"),
       [](Simulator& s) { s.AddLivery(s.jet); },
       {"--fix", "--unsafe-fixes"},
       [](const Simulator& s) { return AsSetupLeavesIt(s.jet); },
       0,
       {"'Jet Red Full' of the livery in texture.Red registered in [fltsim.3], as setup registers it"},
       {"is not registered"}},
      // Registering may undo an uninstall: on an aircraft it is asked for.
      {"a livery not registered is left so on the aircraft without --unsafe-fixes, and counted",
       std::string(kWhite) + kBlue + Green("[fltsim.2]"),
       [](Simulator& s) { s.AddLivery(s.jet); },
       {"--fix"},
       nullptr,
       0,
       {"check: --unsafe-fixes would make 2 more fixes"},
       {}},
      {"a gap whose hidden entry's flight model is missing stays open",
       std::string(kWhite) + kBlue + Replaced(Green("[fltsim.3]"), "sim=Jet", "sim=Gone"),
       nullptr,
       {"--fix", "--unsafe-fixes"},
       nullptr,
       0,
       {"not fixed: the gap before [fltsim.3] stays open: check would say of it: 'sim' of [fltsim.3] is 'Gone', "
        "but the aircraft's folder holds no Gone.air"},
       {}},
      {"a gap whose hidden entry's model folder lacks model.cfg stays open",
       std::string(kWhite) + kBlue + Replaced(Green("[fltsim.3]"), "model=", "model=Bare"),
       [](Simulator& s) { fs::create_directory(s.jet / "model.Bare"); },
       {"--fix", "--unsafe-fixes"},
       nullptr,
       0,
       {"not fixed: the gap before [fltsim.3] stays open: check would say of it: the folder model.Bare holds no "
        "model.cfg"},
       {}},
      // The livery would take the gap's number and bring the broken entry
      // past it to light, which the gap's fix refused to do.
      {"a livery that would fill a gap past which a broken entry hides is not registered",
       std::string(kWhite) + kBlue + Green("[fltsim.2]") + "\n" + Green("[fltsim.4]", "Jet Gone", "Gone"),
       [](Simulator& s) { s.AddLivery(s.jet); },
       {"--fix", "--unsafe-fixes"},
       nullptr,
       0,
       {"not fixed: registering the livery in texture.Red would fill a gap and bring [fltsim.4] into the "
        "simulator's list with it, but its texture folder texture.Gone is missing; close the gap first"},
       {}},
      {"a livery that would fill a gap past which a broken entry hides is not registered from its folder",
       std::string(kWhite) + kBlue + Green("[fltsim.2]") + "\n" + Green("[fltsim.4]", "Jet Gone", "Gone"),
       [](Simulator& s) { s.AddLivery(s.jet); },
       {"--fix"},
       nullptr,
       0,
       {"not fixed: registering the livery in texture.Red would fill a gap and bring [fltsim.4]"},
       {},
       "livery"},
      {"a livery whose texture names another livery's folder is not registered",
       std::string(kWhite) + kBlue + Green("[fltsim.2]"),
       [](Simulator& s) {
         // The livery's own texture is turned into Blue, a folder that kBlue's entry already uses
         // as its texture.
         const fs::path livery = s.AddLivery(s.jet);
         WriteFile(livery / "livery.ini", Replaced(ReadFile(livery / "livery.ini"), "texture=Red", "texture=Blue"));
       },
       {"--fix", "--unsafe-fixes"},
       nullptr,
       0,
       {"not fixed: the livery in texture.Red names the texture folder texture.Blue, another livery's"},
       {}},
      {"a livery whose title another aircraft of the folder shows is not registered",
       std::string(kWhite) + kBlue + Green("[fltsim.2]"),
       [](Simulator& s) {
         // prop shows Jet Red Full, the title that the livery in texture.Red would be registered
         // with, so registering it is refused across the folder of aircraft.
         s.AddLivery(s.jet);
         Simulator::MakeAircraft(s.prop, "[fltsim.0]\ntitle=Jet Red Full\nsim=Jet\nmodel=\ntexture=White\n");
       },
       {"--fix", "--unsafe-fixes"},
       nullptr,
       0,
       {"not fixed: the livery in texture.Red has a title that another aircraft"},
       {},
       "planes"},
      // Setup's 2D-only entry names a model folder most aircraft lack: a
      // warning in every scope, so its registration ends 0.
      {"a livery registered on an aircraft without a 2D model ends without an error",
       std::string(kWhite) + kBlue + Green("[fltsim.2]"),
       [](Simulator& s) {
         // Removing model.2D makes setup's 2D-only entry name a folder that is missing. That only
         // warns, so the registration still ends with 0.
         s.AddLivery(s.jet);
         fs::remove_all(s.jet / "model.2D");
       },
       {"--fix", "--unsafe-fixes"},
       [](const Simulator& s) { return AsSetupLeavesIt(s.jet); },
       0,
       {"registered in [fltsim.4], as setup registers it",
        "warning: 'model' of [fltsim.4] is '2D', but the aircraft's folder holds no folder model.2D: the 2D-only "
        "entry would not load"},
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
      // Its folder gone, the entry of its title is the livery's earlier
      // version, as setup tells them apart.
      {"a livery's earlier version whose folder is gone brought up to date as setup does",
       std::string(kWhite) + kBlue + "[fltsim.2]\ntitle=Jet Red Full\nsim=Jet\nmodel=\ntexture=Red_v1\n",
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
         // texture.Shared is reached only through texture.White's fallback, and texture.Old is
         // named by no entry. --fix must leave both folders and aircraft.cfg as they were.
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
         // The same bytes, with the CRLFs, the 8-bit comment and no final line end, and only the
         // header's number changed from 2 to 1.
         return std::string(
             "; caf\xe9 \xab jet \xbb\r\n[fltsim.0]\r\ntitle=Jet White\r\ntexture=White ; c\xf4t\xe9\r\n\r\n"
             "[fltsim.1] // moved\r\ntitle=Jet Blue\r\ntexture=Blue");
       },
       0,
       {"fixed: the gap before [fltsim.2] closed"},
       {"past the first free number"}},
      {"a folder that refuses new files: said with what to do, nothing written",
       std::string(kWhite) + kBlue + Green("[fltsim.3]"),
       [](Simulator& s) {
         // Another user may read everything and write aircraft.cfg, but
         // may not add the backup or the new file beside it.
         fs::permissions(s.temp.Path(), fs::perms::others_read | fs::perms::others_exec,
                         fs::perm_options::add);
         // The other user gets read and search rights on the tree and write rights on
         // aircraft.cfg, but no right to create files in the folder. The run is expected to stop
         // with 4 and write nothing.
         fs::permissions(s.jet / "aircraft.cfg", fs::perms::others_write, fs::perm_options::add);
       },
       {"--fix"},
       nullptr,
       4,
       {"{jet}: error: not fixed: the aircraft's folder refuses new files, which the backup and the replace "
        "need ({jet}.backup): grant the right to create files in the folder, then run check --fix again"},
       {},
       "jet",
       true},
      {"Aircraft.cfg spelled so: fixed under its own spelling, the backup beside it",
       std::string(kWhite) + kBlue + Green("[fltsim.3]"),
       [](Simulator& s) { fs::rename(s.jet / "aircraft.cfg", s.jet / "Aircraft.cfg"); },
       {"--fix"},
       [](const Simulator&) { return std::string(kWhite) + kBlue + Green("[fltsim.2]"); },
       0,
       {"{jet}:13: fixed: the gap before [fltsim.3] closed"},
       {"past the first free number"},
       "jet",
       false,
       "Aircraft.cfg"},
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
         // Without perm_options, permissions replaces every bit, so the file is left with read
         // rights only. The jet's aircraft.cfg is still fixed while prop's is named with its
         // reason.
         fs::permissions(s.prop / "aircraft.cfg", fs::perms::owner_read | fs::perms::group_read);
       },
       {"--fix"},
       [](const Simulator&) { return std::string(kWhite) + kBlue + Green("[fltsim.2]"); },
       4,
       {"{prop}: error: not fixed: the file is read-only"},
       {"[fltsim.3] lies past"},
       "planes"},
      // A livery manager links the livery's folder in from a library of its
      // own: the aircraft is the one the link stands in, as setup takes it,
      // never a file beside the library's folder.
      {"a livery's folder that is a link into the aircraft: registered in the aircraft it stands in",
       std::string(kWhite) + kBlue + Green("[fltsim.3]"),
       [](Simulator& s) {
         // The library holds an aircraft.cfg of its own. Registering into that file instead of the
         // jet's would show up as a changed library file in the tree compare.
         const fs::path library = s.temp.Path() / "Library";
         fs::create_directories(library);
         WriteFile(library / "aircraft.cfg", "[fltsim.0]\ntitle=Not this aircraft\n");
         fs::rename(s.AddLivery(s.jet), library / "texture.Red");
         fs::create_directory_symlink(library / "texture.Red", s.jet / "texture.Red");
       },
       {"--fix"},
       [](const Simulator& s) { return AsSetupLeavesIt(s.jet); },
       0,
       {"'Jet Red Full' of the livery in texture.Red registered in [fltsim.2]"},
       {"is not registered"},
       "livery"},
  };
  // The static initializer runs once, so the author cases are appended to cases a single time
  // however often RepairCases is called.
  static const bool authors = [] {
    const std::vector<RepairCase> more = AuthorEntryCases();
    cases.insert(cases.end(), more.begin(), more.end());
    return true;
  }();
  (void)authors;
  // A reference to the same vector on every call, with the table rows first and the author cases
  // after them.
  return cases;
}

// Builds a Simulator tree for c and runs check on it four times through program: with --diff, with
// the options given, with them again, and plainly on the target. pathOf gives the spelling in
// which a path is handed to the program and printed by it.
void ExpectRepairs(const Program& program, const RepairCase& c,
                   const std::function<std::string(const fs::path&)>& pathOf) {
  Simulator sim;
  Simulator::MakeAircraft(sim.jet, c.config);
  if (c.arrange) c.arrange(sim);
  // The target chooses the folder that check is run on: "livery" is texture.Red, "planes" is the
  // folder of aircraft, and anything else is the jet's folder.
  const fs::path target = c.target == "livery"   ? sim.jet / "texture.Red"
                          : c.target == "planes" ? sim.planes
                                                 : sim.jet;
  std::vector<std::string> options = c.options;
  // The first option of every case is "--fix", which is swapped for "--diff" below, so the diff
  // run gets the same options and target.
  options.push_back(pathOf(target));
  std::vector<std::string> diffOptions = options;
  diffOptions[0] = "--diff";
  // Snapshot of every file's bytes before any run. Both the --diff run and the expected tree are
  // checked against it.
  const auto before = TreeBytes(sim.temp.Path());
  const fs::path config = sim.jet / c.configName;
  // The expected file is computed after arrange, because AsSetupLeavesIt copies the arranged tree.
  // A case without a fixed step expects the file unchanged.
  const std::string expected = c.fixed ? c.fixed(sim) : ReadFile(config);

  // --diff must leave every byte of the tree as it was.
  const Printed diff = RunCheck(program, diffOptions, c.asAnotherUser);
  EXPECT_EQ(TreeBytes(sim.temp.Path()), before) << "--diff wrote";

  const Printed fix = RunCheck(program, options, c.asAnotherUser);
  EXPECT_EQ(fix.code, c.exit) << fix.out;
  // {jet} and {prop} in the expected texts stand for the two aircraft.cfg paths as the program
  // prints them, and each occurrence is replaced.
  for (std::string text : c.said) {
    for (const auto& [name, file] : {std::pair{"{jet}", config}, {"{prop}", sim.prop / "aircraft.cfg"}})
      for (std::size_t at; (at = text.find(name)) != std::string::npos;)
        text.replace(at, std::string(name).size(), pathOf(file));
    EXPECT_NE(fix.out.find(text), std::string::npos) << text << "\n" << fix.out;
  }
  // The tree that --fix must leave: only the jet's aircraft.cfg may change, and only a change adds
  // a .backup that holds its old bytes.
  auto after = before;
  const std::string jetConfig = fs::relative(config, sim.temp.Path()).string();
  after[jetConfig] = expected;
  if (expected != before.at(jetConfig)) after[jetConfig + ".backup"] = before.at(jetConfig);
  const auto fixedTree = TreeBytes(sim.temp.Path());
  // The jet's file is compared on its own first, then the whole tree.
  EXPECT_TRUE(SameBytes(fixedTree.at(jetConfig), expected));
  EXPECT_EQ(fixedTree, after);

  // What --diff showed is what --fix did; but for a file that --fix was
  // refused the writing of (4 and more, the file unchanged): --diff cannot
  // know the refusal beforehand, and shows what the fix would have done.
  const bool refused = c.exit >= 4 && expected == before.at(jetConfig);
  // Applies the diff to the snapshot taken before. Every patched file other than a backup must
  // equal what --fix left.
  auto patched = before;
  EXPECT_TRUE(Patched(patched, diff.out, pathOf(sim.temp.Path()))) << diff.out;
  for (const auto& [name, bytes] : patched)
    if (name.find(".backup") == std::string::npos && !(refused && name == jetConfig)) {
      EXPECT_TRUE(SameBytes(bytes, fixedTree.at(name))) << name;
    }
  // --diff ends with 1 when it shows a change to the jet's file or when --fix ends with a non-zero
  // code, and with 0 otherwise. For example, the case with exit 4 and an unchanged file still
  // expects 1.
  EXPECT_EQ(diff.code, expected != before.at(jetConfig) || c.exit != 0 ? 1 : 0) << diff.out;

  // A second --fix must change nothing and report no fix, because a fix that applies again would
  // not be stable.
  const Printed again = RunCheck(program, options, c.asAnotherUser);
  EXPECT_EQ(TreeBytes(sim.temp.Path()), fixedTree) << "a second --fix changed the tree\n" << again.out;
  EXPECT_EQ(again.out.find(": fixed:"), std::string::npos) << again.out;

  // A plain check on the same target must no longer report any text in gone.
  const Printed checked = RunCheck(program, {pathOf(target)}, c.asAnotherUser);
  for (const std::string& text : c.gone)
    EXPECT_EQ(checked.out.find(text), std::string::npos) << text << "\n" << checked.out;
  // What --fix reports as remaining is what check finds in the tree it left
  // (the folders --fix listed before it wrote are not looked at again),
  // but for the totals, which count the files --fix could not write.
  const std::string remains = "check: what remains after the fixes:\n";
  // --fix must print the section of what remains, whose text is compared with the plain check's
  // report.
  const std::size_t from = fix.out.find(remains);
  ASSERT_NE(from, std::string::npos) << fix.out;
  // Removes the trailing lines that begin with "check: ", which are the totals. Searching back
  // from size - 2 skips the text's final LF. For example, "a\ncheck: 2 errors\n" becomes "a\n",
  // and the loop stops at "a".
  const auto findings = [](std::string text) {
    for (std::size_t last; !text.empty(); text.erase(last)) {
      last = text.rfind('\n', text.size() - 2);
      last = last == std::string::npos ? 0 : last + 1;
      if (text.compare(last, 7, "check: ") != 0) break;
    }
    return text;
  };
  // What --fix says remains must equal what the plain check finds, once the totals are removed
  // from both.
  EXPECT_EQ(findings(fix.out.substr(from + remains.size())), findings(checked.out)) << fix.out;
}
