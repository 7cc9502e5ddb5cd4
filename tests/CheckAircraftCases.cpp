// The cases of check on an aircraft's folder and on a folder of aircraft,
// and how each is held.
#include "CheckAircraftCases.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "RegistrationCases.h"

namespace {

// The clean jet: lines 4 and 10 are its entries' headers, 14 its last.
constexpr char kJet[] =
    "[General]\natc_type=JET\n\n"
    "[fltsim.0]\ntitle=Jet White\nsim=Jet\nmodel=\ntexture=White\n\n"
    "[fltsim.1]\ntitle=Jet Blue\nsim=Jet\nmodel=\ntexture=Blue\n";
constexpr char kProp[] = "[fltsim.0]\ntitle=Prop Yellow\nsim=Prop\ntexture=Yellow\n";

}  // namespace

// The simulator's folder: SimObjects/Airplanes with two clean aircraft,
// Jet and Prop, each with its flight model, model, panel, sound and a
// texture folder with an image for each entry.
struct TwoAircraft {
  // Built first, because members are initialized in the order they are declared. planes, jet and
  // prop below all take their paths from it, so moving this field below them would use an object
  // that is not yet built.
  TempFolder temp;
  // The folder that {planes} stands for. jet and prop are its two children, and their folder names
  // Jet and Prop are also the names of each aircraft's .air, .mdl and _T.dds files.
  fs::path planes = temp.Path() / "SimObjects" / "Airplanes";
  fs::path jet = planes / "Jet";
  fs::path prop = planes / "Prop";

  // Builds the whole clean tree before a case's arrange runs. Each case therefore starts from two
  // aircraft with no findings and changes only what it tests.
  TwoAircraft() {
    MakeAircraft(jet, "Jet", kJet, {"White", "Blue"});
    MakeAircraft(prop, "Prop", kProp, {"Yellow"});
    // A second model folder beside model. The 2D-only entry of RedEntries names it through
    // model=2D, and one case removes it so that this entry's model is missing.
    AddModel(jet / "model.2D", "Jet");
  }
  // Writes a model folder whose model.cfg names, under normal=, the .mdl file written beside it,
  // so the named model is present. It is static so that AddFerry can give the boat a model too.
  static void AddModel(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    WriteFile(folder / "model.cfg", "[models]\nnormal=" + name + "\n");
    WriteFile(folder / (name + ".mdl"), "model");
  }
  // Lays out one aircraft: its config as aircraft.cfg, name.air as the flight model that the
  // entries' sim= value names, a model folder, panel and sound, and one texture.X folder for each
  // name, each holding a name_T.dds image.
  static void MakeAircraft(const fs::path& folder, const std::string& name, const std::string& config,
                           const std::vector<std::string>& textures) {
    fs::create_directories(folder);
    WriteFile(folder / "aircraft.cfg", config);
    WriteFile(folder / (name + ".air"), "flight model");
    AddModel(folder / "model", name);
    // Panel and sound each get one file, whose text is just the folder's name, so neither folder
    // is empty.
    for (const char* other : {"panel", "sound"}) {
      fs::create_directory(folder / other);
      WriteFile(folder / other / "placeholder.txt", other);
    }
    // For the jet, White and Blue give texture.White and texture.Blue, the folders its two entries
    // name by texture=White and texture=Blue.
    for (const std::string& texture : textures) {
      fs::create_directory(folder / ("texture." + texture));
      WriteFile(folder / ("texture." + texture) / (name + "_T.dds"), "texture");
    }
  }
  // A livery's folder texture.Red in the jet, as its author ships it.
  fs::path AddLivery() const {
    // No entry of kJet names texture.Red, so the livery stays unregistered until a case appends
    // RedEntries.
    const fs::path livery = jet / "texture.Red";
    fs::create_directories(livery);
    // CheckLivery's text carries texture=Red, which one case below swaps for texture=Blue.
    WriteFile(livery / "livery.ini", CheckLivery());
    // An image in the livery's folder, so the folder holds a texture the simulator reads. Cases
    // remove or move it to test the folder without one.
    WriteFile(livery / "Jet_T.dds", "texture");
    return livery;
  }
};

