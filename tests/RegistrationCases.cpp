/*
 * Builds throwaway aircraft trees, each an aircraft.cfg with a livery folder beside it that holds
 * livery.ini and a copy of the built program, and runs that copy from another folder. Case tables
 * for registration, removal, taken titles and failures are built once, as function-local statics,
 * and give each tree's starting files together with the outcome the helpers expect. Each Expect
 * helper uses the same sequence: construct the tree, arrange extra folders or damage, snapshot the
 * file listing and aircraft.cfg's stamp, run, then check the exit code, the one stderr line, the
 * resulting aircraft.cfg and that no file was left behind.
 */
#include "RegistrationCases.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "ProfileFile.h"
#include "Registration.h"

// The constructor creates liveryFolder and elsewhere, writes the aircraft text as Config() and the
// livery text as livery.ini, and copies program.built into the livery folder under program.name.
AircraftTree::AircraftTree(const Program& program, const std::string& aircraft, const std::string& livery)
    : program(program) {
  fs::create_directories(liveryFolder);
  fs::create_directories(elsewhere);
  WriteFile(Config(), aircraft);
  WriteFile(liveryFolder / "livery.ini", livery);
  fs::copy_file(program.built, liveryFolder / program.name);
}

// When program.runner is empty, args.front() is the program copy itself. Otherwise the runner is
// started and the copy is passed to it. Every run gets the same three trailing arguments and works
// from elsewhere, not from the livery folder.
int AircraftTree::Run(const std::function<void()>& prepare, std::string* errors) const {
  std::vector<std::string> args(program.runner.begin(), program.runner.end());
  args.push_back((liveryFolder / program.name).string());
  for (const char* arg : {"--uninstall", "C:\\other\\aircraft.cfg", ".."}) args.push_back(arg);
  return RunProgram(args.front(), std::vector<std::string>(args.begin() + 1, args.end()), elsewhere, prepare,
                    errors);
}

// Writes one key=value line per LiveryKeyTable key, in the table's order, leaving absent keys with
// empty values and omitting the key equal to skip. Keys of values that the table lacks are
// dropped. Because cases compare whole files, this order is the order the program is expected to
// write.
std::string KeyLines(const std::map<std::string, std::string>& values, const std::string& skip) {
  std::string text;
  for (const char* key : LiveryKeyTable) {
    const auto found = values.find(key);
    if (key != skip) text += std::string(key) + "=" + (found == values.end() ? "" : found->second) + "\n";
  }
  return text;
}

// One entry as the program is expected to write it: its header followed by every table key.
std::string Entry(int number, const std::map<std::string, std::string>& values) {
  return "[fltsim." + std::to_string(number) + "]\n" + KeyLines(values);
}

// A livery.ini holding a single [fltsim.0] section.
std::string RaceLivery::Ini() const {
  return std::string("[fltsim.0]\ntitle=") + title + "\ntexture=" + texture + "\nui_type=Jet\n";
}

// The pair the program is expected to add for this livery at number and number + 1. The 2D entry
// gets model 2D and " 2D only" appended to the ui_type, so "Jet" becomes "Jet 2D only".
std::string RaceLivery::Entries(int number) const {
  return Entry(number, {{"title", std::string(title) + " Full"}, {"texture", texture}, {"ui_type", "Jet"}}) +
         Entry(number + 1, {{"title", std::string(title) + " 2D"},
                            {"model", "2D"},
                            {"texture", texture},
                            {"ui_type", "Jet 2D only"}});
}

