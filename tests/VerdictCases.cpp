/*
 * Builds the table of livery states that check is tested against: each case has a name, an arrange
 * function applied to the livery folder, the first line check should print, and its exit code. The
 * arrange functions put the livery into its state with three helpers. SetTexture changes
 * livery.ini's texture, RunSetupIn registers the livery by running the Linux setup from its
 * folder, and RegisteredThenEdited registers it and then edits aircraft.cfg by hand. Several
 * arranges edit files after setup has run, so each depends on setup's output holding [fltsim.3]
 * and [fltsim.4] and on the fixture texts named in their find calls.
 */
#include "VerdictCases.h"

#include <string>

#include "LiveryRun.h"

namespace {

// livery.ini's texture line given another value.
void SetTexture(const fs::path& livery, const std::string& value) {
  std::string ini = ReadFile(livery / "livery.ini");
  // 11 is the length of "texture=Red"; livery.ini must hold that text, for a find of npos makes
  // replace throw std::out_of_range.
  ini.replace(ini.find("texture=Red"), 11, "texture=" + value);
  WriteFile(livery / "livery.ini", ini);
}

void RunSetupIn(const fs::path& livery) {
  fs::copy_file(SETUP_PROGRAM, livery / "setup");
  // Started from "/", so setup must find the livery from its own path, not the working folder; it
  // must end with 0, and is removed again so that the folder holds the livery alone.
  ASSERT_EQ(RunProgram(livery / "setup", {}, "/"), 0);
  fs::remove(livery / "setup");
}

// The livery registered by setup into [fltsim.3] and [fltsim.4], then its
// aircraft.cfg edited by hand: the entry under header taken out whole (the
// one after it moved down into its number, as uninstall moves it), or one
// of its values given another.
void RegisteredThenEdited(const fs::path& livery, const std::string& gone, const std::string& staleIn = "") {
  RunSetupIn(livery);
  const fs::path config = livery.parent_path() / "aircraft.cfg";
  std::string text = ReadFile(config);
  if (!staleIn.empty()) {
    // The first ui_variation after staleIn's header is replaced up to its line end, so that
    // entry's value no longer matches livery.ini.
    const std::size_t at = text.find("ui_variation=", text.find(staleIn));
    text.replace(at, text.find('\n', at) - at, "ui_variation=Faded");
  }
  if (!gone.empty()) {
    const std::size_t at = text.find(gone);
    // The entry runs from its header to just past the line end before the next header, or to the
    // end of the text where none follows.
    const std::size_t next = text.find("\n[", at);
    text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
    // 10 is the length of "[fltsim.4]". With [fltsim.3] taken out, [fltsim.4] is renumbered to 3;
    // with [fltsim.4] taken out, none is left and nothing moves.
    if (const std::size_t moved = text.find("[fltsim.4]"); moved != std::string::npos)
      text.replace(moved, 10, "[fltsim.3]");
  }
  WriteFile(config, text);
}

}  // namespace