namespace {

void Append(const fs::path& file, const std::string& text) { WriteFile(file, ReadFile(file) + text); }

// The red livery's two entries as setup writes them, from [fltsim.2] on
// line 15; full: the full entry's ui_variation.
std::string RedEntries(const std::string& full = "Red") {
  // The two entries number on from the jet's 0 and 1. Added with Append, they leave no gap, and
  // [fltsim.3] is the 2D-only entry that names model.2D.
  return Entry(2, {{"title", "Jet Red Full"},
                   {"sim", "Jet"},
                   {"texture", "Red"},
                   {"ui_type", "Jet"},
                   {"ui_variation", full}}) +
         Entry(3, {{"title", "Jet Red 2D"},
                   {"sim", "Jet"},
                   {"model", "2D"},
                   {"texture", "Red"},
                   {"ui_type", "Jet 2D only"},
                   {"ui_variation", "Red"}});
}

// A livery package of the later simulators beside the jet, its base
// (base_container at line 5): the model, panel and sound left empty and
// the flight model are the base's; its own texture.Red at line 13.
fs::path AddPackage(const TwoAircraft& s, const std::string& base) {
  // JetRed sits in Airplanes beside Jet, so a base given as ..\jet or ../Jet leads from it to the
  // jet.
  const fs::path package = s.planes / "JetRed";
  fs::create_directories(package / "texture.Red");
  WriteFile(package / "aircraft.cfg",
            "[VERSION]\nmajor = 1\n\n[VARIATION]\nbase_container = \"" + base +
                "\" ; the base aircraft\n\n[FLTSIM.0]\nTitle=\"Jet Red Package\"\nsim=Jet\nModel=\"\"\n"
                "Panel=\"\"\nSound=\"\"\nTexture=\"Red\"\n");
  // The package's own texture folder holds an image, so only what it takes from its base can be
  // missing.
  WriteFile(package / "texture.Red" / "Jet_T.dds", "texture");
  return package;
}

// A boat, described by sim.cfg as the later simulators describe objects,
// without a flight model: its entry's texture at line 4.
fs::path AddFerry(const TwoAircraft& s) {
  // Boats is a sibling of Airplanes under SimObjects, so the ferry lies under {root} but outside
  // {planes}.
  const fs::path ferry = s.temp.Path() / "SimObjects" / "Boats" / "Ferry";
  fs::create_directories(ferry / "texture.Blue");
  // Lines: [fltsim.0] 1, title 2, model 3, texture 4. There is no sim key, so no flight model is
  // named, and [General] comes after the entry.
  WriteFile(ferry / "sim.cfg",
            "[fltsim.0]\ntitle=Ferry Blue\nmodel=\ntexture=Blue\n\n[General]\ncategory=Boat\n");
  // AddModel gives the ferry a model folder whose model.cfg names a Ferry.mdl that is present.
  TwoAircraft::AddModel(ferry / "model", "Ferry");
  WriteFile(ferry / "texture.Blue" / "Ferry_T.dds", "texture");
  return ferry;
}

}  // namespace

