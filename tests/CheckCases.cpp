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

void Remove(const fs::path& path) { fs::remove_all(path); }

void Append(const fs::path& file, const std::string& text) { WriteFile(file, ReadFile(file) + text); }

}  // namespace

CheckTree::CheckTree() {
  fs::create_directories(liveryFolder);
  WriteFile(Config(), kJet);
  WriteFile(aircraftFolder / "Jet.air", "flight model");
  for (const char* folder : {"model", "model.2D", "panel", "sound", "texture.White", "texture.Blue"}) {
    fs::create_directory(aircraftFolder / folder);
    WriteFile(aircraftFolder / folder / "placeholder.txt", folder);
  }
  WriteFile(Livery(), CheckLivery());
  WriteFile(liveryFolder / "Jet_T.dds", "texture");
  fs::create_directories(otherAircraft);
  WriteFile(otherAircraft / "aircraft.cfg", "[fltsim.0]\ntitle=Prop Yellow\n");
}

std::string CheckLivery(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::map<std::string, std::string> values = kRed;
  for (const auto& [key, value] : changes) values[key] = value;
  return "[fltsim.0]\n" + KeyLines(values);
}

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
         WriteFile(t.Livery(), CheckLivery({{"description", std::string(1100, 'd')}}));
       },
       {"{livery}:16: error: the value of 'description' has 1100 characters: a read gives back only its "
        "first "
        "1023"},
       1,
       0},
      {"blanks and quotes that a read takes off",
       [](CheckTree& t) {
         WriteFile(t.Livery(), CheckLivery({{"ui_manufacturer", "\"Example\""}, {"description", "red  "}}));
       },
       {"{livery}:13: note: the value of 'ui_manufacturer' is in quotes: it reads back without them",
        "{livery}:16: note: the value of 'description' ends in blanks: it reads back without them"},
       0,
       0},
      {"a letter that the aircraft's code page lacks",
       [](CheckTree& t) {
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
         const fs::path renamed = t.aircraftFolder / "RedLivery";
         fs::rename(t.liveryFolder, renamed);
         t.liveryFolder = renamed;
       },
       {"{livery}:7: error: 'texture' is 'Red', but the aircraft's folder holds no folder texture.Red: the "
        "livery would show without its textures; this folder holds images, but the simulator reads them from "
        "texture.Red, not from here: name this folder texture.Red"},
       1,
       0},
      {"no panel and no sound",
       [](CheckTree& t) {
         Remove(t.aircraftFolder / "panel");
         Remove(t.aircraftFolder / "sound");
       },
       {"{livery}:5: warning: 'panel' is '', but the aircraft's folder holds no folder panel",
        "{livery}:6: warning: 'sound' is '', but the aircraft's folder holds no folder sound"},
       0,
       2},
      {"a warning with strict",
       [](CheckTree& t) { Remove(t.aircraftFolder / "panel"); },
       {"{livery}:5: warning: 'panel' is '', but the aircraft's folder holds no folder panel"},
       0,
       1,
       {"--strict"},
       1},
      {"another livery's entry under this livery's title",
       [](CheckTree& t) { Append(t.Config(), "[fltsim.2]\ntitle=Jet Red Full\ntexture=Blue\n"); },
       {"{aircraft}:13: error: [fltsim.2] carries this livery's title 'Jet Red Full' with 'texture' 'Blue', "
        "not 'Red': setup would take another livery's entry over"},
       1,
       0},
      {"the livery registered already",
       [](CheckTree& t) {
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
      {"the livery's title in another aircraft",
       [](CheckTree& t) { Append(t.otherAircraft / "aircraft.cfg", "[fltsim.1]\ntitle=Jet Red 2D\n"); },
       {"{other}:3: warning: [fltsim.1] of this aircraft has the livery's title 'Jet Red 2D': a title must "
        "be "
        "unique among all the simulator's aircraft"},
       0,
       1},
  };
  return cases;
}

namespace {

// Every file's bytes, by its name in the tree; folders by name alone.
std::map<std::string, std::string> TreeBytes(const fs::path& root) {
  std::map<std::string, std::string> bytes;
  for (const std::string& name : ListTree(root))
    bytes[name] = fs::is_regular_file(root / name) ? ReadFile(root / name) : "(folder)";
  return bytes;
}

std::vector<std::string> LinesOf(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Counted(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

void ExpectCheckFinds(const Program& program, const CheckCase& c,
                      const std::function<std::string(const fs::path&)>& pathOf) {
  CheckTree tree;
  c.arrange(tree);
  const auto before = TreeBytes(tree.temp.Path());
  TempFolder output;
  const fs::path printed = output.Path() / "out.txt";
  std::vector<std::string> args(program.runner.begin(), program.runner.end());
  args.push_back(program.built.string());
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(pathOf(tree.liveryFolder));
  std::string errors;
  const int code = RunProgram(
      args.front(), std::vector<std::string>(args.begin() + 1, args.end()), output.Path(),
      [&] {
        // Standard input is no console: the Windows program never waits for Enter.
        const int none = open("/dev/null", O_RDONLY);
        const int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(none, 0);
        dup2(out, 1);
      },
      &errors);
  const std::vector<std::string> lines = LinesOf(ReadFile(printed));
  std::ostringstream shown;
  for (const std::string& line : lines) shown << "  " << line << "\n";

  EXPECT_EQ(code, c.exit) << c.why << "\n" << shown.str() << errors;
  EXPECT_EQ(errors, "") << c.why;
  const std::pair<std::string, std::string> names[] = {
      {"{livery}", pathOf(tree.liveryFolder / "livery.ini")},
      {"{aircraft}", pathOf(tree.Config())},
      {"{other}", pathOf(tree.otherAircraft / "aircraft.cfg")}};
  for (std::string expected : c.expected) {
    for (const auto& [name, path] : names)
      if (const std::size_t at = expected.find(name); at != std::string::npos)
        expected.replace(at, name.size(), path);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
        << c.why << ": no line\n  " << expected << "\nin\n"
        << shown.str();
  }
  const std::string summary = "check: " + Counted(c.errors, "error") + ", " + Counted(c.warnings, "warning");
  EXPECT_EQ(lines.empty() ? "" : lines.back(), summary) << c.why << "\n" << shown.str();
  EXPECT_EQ(TreeBytes(tree.temp.Path()), before) << c.why << ": the tree changed";
}