namespace {

using Values = std::map<std::string, std::string>;

// The two entries of the red livery (kRedLivery), as the program writes them.
Values RedFull() { return {{"title", "Jet Red Full"}, {"texture", "Red"}, {"ui_type", "Jet"}}; }
// RedFull's ui_type "Jet" with " 2D only" appended, plus model 2D.
Values Red2D() {
  return {{"title", "Jet Red 2D"}, {"model", "2D"}, {"texture", "Red"}, {"ui_type", "Jet 2D only"}};
}

// A description in UTF-8, and its entries as they go into an aircraft in
// code page 1252, which holds both letters.
constexpr char kDusseldorfUtf8[] = "[fltsim.0]\ntitle=D\xC3\xBCsseldorf \xC3\x9Cnited\ntexture=Blau\n";
// There is no ui_type key, so KeyLines writes it empty. The 2D variant shows the suffix on that
// empty value: " 2D only".
Values DusseldorfFull() { return {{"title", "D\xFCsseldorf \xDCnited Full"}, {"texture", "Blau"}}; }
Values Dusseldorf2D() {
  return {
      {"title", "D\xFCsseldorf \xDCnited 2D"}, {"texture", "Blau"}, {"model", "2D"}, {"ui_type", " 2D only"}};
}
// A livery titled with a lower-case letter beyond ASCII, and an aircraft
// whose entries carry its upper-case twin, in code page 1252: the
// simulator's titles differ there, so the entries are another livery's.
constexpr char kSmallUmlaut[] = "[fltsim.0]\ntitle=Jet \xE4rger\ntexture=Red\n";
// The entry pair for a title built from one given byte between "Jet " and "rger", at number and
// number + 1.
std::string UmlautEntries(int number, const char* letter) {
  const std::string title = std::string("Jet ") + letter + "rger";
  return Entry(number, {{"title", title + " Full"}, {"texture", "Red"}}) +
         Entry(number + 1,
               {{"title", title + " 2D"}, {"texture", "Red"}, {"model", "2D"}, {"ui_type", " 2D only"}});
}
// The upper-case livery's pair takes entries 3 and 4, so the lower-case livery's pair is expected
// at 5 and 6.
const std::string kCapitalUmlaut = kThreeEntries + UmlautEntries(3, "\xC4");

// An aircraft in code page 1252: its fourth entry's title has the byte E9.
const std::string kLiberte = std::string(kThreeEntries) + "[fltsim.3]\ntitle=Air Libert\xE9\n";

// An earlier version of the red livery's full entry with texture, after the
// three entries, and what setup makes of it in place: its texture the
// livery's, its own key kept.
std::string EarlierVersion(const std::string& texture) {
  // Whether this entry 3 counts as the red livery's depends on its texture and on the texture
  // folders each case creates.
  return std::string(kThreeEntries) + "[fltsim.3]\ntitle=Jet Red Full\ntexture=" + texture + "\nextra=keep\n";
}
// Entry 3 keeps its header, title and extra key, takes the texture Red, and gets ui_type appended
// at its end. The missing 2D entry is added as a new entry 4.
std::string EarlierVersionUpdated() {
  return kThreeEntries +
         std::string("[fltsim.3]\ntitle=Jet Red Full\ntexture=Red\nextra=keep\nui_type=Jet\n") +
         Entry(4, Red2D());
}

// The white livery's entry, in [fltsim.0], with the red livery's full title
// and texture, and the blue livery's after it.
std::string WhiteTitledRed(const std::string& texture) {
  // Entry 0 carries the red livery's own full title. TakenCases expect it reported as another
  // livery's when its texture resolves to a folder other than texture.Red.
  return "[fltsim.0]\ntitle=Jet Red Full\ntexture=" + texture +
         "\n[fltsim.1]\ntitle=Jet Blue\ntexture=Blue\n";
}

// The folders of the aircraft's liveries.
void MakeFolders(const AircraftTree& tree, const std::vector<std::string>& folders) {
  // create_directory makes each folder directly in the aircraft's folder, one level deep.
  for (const std::string& folder : folders) fs::create_directory(tree.aircraftFolder / folder);
}

}  // namespace

