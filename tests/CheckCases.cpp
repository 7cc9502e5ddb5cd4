/*
 * Builds the tree that every check case starts from (an aircraft with two liveries' entries, a red
 * livery to register, and one other aircraft), the table of cases that each break that tree one
 * way, and the helpers the tests share for snapshotting a tree, splitting and counting output, and
 * running the program. A case's arrange changes a fresh CheckTree; ExpectCheckFinds then snapshots
 * the tree and runs the program on the livery's folder with standard input from /dev/null and
 * standard output into a file. It then holds the output against the case: each expected line, with
 * its placeholders filled in, must stand whole; every other line but the last must be a finding on
 * a path in the tree, a setup line or an indented one; the last line is the summary. The exit code
 * must match, and the tree's bytes and names must be the same after the run as before it.
 */
#include "CheckCases.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>

namespace {

// The clean aircraft: lines 4 and 9 are its entries' headers, 12 its last.
constexpr char kJet[] =
    "[General]\natc_type=JET\n\n[fltsim.0]\ntitle=Jet White\nsim=Jet\ntexture=White\n\n"
    "[fltsim.1]\ntitle=Jet Blue\nsim=Jet\ntexture=Blue\n";

// The clean livery's values; every other key of an entry is empty. Its
// lines: [fltsim.0] on 1, then the keys in the key table's order from 2 on.
const std::map<std::string, std::string> kRed{
    {"title", "Jet Red"}, {"sim", "Jet"}, {"texture", "Red"}, {"ui_type", "Jet"}, {"ui_variation", "Red"}};

// remove_all takes a single file or a whole folder alike, and a path that is already gone is no
// error.
void Remove(const fs::path& path) { fs::remove_all(path); }

void Append(const fs::path& file, const std::string& text) { WriteFile(file, ReadFile(file) + text); }

// Moves the livery's folder to name, beside where it stood.
void MoveLivery(CheckTree& t, const std::string& name) {
  // t.liveryFolder must follow the move, because the run's target and the {livery} path of
  // ExpectCheckFinds are both built from it.
  const fs::path moved = t.liveryFolder.parent_path() / name;
  fs::rename(t.liveryFolder, moved);
  t.liveryFolder = moved;
}

// A model folder that loads: its model.cfg and the model that it names.
void AddModel(const fs::path& folder) {
  // create_directories also accepts a folder that exists already, as model and model.2D do when
  // the constructor calls this after writing their placeholders.
  fs::create_directories(folder);
  // The model that normal names is matched by the Jet.mdl written next; the model.cfg case below
  // breaks exactly this pairing.
  WriteFile(folder / "model.cfg", "[models]\nnormal=Jet\n");
  WriteFile(folder / "Jet.mdl", "model");
}

// Lets others into the tree, as the user without rights is run.
void OpenToOthers(CheckTree& t) {
  // Only adds read and search for others to the temp root, keeping every other bit; the user
  // without rights must get past the root, so that a case's finding comes from the one permission
  // it takes away further down.
  fs::permissions(t.temp.Path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
}

// "Café", "été" and "ÉTÉ" in UTF-8 and "été" in code page 1252.
constexpr char kCafe[] = "Caf\xC3\xA9";
// kEte and kEteUpper differ only in the case of their accented letters, for the cases where a
// folder matches its value without regard to case beyond ASCII; kEteCodePage spells each of those
// letters as one byte.
constexpr char kEte[] = "\xC3\xA9t\xC3\xA9";
constexpr char kEteUpper[] = "\xC3\x89T\xC3\x89";
constexpr char kEteCodePage[] = "\xE9t\xE9";

// An earlier version of the livery under its titles, whose texture
// Rouge_été aircraft.cfg spells as ete gives it; and the line that check
// prints of it, in UTF-8 whichever the spelling.
void AppendEarlierVersion(CheckTree& t, const char* ete) {
  Append(t.Config(), std::string("[fltsim.2]\ntitle=Jet Red Full\ntexture=Rouge_") + ete +
                         "\n[fltsim.3]\ntitle=Jet Red 2D\ntexture=Rouge_" + ete + "\n");
}

std::string EarlierVersionLine() {
  return std::string(
             "{aircraft}:13: warning: [fltsim.2] carries this livery's title 'Jet Red Full' with "
             "'texture' 'Rouge_") +
         kEte + "', not 'Red', and the aircraft's folder holds no folder texture.Rouge_" + kEte +
         ": an earlier version of this livery, which setup brings up to date in place";
}

// The white livery's entry given the red livery's full title.
void TitleWhiteRed(CheckTree& t) {
  std::string config = ReadFile(t.Config());
  config.replace(config.find("title=Jet White"), 15, "title=Jet Red Full");
  WriteFile(t.Config(), config);
}

}  // namespace

// Every file and folder the clean livery and kJet's two entries need is created here, so a fresh
// tree gives no error or warning and each case's findings come only from its own arrange.
CheckTree::CheckTree() {
  // create_directories builds the livery's folder together with every parent it lacks, before any
  // file is written.
  fs::create_directories(liveryFolder);
  WriteFile(Config(), kJet);
  // The flight model that sim=Jet names; the "no flight model" case removes it.
  WriteFile(aircraftFolder / "Jet.air", "flight model");
  // Each folder first gets a placeholder.txt holding the folder's own name, so that none of them
  // is empty.
  for (const char* folder : {"model", "model.2D", "panel", "sound", "texture.White", "texture.Blue"}) {
    fs::create_directory(aircraftFolder / folder);
    WriteFile(aircraftFolder / folder / "placeholder.txt", folder);
  }
  // model and model.2D then each get a model.cfg and the model file it names.
  for (const char* folder : {"model", "model.2D"}) AddModel(aircraftFolder / folder);
  // Each of the aircraft's own texture folders holds an image, so neither counts as a folder
  // without a texture.
  for (const char* folder : {"texture.White", "texture.Blue"})
    WriteFile(aircraftFolder / folder / "Jet_T.dds", "texture");
  // The livery.ini written here has no changes, so every key is at the line the cases expect.
  WriteFile(Livery(), CheckLivery());
  // Without this image the livery's own texture folder would hold nothing the simulator reads; the
  // "without a texture" cases remove it.
  WriteFile(liveryFolder / "Jet_T.dds", "texture");
  fs::create_directories(otherAircraft);
  WriteFile(otherAircraft / "aircraft.cfg", "[fltsim.0]\ntitle=Prop Yellow\n");
}

std::string CheckLivery(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::map<std::string, std::string> values = kRed;
  for (const auto& [key, value] : changes) values[key] = value;
  return "[fltsim.0]\n" + KeyLines(values);
}

// Built once, on the first call, and kept for the life of the program. Each case lists what it is
// for, its arrange, its expected lines, its error and warning counts, and may add options, an exit
// code and a run as the user without rights.
const std::vector<CheckCase>& CheckCases() {
  static const std::vector<CheckCase> cases{
      {"a clean livery",
       [](CheckTree&) {},
       {"setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, a new entry",
        "setup would put 'Jet Red 2D' into [fltsim.3] of {aircraft}, a new entry"},
       0,
       0},
      {"livery.ini missing",
       [](CheckTree& t) { Remove(t.Livery()); },
       {"{livery}: error: livery.ini is missing or is not a readable file"},
       1,
       0},
      {"livery.ini in UTF-16",
       [](CheckTree& t) { WriteFile(t.Livery(), std::string("\xFF\xFE[\0f\0]\0", 8)); },
       {"{livery}: error: livery.ini is not 8-bit text (UTF-16, or NUL bytes), which setup refuses: save it "
        "as "
        "plain text"},
       1,
       0},
      {"aircraft.cfg larger than 128 MiB",
       [](CheckTree& t) { fs::resize_file(t.Config(), (std::uintmax_t{128} << 20) + 1); },
       {"{aircraft}: error: the file is larger than 128 MiB, far larger than any aircraft's, which setup "
        "refuses: check that it is the right file"},
       1,
       0},
      {"no fltsim.0 section",
       [](CheckTree& t) { WriteFile(t.Livery(), "[fltsim.1]\ntitle=Jet Red\n"); },
       {"{livery}: error: no [fltsim.0] section: setup would register two entries without values"},
       1,
       0},
      {"an empty title",
       [](CheckTree& t) {
         WriteFile(t.Livery(), CheckLivery({{"title", ""}}));
       },
       {"{livery}:2: error: 'title' is empty: the entries would be titled \" Full\" and \" 2D\", the same "
        "for "
        "every untitled livery"},
       1,
       0},
      {"a misspelt key",
       [](CheckTree& t) {
         std::string text = CheckLivery();
         text.replace(text.find("ui_variation="), 13, "ui_varation=");
         WriteFile(t.Livery(), text);
       },
       {"{livery}:15: warning: 'ui_varation' is not a key of an entry: setup ignores it; did you mean "
        "'ui_variation'?",
        "{livery}:1: note: keys absent, which the entries get empty: ui_variation"},
       0,
       1},
      {"a key given twice",
       [](CheckTree& t) { Append(t.Livery(), "texture=Blue\n"); },
       {"{livery}:21: warning: 'texture' is given twice: a read sees only the first, at line 7"},
       0,
       1},
      {"a value past what a read gives back",
       [](CheckTree& t) {
         // 1100 characters, 77 past the 1023 that a read gives back.
         WriteFile(t.Livery(), CheckLivery({{"description", std::string(1100, 'd')}}));
       },
       {"{livery}:16: error: the value of 'description' has 1100 characters: a read gives back only its "
        "first "
        "1023"},
       1,
       0},
      {"blanks and quotes that a read takes off",
       [](CheckTree& t) {
         // The quotes and the two trailing blanks each give a note only, so the counts stay at
         // zero.
         WriteFile(t.Livery(), CheckLivery({{"ui_manufacturer", "\"Example\""}, {"description", "red  "}}));
       },
       {"{livery}:13: note: the value of 'ui_manufacturer' is in quotes: it reads back without them",
        "{livery}:16: note: the value of 'description' ends in blanks: it reads back without them"},
       0,
       0},
      {"a letter that the aircraft's code page lacks",
       [](CheckTree& t) {
         // The literal is split into two so that the d after the second escape is not read as one
         // more hex digit of that escape.
         WriteFile(t.Livery(), CheckLivery({{"description",
                                             "\xC5\x81\xC3\xB3"
                                             "d\xC5\xBA"}}));
       },
       {"{livery}:16: warning: the value of 'description' holds letters that aircraft.cfg's code page lacks: "
        "they arrive as '?'"},
       0,
       1},
      {"aircraft.cfg missing",
       [](CheckTree& t) { Remove(t.Config()); },
       {"{aircraft}: error: aircraft.cfg is missing one folder up or is not a readable file: the livery "
        "folder "
        "belongs inside the aircraft's folder"},
       1,
       0},
      {"aircraft.cfg in UTF-16",
       [](CheckTree& t) { WriteFile(t.Config(), std::string("\xFF\xFE[\0f\0]\0", 8)); },
       {"{aircraft}: error: aircraft.cfg is not 8-bit text (UTF-16, or NUL bytes), which setup refuses: save "
        "it "
        "as plain text"},
       1,
       0},
      {"no flight model",
       [](CheckTree& t) { Remove(t.aircraftFolder / "Jet.air"); },
       {"{livery}:3: error: 'sim' is 'Jet', but the aircraft's folder holds no Jet.air: the aircraft would "
        "not "
        "load"},
       1,
       0},
      {"no model folders",
       [](CheckTree& t) {
         Remove(t.aircraftFolder / "model");
         Remove(t.aircraftFolder / "model.2D");
       },
       {"{livery}:4: error: 'model' is '', but the aircraft's folder holds no folder model: the aircraft "
        "would not "
        "load",
        "{livery}:4: warning: the 2D-only entry's model is '2D', but the aircraft's folder holds no folder "
        "model.2D: that entry would not load"},
       1,
       1},
      {"textures in a folder the simulator does not read",
       [](CheckTree& t) {
         // Same as MoveLivery to RedLivery: the livery's images now lie in a folder whose name the
         // simulator does not read.
         const fs::path renamed = t.aircraftFolder / "RedLivery";
         fs::rename(t.liveryFolder, renamed);
         t.liveryFolder = renamed;
       },
       {"{livery}:7: error: 'texture' is 'Red', but the aircraft's folder holds no folder texture.Red: the "
        "livery would show without its textures; this folder holds images, but the simulator reads them from "
        "texture.Red, not from here: name this folder texture.Red"},
       1,
       0},
      {"an aircraft without panel and sound, whose own entries name none either",
       [](CheckTree& t) {
         // Both findings are notes, so even with --strict the counts and the exit code stay at
         // zero.
         Remove(t.aircraftFolder / "panel");
         Remove(t.aircraftFolder / "sound");
       },
       {"{livery}:5: note: 'panel' is '', but the aircraft's folder holds no folder panel, nor the folder "
        "that "
        "any of the aircraft's own entries names",
        "{livery}:6: note: 'sound' is '', but the aircraft's folder holds no folder sound, nor the folder "
        "that "
        "any of the aircraft's own entries names"},
       0,
       0,
       {"--strict"}},
      {"a panel and a sound that the aircraft's own entries have and the livery's lack",
       [](CheckTree& t) {
         // Values naming panel.Red and sound.Red, neither of which the tree holds, so each gives a
         // warning of its own.
         WriteFile(t.Livery(), CheckLivery({{"panel", "Red"}, {"sound", "Red"}}));
       },
       {"{livery}:5: warning: 'panel' is 'Red', but the aircraft's folder holds no folder panel.Red",
        "{livery}:6: warning: 'sound' is 'Red', but the aircraft's folder holds no folder sound.Red"},
       0,
       2},
      {"a warning with strict",
       [](CheckTree& t) {
         // The one warning, under --strict, makes the exit code 1 even though the case counts no
         // error.
         WriteFile(t.Livery(), CheckLivery({{"panel", "Red"}}));
       },
       {"{livery}:5: warning: 'panel' is 'Red', but the aircraft's folder holds no folder panel.Red"},
       0,
       1,
       {"--strict"},
       1},
      // An entry of this livery's title whose texture is another: setup's
      // own rule tells whose it is, by the folder that the texture names.
      {"an earlier version of this livery under its titles, its texture folder gone",
       [](CheckTree& t) {
         // Red_v1 names no folder, so the entry counts as an earlier version that setup updates in
         // place in [fltsim.2]; [fltsim.3] stays a new entry.
         Append(t.Config(),
                "[fltsim.2]\ntitle=Jet Red Full\ntexture=Red_v1\n[fltsim.3]\ntitle=Jet Red "
                "2D\ntexture=Red_v1\n");
       },
       {"{aircraft}:13: warning: [fltsim.2] carries this livery's title 'Jet Red Full' with 'texture' "
        "'Red_v1', not 'Red', and the aircraft's folder holds no folder texture.Red_v1: an earlier "
        "version of this livery, which setup brings up to date in place",
        "setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, where it stands already: 4 values "
        "change"},
       0,
       2},
      {"another livery's entry under this livery's title, its texture folder standing",
       TitleWhiteRed,
       {"{aircraft}:4: error: [fltsim.0] carries this livery's title 'Jet Red Full' with 'texture' 'White', "
        "not 'Red', and the aircraft's folder holds texture.White: the entry is that livery's, and setup "
        "would end with 9 and change nothing; give this livery a title of its own in its livery.ini"},
       1,
       0},
      {"another livery's entry under this livery's title, its texture spelled as the simulator reads it",
       [](CheckTree& t) {
         // After the title swap, the 13 characters of "texture=White" become blanks, quotes,
         // capitals and a comment; check must still read the value as WHITE and find the folder
         // texture.White without regard to case.
         TitleWhiteRed(t);
         std::string config = ReadFile(t.Config());
         config.replace(config.find("texture=White"), 13, "texture = \"WHITE\" // the first livery");
         WriteFile(t.Config(), config);
       },
       {"{aircraft}:4: error: [fltsim.0] carries this livery's title 'Jet Red Full' with 'texture' 'WHITE', "
        "not 'Red', and the aircraft's folder holds texture.White: the entry is that livery's, and setup "
        "would end with 9 and change nothing; give this livery a title of its own in its livery.ini"},
       1,
       0},
      // A value of aircraft.cfg is printed in UTF-8, whichever encoding the
      // file holds it in.
      {"an earlier version under this livery's titles, its texture named in aircraft.cfg's code page",
       [](CheckTree& t) { AppendEarlierVersion(t, kEteCodePage); },
       {EarlierVersionLine()},
       0,
       2},
      {"an earlier version under this livery's titles, its texture named in UTF-8",
       [](CheckTree& t) { AppendEarlierVersion(t, kEte); },
       {EarlierVersionLine()},
       0,
       2},
      {"the livery registered already",
       [](CheckTree& t) {
         // The same values that setup would write, so neither entry changes.
         Append(t.Config(), Entry(2, {{"title", "Jet Red Full"},
                                      {"sim", "Jet"},
                                      {"texture", "Red"},
                                      {"ui_type", "Jet"},
                                      {"ui_variation", "Red"}}) +
                                Entry(3, {{"title", "Jet Red 2D"},
                                          {"sim", "Jet"},
                                          {"model", "2D"},
                                          {"texture", "Red"},
                                          {"ui_type", "Jet 2D only"},
                                          {"ui_variation", "Red"}}));
       },
       {"{aircraft}: note: the livery is registered already, in [fltsim.2] and [fltsim.3]",
        "setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, where it stands already: nothing "
        "changes",
        "setup would put 'Jet Red 2D' into [fltsim.3] of {aircraft}, where it stands already: nothing "
        "changes"},
       0,
       0},
      {"an entry past a gap",
       [](CheckTree& t) { Append(t.Config(), "[fltsim.5]\ntitle=Jet Gold\n"); },
       {"{aircraft}:13: warning: [fltsim.5] lies past the first free number, [fltsim.2]: the simulator and "
        "setup stop at the gap and never read it"},
       0,
       1},
      {"an entry given twice",
       [](CheckTree& t) { Append(t.Config(), "[FLTSIM.1]\ntitle=Jet Navy\n"); },
       {"{aircraft}:13: warning: [FLTSIM.1] is given twice: a read sees only the first, at line 9"},
       0,
       1},
      {"one title for two entries",
       [](CheckTree& t) { Append(t.Config(), "[fltsim.2]\ntitle=jet white\n"); },
       {"{aircraft}:13: warning: [fltsim.2] has the title 'jet white' of [fltsim.0]: the simulator shows "
        "only "
        "one of them",
        "setup would put 'Jet Red Full' into [fltsim.3] of {aircraft}, a new entry"},
       0,
       1},
      // Setup's walk goes on past the gap once the full entry takes it; the
      // simulator never reads there, so titles past the gap count for nothing.
      {"titles past a gap",
       [](CheckTree& t) {
         Append(t.Config(), "[fltsim.3]\ntitle=Jet White\n[fltsim.4]\ntitle=Jet Red 2D\ntexture=Gold\n");
       },
       {"{aircraft}:13: warning: [fltsim.3] lies past the first free number, [fltsim.2]: the simulator and "
        "setup stop at the gap and never read it",
        "{aircraft}:15: warning: [fltsim.4] lies past the first free number, [fltsim.2]: the simulator and "
        "setup stop at the gap and never read it",
        "setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, a new entry",
        "setup would put 'Jet Red 2D' into [fltsim.4] of {aircraft}, where it stands already: 5 values "
        "change"},
       0,
       2},
      {"the livery's title in another aircraft",
       [](CheckTree& t) { Append(t.otherAircraft / "aircraft.cfg", "[fltsim.1]\ntitle=Jet Red 2D\n"); },
       {"{other}:3: warning: [fltsim.1] of this aircraft has the livery's title 'Jet Red 2D': a title must "
        "be "
        "unique among all the simulator's aircraft"},
       0,
       1},

      // Names beyond ASCII: the value as setup writes it into aircraft.cfg
      // against the folder's name as the system lists it.
      {"a folder named beyond ASCII, livery.ini in UTF-8",
       [](CheckTree& t) {
         // Every folder value is set to the accented name, and each folder it names is then made
         // under that same name.
         const std::string cafe = kCafe;
         WriteFile(t.Livery(), CheckLivery({{"sim", "J\xC3\xA9t"},
                                            {"model", cafe},
                                            {"panel", cafe},
                                            {"sound", cafe},
                                            {"texture", cafe}}));
         // The livery's folder becomes texture.Café, matching the new texture value.
         MoveLivery(t, "texture." + cafe);
         WriteFile(t.aircraftFolder / "J\xC3\xA9t.air", "flight model");
         AddModel(t.aircraftFolder / ("model." + cafe));
         // The 2D-only entry's model folder is the model value with 2D appended, without a dot.
         AddModel(t.aircraftFolder / ("model." + cafe + "2D"));
         fs::create_directory(t.aircraftFolder / ("panel." + cafe));
         fs::create_directory(t.aircraftFolder / ("sound." + cafe));
       },
       {"setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, a new entry"},
       0,
       0,
       {"--strict"}},
      {"a folder named beyond ASCII in another case, livery.ini in UTF-8",
       [](CheckTree& t) {
         // The value in lower case against a folder named in upper case, the two differing only
         // beyond ASCII: no finding is expected.
         WriteFile(t.Livery(), CheckLivery({{"texture", kEte}}));
         MoveLivery(t, std::string("texture.") + kEteUpper);
       },
       {"setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, a new entry"},
       0,
       0,
       {"--strict"}},
      {"a folder named beyond ASCII in another case, livery.ini in the code page",
       [](CheckTree& t) {
         // The same folder, but with the value written in single code-page bytes; check must match
         // the value across encodings as well as case.
         WriteFile(t.Livery(), CheckLivery({{"texture", kEteCodePage}}));
         MoveLivery(t, std::string("texture.") + kEteUpper);
       },
       {"setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, a new entry"},
       0,
       0,
       {"--strict"}},
      {"a folder beyond ASCII that the value does not name",
       [](CheckTree& t) {
         // The trailing s means no folder matches the value, so the error suggests the folder's
         // real name.
         WriteFile(t.Livery(), CheckLivery({{"texture", kEte}}));
         MoveLivery(t, std::string("texture.") + kEteUpper + "s");
       },
       {std::string("{livery}:7: error: 'texture' is '") + kEte +
        "', but the aircraft's folder holds no folder texture." + kEte +
        ": the livery would show without its textures; this folder, texture." + kEteUpper +
        "s, holds images: did you mean texture=" + kEteUpper + "s?"},
       1,
       0},

      {"keys that the simulator reads and setup does not carry",
       [](CheckTree& t) {
         Append(t.Livery(),
                "ui_typerole=Jet\nui_createdby=Author\natc_parking_codes=EX\natc_id_enable=1\n"
                "atc_id_font=Verdana\nprop_anim_ratio=1\nisUserSelectable=0\n");
       },
       {"{livery}:21: note: 'ui_typerole' is a key that the simulator reads, but setup writes only its 19 "
        "keys: it will not arrive",
        "{livery}:27: note: 'isUserSelectable' is a key that the simulator reads, but setup writes only its "
        "19 keys: it will not arrive"},
       0,
       0,
       {"--strict"}},
      {"sim.cfg in place of aircraft.cfg",
       [](CheckTree& t) { fs::rename(t.Config(), t.aircraftFolder / "sim.cfg"); },
       {"{jet}/sim.cfg: warning: the aircraft holds sim.cfg, not aircraft.cfg: setup edits only aircraft.cfg "
        "and would not register this livery; enter its entries into sim.cfg by hand"},
       0,
       1},

      {"texture names another livery's folder",
       [](CheckTree& t) {
         // texture.Blue exists and holds an image, so this is a warning that points back at the
         // livery's own folder, not an error.
         WriteFile(t.Livery(), CheckLivery({{"texture", "Blue"}}));
       },
       {"{livery}:7: warning: 'texture' is 'Blue', but this livery's images are in its own folder "
        "texture.Red: the simulator would show it in the paint of texture.Blue; did you mean texture=Red?"},
       0,
       1},
      {"a second fltsim.0 in livery.ini",
       [](CheckTree& t) { Append(t.Livery(), "\n[fltsim.0]\ntexture=Blue\n"); },
       {"{livery}:22: warning: [fltsim.0] is given again: setup reads only the first, at line 1, and ignores "
        "what this one holds"},
       0,
       1},
      {"the livery's own texture folder without a texture",
       [](CheckTree& t) { Remove(t.liveryFolder / "Jet_T.dds"); },
       {"{livery}:7: error: the folder texture.Red holds no image that the simulator reads (.bmp, .dds, "
        ".tga, "
        ".png, .jpg) and no texture.cfg that sends it elsewhere: the livery would show without its "
        "textures"},
       1,
       0},
      {"another texture folder without a texture",
       [](CheckTree& t) {
         // The livery's own folder is emptied and renamed, and texture.White loses its image;
         // because texture then names the white livery's folder, the empty folder gives a warning,
         // not an error.
         Remove(t.liveryFolder / "Jet_T.dds");
         MoveLivery(t, "RedLivery");
         Remove(t.aircraftFolder / "texture.White" / "Jet_T.dds");
         WriteFile(t.Livery(), CheckLivery({{"texture", "White"}}));
       },
       {"{livery}:7: warning: the folder texture.White holds no image that the simulator reads (.bmp, .dds, "
        ".tga, .png, .jpg) and no texture.cfg that sends it elsewhere: the livery would show without its "
        "textures"},
       0,
       1},
      // Real liveries carry fallback.1=..\texture with no such folder: a
      // missing fallback costs nothing while another may give the textures.
      {"texture.cfg with a fallback folder that is not there, beside one that is",
       [](CheckTree& t) {
         // Texture.CFG in mixed case. fallback.1 names texture.White in other case, which is
         // there; 2 names no folder; 3 and 4 point outside the aircraft. Only fallback.2 is
         // expected to get a note.
         Remove(t.liveryFolder / "Jet_T.dds");
         WriteFile(t.liveryFolder / "Texture.CFG",
                   "[fltsim]\nfallback.1=..\\TEXTURE.white\nfallback.2=..\\texture.Gone\n"
                   "fallback.3=..\\..\\..\\Texture\nfallback.4=C:\\Sim\\Texture\n");
       },
       {"{jet}/texture.Red/Texture.CFG:3: note: 'fallback.2' is '..\\texture.Gone', but no such folder is "
        "there, seen from texture.Red: the simulator takes the textures from the other fallback, which is "
        "there"},
       0,
       0,
       {"--strict"}},
      {"a model folder without model.cfg",
       [](CheckTree& t) { Remove(t.aircraftFolder / "model" / "model.cfg"); },
       {"{livery}:4: error: the folder model holds no model.cfg: the aircraft would not load"},
       1,
       0},
      {"a model.cfg that names a model file that is not there",
       [](CheckTree& t) {
         // model.2D names its model in capitals, which matches Jet.mdl without regard to case, so
         // only model/model.cfg gives an error.
         WriteFile(t.aircraftFolder / "model" / "model.cfg", "[models]\nnormal=Gone\n");
         WriteFile(t.aircraftFolder / "model.2D" / "model.cfg", "[models]\nnormal=JET.MDL\n");
       },
       {"{jet}/model/model.cfg:2: error: 'normal' is 'Gone', but the folder holds no Gone.mdl: the aircraft "
        "would not load"},
       1,
       0},
      {"an aircraft folder that cannot be listed",
       [](CheckTree& t) {
         // Others may pass through the root. The aircraft's folder is then left with search but
         // not read for group and others, and the owner's read is removed as well, so the user
         // without rights can enter it but not list it.
         OpenToOthers(t);
         fs::permissions(t.aircraftFolder,
                         fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
         fs::permissions(t.aircraftFolder, fs::perms::owner_read, fs::perm_options::remove);
       },
       {"{jet}: error: the aircraft's folder cannot be listed: nothing in it could be checked (the right to "
        "list it is missing, or it is no folder)"},
       1,
       0,
       {},
       1,
       true},
      {"a model folder that cannot be listed",
       [](CheckTree& t) {
         OpenToOthers(t);
         // Replaces the folder's permissions outright, so everyone but the owner loses every
         // right, including search.
         fs::permissions(t.aircraftFolder / "model", fs::perms::owner_all);
       },
       {"{jet}/model: note: the folder cannot be listed: its model was not checked"},
       0,
       0,
       {},
       0,
       true},
      {"another aircraft whose aircraft.cfg cannot be read",
       [](CheckTree& t) {
         OpenToOthers(t);
         // No one but the superuser may read the file; the run as another user is therefore
         // refused.
         fs::permissions(t.otherAircraft / "aircraft.cfg", fs::perms::none);
       },
       {"{other}: note: this aircraft's aircraft.cfg could not be read: the livery's titles were not held "
        "against its entries"},
       0,
       0,
       {},
       0,
       true},
      {"the livery's title in another aircraft whose aircraft.cfg is spelled in capitals",
       [](CheckTree& t) {
         Append(t.otherAircraft / "aircraft.cfg", "[fltsim.1]\ntitle=Jet Red Full\n");
         fs::rename(t.otherAircraft / "aircraft.cfg", t.otherAircraft / "AIRCRAFT.CFG");
       },
       {"{tree}/Prop/AIRCRAFT.CFG:3: warning: [fltsim.1] of this aircraft has the livery's title 'Jet Red "
        "Full': a title must be unique among all the simulator's aircraft"},
       0,
       1},

      // Values as the simulator reads them: a comment behind, blanks, quotes.
      {"a comment behind a value, and quotes, as real aircraft write them",
       [](CheckTree& t) {
         // Values with ; and // comments and quotes. The two appended entries take [fltsim.2] and
         // [fltsim.3], so setup's new entry goes to [fltsim.4].
         WriteFile(t.Livery(),
                   CheckLivery({{"texture", "\"Red\" ; red livery"}, {"sim", "Jet // flight model"}}));
         Append(t.Config(),
                "[fltsim.2]\ntitle = \"Jet Gold\" ; Variation name\ntexture = \"White\" ; folder\n"
                "[fltsim.3]\ntitle=Jet Grey // grey\ntexture=White\n");
       },
       {"setup would put 'Jet Red Full' into [fltsim.4] of {aircraft}, a new entry"},
       0,
       0,
       {"--strict"}},
      {"a comment behind a value that setup gives a suffix",
       [](CheckTree& t) {
         // title and ui_type both get a suffix from setup, so a comment in either would swallow
         // that suffix.
         WriteFile(t.Livery(), CheckLivery({{"title", "Jet Red ; by me"}, {"ui_type", "Jet // type"}}));
       },
       {"{livery}:2: warning: the value of 'title' holds a comment, and setup writes ' Full' and ' 2D' "
        "behind "
        "it: the simulator drops them with the comment and reads both entries' title as 'Jet Red'; put the "
        "comment on a line of its own",
        "{livery}:14: warning: the value of 'ui_type' holds a comment, and setup writes ' 2D only' behind "
        "it: "
        "the simulator drops them with the comment and reads both entries' ui_type as 'Jet'; put the comment "
        "on a line of its own"},
       0,
       2},
      {"values that are paths, to another aircraft's files",
       [](CheckTree& t) {
         // Paths in backslash and slash forms, relative and rooted, leading into another aircraft:
         // no finding is expected, even under --strict.
         WriteFile(t.Livery(), CheckLivery({{"sim", "..\\Other\\OtherJet"},
                                            {"model", "..\\Other\\model"},
                                            {"sound", "\\..\\..\\Other\\sound"},
                                            {"panel", "../Other/panel"}}));
       },
       {"setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, a new entry"},
       0,
       0,
       {"--strict"}},
      {"Aircraft.cfg and LIVERY.INI spelled so",
       [](CheckTree& t) {
         // The setup line names the file as it is spelled, which is why it uses {jet}/Aircraft.cfg
         // and not {aircraft}.
         fs::rename(t.Config(), t.aircraftFolder / "Aircraft.cfg");
         fs::rename(t.Livery(), t.liveryFolder / "LIVERY.INI");
       },
       {"setup would put 'Jet Red Full' into [fltsim.2] of {jet}/Aircraft.cfg, a new entry"},
       0,
       0,
       {"--strict"}},
      {"aircraft.cfg spelled two ways, neither exactly",
       [](CheckTree& t) {
         // Copy, then rename: AIRCRAFT.CFG and Aircraft.cfg remain, and no file named exactly
         // aircraft.cfg.
         fs::copy_file(t.Config(), t.aircraftFolder / "AIRCRAFT.CFG");
         fs::rename(t.Config(), t.aircraftFolder / "Aircraft.cfg");
       },
       {"{aircraft}: error: several files here are named aircraft.cfg in different case, and none exactly "
        "so: "
        "setup would end with 3; keep the one that belongs here and delete the others"},
       1,
       0},
      {"a livery with only its thumbnail, its textures one level down",
       [](CheckTree& t) {
         // The livery's only image moves one level down into texture, and a thumbnail that is not
         // a texture takes its place.
         fs::create_directory(t.liveryFolder / "texture");
         fs::rename(t.liveryFolder / "Jet_T.dds", t.liveryFolder / "texture" / "Jet_T.dds");
         WriteFile(t.liveryFolder / "thumbnail.jpg", "picture");
       },
       {"{livery}:7: error: the folder texture.Red holds no image that the simulator reads (.bmp, .dds, "
        ".tga, "
        ".png, .jpg) and no texture.cfg that sends it elsewhere: the livery would show without its textures; "
        "thumbnail.jpg is the picture in the simulator's list of aircraft, not a texture; its images are one "
        "level down, in texture: move them up into the folder"},
       1,
       0},
      {"a livery without a texture whose only fallback is not there",
       [](CheckTree& t) {
         // With no image and a texture.cfg whose one fallback is missing, nothing supplies the
         // textures, so this is an error, not a note.
         Remove(t.liveryFolder / "Jet_T.dds");
         WriteFile(t.liveryFolder / "texture.cfg", "[fltsim]\nfallback.1=..\\texture\n");
       },
       {"{jet}/texture.Red/texture.cfg:2: error: 'fallback.1' is '..\\texture', but no such folder is there, "
        "seen from texture.Red: the simulator finds no textures in it, nor anywhere else, and the livery "
        "would show without its textures"},
       1,
       0},
      {"a read-only aircraft.cfg, which setup would not replace",
       [](CheckTree& t) { fs::permissions(t.Config(), fs::perms::owner_read | fs::perms::group_read); },
       {"{aircraft}: error: aircraft.cfg is read-only: setup would end with 4 and change nothing; clear the "
        "read-only mark, then start setup",
        "setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, a new entry"},
       1,
       0},

      // What check shows is what setup does.
      // A livery manager's library, linked into the aircraft: the
      // aircraft is the one the link sits in, not the library.
      {"a livery folder linked in from a library",
       [](CheckTree& t) {
         // The library holds a copy of aircraft.cfg, so check must take the aircraft from the
         // folder that holds the link, not the one the link points to. TreeBytes records the link
         // by its target.
         const fs::path library = t.temp.Path() / "library";
         fs::create_directory(library);
         fs::copy_file(t.Config(), library / "aircraft.cfg");
         fs::rename(t.liveryFolder, library / "texture.Red");
         fs::create_directory_symlink(library / "texture.Red", t.liveryFolder);
       },
       {"setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, a new entry"},
       0,
       0},
      {"a line end in the livery folder's name",
       [](CheckTree& t) { MoveLivery(t, "Red\nfake.ini:1: error: forged"); },
       {"{livery}:7: error: 'texture' is 'Red', but the aircraft's folder holds no folder texture.Red: the "
        "livery would show without its textures; this folder holds images, but the simulator reads them from "
        "texture.Red, not from here: name this folder texture.Red"},
       1,
       0},
      {"the entries as setup would write them",
       [](CheckTree& t) {
         // Only ui_variation differs from what setup would write; --verbose prints that change and
         // the new entry's key lines, each indented by four spaces.
         Append(t.Config(), Entry(2, {{"title", "Jet Red Full"},
                                      {"sim", "Jet"},
                                      {"texture", "Red"},
                                      {"ui_type", "Jet"},
                                      {"ui_variation", "Maroon"}}));
       },
       {"setup would put 'Jet Red Full' into [fltsim.2] of {aircraft}, where it stands already: 1 value "
        "changes",
        "    ui_variation: 'Maroon' becomes 'Red'",
        "setup would put 'Jet Red 2D' into [fltsim.3] of {aircraft}, a new entry", "    title=Jet Red 2D",
        "    model=2D", "    ui_type=Jet 2D only", "    visual_damage="},
       0,
       0,
       {"--verbose"}},
  };
  return cases;
}

// Maps each name that ListTree gives, relative to root, to a link's target, a file's bytes, or
// "(folder)". Comparing two such maps catches any changed byte and any name added, removed or
// renamed. is_symlink is asked first because is_regular_file follows a link.
std::map<std::string, std::string> TreeBytes(const fs::path& root) {
  std::map<std::string, std::string> bytes;
  for (const std::string& name : ListTree(root)) {
    const fs::path path = root / name;
    bytes[name] = fs::is_symlink(path)        ? "(link) " + fs::read_symlink(path).string()
                  : fs::is_regular_file(path) ? ReadFile(path)
                                              : "(folder)";
  }
  return bytes;
}

// Every CR is dropped first, so CRLF output from the Windows program splits into the same lines as
// LF output. getline yields no empty last line after a final line end.
std::vector<std::string> LinesOf(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counted(1, "error") gives "1 error"; 0 and 2 take the plural: "0 errors", "2 errors".
std::string Counted(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// Runs the program in "/" and gives back its exit code, its standard output and whatever
// RunProgram collects in result.errors.
Printed RunCheckProgram(const fs::path& program, const std::vector<std::string>& args, bool asAnotherUser) {
  TempFolder output;
  const fs::path printed = output.Path() / "out.txt";
  // Constructed before the run, so the child only has to call Become.
  const Nobody nobody;
  Printed result{};
  result.code = RunProgram(
      program, args, "/",
      [&] {
        // The output file is opened before Become, with the test's own rights, so a user without
        // rights can still write to it.
        const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        if (asAnotherUser) nobody.Become();
      },
      &result.errors);
  // Read only after RunProgram returns, which the exit code it hands back implies.
  result.out = ReadFile(printed);
  return result;
}

namespace {

// A path as the program shows it: each control character as \xNN.
std::string Escaped(const std::string& text) {
  // Bytes below 0x20 and 0x7F become \xNN in upper-case hex, while bytes from 0x80 pass unchanged,
  // so UTF-8 names stay readable; "Red\nfake" becomes "Red\x0Afake". hex holds the four characters
  // and the terminating NUL.
  std::string shown;
  for (const char c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? std::string(hex) : std::string(1, c);
  }
  return shown;
}

}  // namespace

void ExpectCheckFinds(const Program& program, const CheckCase& c,
                      const std::function<std::string(const fs::path&)>& pathOf) {
  // Each call starts from a fresh tree, so no case sees another's changes.
  CheckTree tree;
  c.arrange(tree);
  const Nobody nobody;
  // Snapshot taken after arrange, so only the run itself is held to change nothing.
  const auto before = TreeBytes(tree.temp.Path());
  TempFolder output;
  const fs::path printed = output.Path() / "out.txt";
  // The runner's words come first, then the built program, the options and the target, so the
  // first word is what gets started and the rest are its arguments.
  std::vector<std::string> args(program.runner.begin(), program.runner.end());
  args.push_back(program.built.string());
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(pathOf(tree.liveryFolder));
  std::string errors;
  // Run from the output's temp folder, outside the tree, so a file created in the working folder
  // does not show up as a change to the tree.
  const int code = RunProgram(
      args.front(), std::vector<std::string>(args.begin() + 1, args.end()), output.Path(),
      [&] {
        // Standard input is no console: the Windows program never waits for Enter.
        const int none = open("/dev/null", O_RDONLY);
        const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(none, 0);
        // Standard output is redirected before Become, for the same reason as in RunCheckProgram.
        dup2(out, 1);
        if (c.asAnotherUser) nobody.Become();
      },
      &errors);
  const std::vector<std::string> lines = LinesOf(ReadFile(printed));
  std::ostringstream shown;
  for (const std::string& line : lines) shown << "  " << line << "\n";

  EXPECT_EQ(code, c.exit) << c.why << "\n" << shown.str() << errors;
  // Anything RunProgram collects in errors fails the case.
  EXPECT_EQ(errors, "") << c.why;
  // Paths are escaped the way the program prints them, so the folder whose name holds a line end
  // is expected in its \x0A form.
  const std::pair<std::string, std::string> names[] = {
      {"{livery}", Escaped(pathOf(tree.liveryFolder / "livery.ini"))},
      {"{aircraft}", Escaped(pathOf(tree.Config()))},
      {"{other}", Escaped(pathOf(tree.otherAircraft / "aircraft.cfg"))},
      {"{jet}", Escaped(pathOf(tree.aircraftFolder))},
      {"{tree}", Escaped(pathOf(tree.temp.Path()))}};
  for (std::string expected : c.expected) {
    // Only the first occurrence of each placeholder is filled in; each expected line must then
    // equal a whole line of output.
    for (const auto& [name, path] : names)
      if (const std::size_t at = expected.find(name); at != std::string::npos)
        expected.replace(at, name.size(), path);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
        << c.why << ": no line\n  " << expected << "\nin\n"
        << shown.str();
  }
  // No line forged by a name: each finding is about a file in the tree.
  const std::string root = pathOf(tree.temp.Path());
  // Every line but the last; with no output at all, 0 + 1 < 0 is false and the loop never runs. A
  // line-end character in a folder name that the program did not escape would start a line with
  // none of these three beginnings.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_TRUE(lines[i].rfind(root, 0) == 0 || lines[i].rfind("setup would put ", 0) == 0 ||
                lines[i].rfind("    ", 0) == 0)
        << c.why << ": a line of no finding\n  " << lines[i];
  const std::string summary = "check: " + Counted(c.errors, "error") + ", " + Counted(c.warnings, "warning");
  // Empty output is compared as "", so the case fails instead of calling back() on an empty
  // vector.
  EXPECT_EQ(lines.empty() ? "" : lines.back(), summary) << c.why << "\n" << shown.str();
  // Any byte, name or link target that the run changed fails the case.
  EXPECT_EQ(TreeBytes(tree.temp.Path()), before) << c.why << ": the tree changed";
}
