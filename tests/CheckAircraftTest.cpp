// check on an aircraft's folder and on a folder of aircraft: every finding
// at its line, the counts, the exit code, and the tree unchanged.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "Check.h"
#include "CheckCases.h"
#include "RegistrationCases.h"
#include "TestSupport.h"

namespace {

// The clean jet: lines 4 and 10 are its entries' headers, 14 its last.
constexpr char kJet[] =
    "[General]\natc_type=JET\n\n"
    "[fltsim.0]\ntitle=Jet White\nsim=Jet\nmodel=\ntexture=White\n\n"
    "[fltsim.1]\ntitle=Jet Blue\nsim=Jet\nmodel=\ntexture=Blue\n";
constexpr char kProp[] = "[fltsim.0]\ntitle=Prop Yellow\nsim=Prop\ntexture=Yellow\n";

// The simulator's folder: SimObjects/Airplanes with two clean aircraft,
// Jet and Prop, each with its flight model, model, panel, sound and a
// texture folder with an image for each entry.
struct Simulator {
  TempFolder temp;
  fs::path planes = temp.Path() / "SimObjects" / "Airplanes";
  fs::path jet = planes / "Jet";
  fs::path prop = planes / "Prop";

  Simulator() {
    MakeAircraft(jet, "Jet", kJet, {"White", "Blue"});
    MakeAircraft(prop, "Prop", kProp, {"Yellow"});
    AddModel(jet / "model.2D", "Jet");
  }
  static void AddModel(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    WriteFile(folder / "model.cfg", "[models]\nnormal=" + name + "\n");
    WriteFile(folder / (name + ".mdl"), "model");
  }
  static void MakeAircraft(const fs::path& folder, const std::string& name, const std::string& config,
                           const std::vector<std::string>& textures) {
    fs::create_directories(folder);
    WriteFile(folder / "aircraft.cfg", config);
    WriteFile(folder / (name + ".air"), "flight model");
    AddModel(folder / "model", name);
    for (const char* other : {"panel", "sound"}) {
      fs::create_directory(folder / other);
      WriteFile(folder / other / "placeholder.txt", other);
    }
    for (const std::string& texture : textures) {
      fs::create_directory(folder / ("texture." + texture));
      WriteFile(folder / ("texture." + texture) / (name + "_T.dds"), "texture");
    }
  }
  // A livery's folder texture.Red in the jet, as its author ships it.
  fs::path AddLivery() const {
    const fs::path livery = jet / "texture.Red";
    fs::create_directories(livery);
    WriteFile(livery / "livery.ini", CheckLivery());
    WriteFile(livery / "Jet_T.dds", "texture");
    return livery;
  }
};

void Append(const fs::path& file, const std::string& text) { WriteFile(file, ReadFile(file) + text); }

// The red livery's two entries as setup writes them, from [fltsim.2] on
// line 15; full: the full entry's ui_variation.
std::string RedEntries(const std::string& full = "Red") {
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

struct AircraftCase {
  std::string why;
  std::function<void(Simulator&)> arrange;
  // What check is given: {jet}, {planes} or {root}.
  std::string target;
  // Lines the output must hold, each whole; {jet}, {prop}, {planes} and
  // {root} stand for those folders, {jetcfg} and {propcfg} for the
  // aircraft's aircraft.cfg.
  std::vector<std::string> expected;
  int errors;
  int warnings;
  std::vector<std::string> options = {};
  int exit = errors > 0 ? 1 : 0;
  // Run as a user without the superuser's rights, whom permissions stop.
  bool asAnotherUser = false;
};
void PrintTo(const AircraftCase& c, std::ostream* os) { *os << c.why; }

const std::vector<AircraftCase>& AircraftCases() {
  static const std::vector<AircraftCase> cases{
      {"a clean aircraft",
       [](Simulator&) {},
       "{jet}",
       {"{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0},
      {"an aircraft without its flight model",
       [](Simulator& s) { fs::remove(s.jet / "Jet.air"); },
       "{jet}",
       {"{jetcfg}:6: error: 'sim' of [fltsim.0] is 'Jet', but the aircraft's folder holds no Jet.air: the "
        "aircraft would not load",
        "{jetcfg}:12: error: 'sim' of [fltsim.1] is 'Jet', but the aircraft's folder holds no Jet.air: the "
        "aircraft would not load",
        "{jetcfg}: 2 entries read, 0 never shown, 2 errors, 0 warnings"},
       2,
       0},
      {"an entry's model folder missing, and a model.cfg naming a model that is not there",
       [](Simulator& s) {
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
      {"an entry's texture folder missing, and one without images",
       [](Simulator& s) {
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
       [](Simulator& s) { Append(s.jet / "aircraft.cfg", "panel=Old\n"); },
       "{jet}",
       {"{jetcfg}:15: warning: 'panel' of [fltsim.1] is 'Old', but the aircraft's folder holds no folder "
        "panel.Old"},
       0,
       1},
      {"an aircraft without panel and sound at all, as many an AI aircraft is",
       [](Simulator& s) {
         fs::remove_all(s.jet / "panel");
         fs::remove_all(s.jet / "sound");
         Append(s.jet / "aircraft.cfg", "panel=Old\n");
       },
       "{jet}",
       {"{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0},
      {"a value past what a read gives back",
       [](Simulator& s) { Append(s.jet / "aircraft.cfg", "description=" + std::string(1100, 'd') + "\n"); },
       "{jet}",
       {"{jetcfg}:15: error: the value of 'description' in [fltsim.1] has 1100 characters: a read gives back "
        "only its first 1023"},
       1,
       0},
      {"entries past a gap, said once with how many",
       [](Simulator& s) {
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
       [](Simulator& s) {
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
       [](Simulator& s) {
         fs::create_directory(s.jet / "texture.Old");
         WriteFile(s.jet / "texture.Old" / "Jet_T.dds", "texture");
       },
       "{jet}",
       {"{jet}/texture.Old: note: no entry of aircraft.cfg that the simulator reads names this texture "
        "folder, nor a texture.cfg's fallback: a livery whose entries are missing, or one left over"},
       0,
       0},
      {"a livery not registered",
       [](Simulator& s) { s.AddLivery(); },
       "{jet}",
       {"{jet}/texture.Red/livery.ini: note: the livery in texture.Red is not registered: no entry of "
        "aircraft.cfg carries its titles; start setup in texture.Red",
        "{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0},
      {"a livery registered",
       [](Simulator& s) {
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
       [](Simulator& s) {
         s.AddLivery();
         Append(s.jet / "aircraft.cfg", RedEntries("Maroon"));
       },
       "{jet}",
       {"{jetcfg}:15: warning: [fltsim.2] registers the livery in texture.Red, but out of date: ui_variation "
        "differs from what setup would write; start setup in texture.Red to bring it up to date"},
       0,
       1},
      {"a livery registered in part",
       [](Simulator& s) {
         s.AddLivery();
         const std::string both = RedEntries();
         Append(s.jet / "aircraft.cfg", both.substr(0, both.find("[fltsim.3]")));
       },
       "{jet}",
       {"{jet}/texture.Red/livery.ini: warning: the livery in texture.Red is registered in [fltsim.2] only; "
        "setup would add [fltsim.3]: start setup in texture.Red"},
       0,
       1},
      {"an aircraft.cfg in UTF-16",
       [](Simulator& s) { WriteFile(s.jet / "aircraft.cfg", std::string("\xFF\xFE[\0f\0]\0", 8)); },
       "{jet}",
       {"{jetcfg}: error: aircraft.cfg is not 8-bit text (UTF-16, or NUL bytes), which setup refuses: save "
        "it "
        "as plain text",
        "{jetcfg}: 0 entries read, 0 never shown, 1 error, 0 warnings"},
       1,
       0},
      {"a warning fails a strict check",
       [](Simulator& s) { Append(s.jet / "aircraft.cfg", "panel=Old\n"); },
       "{jet}",
       {},
       0,
       1,
       {"--strict"},
       1},
      {"comments behind values and quotes, as real aircraft write them",
       [](Simulator& s) {
         WriteFile(
             s.jet / "aircraft.cfg",
             "[fltsim.0]\ntitle = \"Jet White\" ; Variation name\nsim=Jet // flight model\nmodel = \"\" "
             "; model folder\ntexture = \"White\" ; texture folder\n\n[fltsim.1]\ntitle=Jet Blue ; "
             "blue\nsim=Jet\ntexture=Blue // blue livery\n");
       },
       "{jet}",
       {"{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0,
       {"--strict"}},
      {"a title given twice once comments are dropped",
       [](Simulator& s) { Append(s.jet / "aircraft.cfg", "\n[fltsim.2]\ntitle=Jet Blue ; again\n"); },
       "{jet}",
       {"{jetcfg}:16: warning: [fltsim.2] has the title 'Jet Blue' of [fltsim.1]: the simulator shows only "
        "one "
        "of them"},
       0,
       1},
      {"texture folders that only a fallback reaches, one fallback missing beside the folder's own images",
       [](Simulator& s) {
         fs::create_directory(s.jet / "texture.common");
         fs::rename(s.jet / "texture.Blue" / "Jet_T.dds", s.jet / "texture.common" / "Jet_T.dds");
         WriteFile(s.jet / "texture.Blue" / "texture.cfg", "[fltsim]\nfallback.1=..\\texture.common\n");
         WriteFile(s.jet / "texture.White" / "texture.cfg",
                   "[fltsim]\nfallback.1=..\\texture\nfallback.2=..\\..\\..\\Texture\n");
       },
       "{jet}",
       {"{jet}/texture.White/texture.cfg:2: note: 'fallback.1' is '..\\texture', but no such folder is "
        "there, "
        "seen from texture.White: the simulator takes the textures from the others",
        "{jetcfg}: 2 entries read, 0 never shown, 0 errors, 0 warnings"},
       0,
       0,
       {"--strict"}},
      {"values that are paths, to another aircraft's files",
       [](Simulator& s) {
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
       [](Simulator& s) {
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
       [](Simulator& s) {
         const fs::path livery = s.AddLivery();
         fs::create_directory(s.jet / "RedLivery");
         fs::rename(livery, s.jet / "RedLivery" / "texture.Red");
         fs::create_directories(s.jet / "texture.Gold" / "texture.Gold");
         WriteFile(s.jet / "texture.Gold" / "texture.Gold" / "livery.ini",
                   CheckLivery({{"texture", "Gold"}}));
         WriteFile(s.jet / "GreenLivery.zip",
                   std::string("PK\3\4 packed GreenLivery/LIVERY.INI \0 bytes", 41));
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
      {"a livery.ini in UTF-16, which setup refuses",
       [](Simulator& s) {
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
       [](Simulator&) {},
       "{root}",
       {"{root}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       0},
      {"two aircraft sharing a title",
       [](Simulator& s) {
         WriteFile(s.prop / "aircraft.cfg", std::string(kProp).replace(6 + 11, 11, "JET BLUE"));
       },
       "{planes}",
       {"{propcfg}:1: warning: [fltsim.0] has the title 'JET BLUE' of [fltsim.1] in {jetcfg}:10: the "
        "simulator shows only one of them (a title must be unique among all its aircraft)",
        "{propcfg}: 1 entry read, 0 never shown, 0 errors, 1 warning",
        "{planes}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       1},
      {"one title in two aircraft, one in the code page and one in UTF-8",
       [](Simulator& s) {
         WriteFile(s.jet / "aircraft.cfg",
                   std::string(kJet).replace(std::string(kJet).find("Jet Blue"), 8, "Jet Caf\xE9"));
         WriteFile(s.prop / "aircraft.cfg", std::string(kProp).replace(17, 11, "JET CAF\xC3\xA9"));
       },
       "{root}",
       {"{propcfg}:1: warning: [fltsim.0] has the title 'JET CAF\xC3\xA9' of [fltsim.1] in {jetcfg}:10: the "
        "simulator shows only one of them (a title must be unique among all its aircraft)",
        "{root}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       1},
      {"links that loop and lead to an aircraft again are followed once",
       [](Simulator& s) {
         fs::create_directory_symlink(s.planes, s.planes / "Airplanes");
         fs::create_directory_symlink(s.jet, s.planes / "Jet Again");
       },
       "{planes}",
       {"{planes}: 2 aircraft, 3 entries read, 0 never shown"},
       0,
       0},
      {"a folder beside the aircraft that cannot be listed",
       [](Simulator& s) {
         fs::create_directory(s.planes / "Locked");
         fs::permissions(s.planes / "Locked", fs::perms::none);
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
       [](Simulator& s) {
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

class CheckAircraftFinding : public testing::TestWithParam<AircraftCase> {};

TEST_P(CheckAircraftFinding, SaysWhereAndChangesNothing) {
  const AircraftCase& c = GetParam();
  Simulator sim;
  c.arrange(sim);
  const auto before = TreeBytes(sim.temp.Path());
  const std::pair<std::string, std::string> names[] = {{"{jetcfg}", (sim.jet / "aircraft.cfg").string()},
                                                       {"{propcfg}", (sim.prop / "aircraft.cfg").string()},
                                                       {"{jet}", sim.jet.string()},
                                                       {"{prop}", sim.prop.string()},
                                                       {"{planes}", sim.planes.string()},
                                                       {"{root}", sim.temp.Path().string()}};
  const auto named = [&](std::string text) {
    for (const auto& [name, path] : names)
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), path);
    return text;
  };
  std::vector<std::string> args = c.options;
  args.push_back(named(c.target));
  const Printed printed = RunCheckProgram(CHECK_PROGRAM, args, c.asAnotherUser);
  // Let the tree be removed again.
  for (const auto& entry : fs::recursive_directory_iterator(sim.temp.Path()))
    if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all);

  const std::vector<std::string> lines = LinesOf(printed.out);
  EXPECT_EQ(printed.code, c.exit) << printed.out << printed.errors;
  EXPECT_EQ(printed.errors, "");
  for (const std::string& expected : c.expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), named(expected)), lines.end())
        << "no line\n  " << named(expected) << "\nin\n"
        << printed.out;
  // Each line but the last is about a file in the tree.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(sim.temp.Path().string(), 0), 0u) << "a line of no finding\n  " << lines[i];
  EXPECT_EQ(lines.empty() ? "" : lines.back(),
            "check: " + Counted(c.errors, "error") + ", " + Counted(c.warnings, "warning"))
      << printed.out;
  EXPECT_EQ(TreeBytes(sim.temp.Path()), before) << "the tree changed";
}

INSTANTIATE_TEST_SUITE_P(Trees, CheckAircraftFinding, testing::ValuesIn(AircraftCases()),
                         [](const testing::TestParamInfo<AircraftCase>& info) {
                           return CaseName(info.param.why);
                         });

// Dropped into an aircraft's folder and started without a folder, check
// takes the aircraft; the example aircraft, and a folder holding it, are
// clean.
TEST(CheckAircraft, TakesTheFolderItSitsInAndPassesTheExample) {
  TempFolder temp;
  const fs::path jet = temp.Path() / "Airplanes" / "Jet";
  fs::create_directories(jet.parent_path());
  fs::copy(EXAMPLE_AIRCRAFT, jet, fs::copy_options::recursive);
  fs::copy_file(CHECK_PROGRAM, jet / "check");
  const auto before = TreeBytes(temp.Path());

  const Printed dropped = RunCheckProgram(jet / "check", {}, false);
  EXPECT_EQ(dropped.code, kCheckPassed) << dropped.out;
  const std::string config = (jet / "aircraft.cfg").string();
  EXPECT_EQ(dropped.out, (jet / "texture.Red" / "livery.ini").string() +
                             ": note: the livery in texture.Red is not registered: no entry of aircraft.cfg "
                             "carries its titles; start setup in texture.Red\n" +
                             config + ": 3 entries read, 0 never shown, 0 errors, 0 warnings\n" +
                             "check: 0 errors, 0 warnings\n");

  const Printed folder = RunCheckProgram(CHECK_PROGRAM, {jet.parent_path().string()}, false);
  EXPECT_EQ(folder.code, kCheckPassed) << folder.out;
  EXPECT_NE(folder.out.find(config + ": 3 entries read, 0 never shown, 0 errors, 0 warnings\n"),
            std::string::npos)
      << folder.out;
  EXPECT_NE(folder.out.find(jet.parent_path().string() + ": 1 aircraft, 3 entries read, 0 never shown\n"),
            std::string::npos)
      << folder.out;
  EXPECT_EQ(TreeBytes(temp.Path()), before);
}

// Real aircraft.cfg files, as others ship them (three simulator
// generations, AI packages, CRLF and LF, upper-case headers, comments),
// each laid out as the folder that the simulator finds when the aircraft
// works: every file and folder that an entry names, as a small
// placeholder, by this test's own reading of the file. check must find no
// error there, and no warning but for what the file truly holds twice: a
// title, or an entry's header. The files stay in the shared folder beside
// the project, read where they lie.
struct RealEntry {
  std::string title;
  std::map<std::string, std::string> values;  // sim, model, texture, panel, sound
};

// A value as the simulator reads it, by this test's own rule.
std::string RealValue(std::string raw) {
  raw = raw.substr(0, std::min(raw.find(';'), raw.find("//")));
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!raw.empty() && blank(raw.back())) raw.pop_back();
  while (!raw.empty() && blank(raw.front())) raw.erase(0, 1);
  if (raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'') && raw.back() == raw[0])
    raw = raw.substr(1, raw.size() - 2);
  return raw;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The entries that the simulator reads, and how many entry headers repeat.
std::vector<RealEntry> RealEntries(const std::string& text, int& headersTwice) {
  std::map<int, RealEntry> sections;
  std::set<std::string> headers;
  headersTwice = 0;
  int current = -1;
  bool skipping = false;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::string trimmed = RealValue(line);  // empty for a comment line
    const std::size_t open = line.find_first_not_of(" \t");
    if (open != std::string::npos && line[open] == '[') {
      const std::string name = Lower(line.substr(open + 1, line.find(']') - open - 1));
      skipping = !headers.insert(name).second;
      current = -1;
      if (name.rfind("fltsim.", 0) == 0 && name.size() > 7 &&
          name.find_first_not_of("0123456789", 7) == std::string::npos) {
        if (skipping)
          ++headersTwice;
        else
          current = std::stoi(name.substr(7));
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    if (current < 0 || skipping || equals == std::string::npos || trimmed.empty() || trimmed[0] == ';')
      continue;
    const std::string key = Lower(RealValue(line.substr(0, equals)));
    RealEntry& entry = sections[current];
    const std::string value = RealValue(line.substr(equals + 1));
    if (entry.values.count(key) != 0) continue;  // a read sees the first
    entry.values[key] = value;
    if (key == "title") entry.title = value;
  }
  std::vector<RealEntry> read;
  for (int number = 0; sections.count(number) != 0 && !sections[number].title.empty(); ++number)
    read.push_back(sections[number]);
  return read;
}

// The aircraft's folder as the simulator finds it when the aircraft works.
void LayOut(const fs::path& folder, const std::vector<RealEntry>& entries) {
  const auto named = [](const char* stem, const std::string& value) {
    return value.empty() ? std::string(stem) : std::string(stem) + "." + value;
  };
  const auto isPath = [](const std::string& value) {
    return value.find_first_of("\\/:") != std::string::npos;
  };
  for (const RealEntry& entry : entries) {
    const auto value = [&](const char* key) {
      const auto found = entry.values.find(key);
      return found == entry.values.end() ? std::string() : found->second;
    };
    if (!value("sim").empty() && !isPath(value("sim")))
      WriteFile(folder / (value("sim") + ".air"), "flight model");
    if (!isPath(value("model"))) {
      const fs::path model = folder / named("model", value("model"));
      fs::create_directories(model);
      WriteFile(model / "model.cfg", "[models]\nnormal=placeholder\n");
      WriteFile(model / "placeholder.mdl", "model");
    }
    if (!value("texture").empty() && !isPath(value("texture"))) {
      fs::create_directories(folder / named("texture", value("texture")));
      WriteFile(folder / named("texture", value("texture")) / "placeholder.dds", "texture");
    }
    for (const char* stem : {"panel", "sound"})
      if (!isPath(value(stem))) fs::create_directories(folder / named(stem, value(stem)));
  }
}

// The shared folder's real aircraft files, each in its folder.
fs::path RealFiles() {
  return fs::path(EXAMPLE_AIRCRAFT).parent_path().parent_path().parent_path() / "shared" / "realworld";
}

std::vector<fs::path> RealFolders() {
  std::vector<fs::path> folders;
  if (fs::is_directory(RealFiles()))
    for (const auto& item : fs::directory_iterator(RealFiles()))
      if (fs::exists(item.path() / "aircraft.cfg")) folders.push_back(item.path());
  std::sort(folders.begin(), folders.end());
  return folders;
}

// A real aircraft laid out under planes as it works: its folder, its
// entries, the headers it gives twice and the warnings it truly earns
// alone (titles and headers given twice in it).
struct RealAircraft {
  fs::path folder;
  std::vector<RealEntry> entries;
  int headersTwice = 0;
  int warnings = 0;
};

RealAircraft LayOutReal(const fs::path& real, const fs::path& planes) {
  const std::string text = ReadFile(real / "aircraft.cfg");
  RealAircraft aircraft;
  aircraft.folder = planes / real.filename();
  aircraft.entries = RealEntries(text, aircraft.headersTwice);
  fs::create_directories(aircraft.folder);
  WriteFile(aircraft.folder / "aircraft.cfg", text);
  LayOut(aircraft.folder, aircraft.entries);
  std::map<std::string, int> own;
  aircraft.warnings = aircraft.headersTwice;
  for (const RealEntry& entry : aircraft.entries)
    if (own[Lower(entry.title)]++ > 0) ++aircraft.warnings;
  return aircraft;
}

std::string Summary(int errors, int warnings) {
  return "check: " + Counted(errors, "error") + ", " + Counted(warnings, "warning") + "\n";
}

TEST(CheckAircraft, FindsNoFaultInRealAircraftThatWork) {
  if (RealFolders().empty()) GTEST_SKIP() << "no real aircraft files at " << RealFiles();
  TempFolder temp;
  const fs::path planes = temp.Path() / "SimObjects" / "Airplanes";
  std::map<std::string, int> titlesSeen;  // across all of them, without regard to case
  int scopeWarnings = 0;
  std::vector<RealAircraft> aircraft;
  for (const fs::path& real : RealFolders()) {
    aircraft.push_back(LayOutReal(real, planes));
    ASSERT_FALSE(aircraft.back().entries.empty()) << real;
    for (const RealEntry& entry : aircraft.back().entries)
      if (titlesSeen[Lower(entry.title)]++ > 0) ++scopeWarnings;
    scopeWarnings += aircraft.back().headersTwice;
  }
  ASSERT_GE(aircraft.size(), 29u);
  const auto before = TreeBytes(temp.Path());
  for (const RealAircraft& one : aircraft) {
    const Printed printed = RunCheckProgram(CHECK_PROGRAM, {one.folder.string()}, false);
    EXPECT_EQ(printed.out.substr(printed.out.rfind("check:")), Summary(0, one.warnings)) << one.folder << "\n"
                                                                                         << printed.out;
  }
  const Printed all = RunCheckProgram(CHECK_PROGRAM, {temp.Path().string()}, false);
  EXPECT_EQ(all.out.substr(all.out.rfind("check:")), Summary(0, scopeWarnings)) << all.out;
  EXPECT_EQ(TreeBytes(temp.Path()), before);
}

// The same real aircraft, each broken one way as users break them: check
// must find exactly that, on top of what the aircraft earns unbroken.
struct RealBreak {
  std::string why;
  // Breaks the aircraft; gives the findings that check must print, each
  // the end of a line that starts with the file it names ("{cfg}" for
  // aircraft.cfg at some line, "{jet}" for the aircraft's folder); none
  // where the aircraft offers nothing to break so.
  std::function<std::vector<std::string>(const RealAircraft&)> breakIt;
  bool errors;  // each finding an error, or else a warning
};
void PrintTo(const RealBreak& b, std::ostream* os) { *os << b.why; }

// The folder named by key of the first entry that names one beside
// aircraft.cfg in plain letters, removed: a finding for each entry that
// names it, without regard to case.
std::vector<std::string> RemoveFirstFolder(const RealAircraft& a, const char* key, bool emptyNames,
                                           const char* outcome) {
  std::string value;
  bool found = false;
  std::vector<std::string> findings;
  for (std::size_t number = 0; number < a.entries.size(); ++number) {
    const auto it = a.entries[number].values.find(key);
    const std::string mine = it == a.entries[number].values.end() ? "" : it->second;
    const bool plain = std::all_of(mine.begin(), mine.end(), [](char c) {
      return c > 0x20 && c < 0x7F && c != '\\' && c != '/' && c != ':';
    });
    if (!found && plain && (emptyNames || !mine.empty())) {
      value = mine;
      found = true;
    }
    if (found && (emptyNames || !mine.empty()) && Lower(mine) == Lower(value)) {
      findings.push_back("{cfg}: error: '" + std::string(key) + "' of [fltsim." + std::to_string(number) +
                         "] is '" + mine + "', but the aircraft's folder holds no folder " +
                         (mine.empty() ? std::string(key) : std::string(key) + "." + mine) + ": " + outcome);
    }
  }
  if (found) fs::remove_all(a.folder / (value.empty() ? std::string(key) : std::string(key) + "." + value));
  return findings;
}

const std::vector<RealBreak>& RealBreaks() {
  static const std::vector<RealBreak> breaks{
      {"a texture folder deleted by hand",
       [](const RealAircraft& a) {
         return RemoveFirstFolder(a, "texture", false, "the entry would show without its textures");
       },
       true},
      {"a model folder deleted by hand",
       [](const RealAircraft& a) {
         return RemoveFirstFolder(a, "model", true, "the aircraft would not load");
       },
       true},
      {"a livery unpacked one level too deep",
       [](const RealAircraft& a) {
         const fs::path livery = a.folder / "RedLivery" / "texture.Red";
         fs::create_directories(livery);
         WriteFile(livery / "livery.ini", "[fltsim.0]\r\ntitle=Red\r\ntexture=Red\r\n");
         WriteFile(livery / "placeholder.dds", "texture");
         return std::vector<std::string>{
             "{jet}/RedLivery/texture.Red/livery.ini: warning: this livery is unpacked one level too deep, "
             "inside RedLivery: setup and the simulator find a livery's folder only beside aircraft.cfg; "
             "move "
             "texture.Red up into {jet}, then start setup in it"};
       },
       false},
      {"a livery left packed",
       [](const RealAircraft& a) {
         WriteFile(a.folder / "RedLivery.zip",
                   std::string("PK\3\4 packed texture.Red/livery.ini \0 bytes", 43));
         return std::vector<std::string>{
             "{jet}/RedLivery.zip: warning: this archive holds a livery (livery.ini), which the simulator "
             "never reads packed: unpack it into {jet}, so that the livery's folder lies beside "
             "aircraft.cfg, "
             "then start setup in it"};
       },
       false},
      {"a livery's livery.ini saved in UTF-16",
       [](const RealAircraft& a) {
         const fs::path livery = a.folder / "texture.UnpackedRed";
         fs::create_directories(livery);
         WriteFile(livery / "livery.ini", std::string("\xFF\xFE[\0f\0]\0", 8));
         WriteFile(livery / "placeholder.dds", "texture");
         return std::vector<std::string>{
             "{jet}/texture.UnpackedRed/livery.ini: error: livery.ini is not 8-bit text (UTF-16, or NUL "
             "bytes), which setup refuses: save it as plain text; the livery was not held against "
             "aircraft.cfg "
             "(check its folder for more)"};
       },
       true},
  };
  return breaks;
}

class RealAircraftBroken : public testing::TestWithParam<RealBreak> {};

TEST_P(RealAircraftBroken, FindsExactlyThatBreak) {
  if (RealFolders().empty()) GTEST_SKIP() << "no real aircraft files at " << RealFiles();
  const RealBreak& b = GetParam();
  for (const fs::path& real : RealFolders()) {
    TempFolder temp;
    const RealAircraft aircraft = LayOutReal(real, temp.Path() / "SimObjects" / "Airplanes");
    const std::vector<std::string> findings = b.breakIt(aircraft);
    if (findings.empty()) continue;
    const auto before = TreeBytes(temp.Path());
    const Printed printed = RunCheckProgram(CHECK_PROGRAM, {aircraft.folder.string()}, false);
    const int count = static_cast<int>(findings.size());
    EXPECT_EQ(printed.out.substr(printed.out.rfind("check:")),
              Summary(b.errors ? count : 0, aircraft.warnings + (b.errors ? 0 : count)))
        << real << "\n"
        << printed.out;
    const std::vector<std::string> lines = LinesOf(printed.out);
    const std::string config = (aircraft.folder / "aircraft.cfg").string();
    for (std::string finding : findings) {
      std::string start = aircraft.folder.string();
      if (finding.rfind("{cfg}", 0) == 0) {
        start = config + ":";
        finding.erase(0, 5);
      } else {
        finding.erase(0, 5);
        finding = aircraft.folder.string() + finding;
      }
      for (std::size_t at; (at = finding.find("{jet}")) != std::string::npos;)
        finding.replace(at, 5, aircraft.folder.string());
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) {
                                return line.rfind(start, 0) == 0 && line.size() >= finding.size() &&
                                       line.compare(line.size() - finding.size(), finding.size(), finding) ==
                                           0;
                              }))
          << real << ": no line\n  " << finding << "\nin\n"
          << printed.out;
    }
    EXPECT_EQ(TreeBytes(temp.Path()), before) << real;
  }
}

INSTANTIATE_TEST_SUITE_P(Breaks, RealAircraftBroken, testing::ValuesIn(RealBreaks()),
                         [](const testing::TestParamInfo<RealBreak>& info) {
                           return CaseName(info.param.why);
                         });

}  // namespace