const std::vector<RunCase>& RunCases() {
  const Values redFull = RedFull();
  const Values red2D = Red2D();
  // Copies for the in-place update case: the same entries with the texture Blue.
  Values blueFull = redFull, blue2D = red2D;
  blueFull["texture"] = blue2D["texture"] = "Blue";
  // The worked example's result: the red pair at 3 and 4 after the three existing entries.
  const std::string registered = kThreeEntries + Entry(3, redFull) + Entry(4, red2D);
  // An empty title still takes the suffixes, giving " Full" and " 2D". The 2D entry's model is the
  // livery's model with 2D appended, so abc becomes abc2D.
  const std::string untitled = kThreeEntries + Entry(3, {{"title", " Full"}, {"model", "abc"}}) +
                               Entry(4, {{"title", " 2D"}, {"model", "abc2D"}, {"ui_type", " 2D only"}});
  // 1500 characters in the description. The expected title is cut to 1023 characters and then
  // takes " Full" or " 2D". A second run with the cut text must find those entries again.
  const std::string longTitle = std::string(1500, 't');
  const std::string longTitled =
      kThreeEntries + Entry(3, {{"title", std::string(1023, 't') + " Full"}}) +
      Entry(4, {{"title", std::string(1023, 't') + " 2D"}, {"model", "2D"}, {"ui_type", " 2D only"}});

  // The locals above are used only on the first call, because the static is initialised once. With
  // entries 0, 1 and 3, the full entry fills the free number 2 and the 2D entry takes the next
  // free number, 4. A section without a title, like [fltsim.1] holding model and extra, counts as
  // free. It is written into, its own keys are kept, and the missing table keys are inserted
  // before its trailing comment line.
  static const std::vector<RunCase> cases{
      RunCase{"the worked example", kThreeEntries, kRedLivery, registered},
      RunCase{"a gap is filled, then the next free entry",
              "[fltsim.0]\ntitle=a\n[fltsim.1]\ntitle=b\n[fltsim.3]\ntitle=d\n", kRedLivery,
              "[fltsim.0]\ntitle=a\n[fltsim.1]\ntitle=b\n[fltsim.3]\ntitle=d\n" + Entry(2, redFull) +
                  Entry(4, red2D)},
      RunCase{"an untitled entry is written into and keeps its other keys",
              "[fltsim.0]\ntitle=a\n[fltsim.1]\nmodel=old\nextra=keep\n; end of entry\n[fltsim.2]\ntitle=c\n",
              "[fltsim.0]\ntitle=Jet Red\nmodel=abc\n",
              "[fltsim.0]\ntitle=a\n[fltsim.1]\nmodel=abc\nextra=keep\n" +
                  KeyLines({{"title", "Jet Red Full"}}, "model") + "; end of entry\n[fltsim.2]\ntitle=c\n" +
                  Entry(3, {{"title", "Jet Red 2D"}, {"model", "abc2D"}, {"ui_type", " 2D only"}})},
      RunCase{"an empty title and a model", kThreeEntries, "[fltsim.0]\nmodel=abc\n", untitled},
      RunCase{"a description in another section reads as empty", kThreeEntries,
              "[fltsim.1]\ntitle=Jet Red\ntexture=Red\n",
              kThreeEntries + Entry(3, {{"title", " Full"}}) +
                  Entry(4, {{"title", " 2D"}, {"model", "2D"}, {"ui_type", " 2D only"}})},
      RunCase{"a description written for the Windows functions", kThreeEntries,
              "\xEF\xBB\xBF; Red livery\r\n[FLTSIM.0]\r\n  TITLE = \"Jet Red\"  \r\nAtc_Id='N12'\r\nsim=Jet "
              "; x\r\n",
              kThreeEntries + Entry(3, {{"title", "Jet Red Full"}, {"atc_id", "N12"}, {"sim", "Jet ; x"}}) +
                  Entry(4, {{"title", "Jet Red 2D"},
                            {"atc_id", "N12"},
                            {"sim", "Jet ; x"},
                            {"model", "2D"},
                            {"ui_type", " 2D only"}})},
      RunCase{"a value longer than 1023 characters is cut before the suffix", kThreeEntries,
              "[fltsim.0]\ntitle=" + longTitle + "\n", longTitled},
      // A livery registered already: its entries are found by their titles.
      RunCase{"a second run changes nothing", registered, kRedLivery, registered},
      RunCase{"a second run of a livery without title changes nothing", untitled, "[fltsim.0]\nmodel=abc\n",
              untitled},
      RunCase{"a second run of a title cut to 1023 characters changes nothing", longTitled,
              "[fltsim.0]\ntitle=" + longTitle + "\n", longTitled},
      RunCase{"a changed livery value is updated in place, other keys kept",
              kThreeEntries + Entry(3, redFull) + "extra=keep\n" + Entry(4, red2D),
              "[fltsim.0]\ntitle=Jet Red\ntexture=Blue\nui_type=Jet\n",
              kThreeEntries + Entry(3, blueFull) + "extra=keep\n" + Entry(4, blue2D)},
      RunCase{"an entry whose title differs only in case and blanks is that variant's",
              kThreeEntries + std::string("[fltsim.3]\ntitle=  JET red FULL \ntexture=Red\nextra=keep\n"),
              kRedLivery,
              kThreeEntries +
                  std::string("[fltsim.3]\ntitle=  Jet Red Full\ntexture=Red\nextra=keep\nui_type=Jet\n") +
                  Entry(4, red2D)},
      RunCase{"a title that differs in case beyond ASCII is another livery's", kCapitalUmlaut, kSmallUmlaut,
              kCapitalUmlaut + UmlautEntries(5, "\xE4")},
      RunCase{"an entry beyond a gap is found once the full entry fills the gap",
              "[fltsim.0]\ntitle=a\n[fltsim.1]\ntitle=b\n" + Entry(3, red2D), kRedLivery,
              "[fltsim.0]\ntitle=a\n[fltsim.1]\ntitle=b\n" + Entry(3, red2D) + Entry(2, redFull)},
      RunCase{"a configuration and a description saved with a UTF-8 mark",
              "\xEF\xBB\xBF[fltsim.0]\ntitle=a\n[fltsim.1]\ntitle=b\n",
              "\xEF\xBB\xBF" + std::string(kRedLivery),
              "\xEF\xBB\xBF[fltsim.0]\ntitle=a\n[fltsim.1]\ntitle=b\n" + Entry(2, redFull) + Entry(3, red2D)},
      RunCase{"a half-registered livery gets its missing variant", kThreeEntries + Entry(3, red2D),
              kRedLivery, kThreeEntries + Entry(3, red2D) + Entry(4, redFull)},
      // Values go into aircraft.cfg in its own encoding.
      RunCase{"a UTF-8 description into an aircraft in code page 1252", kLiberte, kDusseldorfUtf8,
              kLiberte + Entry(4, DusseldorfFull()) + Entry(5, Dusseldorf2D())},
      RunCase{"a UTF-8 description with its mark into an aircraft in code page 1252", kLiberte,
              "\xEF\xBB\xBF" + std::string(kDusseldorfUtf8),
              kLiberte + Entry(4, DusseldorfFull()) + Entry(5, Dusseldorf2D())},
      RunCase{"a UTF-8 description into a plain ASCII aircraft", kThreeEntries, kDusseldorfUtf8,
              kThreeEntries + Entry(3, DusseldorfFull()) + Entry(4, Dusseldorf2D())},
      RunCase{"an 8-bit description into an aircraft in UTF-8 with its mark",
              "\xEF\xBB\xBF" + std::string(kThreeEntries),
              "[fltsim.0]\ntitle=D\xFCsseldorf \xDCnited\ntexture=Blau\n",
              "\xEF\xBB\xBF" + std::string(kThreeEntries) +
                  Entry(3, {{"title", "D\xC3\xBCsseldorf \xC3\x9Cnited Full"}, {"texture", "Blau"}}) +
                  Entry(4, {{"title", "D\xC3\xBCsseldorf \xC3\x9Cnited 2D"},
                            {"texture", "Blau"},
                            {"model", "2D"},
                            {"ui_type", " 2D only"}})},
      RunCase{"a letter that code page 1252 lacks becomes a question mark", kThreeEntries,
              "[fltsim.0]\ntitle=\xC5\x81\xC3\xB3"
              "d\xC5\xBA\n",
              kThreeEntries +
                  Entry(3, {{"title",
                             "?\xF3"
                             "d? Full"}}) +
                  Entry(4, {{"title",
                             "?\xF3"
                             "d? 2D"},
                            {"model", "2D"},
                            {"ui_type", " 2D only"}})},
      RunCase{"a second run of a converted description changes nothing",
              kLiberte + Entry(4, DusseldorfFull()) + Entry(5, Dusseldorf2D()), kDusseldorfUtf8,
              kLiberte + Entry(4, DusseldorfFull()) + Entry(5, Dusseldorf2D())},
      // An entry of the livery's title whose texture is not the livery's is
      // its own where no other livery's folder stands under that name.
      RunCase{"an entry of the livery's title whose texture folder is gone is its earlier version",
              EarlierVersion("Red_v1"),
              kRedLivery,
              EarlierVersionUpdated(),
              {"texture.White", "texture.Red"}},
      RunCase{"an entry whose texture names a file, not a folder, is the livery's earlier version",
              EarlierVersion("White"),
              kRedLivery,
              EarlierVersionUpdated(),
              {}},
      RunCase{"an entry whose texture names the livery's own folder in another case is its own",
              EarlierVersion("RED"),
              kRedLivery,
              EarlierVersionUpdated(),
              {"texture.White", "texture.Red"}},
      RunCase{"an entry whose texture names the livery's own folder behind quotes and a comment is its own",
              EarlierVersion("\"Red\" ; first release"),
              kRedLivery,
              EarlierVersionUpdated(),
              {"texture.White", "texture.Red"}}};
  // The same vector comes back on every call, so RunCases().front() is always the worked example.
  return cases;
}