// Built once on the first call and returned for every later call. Each case gives, in the order
// ExpectAircraftFinds reads them: a name, an arrange step run on a fresh TwoAircraft, the target
// with placeholders, the lines that must appear, and the expected error and warning counts.
// Optional fields follow: the options, the exit code, whether to run as another user, and texts
// that must not appear.
const std::vector<AircraftCase>& AircraftCases() {
  static const std::vector<AircraftCase> cases{
      {"a clean aircraft",
       [](TwoAircraft&) {},
       "{jet}",
       {"{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0},
      {"an aircraft without its flight model",
       [](TwoAircraft& s) { fs::remove(s.jet / "Jet.air"); },
       "{jet}",
       {"{jetcfg}:6: error: 'sim' of [fltsim.0] is 'Jet', but the aircraft's folder holds no Jet.air: the "
        "aircraft would not load",
        "{jetcfg}:12: error: 'sim' of [fltsim.1] is 'Jet', but the aircraft's folder holds no Jet.air: the "
        "aircraft would not load",
        "{jetcfg}: 2 entries read, 0 never shown, 2 errors, 0 warnings"},
       2,
       0},
      {"an entry's model folder missing, and a model.cfg naming a model that is not there",
       [](TwoAircraft& s) {
         WriteFile(s.jet / "aircraft.cfg",
                   std::string(kJet).replace(std::string(kJet).rfind("model="), 6, "model=Big"));
         fs::remove(s.jet / "model" / "Jet.mdl");
       },
       "{jet}",
       {"{jet}/model/model.cfg:2: error: 'normal' is 'Jet', but the folder holds no Jet.mdl: the aircraft "
        "would not load",
        "{jetcfg}:13: error: 'model' of [fltsim.1] is 'Big', but the aircraft's folder holds no folder "
        "model.Big: the aircraft would not load"},
       2,
       0},
      // The later model.cfg names its models with their extension, under
      // exterior= and interior=: looked for as they stand.
      {"models named with their extension under exterior and interior",
       [](TwoAircraft& s) {
         WriteFile(s.jet / "model" / "model.cfg", "[models]\nexterior=Jet.xml ; outside\ninterior=Cabin.xml\n");
         WriteFile(s.jet / "model" / "Jet.xml", "model");
       },
       "{jet}",
       {"{jet}/model/model.cfg:3: error: 'interior' is 'Cabin.xml', but the folder holds no Cabin.xml: the "
        "aircraft would not load"},
       1,
       0},
      {"an entry's texture folder missing, and one without images",
       [](TwoAircraft& s) {
         fs::remove_all(s.jet / "texture.Blue");
         fs::remove(s.jet / "texture.White" / "Jet_T.dds");
       },
       "{jet}",
       {"{jetcfg}:8: warning: the folder texture.White holds no image that the simulator reads (.bmp, .dds, "
        ".tga, .png, .jpg) and no texture.cfg that sends it elsewhere: the livery would show without its "
        "textures",
        "{jetcfg}:14: error: 'texture' of [fltsim.1] is 'Blue', but the aircraft's folder holds no folder "
        "texture.Blue: the entry would show without its textures"},
       1,
       1},
      {"an entry's panel missing where the other entries have theirs",
       [](TwoAircraft& s) { Append(s.jet / "aircraft.cfg", "panel=Old\n"); },
       "{jet}",
       {"{jetcfg}:15: warning: 'panel' of [fltsim.1] is 'Old', but the aircraft's folder holds no folder "
        "panel.Old"},
       0,
       1},
      {"an aircraft without panel and sound at all, as many an AI aircraft is",
       [](TwoAircraft& s) {
         // With no panel folder at all, a panel=Old naming a missing panel.Old is not reported. In
         // the previous case, where panel exists, the same line drew a warning.
         fs::remove_all(s.jet / "panel");
         fs::remove_all(s.jet / "sound");
         Append(s.jet / "aircraft.cfg", "panel=Old\n");
       },
       "{jet}",
       {"{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0},
      {"a value past what a read gives back",
       [](TwoAircraft& s) { Append(s.jet / "aircraft.cfg", "description=" + std::string(1100, 'd') + "\n"); },
       "{jet}",
       {"{jetcfg}:15: error: the value of 'description' in [fltsim.1] has 1100 characters: a read gives back "
        "only its first 1023"},
       1,
       0},
      // A folder that only entries past the gap name is not left over: the
      // gap's finding counts it, and nothing else is said of it.
      {"entries past a gap naming texture folders of their own, said once with how many",
       [](TwoAircraft& s) {
         Append(s.jet / "aircraft.cfg",
                "\n[fltsim.3]\ntitle=Jet Grey\ntexture=Grey\n\n[fltsim.4]\ntitle=Jet Black\ntexture=Black\n"
                "\n[fltsim.5]\ntitle=Jet Coal\ntexture=black\n");
         // texture.Grey and texture.Black are named only past the gap, and texture.Old by nothing.
         // Only texture.Old gets the leftover note; the case's absent texts forbid notes on the
         // other two.
         for (const char* texture : {"texture.Grey", "texture.Black", "texture.Old"}) {
           fs::create_directory(s.jet / texture);
           WriteFile(s.jet / texture / "Jet_T.dds", "texture");
         }
       },
       "{jet}",
       {"{jetcfg}:16: warning: [fltsim.3] lies past the first free number, [fltsim.2]: the simulator and "
        "setup stop at the gap and never show it, nor the 2 other entries past the gap; 2 texture folders "
        "are "
        "named by entries past it alone",
        "{jet}/texture.Old: note: no entry of aircraft.cfg that the simulator reads names this texture "
        "folder, nor a texture.cfg's fallback: a livery whose entries are missing, or one left over",
        "{jetcfg}: 2 entries read, 3 never shown, 0 errors, 1 warning"},
       0,
       1,
       {},
       0,
       false,
       {"{jet}/texture.Grey: note", "{jet}/texture.Black: note"}},
      // The same livery in a folder of its own name inside texture.Red: one
      // warning, not a note on the outer folder beside it.
      {"a livery unpacked one level too deep into a texture folder, said once",
       [](TwoAircraft& s) {
         // AddLivery makes texture.Red with its livery. A texture.Red made inside it receives the
         // livery's files.
         const fs::path inner = s.AddLivery() / "texture.Red";
         fs::create_directories(inner);
         // Moving both files empties the outer texture.Red, which must still get no note of its
         // own, as the absent text checks.
         fs::rename(s.jet / "texture.Red" / "livery.ini", inner / "livery.ini");
         fs::rename(s.jet / "texture.Red" / "Jet_T.dds", inner / "Jet_T.dds");
       },
       "{jet}",
       {"{jet}/texture.Red/texture.Red/livery.ini: warning: this livery is unpacked one level too deep, "
        "inside "
        "texture.Red: setup and the simulator find a livery's folder only beside aircraft.cfg; move what "
        "texture.Red/texture.Red holds up into texture.Red, then start setup in it",
        "{jetcfg}: 2 entries read, 0 never shown, 0 errors, 1 warning"},
       0,
       1,
       {},
       0,
       false,
       {"{jet}/texture.Red: note"}},
      {"entries past a gap, said once with how many",
       [](TwoAircraft& s) {
         // Both entries past the gap name texture.White, which the jet's own [fltsim.0] already
         // names, so the warning gives no count of texture folders.
         Append(
             s.jet / "aircraft.cfg",
             "\n[fltsim.3]\ntitle=Jet Grey\ntexture=White\n\n[fltsim.4]\ntitle=Jet Black\ntexture=White\n");
       },
       "{jet}",
       {"{jetcfg}:16: warning: [fltsim.3] lies past the first free number, [fltsim.2]: the simulator and "
        "setup stop at the gap and never show it, nor the 1 other entry past the gap",
        "{jetcfg}: 2 entries read, 2 never shown, 0 errors, 1 warning"},
       0,
       1},
      {"a header and a title given twice",
       [](TwoAircraft& s) {
         WriteFile(s.jet / "aircraft.cfg",
                   std::string(kJet).replace(std::string(kJet).find("Jet Blue"), 8, "JET WHITE") +
                       "\n[fltsim.0]\ntitle=Jet Grey\n");
       },
       "{jet}",
       {"{jetcfg}:10: warning: [fltsim.1] has the title 'JET WHITE' of [fltsim.0]: the simulator shows only "
        "one of them",
        "{jetcfg}:16: warning: [fltsim.0] is given twice: a read sees only the first, at line 4"},
       0,
       2},
      {"a texture folder that no entry names",
       [](TwoAircraft& s) {
         // A texture folder that holds an image but is named by no entry. It draws a note, which
         // counts as neither an error nor a warning.
         fs::create_directory(s.jet / "texture.Old");
         WriteFile(s.jet / "texture.Old" / "Jet_T.dds", "texture");
       },
       "{jet}",
       {"{jet}/texture.Old: note: no entry of aircraft.cfg that the simulator reads names this texture "
        "folder, nor a texture.cfg's fallback: a livery whose entries are missing, or one left over"},
       0,
       0},
      {"a livery not registered",
       [](TwoAircraft& s) { s.AddLivery(); },
       "{jet}",
       {"{jet}/texture.Red/livery.ini: note: the livery in texture.Red is not registered: no entry of "
        "aircraft.cfg carries its titles; start setup in texture.Red",
        "{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0},
      {"a livery not registered, its livery.ini spelled LIVERY.INI",
       [](TwoAircraft& s) {
         // The finding must name the file as spelled on disk, LIVERY.INI.
         const fs::path livery = s.AddLivery();
         fs::rename(livery / "livery.ini", livery / "LIVERY.INI");
       },
       "{jet}",
       {"{jet}/texture.Red/LIVERY.INI: note: the livery in texture.Red is not registered: no entry of "
        "aircraft.cfg carries its titles; start setup in texture.Red",
        "{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0},
      {"a livery registered",
       [](TwoAircraft& s) {
         // Both registered entries are present and current, so the note says the livery is
         // registered, and the entries read rise from 2 to 4.
         s.AddLivery();
         Append(s.jet / "aircraft.cfg", RedEntries());
       },
       "{jet}",
       {"{jet}/texture.Red/livery.ini: note: the livery in texture.Red is registered, in [fltsim.2] and "
        "[fltsim.3]",
        "{jetcfg}: 4 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0},
      {"a livery registered but out of date",
       [](TwoAircraft& s) {
         s.AddLivery();
         Append(s.jet / "aircraft.cfg", RedEntries("Maroon"));
       },
       "{jet}",
       {"{jetcfg}:15: warning: [fltsim.2] registers the livery in texture.Red, but out of date: ui_variation "
        "differs from what setup would write; start setup in texture.Red to bring it up to date"},
       0,
       1},
      {"a livery registered in part",
       [](TwoAircraft& s) {
         // Keeps only [fltsim.2]'s text: cutting at [fltsim.3]'s header drops the 2D-only entry.
         s.AddLivery();
         const std::string both = RedEntries();
         Append(s.jet / "aircraft.cfg", both.substr(0, both.find("[fltsim.3]")));
       },
       "{jet}",
       {"{jet}/texture.Red/livery.ini: warning: the livery in texture.Red is registered in [fltsim.2] only; "
        "setup would add [fltsim.3]: start setup in texture.Red"},
       0,
       1},
      // One fact, one severity: as where the livery's own folder is checked.
      {"a livery whose texture names another livery's folder",
       [](TwoAircraft& s) {
         const fs::path livery = s.AddLivery();
         WriteFile(livery / "livery.ini",
                   std::string(CheckLivery()).replace(CheckLivery().find("texture=Red"), 11, "texture=Blue"));
       },
       "{jet}",
       {"{jet}/texture.Red/livery.ini:7: warning: 'texture' is 'Blue', but this livery's images are in its "
        "own "
        "folder texture.Red: the simulator would show it in the paint of texture.Blue; did you mean "
        "texture=Red?"},
       0,
       1},
      {"a registered livery's 2D-only entry without its model folder",
       [](TwoAircraft& s) {
         // The livery is registered with both entries, then the folder named by the 2D-only
         // [fltsim.3] is removed. For this entry a missing model folder is a warning, where a full
         // entry's is an error.
         s.AddLivery();
         Append(s.jet / "aircraft.cfg", RedEntries());
         fs::remove_all(s.jet / "model.2D");
       },
       "{jet}",
       {"{jetcfg}:38: warning: 'model' of [fltsim.3] is '2D', but the aircraft's folder holds no folder "
        "model.2D: the 2D-only entry would not load"},
       0,
       1},
      {"an aircraft.cfg in UTF-16",
       [](TwoAircraft& s) { WriteFile(s.jet / "aircraft.cfg", std::string("\xFF\xFE[\0f\0]\0", 8)); },
       "{jet}",
       {"{jetcfg}: error: aircraft.cfg is not 8-bit text (UTF-16, or NUL bytes), which setup refuses: save "
        "it "
        "as plain text",
        "{jetcfg}: 0 entries read, 0 never shown, 1 error, 0 warnings"},
       1,
       0},
      {"a warning fails a strict check",
       [](TwoAircraft& s) { Append(s.jet / "aircraft.cfg", "panel=Old\n"); },
       "{jet}",
       {},
       0,
       1,
       {"--strict"},
       1},
      {"comments behind values and quotes, as real aircraft write them, in aircraft.cfg and model.cfg",
       [](TwoAircraft& s) {
         // Quoted values with ; and // comments after them. Read correctly, they give no finding,
         // and --strict would fail the run on any warning. [fltsim.1] has no model key here.
         WriteFile(
             s.jet / "aircraft.cfg",
             "[fltsim.0]\ntitle = \"Jet White\" ; Variation name\nsim=Jet // flight model\nmodel = \"\" "
             "; model folder\ntexture = \"White\" ; texture folder\n\n[fltsim.1]\ntitle=Jet Blue ; "
             "blue\nsim=Jet\ntexture=Blue // blue livery\n");
         // normal's quoted name, followed by a comment, must still lead to Jet.mdl.
         WriteFile(s.jet / "model" / "model.cfg", "[models]\nnormal = \"Jet\" ; exterior\n");
       },
       "{jet}",
       {"{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0,
       {"--strict"}},
      {"a title given twice once comments are dropped",
       [](TwoAircraft& s) { Append(s.jet / "aircraft.cfg", "\n[fltsim.2]\ntitle=Jet Blue ; again\n"); },
       "{jet}",
       {"{jetcfg}:16: warning: [fltsim.2] has the title 'Jet Blue' of [fltsim.1]: the simulator shows only "
        "one "
        "of them"},
       0,
       1},
      {"texture folders that only a fallback reaches, one fallback missing beside the folder's own images",
       [](TwoAircraft& s) {
         // No entry names texture.common; only texture.Blue's fallback reaches it, and no leftover
         // note is expected for it.
         fs::create_directory(s.jet / "texture.common");
         // texture.Blue keeps no image of its own, so its textures come only through the fallback.
         fs::rename(s.jet / "texture.Blue" / "Jet_T.dds", s.jet / "texture.common" / "Jet_T.dds");
         WriteFile(s.jet / "texture.Blue" / "texture.cfg", "[fltsim]\nfallback.1=..\\texture.common\n");
         WriteFile(s.jet / "texture.White" / "texture.cfg",
                   "[fltsim]\nfallback.1=..\\texture\nfallback.2=..\\..\\..\\Texture\n");
       },
       "{jet}",
       {"{jet}/texture.White/texture.cfg:2: note: 'fallback.1' is '..\\texture', but no such folder is "
        "there, "
        "seen from texture.White: the simulator takes the textures from the folder's own images",
        "{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0,
       {"--strict"}},
      // A note says what gives the textures, by what is there.
      {"fallback notes naming what gives the textures: two other fallbacks, or one leading out",
       [](TwoAircraft& s) {
         // Two shared folders with one image each, reached only through fallbacks.
         for (const char* shared : {"texture.common", "texture.shared"}) {
           fs::create_directory(s.jet / shared);
           WriteFile(s.jet / shared / "Jet_T.dds", "texture");
         }
         // Neither entry's folder keeps an image, so each depends on its fallbacks.
         fs::remove(s.jet / "texture.White" / "Jet_T.dds");
         fs::remove(s.jet / "texture.Blue" / "Jet_T.dds");
         WriteFile(s.jet / "texture.White" / "texture.cfg",
                   "[fltsim]\nfallback.1=..\\texture.common\nfallback.2=..\\texture.shared\n"
                   "fallback.3=..\\texture.Gone\n");
         WriteFile(s.jet / "texture.Blue" / "texture.cfg",
                   "[fltsim]\nfallback.1=..\\texture.Gone\nfallback.2=..\\..\\..\\Texture\n");
       },
       "{jet}",
       {"{jet}/texture.White/texture.cfg:4: note: 'fallback.3' is '..\\texture.Gone', but no such folder is "
        "there, seen from texture.White: the simulator takes the textures from the 2 other fallbacks that "
        "are "
        "there",
        "{jet}/texture.Blue/texture.cfg:2: note: 'fallback.1' is '..\\texture.Gone', but no such folder is "
        "there, seen from texture.Blue: a fallback that leads out of the aircraft's folder may give them",
        "{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0,
       {"--strict"}},
      // A livery package of the later simulators names its base in
      // base_container, the name in any case, and takes from it what it
      // leaves empty.
      {"a livery package whose model, panel, sound and flight model are its base's",
       [](TwoAircraft& s) { AddPackage(s, "..\\jet"); },
       "{planes}/JetRed",
       {"{planes}/JetRed/aircraft.cfg: 1 entry read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0,
       {"--strict"}},
      {"a livery package whose base lacks the model folder it leaves empty",
       [](TwoAircraft& s) {
         AddPackage(s, "../Jet");
         fs::remove_all(s.jet / "model");
       },
       "{planes}/JetRed",
       {"{planes}/JetRed/aircraft.cfg:10: error: 'model' of [fltsim.0] is '', but the aircraft's folder "
        "holds "
        "no folder model, nor does its base, {jet}: the aircraft would not load"},
       1,
       0},
      // The base may be installed in another package: one note, and what
      // the package must hold itself is still looked for.
      {"a livery package whose base is not there, and without its own texture folder",
       [](TwoAircraft& s) { fs::remove_all(AddPackage(s, "..\\Gone") / "texture.Red"); },
       "{planes}/JetRed",
       {"{planes}/JetRed/aircraft.cfg:5: note: 'base_container' is '..\\Gone', but no such folder is there, "
        "seen from the aircraft's folder: the base aircraft may be installed in another package; what this "
        "aircraft takes from it was not looked for",
        "{planes}/JetRed/aircraft.cfg:13: error: 'texture' of [fltsim.0] is 'Red', but the aircraft's folder "
        "holds no folder texture.Red: the entry would show without its textures"},
       1,
       0},
      {"an object described by sim.cfg, checked in its own folder",
       [](TwoAircraft& s) { AddFerry(s); },
       "{root}/SimObjects/Boats/Ferry",
       {"{root}/SimObjects/Boats/Ferry/sim.cfg: 1 entry read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0,
       {"--strict"}},
      {"an object described by sim.cfg among the aircraft: checked, and counted apart",
       [](TwoAircraft& s) { fs::remove_all(AddFerry(s) / "texture.Blue"); },
       "{root}",
       {"{root}/SimObjects/Boats/Ferry/sim.cfg:4: error: 'texture' of [fltsim.0] is 'Blue', but the "
        "aircraft's "
        "folder holds no folder texture.Blue: the entry would show without its textures",
        "{root}/SimObjects/Boats/Ferry/sim.cfg: 1 entry read, 0 never shown, 1 error, 0 warnings",
        "{root}: 2 aircraft, 1 object, 4 entries read, 0 never shown"},
       1,
       0},
      {"a livery in an object described by sim.cfg, which setup does not edit",
       [](TwoAircraft& s) {
         // A livery folder in the ferry, made the way AddLivery makes one in the jet. Setup does
         // not edit sim.cfg, so this draws a warning rather than a registration note.
         const fs::path livery = AddFerry(s) / "texture.Red";
         fs::create_directories(livery);
         WriteFile(livery / "livery.ini", CheckLivery());
         WriteFile(livery / "Ferry_T.dds", "texture");
       },
       "{root}/SimObjects/Boats/Ferry",
       {"{root}/SimObjects/Boats/Ferry/texture.Red/livery.ini: warning: the object holds sim.cfg, not "
        "aircraft.cfg: setup edits only aircraft.cfg and would not register the livery in texture.Red; enter "
        "its entries into sim.cfg by hand"},
       0,
       1},
      {"values that are paths, to another aircraft's files",
       [](TwoAircraft& s) {
         WriteFile(s.jet / "aircraft.cfg",
                   std::string(kJet) +
                       "sim=..\\Other\\OtherJet\nmodel=..\\Other\\model\nsound=\\..\\Other\\sound\n");
       },
       "{jet}",
       {"{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0,
       {"--strict"}},
      {"a registered livery with only its thumbnail",
       [](TwoAircraft& s) {
         // The livery's only image is removed and only thumbnail.jpg is added, then both entries
         // are registered. The error must say the thumbnail is not a texture.
         const fs::path livery = s.AddLivery();
         fs::remove(livery / "Jet_T.dds");
         WriteFile(livery / "thumbnail.jpg", "picture");
         Append(s.jet / "aircraft.cfg", RedEntries());
       },
       "{jet}",
       {"{jetcfg}:21: error: the folder texture.Red holds no image that the simulator reads (.bmp, .dds, "
        ".tga, "
        ".png, .jpg) and no texture.cfg that sends it elsewhere: the livery would show without its textures; "
        "thumbnail.jpg is the picture in the simulator's list of aircraft, not a texture"},
       1,
       0},
      {"liveries unpacked one level too deep, and one left packed",
       [](TwoAircraft& s) {
         // The livery is moved whole into RedLivery, so its folder sits one level below
         // aircraft.cfg. The finding tells the user to move texture.Red up into the jet's folder.
         const fs::path livery = s.AddLivery();
         fs::create_directory(s.jet / "RedLivery");
         fs::rename(livery, s.jet / "RedLivery" / "texture.Red");
         // texture.Gold holds only another texture.Gold with the livery.ini, so this finding tells
         // the user to move what the inner folder holds up one level.
         fs::create_directories(s.jet / "texture.Gold" / "texture.Gold");
         WriteFile(s.jet / "texture.Gold" / "texture.Gold" / "livery.ini",
                   CheckLivery({{"texture", "Gold"}}));
         // The explicit length keeps the bytes after the embedded NUL, which a plain string
         // literal would cut off. The archive's text names a LIVERY.INI.
         WriteFile(s.jet / "GreenLivery.zip",
                   std::string("PK\3\4 packed GreenLivery/LIVERY.INI \0 bytes", 41));
         // An archive that names no livery file draws no finding. The case totals three warnings:
         // the two deep liveries and GreenLivery.zip.
         WriteFile(s.jet / "manual.zip", "PK\3\4 packed manual.pdf");
       },
       "{jet}",
       {"{jet}/RedLivery/texture.Red/livery.ini: warning: this livery is unpacked one level too deep, inside "
        "RedLivery: setup and the simulator find a livery's folder only beside aircraft.cfg; move "
        "texture.Red "
        "up into {jet}, then start setup in it",
        "{jet}/texture.Gold/texture.Gold/livery.ini: warning: this livery is unpacked one level too deep, "
        "inside texture.Gold: setup and the simulator find a livery's folder only beside aircraft.cfg; move "
        "what texture.Gold/texture.Gold holds up into texture.Gold, then start setup in it",
        "{jet}/GreenLivery.zip: warning: this archive holds a livery (livery.ini), which the simulator never "
        "reads packed: unpack it into {jet}, so that the livery's folder lies beside aircraft.cfg, then "
        "start "
        "setup in it"},
       0,
       3},
      // The folder's own spelling of livery.ini, as the simulator's
      // Windows finds it in any case.
      {"a livery unpacked one level too deep, its livery.ini spelled Livery.INI",
       [](TwoAircraft& s) {
         // The finding must quote the mixed-case name Livery.INI.
         const fs::path livery = s.AddLivery();
         fs::rename(livery / "livery.ini", livery / "Livery.INI");
         // The whole texture.Red moves under RedLivery, one level too deep.
         fs::create_directory(s.jet / "RedLivery");
         fs::rename(livery, s.jet / "RedLivery" / "texture.Red");
       },
       "{jet}",
       {"{jet}/RedLivery/texture.Red/Livery.INI: warning: this livery is unpacked one level too deep, inside "
        "RedLivery: setup and the simulator find a livery's folder only beside aircraft.cfg; move "
        "texture.Red up into {jet}, then start setup in it"},
       0,
       1},
      {"a livery.ini in UTF-16, which setup refuses",
       [](TwoAircraft& s) {
         // Overwrites the livery.ini that AddLivery wrote with bytes that are not 8-bit text. This
         // gives one error, and the livery is not compared with aircraft.cfg.
         const fs::path livery = s.AddLivery();
         WriteFile(livery / "livery.ini", std::string("\xFF\xFE[\0f\0]\0", 8));
       },
       "{jet}",
       {"{jet}/texture.Red/livery.ini: error: livery.ini is not 8-bit text (UTF-16, or NUL bytes), which "
        "setup "
        "refuses: save it as plain text; the livery was not held against aircraft.cfg (check its folder for "
        "more)"},
       1,
       0},
      {"the simulator's folder, clean: only the total",
       [](TwoAircraft&) {},
       "{root}",
       {"{root}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       0},
      {"two aircraft sharing a title",
       [](TwoAircraft& s) {
         // Offset 6 + 11 skips "[fltsim.0]\n" (11) and "title=" (6). The 11 characters of Prop
         // Yellow become JET BLUE, which matches the jet's Jet Blue regardless of case.
         WriteFile(s.prop / "aircraft.cfg", std::string(kProp).replace(6 + 11, 11, "JET BLUE"));
       },
       "{planes}",
       {"{propcfg}:1: warning: [fltsim.0] has the title 'JET BLUE' of [fltsim.1] in {jetcfg}:10: the "
        "simulator shows only one of them (a title must be unique among all its aircraft)",
        "{propcfg}: 1 entry read, 0 never shown, 0 errors, 1 warning",
        "{planes}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       1},
      {"aircraft.cfg spelled Aircraft.cfg and AIRCRAFT.CFG, a title shared between them",
       [](TwoAircraft& s) {
         // The same shared title as the previous case, with each aircraft.cfg then renamed to
         // another case. The findings must quote the names as spelled.
         WriteFile(s.prop / "aircraft.cfg", std::string(kProp).replace(6 + 11, 11, "JET BLUE"));
         fs::rename(s.jet / "aircraft.cfg", s.jet / "Aircraft.cfg");
         fs::rename(s.prop / "aircraft.cfg", s.prop / "AIRCRAFT.CFG");
       },
       "{planes}",
       {"{prop}/AIRCRAFT.CFG:1: warning: [fltsim.0] has the title 'JET BLUE' of [fltsim.1] in "
        "{jet}/Aircraft.cfg:10: the simulator shows only one of them (a title must be unique among all its "
        "aircraft)",
        "{prop}/AIRCRAFT.CFG: 1 entry read, 0 never shown, 0 errors, 1 warning",
        "{planes}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       1},
      {"one title in two aircraft, one in the code page and one in UTF-8",
       [](TwoAircraft& s) {
         // The jet's title ends in the single byte 0xE9, while the prop's title below ends in a
         // two-byte UTF-8 sequence and is uppercase elsewhere. The two must count as one title.
         WriteFile(s.jet / "aircraft.cfg",
                   std::string(kJet).replace(std::string(kJet).find("Jet Blue"), 8, "Jet Caf\xE9"));
         // 17 is the same offset as 6 + 11 in the previous cases.
         WriteFile(s.prop / "aircraft.cfg", std::string(kProp).replace(17, 11, "JET CAF\xC3\xA9"));
       },
       "{root}",
       {"{propcfg}:1: warning: [fltsim.0] has the title 'JET CAF\xC3\xA9' of [fltsim.1] in {jetcfg}:10: the "
        "simulator shows only one of them (a title must be unique among all its aircraft)",
        "{root}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       1},
      {"links that loop and lead to an aircraft again are followed once",
       [](TwoAircraft& s) {
         // A link to Airplanes inside Airplanes makes a loop, and Jet Again leads to the jet. The
         // totals must stay at 2 aircraft and 3 entries.
         fs::create_directory_symlink(s.planes, s.planes / "Airplanes");
         fs::create_directory_symlink(s.jet, s.planes / "Jet Again");
       },
       "{planes}",
       {"{planes}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       0},
      {"a folder beside the aircraft that cannot be listed",
       [](TwoAircraft& s) {
         // Locked gets no permissions and the case runs as another user, so the folder cannot be
         // listed. It draws only a note, and the exit code stays 0.
         fs::create_directory(s.planes / "Locked");
         fs::permissions(s.planes / "Locked", fs::perms::none);
         // Others get read and search on the temporary root so that the other user can reach the
         // tree at all.
         fs::permissions(s.temp.Path(), fs::perms::others_read | fs::perms::others_exec,
                         fs::perm_options::add);
       },
       "{planes}",
       {"{planes}/Locked: note: the folder cannot be listed: an aircraft in it, if any, was not checked",
        "{planes}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       0,
       {},
       0,
       true},
      {"a folder of aircraft of which none can be listed",
       [](TwoAircraft& s) {
         // Both aircraft folders are locked, so no aircraft is read. The run must give one error
         // and exit code 1.
         for (const fs::path& folder : {s.jet, s.prop}) fs::permissions(folder, fs::perms::none);
         fs::permissions(s.temp.Path(), fs::perms::others_read | fs::perms::others_exec,
                         fs::perm_options::add);
       },
       "{planes}",
       {"{jet}: note: the folder cannot be listed: an aircraft in it, if any, was not checked",
        "{planes}: error: no aircraft here could be read: nothing was checked"},
       1,
       0,
       {},
       1,
       true},
  };
  return cases;
}

const std::vector<AircraftCase>& ListingSizeCases() {
  // Built once by a lambda called on the spot. names runs from 12 through 20, making 9 cases.
  static const std::vector<AircraftCase> cases = [] {
    std::vector<AircraftCase> all;
    for (int names = 12; names <= 20; ++names)
      all.push_back(
          {"the jet's folder and texture folder each listed at " + std::to_string(names) + " names",
           [names](TwoAircraft& s) {
             // texture.White gives its textures through a fallback to
             // texture.Blue alone, both spelled in other case.
             const fs::path white = s.jet / "texture.White";
             // texture.White loses its image, so only the fallback to texture.Blue gives its
             // textures.
             fs::remove(white / "Jet_T.dds");
             // Texture.CFG and TEXTURE.blue differ in case from texture.cfg and texture.Blue,
             // which must still be found.
             WriteFile(white / "Texture.CFG", "[fltsim]\nfallback.1=..\\TEXTURE.blue\n");
             // names - 1 notes files plus Texture.CFG give texture.White exactly names entries. At
             // 12, that is notes1 to notes11 and Texture.CFG.
             for (int i = 1; i < names; ++i) WriteFile(white / ("notes" + std::to_string(i) + ".txt"), "notes");
             // Values differ in case from the files: sim=JET and jet for Jet.air, texture=WHITE
             // and blue. [fltsim.0] has empty panel and sound. Under --strict, no finding is
             // expected.
             WriteFile(s.jet / "aircraft.cfg",
                       "[fltsim.0]\ntitle=Jet White\nsim=JET\nmodel=\ntexture=WHITE\npanel=\nsound=\n\n"
                       "[fltsim.1]\ntitle=Jet Blue\nsim=jet\nmodel=\ntexture=blue\n");
             // Counts what the jet's folder holds now. The clean jet holds eight entries:
             // aircraft.cfg, Jet.air, model, model.2D, panel, sound and two texture folders.
             const auto listed = std::distance(fs::directory_iterator(s.jet), fs::directory_iterator());
             // readme files fill the folder up to names entries. At 12, four are added, readme8 to
             // readme11; if the folder already holds names or more, none is added.
             for (auto i = listed; i < names; ++i)
               WriteFile(s.jet / ("readme" + std::to_string(i) + ".txt"), "notes");
           },
           "{jet}",
           {"{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
           0,
           0,
           {"--strict"}});
    return all;
  }();
  return cases;
}

// Runs one case end to end on a fresh tree. pathOf turns a path into the form the program prints,
// both for the placeholders and for the prefix each line must start with.
void ExpectAircraftFinds(const Program& program, const AircraftCase& c,
                         const std::function<std::string(const fs::path&)>& pathOf) {
  // A fresh tree for each case, so no case sees another's changes.
  TwoAircraft sim;
  c.arrange(sim);
  // The snapshot is taken after arrange and before the run, so the last expectation can show that
  // the check left the tree as it found it.
  const auto before = TreeBytes(sim.temp.Path());
  // The placeholders that cases write in targets, expected lines and absent texts, each mapped to
  // the printed path of its folder or file.
  const std::pair<std::string, std::string> names[] = {{"{jetcfg}", pathOf(sim.jet / "aircraft.cfg")},
                                                       {"{propcfg}", pathOf(sim.prop / "aircraft.cfg")},
                                                       {"{jet}", pathOf(sim.jet)},
                                                       {"{prop}", pathOf(sim.prop)},
                                                       {"{planes}", pathOf(sim.planes)},
                                                       {"{root}", pathOf(sim.temp.Path())}};
  // Replaces every occurrence of each placeholder, searching from the start again after each
  // replacement.
  const auto named = [&](std::string text) {
    for (const auto& [name, path] : names)
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), path);
    return text;
  };
  // The options come first, then the target as the last argument.
  std::vector<std::string> args = c.options;
  args.push_back(named(c.target));
  // The command's first word is what gets started: the runner's first word if it has any,
  // otherwise the built program itself.
  std::vector<std::string> command(program.runner.begin(), program.runner.end());
  command.push_back(program.built.string());
  command.insert(command.end(), args.begin(), args.end());
  // asAnotherUser runs the program as a user other than the tree's owner, which the
  // unlistable-folder cases rely on.
  const Printed printed =
      RunCheckProgram(command.front(), {command.begin() + 1, command.end()}, c.asAnotherUser);
  // Let the tree be removed again.
  for (const auto& entry : fs::recursive_directory_iterator(sim.temp.Path()))
    if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all);

  // The program's standard output, split into lines. It must print nothing to its error stream.
  const std::vector<std::string> lines = LinesOf(printed.out);
  // The exit code must match; on a mismatch, both outputs are shown.
  EXPECT_EQ(printed.code, c.exit) << printed.out << printed.errors;
  EXPECT_EQ(printed.errors, "");
  // Each expected line must appear as a whole line, in any order. Lines not listed are allowed, so
  // a case lists only the findings it is about.
  for (const std::string& expected : c.expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), named(expected)), lines.end())
        << "no line\n  " << named(expected) << "\nin\n"
        << printed.out;
  // Absent texts are searched for anywhere in the output, even inside a line. A prefix such as
  // "{jet}/texture.Grey: note" therefore forbids any note on that folder.
  for (const std::string& text : c.absent)
    EXPECT_EQ(printed.out.find(named(text)), std::string::npos) << named(text) << "\nin\n" << printed.out;
  // Each line but the last is about a file in the tree.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(pathOf(sim.temp.Path()), 0), 0u) << "a line of no finding\n  " << lines[i];
  // The last line must be the overall count, built by Counted from the case's error and warning
  // numbers. An empty output compares as "" and fails.
  EXPECT_EQ(lines.empty() ? "" : lines.back(),
            "check: " + Counted(c.errors, "error") + ", " + Counted(c.warnings, "warning"))
      << printed.out;
  // The check must leave every byte of the tree as it was.
  EXPECT_EQ(TreeBytes(sim.temp.Path()), before) << "the tree changed";
}