const std::vector<VerdictCase>& VerdictCases() {
  // Built once, on the first call; the arrange lambdas capture nothing, so the cases stay valid
  // for the whole run.
  static const std::vector<VerdictCase> cases{
      VerdictCase{"not registered yet", [](const fs::path&) {},
                  "check: the livery is not registered yet: start setup in this folder, which registers it"},
      VerdictCase{
          "registered", RunSetupIn,
          "check: the livery is registered, in [fltsim.3] and [fltsim.4] of {aircraft}: the simulator "
          "will list it"},
      VerdictCase{
          "registered with older values",
          [](const fs::path& livery) {
            RunSetupIn(livery);
            std::string ini = ReadFile(livery / "livery.ini");
            // 13 is the length of "ui_variation=", so "Crimson " goes in front of the old value:
            // livery.ini now asks for a value that the registered entries lack.
            ini.replace(ini.find("ui_variation="), 13, "ui_variation=Crimson ");
            WriteFile(livery / "livery.ini", ini);
          },
          "check: the livery is registered with older values: start setup in this folder, which brings "
          "them up to date"},
      // The white livery's entry under this livery's full title: setup
      // would refuse it, and brought up to date it would lose the white.
      VerdictCase{"another livery's entry under its title",
                  [](const fs::path& livery) {
                    const fs::path config = livery.parent_path() / "aircraft.cfg";
                    std::string text = ReadFile(config);
                    // 23 is the length of "title=Example Jet White"; the white entry keeps its
                    // White texture but takes the red livery's full title.
                    text.replace(text.find("title=Example Jet White"), 23, "title=Example Jet Red Full");
                    WriteFile(config, text);
                  },
                  "check: the livery will not show as it should: [fltsim.0] carries this livery's title "
                  "'Example Jet Red Full' with 'texture' 'White', not 'Red', and the aircraft's folder holds "
                  "texture.White: the entry is that livery's, and setup would end with 9 and change nothing; "
                  "give this livery a title of its own in its livery.ini",
                  kCheckFailed},
      VerdictCase{"will not show",
                  [](const fs::path& livery) { fs::remove(livery.parent_path() / "ExampleJet.air"); }, ""},
      // What a warning changes of what the simulator shows is said there too.
      VerdictCase{
          "registered in another's paint",
          [](const fs::path& livery) {
            // The texture is changed before setup, so the registered entries carry Blue too.
            SetTexture(livery, "Blue");
            RunSetupIn(livery);
          },
          "check: the livery is registered, in [fltsim.3] and [fltsim.4] of {aircraft}: the simulator "
          "will list it, but it would show in the paint of texture.Blue, not its own: set "
          "texture=Red in its livery.ini"},
      VerdictCase{"not registered yet, in another's paint",
                  [](const fs::path& livery) { SetTexture(livery, "Blue"); },
                  "check: the livery is not registered yet: start setup in this folder, which registers it; "
                  "but it would show in the paint of texture.Blue, not its own: set texture=Red in its "
                  "livery.ini"},
      VerdictCase{
          "registered, its title shown by another aircraft",
          [](const fs::path& livery) {
            RunSetupIn(livery);
            // A sibling aircraft folder beside this one, whose only entry carries the livery's
            // full title.
            const fs::path prop = livery.parent_path().parent_path() / "Prop";
            fs::create_directories(prop);
            WriteFile(prop / "aircraft.cfg", "[fltsim.0]\ntitle=Example Jet Red Full\n");
          },
          "check: the livery is registered, in [fltsim.3] and [fltsim.4] of {aircraft}: the simulator "
          "will list it, but another aircraft shows an entry of its title, and the simulator may "
          "show that one in its place: give the livery a title of its own in its livery.ini"},
      VerdictCase{
          "registered, its title given twice in the aircraft",
          [](const fs::path& livery) {
            RunSetupIn(livery);
            const fs::path config = livery.parent_path() / "aircraft.cfg";
            // Appended after setup, so [fltsim.5] repeats the 2D-only entry's title and values.
            WriteFile(config, ReadFile(config) +
                                  "[fltsim.5]\ntitle=Example Jet Red 2D\nsim=ExampleJet\n"
                                  "model=2D\ntexture=Red\n");
          },
          "check: the livery is registered, in [fltsim.3] and [fltsim.4] of {aircraft}: the simulator "
          "will list it, but another entry of the aircraft carries its title, and the simulator "
          "shows only one of them: give the livery a title of its own in its livery.ini"},
      VerdictCase{
          "registered, in its full variant only",
          [](const fs::path& livery) {
            RunSetupIn(livery);
            // Removed after registration: the entries stay and only their model folder is gone.
            fs::remove_all(livery.parent_path() / "model.2D");
          },
          "check: the livery is registered, in [fltsim.3] and [fltsim.4] of {aircraft}: the simulator "
          "will list it in its full variant only: the aircraft's folder holds no model.2D, so its "
          "2D-only entry would not load"},
      // Registered in part, or one entry out of date: setup has an entry
      // to write, so the simulator does not list the livery as it is
      // meant, and the verdict never says that it will.
      VerdictCase{"registered in part, its 2D-only entry gone",
                  [](const fs::path& livery) { RegisteredThenEdited(livery, "[fltsim.4]"); },
                  "check: the livery is not registered yet: start setup in this folder, which registers it"},
      VerdictCase{"registered in part, its full entry gone",
                  [](const fs::path& livery) { RegisteredThenEdited(livery, "[fltsim.3]"); },
                  "check: the livery is not registered yet: start setup in this folder, which registers it"},
      VerdictCase{"registered, its 2D-only entry out of date",
                  [](const fs::path& livery) { RegisteredThenEdited(livery, "", "[fltsim.4]"); },
                  "check: the livery is registered with older values: start setup in this folder, which "
                  "brings them up to date"},
      VerdictCase{"registered, its full entry out of date",
                  [](const fs::path& livery) { RegisteredThenEdited(livery, "", "[fltsim.3]"); },
                  "check: the livery is registered with older values: start setup in this folder, which "
                  "brings them up to date"},
      VerdictCase{"registered in part, the entry left out of date",
                  [](const fs::path& livery) { RegisteredThenEdited(livery, "[fltsim.4]", "[fltsim.3]"); },
                  "check: the livery is not registered yet: start setup in this folder, which registers it"},
      // Started inside a zip, the program stands alone in a folder of its own.
      VerdictCase{"started alone",
                  [](const fs::path& livery) {
                    // With neither livery.ini nor aircraft.cfg, check stands in a folder as bare
                    // as a zip's.
                    fs::remove(livery / "livery.ini");
                    fs::remove(livery.parent_path() / "aircraft.cfg");
                  },
                  "check: this folder holds no livery.ini, so check was started away from its livery (as "
                  "from inside a zip): unpack the whole livery folder into the aircraft's folder, the one "
                  "that holds aircraft.cfg, then start check in it",
                  kCheckFailed}};
  // The same vector on every call, so tests may keep references to its cases.
  return cases;
}