// Each case gives aircraft.cfg before the removal run, the livery, and the text expected after it.
const std::vector<RunCase>& RemovalCases() {
  const Values redFull = RedFull();
  const Values red2D = Red2D();
  // Key lines without a header, so a case can give its headers its own text, such as trailing
  // comments or odd case.
  const std::string full = KeyLines(redFull);
  const std::string twoD = KeyLines(red2D);
  // Only entries before the first free number are matched. In "entries beyond the first free one
  // stay", [fltsim.2] has no title, so the Jet Red 2D at 3 stays. Entry 0 goes and b moves from 1
  // to 0. When entries move down, the header keeps its case, blanks and comment, so [FLTSIM.2] //
  // night becomes [FLTSIM.1] // night. A key named fltsim.4 in [Other] is not a header and stays.
  static const std::vector<RunCase> cases{
      RunCase{"entries at the end", kThreeEntries + Entry(3, redFull) + Entry(4, red2D), kRedLivery,
              kThreeEntries},
      RunCase{"entries in the middle: the ones after move down, headers keep their text",
              "[fltsim.0]\ntitle=a\n[fltsim.1]  ; red\n" + full + "\n[FLTSIM.2]  // night\r\ntitle=c\r\n" +
                  "[fltsim.3]\n" + twoD + " [ fltsim.4 ]\ntitle=e\nk=1\n[Other]\nfltsim.4=x\n",
              kRedLivery,
              "[fltsim.0]\ntitle=a\n[FLTSIM.1]  // night\r\ntitle=c\r\n [ fltsim.2 ]\ntitle=e\nk=1\n"
              "[Other]\nfltsim.4=x\n"},
      RunCase{"duplicates left by an earlier version, in another case",
              kThreeEntries + Entry(3, redFull) + Entry(4, red2D) +
                  "[fltsim.5]\ntitle=  JET RED full \n[fltsim.6]\ntitle=jet red 2d\n[fltsim.7]\ntitle=g\n",
              kRedLivery, std::string(kThreeEntries) + "[fltsim.3]\ntitle=g\n"},
      RunCase{"duplicate sections go or move with their entries",
              "[fltsim.0]\ntitle=Jet Red Full\n[fltsim.1]\ntitle=b\n[fltsim.0]\ntitle=hidden a\n"
              "[fltsim.1]\ntitle=hidden b\n",
              kRedLivery, "[fltsim.0]\ntitle=b\n[fltsim.0]\ntitle=hidden b\n"},
      RunCase{"entries beyond the first free one stay",
              "[fltsim.0]\ntitle=Jet Red "
              "Full\n[fltsim.1]\ntitle=b\n[fltsim.2]\nmodel=x\n[fltsim.3]\ntitle=Jet Red 2D\n",
              kRedLivery, "[fltsim.0]\ntitle=b\n[fltsim.2]\nmodel=x\n[fltsim.3]\ntitle=Jet Red 2D\n"},
      RunCase{"nothing to remove, as on a second run", kThreeEntries, kRedLivery, kThreeEntries},
      RunCase{"entries whose titles differ in case beyond ASCII stay", kCapitalUmlaut, kSmallUmlaut,
              kCapitalUmlaut},
      RunCase{"a converted description's entries go",
              kLiberte + Entry(4, DusseldorfFull()) + Entry(5, Dusseldorf2D()), kDusseldorfUtf8, kLiberte},
      RunCase{"an earlier version whose texture folder is gone goes",
              EarlierVersion("Red_v1") + Entry(4, red2D),
              kRedLivery,
              kThreeEntries,
              {"texture.White", "texture.Red"}},
      RunCase{"an entry whose texture names the livery's own folder in another spelling goes",
              EarlierVersion("\"RED\" // first release"),
              kRedLivery,
              kThreeEntries,
              {"texture.White", "texture.Red"}}};
  // Built on the first call and shared after that, as in RunCases.
  return cases;
}

// Each case gives a reason, the aircraft, folders to create, the entry number a setup run names,
// and the folder named. It may also give the text left by an uninstall run and the number the kept
// entry ends up at. In the last case, setup names entry 1, whose texture Blue is another livery's.
// Uninstall removes entry 0, whose texture Red_v1 has no folder, and names the Blue entry at its
// new number 0.
const std::vector<TakenCase>& TakenCases() {
  // The red livery's own folder is among these, so an entry whose texture resolves to White or
  // Blue is another livery's.
  const std::vector<std::string> folders{"texture.White", "texture.Blue", "texture.Red"};
  static const std::vector<TakenCase> cases{
      // The texture as the simulator reads it, the folder found without
      // regard to case.
      {"texture names the folder as it is spelled", WhiteTitledRed("White"), folders, 0, "texture.White"},
      {"texture in another case", WhiteTitledRed("wHITE"), folders, 0, "texture.White"},
      {"texture behind a semicolon comment", WhiteTitledRed("White ; the first livery"), folders, 0,
       "texture.White"},
      {"texture behind a double slash comment", WhiteTitledRed("White// the first livery"), folders, 0,
       "texture.White"},
      {"texture in quotes", WhiteTitledRed("\"White\""), folders, 0, "texture.White"},
      {"texture in single quotes, blanks and a comment", WhiteTitledRed("  'White'  ; quoted"), folders, 0,
       "texture.White"},
      {"the folder spelled in another case",
       WhiteTitledRed("White"),
       {"TEXTURE.wHiTe", "texture.Red"},
       0,
       "TEXTURE.wHiTe"},
      {"no texture: the aircraft's own folder texture",
       "[fltsim.0]\ntitle=Jet Red Full\n[fltsim.1]\ntitle=Jet Blue\ntexture=Blue\n",
       {"texture"},
       0,
       "texture"},
      {"texture beyond ASCII in another case, aircraft.cfg in UTF-8",
       WhiteTitledRed("\xC3\x89T\xC3\x89"),
       {"texture.\xC3\xA9t\xC3\xA9"},
       0,
       "texture.\xC3\xA9t\xC3\xA9"},
      {"the 2D-only title in another case", "[fltsim.0]\ntitle=jet red 2d\ntexture=White\n", folders, 0,
       "texture.White"},
      // Among the livery's own entries: setup names the other's; uninstall
      // takes out the livery's own and names the other's where it moved.
      {"the other livery's entry behind the livery's earlier version",
       "[fltsim.0]\ntitle=Jet Red Full\ntexture=Red_v1\n[fltsim.1]\ntitle=Jet Red 2D\ntexture=Blue\n"
       "[fltsim.2]\ntitle=Jet Green\n",
       folders, 1, "texture.Blue",
       "[fltsim.0]\ntitle=Jet Red 2D\ntexture=Blue\n[fltsim.1]\ntitle=Jet Green\n", 0}};
  return cases;
}

// Setup must stop with kTitleTaken. Another mode with a removed text must succeed with kRegistered
// and leave exactly that text. Either way stderr holds exactly the expected line, and no file is
// added or lost.
void ExpectAnothersEntryKept(const Program& program, const TakenCase& c) {
  AircraftTree tree(program, c.aircraft, kRedLivery);
  MakeFolders(tree, c.folders);
  const auto files = ListTree(tree.temp.Path());
  const FileStamp before = StampOf(tree.Config());
  const bool setup = program.calledAs == "setup";
  // A case without a removed text is expected to fail in every mode.
  const bool removes = !setup && !c.removed.empty();
  std::string errors;
  EXPECT_EQ(tree.Run({}, &errors), removes ? kRegistered : kTitleTaken) << c.why;
  // The line names the entry as the file is left, and files and folders as
  // the program's system names them.
  const bool wine = !program.runner.empty();
  // Under a runner, the expected folder name is converted from UTF-8 to the code page's bytes,
  // since the line is compared byte for byte.
  const std::string folder =
      wine ? ConvertText(c.folder, TextEncoding::Utf8, TextEncoding::CodePage) : c.folder;
  const char* advice = setup ? "the title is taken: give this livery a title of its own in its livery.ini, "
                               "then run again"
                       : removes ? "it was left alone"
                                 : "it was left alone, and no entry of this livery's was there to take out";
  // After a removal, the entry is named at keptAs, its number once earlier entries have gone.
  // Otherwise it is named at the number it has in the untouched file.
  const std::string line = program.calledAs + ": [fltsim." + std::to_string(removes ? c.keptAs : c.entry) +
                           "] carries this livery's title and is another livery's: its texture names that "
                           "livery's folder, " +
                           folder + " (" + (wine ? WindowsPath(tree.Config()) : tree.Config().string()) +
                           "): " + advice;
  // The line may end in LF or CRLF, and nothing else may be printed.
  EXPECT_TRUE(errors == line + "\n" || errors == line + "\r\n") << errors << "\nnot\n" << line;
  if (removes) {
    EXPECT_EQ(ReadFile(tree.Config()), c.removed) << c.why;
  } else {
    // When nothing is removed, the file must keep its bytes, and its stamp shows it was not even
    // rewritten with the same content.
    EXPECT_TRUE(SameBytes(ReadFile(tree.Config()), c.aircraft)) << c.why;
    EXPECT_TRUE(StampOf(tree.Config()) == before) << "rewritten: " << c.why;
  }
  EXPECT_EQ(ListTree(tree.temp.Path()), files) << c.why;
}

// program is taken by value so that the name change below stays within this test.
void ExpectRegisteredUnderADoubleByteName(Program program) {
  // U+8868 is 0x95 0x5C in code page 932: its second byte is a backslash.
  // Without the Japanese locale Wine would not use that code page at all.
  const locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", nullptr);
  // The locale is only checked for and then freed; the run itself gets it through LC_ALL.
  ASSERT_NE(japanese, nullptr) << "the ja_JP.UTF-8 locale is missing";
  freelocale(japanese);
  // The name is set before the tree is built, so the program copy carries it. The livery folder is
  // then renamed to the same name.
  program.name = "\xE8\xA1\xA8.exe";
  AircraftTree tree(program, kThreeEntries, kRedLivery);
  const fs::path named = tree.aircraftFolder / "\xE8\xA1\xA8";
  fs::rename(tree.liveryFolder, named);
  tree.liveryFolder = named;
  // The prepare step sets LC_ALL for the run.
  EXPECT_EQ(tree.Run([] { setenv("LC_ALL", "ja_JP.UTF-8", 1); }), kRegistered);
  // Comparing the values read, rather than the bytes, accepts any layout that reads the same as
  // the worked example's result.
  EXPECT_EQ(EntryValues(ReadFile(tree.Config())), EntryValues(RunCases().front().expected));
}

// Maps each "section/key", lowercased, to what ProfileFile::Read returns for the section and key
// as spelled in the text. A key given twice gives one map entry, holding Read's answer.
std::map<std::string, std::string> EntryValues(const std::string& text) {
  // Every key of every section that the text names, as a read gives it.
  const ProfileFile profile(text);
  std::map<std::string, std::string> values;
  std::string section;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    for (std::string_view rest = line; !rest.empty();) {
      // CR alone ends a line too.
      const std::size_t end = std::min(rest.find('\r'), rest.size());
      std::string_view part = rest.substr(0, end);
      // The CR is dropped with the part. When there is no CR, the whole rest is consumed and the
      // loop ends.
      rest.remove_prefix(std::min(end + 1, rest.size()));
      while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
      // A UTF-8 mark is skipped on any line, after the leading blanks are trimmed.
      if (part.substr(0, 3) == "\xEF\xBB\xBF") part.remove_prefix(3);
      if (part.empty() || part.front() == ';') continue;
      if (part.front() == '[') {
        // The section name is taken raw, with no trimming or lowering, so that Read gets it as the
        // file spells it. Without ']', it runs to the end of the part.
        section = std::string(part.substr(1, part.find(']') - 1));
        continue;
      }
      const std::size_t equals = part.find('=');
      if (equals == std::string_view::npos) continue;
      std::string key(part.substr(0, equals));
      while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
      std::string name = section + "/" + key;
      // Lowercasing merges keys and sections that differ only in case into one name.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      values[name] = profile.Read(section, key);
    }
  }
  return values;
}

// Returns aircraft.cfg after a run that must exit with kRegistered, print nothing and leave no
// extra file. The caller compares the returned text with the expectation.
std::string ExpectSucceeds(const Program& program, const RunCase& c) {
  AircraftTree tree(program, c.aircraft, c.livery);
  MakeFolders(tree, c.folders);
  const auto files = ListTree(tree.temp.Path());
  const FileStamp before = StampOf(tree.Config());
  std::string errors;
  EXPECT_EQ(tree.Run({}, &errors), kRegistered) << c.why;
  EXPECT_EQ(errors, "") << c.why;
  EXPECT_EQ(ListTree(tree.temp.Path()), files) << "a file was left behind: " << c.why;
  const std::string after = ReadFile(tree.Config());
  // A UTF-8 mark stays where there was one, once, and comes nowhere else.
  const std::string mark = "\xEF\xBB\xBF";
  // The mark must stay at the start exactly when it was there before, and must never appear twice.
  // With a mark, bytes 3 to 5 must not be a second one.
  const bool marked = c.aircraft.compare(0, mark.size(), mark) == 0;
  EXPECT_EQ(after.compare(0, mark.size(), mark) == 0, marked) << c.why;
  EXPECT_NE(after.compare(marked ? mark.size() : 0, mark.size(), mark), 0) << "a second mark: " << c.why;
  // Only a case expecting no change checks byte identity and an unchanged stamp here.
  if (c.expected == c.aircraft) {
    EXPECT_EQ(after, c.aircraft) << c.why;
    EXPECT_TRUE(StampOf(tree.Config()) == before) << "rewritten though nothing changed: " << c.why;
  }
  return after;
}

const std::vector<FailureCase>& FailureCases() {
  // Built once by an immediately invoked lambda, because some rows are generated in loops.
  static const std::vector<FailureCase> cases = [] {
    std::vector<FailureCase> rows{
        FailureCase{"livery.ini absent",
                    [](AircraftTree& t) { fs::remove(t.liveryFolder / "livery.ini"); },
                    {},
                    kLiveryMissing,
                    "livery.ini",
                    false},
        FailureCase{"livery.ini a folder",
                    [](AircraftTree& t) {
                      // A folder under the file's name tests "not a readable file", not only
                      // absence.
                      fs::remove(t.liveryFolder / "livery.ini");
                      fs::create_directory(t.liveryFolder / "livery.ini");
                    },
                    {},
                    kLiveryMissing,
                    "livery.ini",
                    false},
        FailureCase{"aircraft.cfg absent",
                    [](AircraftTree& t) { fs::remove(t.Config()); },
                    {},
                    kAircraftMissing,
                    "aircraft.cfg",
                    false},
        FailureCase{"aircraft.cfg a folder",
                    [](AircraftTree& t) {
                      // As with livery.ini, a folder stands where aircraft.cfg should be.
                      fs::remove(t.Config());
                      fs::create_directory(t.Config());
                    },
                    {},
                    kAircraftMissing,
                    "aircraft.cfg",
                    false},
        FailureCase{"aircraft.cfg read-only",
                    [](AircraftTree& t) { fs::permissions(t.Config(), fs::perms(0444)); },
                    {},
                    kAircraftNotWritable,
                    "aircraft.cfg",
                    false},
        FailureCase{"the disk fills up during the commit", [](AircraftTree&) {},
                    [] {
                      // For the run, RLIMIT_FSIZE makes any write past 64 bytes fail, so writing
                      // the new aircraft.cfg cannot complete.
                      const rlimit limit{64, 64};
                      setrlimit(RLIMIT_FSIZE, &limit);
                    },
                    kAircraftNotWritable, "aircraft.cfg", true},
        FailureCase{"a folder that fits the program's path but not the paths formed from it",
                    [](AircraftTree& t) {
                      // A folder of 250 characters: 255 with the program's name, 261 for livery.ini.
                      const std::size_t used = t.aircraftFolder.string().size() + 2;
                      const fs::path deep = t.aircraftFolder / std::string(250 - used, 'L');
                      fs::rename(t.liveryFolder, deep);
                      t.liveryFolder = deep;
                    },
                    {},
                    kProgramPathUnusable,
                    "",
                    true},
        FailureCase{"a program path longer than 259 characters",
                    [](AircraftTree& t) {
                      // A 250-character name alone pushes the program's path past 259 characters.
                      const fs::path deep = t.aircraftFolder / std::string(250, 'L');
                      fs::rename(t.liveryFolder, deep);
                      t.liveryFolder = deep;
                    },
                    {},
                    kProgramPathUnusable,
                    "",
                    false},
        // A folder that lets its files be written but refuses new ones, as
        // an access list may: the replace needs a new file beside the old.
        FailureCase{"a folder that refuses new files while aircraft.cfg stays writable",
                    [](AircraftTree& t) {
                      // The temporary folder is opened to 0755 so the other user can reach into
                      // it. aircraft.cfg is handed over with Own, so it stays writable to that
                      // user, while 0555 on the aircraft folder refuses new files there.
                      const Nobody nobody;
                      fs::permissions(t.temp.Path(), fs::perms(0755));
                      nobody.Own(t.Config());
                      fs::permissions(t.aircraftFolder, fs::perms(0555));
                    },
                    [] { Nobody().Become(); },
                    kAircraftNotWritable,
                    "Jet",
                    true,
                    {},
                    {"this user may not create files in the aircraft's folder, which replacing aircraft.cfg "
                     "needs",
                     "grant the right to create files in that folder, or run as administrator"}}};
    // A file that stands but that the user may not read, as a file copied
    // from another user's account may be.
    for (const char* file : {"livery.ini", "aircraft.cfg"})
      rows.push_back(FailureCase{
          std::string(file) + " that this user may not read",
          [file = std::string(file)](AircraftTree& t) {
            // Once the run switches users, a file with no permission bits cannot be read, although
            // it still exists.
            fs::permissions(t.temp.Path(), fs::perms(0755));
            fs::permissions(file == "livery.ini" ? t.liveryFolder / file : t.Config(), fs::perms::none);
          },
          [] { Nobody().Become(); }, std::string(file) == "livery.ini" ? kLiveryMissing : kAircraftMissing,
          file, true});
    // What Windows reads as Unicode, or what no 8-bit text holds, in either file.
    const std::pair<const char*, std::string> notEightBit[] = {
        {"in UTF-16 with its mark", std::string("\xFF\xFE[\0s\0]\0", 8)},
        {"in big-endian UTF-16 with its mark", std::string("\xFE\xFF\0[\0s\0]", 8)},
        {"in UTF-16 without a mark", std::string("[\0s\0]\0\n\0", 8)},
        {"with a NUL byte", std::string("[fltsim.0]\ntitle=Jet\0Red\n", 24)},
    };
    // Larger than any aircraft's file: refused before a byte is read, which
    // a program of 32 bits could not hold. Sparse, so that it costs no disk.
    for (const char* file : {"livery.ini", "aircraft.cfg"})
      rows.push_back(
          FailureCase{std::string(file) + " larger than 128 MiB",
                      [file = std::string(file)](AircraftTree& t) {
                        // One byte over 128 MiB, (128 << 20) + 1, which is the smallest size
                        // refused. Both files expect kAircraftNotWritable, with their own
                        // complaint text.
                        fs::resize_file(file == "livery.ini" ? t.liveryFolder / file : t.Config(),
                                        (std::uintmax_t{128} << 20) + 1);
                      },
                      {},
                      kAircraftNotWritable,
                      file,
                      false,
                      {},
                      {"the file is larger than 128 MiB, far larger than any aircraft's, and is not read",
                       "check that it is the right file"}});
    // Two files times four encodings give eight rows, all expecting kUnsupportedEncoding.
    for (const char* file : {"livery.ini", "aircraft.cfg"})
      for (const auto& [how, bytes] : notEightBit)
        rows.push_back(FailureCase{std::string(file) + " " + how,
                                   [file = std::string(file), bytes = bytes](AircraftTree& t) {
                                     WriteFile(file == "livery.ini" ? t.liveryFolder / file : t.Config(),
                                               bytes);
                                   },
                                   {},
                                   kUnsupportedEncoding,
                                   file,
                                   false});
    return rows;
  }();
  return cases;
}

namespace {

// The line a failed run leaves on standard error: what is wrong, the file
// concerned, and what to do, by exit code.
void ExpectComplaint(const std::string& errors, const std::string& program, int code,
                     const std::string& concerned, const std::string& shown,
                     const std::pair<std::string, std::string>& complaint) {
  // The default problem and advice for each exit code. A case whose complaint has a non-empty
  // problem replaces them.
  static const std::map<int, std::pair<std::string, std::string>> kComplaints{
      {kProgramPathUnusable,
       {"the program's own path is unknown, or too long for the paths formed from it",
        "move the aircraft to a shorter path"}},
      {kLiveryMissing,
       {"livery.ini is missing beside the program or is not a readable file",
        "put the livery folder back together"}},
      {kAircraftMissing,
       {"aircraft.cfg is missing one folder up or is not a readable file",
        "the livery folder belongs inside the aircraft's folder"}},
      {kAircraftNotWritable,
       {"aircraft.cfg is read-only, or its new version could not be written",
        "clear the read-only mark or free space, then run again"}},
      {kUnsupportedEncoding,
       {"the file is not 8-bit text (UTF-16, or NUL bytes), which this program does not write",
        "save the file as plain text"}},
      {kAircraftChanged,
       {"another program changed aircraft.cfg while this one ran",
        "close the other program, then run again"}},
      {kAircraftInUse,
       {"aircraft.cfg is in use by another program",
        "close the simulator or the program that holds it, then run again"}},
  };
  const auto& [problem, advice] = complaint.first.empty() ? kComplaints.at(code) : complaint;
  const std::string head = program + ": " + problem + " (";
  const std::string tail = "): " + advice;
  // One trailing CRLF or LF is stripped, so any newline left means more than one line.
  std::string line = errors;
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
    line.resize(line.size() - 2);
  else if (!line.empty() && line.back() == '\n')
    line.pop_back();
  ASSERT_EQ(line.find('\n'), std::string::npos) << "more than one line: " << errors;
  ASSERT_GE(line.size(), head.size() + tail.size()) << errors;
  EXPECT_EQ(line.substr(0, head.size()), head);
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  // The program's own path may be cut to what the platform tells; a file is
  // named as its user knows it, without the run's "..".
  const std::string path = line.substr(head.size(), line.size() - head.size() - tail.size());
  // With concerned empty, as in the program-path cases, only a non-empty path is required, and no
  // exact path is compared.
  EXPECT_GT(path.size(), concerned.size()) << errors;
  EXPECT_EQ(path.substr(path.size() - std::min(path.size(), concerned.size())), concerned) << errors;
  if (!concerned.empty()) {
    EXPECT_EQ(path, shown) << errors;
  }
}

}  // namespace

// Arranges the damage, snapshots the aircraft, runs, then requires the expected code and
// complaint, aircraft.cfg as it was (or still absent), and an unchanged file listing.
void ExpectFailureLeavesTheAircraftAsItWas(const Program& program, const FailureCase& c,
                                           const std::string& aircraft) {
  AircraftTree tree(program, aircraft, kRedLivery);
  c.arrange(tree);
  const bool existed = fs::is_regular_file(tree.Config());
  const std::string before = existed ? ReadFile(tree.Config()) : "";
  const auto files = ListTree(tree.temp.Path());
  std::string errors;
  {
    // Whatever during returns is held for the whole run and released at the closing brace, before
    // the checks below.
    const std::shared_ptr<void> meanwhile = c.during ? c.during(tree) : nullptr;
    EXPECT_EQ(tree.Run(c.prepareChild, &errors), c.expected) << c.why;
  }
  const std::string named = c.concerned;
  // livery.ini names its own path. A name equal to the aircraft folder's own name names that
  // folder. Anything else, the empty name included, names aircraft.cfg.
  const fs::path concerned = named == "livery.ini"                     ? tree.liveryFolder / "livery.ini"
                             : named == tree.aircraftFolder.filename() ? tree.aircraftFolder
                                                                       : tree.Config();
  ExpectComplaint(errors, program.calledAs, c.expected, c.concerned,
                  program.runner.empty() ? concerned.string() : WindowsPath(concerned), c.complaint);
  EXPECT_EQ(fs::is_regular_file(tree.Config()), existed) << c.why;
  if (existed) {
    EXPECT_TRUE(SameBytes(ReadFile(tree.Config()), before)) << c.why;
  }
  EXPECT_EQ(ListTree(tree.temp.Path()), files) << c.why;
}
