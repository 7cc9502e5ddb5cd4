// The entry that a livery's author wrote for aircraft.cfg, found in the
// texts beside a texture folder that no entry names: texts as authors write
// them, one at a time; trees of texts, where the entry is refused or taken
// once; and real texts as they were published.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "AuthorEntries.h"
#include "TestSupport.h"

namespace {

using author_entries::AuthorEntry;
using author_entries::AuthorTexts;
using author_entries::EntriesInText;
using author_entries::EntrySearch;
using author_entries::FindAuthorEntry;
using author_entries::NamesFolder;
using author_entries::Outcome;

using Lines = std::vector<std::string>;

// The UTF-8 mark, put before a text's first line. Together with the drawn test below, a text that
// starts with it is expected to read as UTF-8 even when all of its other bytes are ASCII.
const std::string kMark = "\xEF\xBB\xBF";

// Lines joined with end, each ended so.
std::string Text(const Lines& lines, const std::string& end = "\r\n") {
  // Every line, the last one included, gets end, so Text({"a", "b"}) gives "a\r\nb\r\n" and an
  // empty list gives "". A text with mixed line ends, or with no end on its last line, has to be
  // spelled out by hand instead.
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The entries of text that name folder.
std::vector<AuthorEntry> EntriesFor(const std::string& text, const std::string& folder) {
  // EntriesInText's result is a temporary that lives for the whole loop, so its entries can be
  // taken by non-const reference and moved into found.
  std::vector<AuthorEntry> found;
  for (AuthorEntry& entry : EntriesInText(text))
    if (NamesFolder(entry, folder)) found.push_back(std::move(entry));
  return found;
}

// One text as an author writes it, and what it holds for one folder: the
// entry's header line, its lines as written and its title, or nothing.
struct TextCase {
  // Both the printed name of the case and, through CaseName, part of the test's name.
  std::string why;
  std::string text;
  std::string folder;
  std::size_t line;  // 0: the text holds no entry for the folder
  // The header line, then each line up to the entry's last key line exactly as written: blank and
  // comment lines between keys included, and those behind the last key left out.
  Lines lines;
  std::string title;
  // CodePage by default, so the plain ASCII cases need not set it. Only texts that read as UTF-8
  // name Utf8.
  TextEncoding encoding = TextEncoding::CodePage;
};

// Keys without a header. The title differs from the folder's name, so a test can tell the title
// from the texture it checks.
const Lines kBlue = {"title=Example Jet Blue Skies", "sim=ExampleJet", "model=", "texture=Blue"};

Lines With(const std::string& header, const Lines& keys) {
  // The header comes first, then the keys. Each case builds both its text and its expected lines
  // from the same With call, so the two match line for line.
  Lines lines{header};
  lines.insert(lines.end(), keys.begin(), keys.end());
  return lines;
}

std::vector<TextCase> TextCases() {
  std::vector<TextCase> cases;
  // Each placeholder for the number, and numbers, one of them surely taken.
  for (const char* header : {"[fltsim.X]",
                             "[fltsim.x]",
                             "[fltsim.XX]",
                             "[fltsim.xxx]",
                             "[fltsim.N]",
                             "[fltsim.n]",
                             "[fltsim.#]",
                             "[fltsim.?]",
                             "[fltsim.]",
                             "[fltsim.0]",
                             "[fltsim.17]",
                             "[FLTSIM.XX]",
                             "  [ fltsim.X ]  ",
                             "[fltsim.X]   <-- replace X with the next number",
                             "[fltsim.X",
                             "[fltsim.X+1]",
                             "[fltsim.N+12]",
                             "[fltsim.%]",
                             "[FLTSIM.{AIRCRAFT_INDEX}]",
                             "[fltsim.<next number>]"})
    cases.push_back({std::string("the header ") + header, Text(With(header, kBlue)), "texture.Blue", 1,
                     With(header, kBlue), "Example Jet Blue Skies"});
  // Each of these is expected to start no entry: a placeholder with more behind it, a "+" with
  // nothing after it, braces that are empty, unclosed or hold other text, a word, no dot, a
  // negative number, another section, no brackets, or another section name before the dot. Yet
  // "[fltsim.X+1]", "[fltsim.X" and "[FLTSIM.{AIRCRAFT_INDEX}]" above do count.
  for (const char* header : {"[fltsim.X1]", "[fltsim.XN]", "[fltsim.X+]", "[fltsim.X+Y]", "[fltsim.+1]",
                             "[fltsim.{}]", "[fltsim.{X]", "[fltsim.{a=b}]", "[fltsim.one]", "[fltsim]",
                             "[fltsim.-1]", "[General]", "fltsim.X", "[sim.X]"})
    cases.push_back(
        {std::string("no entry's header ") + header, Text(With(header, kBlue)), "texture.Blue", 0, {}, ""});

  cases.push_back({"prose before and after, set apart by blank lines",
                   Text({"Example Jet in Blue Skies colours, freeware.", "", "Add this to aircraft.cfg,",
                         "renumbering X:", "", "[fltsim.X]", "title=Blue", "texture=Blue", "", "Enjoy!",
                         "Visit www.example.com/?page=2"}),
                   "texture.Blue",
                   6,
                   {"[fltsim.X]", "title=Blue", "texture=Blue"},
                   "Blue"});
  // A prose line ends the entry even with no blank line before it.
  cases.push_back({"prose right behind the last key",
                   Text({"[fltsim.X]", "title=Blue", "texture=Blue", "Copy the folder texture.Blue first."}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title=Blue", "texture=Blue"},
                   "Blue"});
  // Once the prose line after the blank has ended the entry, a key line behind it is not taken in.
  cases.push_back(
      {"a web address with a query behind a blank line is prose",
       Text({"[fltsim.X]", "title=Blue", "texture=Blue", "", "http://www.example.com/?id=7", "atc_id=N1"}),
       "texture.Blue",
       1,
       {"[fltsim.X]", "title=Blue", "texture=Blue"},
       "Blue"});
  // The line holds "=", but words stand before the key, so the line reads as prose and ends the
  // entry.
  cases.push_back({"words before an equals sign are prose",
                   Text({"[fltsim.X]", "title=Blue", "texture=Blue", "Note: set atc_heavy = 1 for the -300"}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title=Blue", "texture=Blue"},
                   "Blue"});
  // Comment lines between keys stay in the entry's lines. The comment behind the last key, the
  // blank line and the next comment do not.
  cases.push_back({"comments inside kept as written, the trailing ones left",
                   Text({"[fltsim.X]", "title=Blue", "; the paint", "  // as the real one", "texture=Blue",
                         "; end of entry", "", "// next"}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title=Blue", "; the paint", "  // as the real one", "texture=Blue"},
                   "Blue"});
  // The two blank lines are kept because key lines follow them; the prose behind the last blank is
  // not.
  cases.push_back(
      {"keys set apart in groups by blank lines belong",
       Text({"[fltsim.X]", "title=Blue", "texture=Blue", "", "", "atc_airline=BLUE", "atc_parking_codes=BLU",
             "", "Happy landings"}),
       "texture.Blue",
       1,
       {"[fltsim.X]", "title=Blue", "texture=Blue", "", "", "atc_airline=BLUE", "atc_parking_codes=BLU"},
       "Blue"});
  // The lines are kept exactly as written, but the title is read with its quotes and the comment
  // behind it taken off.
  cases.push_back({"a texture in quotes with a comment behind",
                   Text({"[fltsim.X]", "title = \"Blue Skies\" ; as listed",
                         "texture = \"Blue\" ; texture folder", "model=\"\""}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title = \"Blue Skies\" ; as listed", "texture = \"Blue\" ; texture folder",
                    "model=\"\""},
                   "Blue Skies"});
  // The value is trimmed of blanks and tabs, and its lower-case "blue" still names texture.Blue.
  cases.push_back({"a texture with a double-slash comment and blanks",
                   Text({"[fltsim.x]", "  title=Blue  ", "\ttexture =\tblue // paint"}),
                   "texture.Blue",
                   1,
                   {"[fltsim.x]", "  title=Blue  ", "\ttexture =\tblue // paint"},
                   "Blue"});
  cases.push_back({"the folder named in other letter cases",
                   Text({"[fltsim.X]", "title=Blue", "texture=bLUE"}),
                   "TEXTURE.blue",
                   1,
                   {"[fltsim.X]", "title=Blue", "texture=bLUE"},
                   "Blue"});
  // "texture=" with an empty value names the bare folder "texture", while the next case, with no
  // texture key at all, names none.
  cases.push_back({"an empty texture names the folder texture",
                   Text({"[fltsim.X]", "title=Plain", "texture="}),
                   "texture",
                   1,
                   {"[fltsim.X]", "title=Plain", "texture="},
                   "Plain"});
  cases.push_back({"no texture key names no folder",
                   Text({"[fltsim.X]", "title=Plain", "model="}),
                   "texture",
                   0,
                   {},
                   ""});
  cases.push_back(
      {"an entry that names another folder", Text(With("[fltsim.X]", kBlue)), "texture.Red", 0, {}, ""});
  cases.push_back({"a texture that is a path names no folder here",
                   Text({"[fltsim.X]", "title=Blue", "texture=..\\Other\\texture.Blue"}),
                   "texture.Blue",
                   0,
                   {},
                   ""});
  // Only the first texture key is read, so this entry names texture.Red and nothing is found for
  // texture.Blue.
  cases.push_back({"the first of two texture keys counts",
                   Text({"[fltsim.X]", "title=Blue", "texture=Red", "texture=Blue"}),
                   "texture.Blue",
                   0,
                   {},
                   ""});
  cases.push_back({"a header without a key line is no entry",
                   Text({"[fltsim.X]", "", "[fltsim.X]", "title=Blue", "texture=Blue"}),
                   "texture.Blue",
                   3,
                   {"[fltsim.X]", "title=Blue", "texture=Blue"},
                   "Blue"});
  // A header has to stand on its own line; inside a sentence it starts nothing, so the keys after
  // it belong to no entry.
  cases.push_back({"a header inside prose is no header",
                   Text({"Paste the [fltsim.X] section below", "title=Blue", "texture=Blue"}),
                   "texture.Blue",
                   0,
                   {},
                   ""});
  cases.push_back(
      {"the second of several entries",
       Text({"[fltsim.X]", "title=Red", "texture=Red", "", "[fltsim.X+1]", "title=Green", "texture=Green", "",
             "[fltsim.X]", "title=Blue", "texture=Blue", "", "[fltsim.X]", "title=White", "texture=White"}),
       "texture.Blue",
       9,
       {"[fltsim.X]", "title=Blue", "texture=Blue"},
       "Blue"});
  cases.push_back({"an entry ends at the next section",
                   Text({"[fltsim.X]", "title=Blue", "texture=Blue", "[General]", "atc_type=JET"}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title=Blue", "texture=Blue"},
                   "Blue"});
  cases.push_back({"LF line ends", Text(With("[fltsim.X]", kBlue), "\n"), "texture.Blue", 1,
                   With("[fltsim.X]", kBlue), "Example Jet Blue Skies"});
  cases.push_back({"CR line ends", Text(With("[fltsim.X]", kBlue), "\r"), "texture.Blue", 1,
                   With("[fltsim.X]", kBlue), "Example Jet Blue Skies"});
  cases.push_back({"mixed line ends and no end on the last line",
                   "Readme\r\n\n[fltsim.X]\ntitle=Blue\r\ntexture=Blue",
                   "texture.Blue",
                   3,
                   {"[fltsim.X]", "title=Blue", "texture=Blue"},
                   "Blue"});
  cases.push_back({"UTF-8 with its mark, the header on the first line",
                   kMark + Text({"[fltsim.X]", "title=Caf\xC3\xA9 Bl\xC3\xA9", "texture=Blue"}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title=Caf\xC3\xA9 Bl\xC3\xA9", "texture=Blue"},
                   "Caf\xC3\xA9 Bl\xC3\xA9",
                   TextEncoding::Utf8});
  // With no mark, the text is still expected to read as UTF-8 from its bytes alone.
  cases.push_back({"UTF-8 without its mark",
                   Text({"Pr\xC3\xA9sentation", "[fltsim.X]", "title=\xC3\x89t\xC3\xA9", "texture=Blue"}),
                   "texture.Blue",
                   2,
                   {"[fltsim.X]", "title=\xC3\x89t\xC3\xA9", "texture=Blue"},
                   "\xC3\x89t\xC3\xA9",
                   TextEncoding::Utf8});
  // The literal is split in two because a hex escape takes every hex digit that follows, so
  // "\xE9e" would read as one escape and not as \xE9 followed by 'e'.
  cases.push_back({"code page 1252 with accented titles",
                   Text({"Livr\xE9"
                         "e de l'\xE9t\xE9",
                         "[fltsim.X]", "title=A\xE9ropostale \xC9t\xE9", "texture=Blue"}),
                   "texture.Blue",
                   2,
                   {"[fltsim.X]", "title=A\xE9ropostale \xC9t\xE9", "texture=Blue"},
                   "A\xE9ropostale \xC9t\xE9",
                   TextEncoding::CodePage});
  // The folder's name differs from the texture in the case of letters outside ASCII too, so the
  // match has to fold case beyond ASCII.
  cases.push_back({"a UTF-8 texture names its folder in other letter cases",
                   Text({"[fltsim.X]", "title=Summer", "texture=\xC3\xA9t\xC3\xA9"}),
                   "texture.\xC3\x89T\xC3\x89",
                   1,
                   {"[fltsim.X]", "title=Summer", "texture=\xC3\xA9t\xC3\xA9"},
                   "Summer",
                   TextEncoding::Utf8});
  // The texture is in the code page while the folder is listed in UTF-8, so the comparison must
  // bring both to one encoding first.
  cases.push_back({"a code page texture names a folder listed in UTF-8",
                   Text({"[fltsim.X]", "title=Summer", "texture=\xE9t\xE9"}),
                   "texture.\xC3\x89T\xC3\x89",
                   1,
                   {"[fltsim.X]", "title=Summer", "texture=\xE9t\xE9"},
                   "Summer",
                   TextEncoding::CodePage});
  return cases;
}

// googletest prints a parameter with this in a failure's message, so a case shows as its why and
// not as a dump of its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.why; }

class AuthorEntryText : public testing::TestWithParam<TextCase> {};

TEST_P(AuthorEntryText, FindsTheFoldersEntryAsWritten) {
  const TextCase& c = GetParam();
  const std::vector<AuthorEntry> found = EntriesFor(c.text, c.folder);
  if (c.line == 0) {
    // The message after EXPECT_TRUE is only built when the check fails, that is when found is not
    // empty, so front() has an entry to read there.
    EXPECT_TRUE(found.empty()) << found.front().at.line;
    return;
  }
  // ASSERT stops the test on a wrong count, so front() below always has an entry.
  ASSERT_EQ(found.size(), 1u);
  const AuthorEntry& entry = found.front();
  EXPECT_EQ(entry.at.line, c.line);
  EXPECT_EQ(entry.lines, c.lines);
  EXPECT_EQ(entry.title, c.title);
  EXPECT_EQ(entry.encoding, c.encoding);
}

INSTANTIATE_TEST_SUITE_P(Texts, AuthorEntryText, testing::ValuesIn(TextCases()),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           // The index keeps two names apart when two whys come out the same
                           // through CaseName.
                           return CaseName(info.param.why) + "_" + std::to_string(info.index);
                         });

// The values that the caller holds against the aircraft, as the simulator
// reads them: trimmed, the comment dropped, the quotes taken off, the
// first of a name given twice, each key without regard to case.
TEST(AuthorEntryValues, ReadAsTheSimulatorReadsThem) {
  // The title key is written in mixed case, sim is given twice, model carries a ";" comment, panel
  // is in single quotes and sound is empty.
  const std::vector<AuthorEntry> entries =
      EntriesInText(Text({"[fltsim.X]", "Title = \"Jet Blue\" // the livery", "SIM=Jet", "sim=Other",
                          "model = 2D ; light", "panel='Glass'", "sound=", "TEXTURE=Blue"}));
  ASSERT_EQ(entries.size(), 1u);
  const AuthorEntry& entry = entries.front();
  EXPECT_EQ(entry.title, "Jet Blue");
  EXPECT_EQ(entry.sim, "Jet");
  // " 2D ; light" reads as "2D": the blanks and the comment after ";" are dropped.
  EXPECT_EQ(entry.model, "2D");
  // Single quotes are taken off as well as double ones.
  EXPECT_EQ(entry.panel, "Glass");
  EXPECT_EQ(entry.sound, "");
  EXPECT_EQ(entry.texture, "Blue");
  EXPECT_TRUE(entry.hasTexture);
}

// A pack: one text, an entry for each of three folders, each folder its own.
TEST(AuthorEntryValues, APackGivesEachFolderItsOwn) {
  const std::string pack = Text({"Three liveries for the Example Jet.", "", "[fltsim.X]", "title=Jet Red",
                                 "texture=Red", "", "[fltsim.X]", "title=Jet Green", "texture=Green", "",
                                 "[fltsim.X]", "title=Jet Blue", "texture=Blue"});
  const std::map<std::string, std::pair<std::string, std::size_t>> expected = {
      {"texture.Red", {"Jet Red", 3}},
      {"texture.Green", {"Jet Green", 7}},
      {"texture.Blue", {"Jet Blue", 11}}};
  for (const auto& [folder, titleLine] : expected) {
    const std::vector<AuthorEntry> found = EntriesFor(pack, folder);
    ASSERT_EQ(found.size(), 1u) << folder;
    EXPECT_EQ(found.front().title, titleLine.first);
    EXPECT_EQ(found.front().at.line, titleLine.second);
    // Each entry is its header and two keys; the blank line before the next header does not belong
    // to it.
    EXPECT_EQ(found.front().lines.size(), 3u);
  }
}

// Where an entry stands, relative to the aircraft's folder, and its title.
struct Expected {
  std::string file;
  std::size_t line;
  std::string title;
  // Other places, as a file and a line, that hold the same entry as the one found.
  std::vector<std::pair<std::string, std::size_t>> copies = {};
};

// An aircraft's folder with its texts, the folder asked for, and what
// comes back.
struct TreeCase {
  std::string why;
  std::map<std::string, std::string> files;  // relative to the aircraft's folder
  std::string folder;
  Outcome outcome;
  std::vector<Expected> entries;
  // Texts that are named to the caller but were not read, as full paths, in the order the search
  // gives them.
  std::vector<std::string> unread = {};
};

// Written into every tree, so an aircraft.cfg always stands beside the texts. Its own entry names
// the bare folder "texture", and aircraft.cfg itself is never read as a text to paste.
const std::string kAircraft =
    Text({"[fltsim.0]", "title=Example Jet", "texture=", "", "[General]", "atc_type=JET"});
const std::string kBlueEntry = Text({"[fltsim.X]", "title=Jet Blue", "sim=Jet", "texture=Blue"});

std::vector<TreeCase> TreeCases() {
  std::vector<TreeCase> cases;
  cases.push_back({"in the texture folder itself",
                   {{"texture.Blue/readme.txt", Text({"Jet Blue, freeware", ""}) + kBlueEntry}},
                   "texture.Blue",
                   Outcome::Found,
                   {{"texture.Blue/readme.txt", 3, "Jet Blue"}}});
  cases.push_back({"in the aircraft's folder",
                   {{"Jet Blue readme.txt", kBlueEntry}},
                   "texture.Blue",
                   Outcome::Found,
                   {{"Jet Blue readme.txt", 1, "Jet Blue"}}});
  cases.push_back({"a pack's text in the aircraft's folder",
                   {{"pack.cfg", Text({"[fltsim.X]", "title=Jet Red", "texture=Red", "", "[fltsim.X+1]",
                                       "title=Jet Green", "texture=Green", "", "[fltsim.X+2]",
                                       "title=Jet Blue", "texture=Blue"})}},
                   "texture.Green",
                   Outcome::Found,
                   {{"pack.cfg", 5, "Jet Green"}}});
  // entry.ini is read too but names Red, so only the upper-case README.TXT counts for Blue.
  cases.push_back({"an ini text and a name in capitals",
                   {{"entry.ini", Text({"[fltsim.X]", "title=Jet Red", "texture=Red"})},
                    {"texture.Blue/README.TXT", kBlueEntry}},
                   "texture.Blue",
                   Outcome::Found,
                   {{"texture.Blue/README.TXT", 1, "Jet Blue"}}});
  // The texture folder's text is expected to be listed before the one in the aircraft's folder.
  cases.push_back({"two texts that give different entries",
                   {{"texture.Blue/readme.txt", kBlueEntry},
                    {"Blue.txt", Text({"Older notes", "[fltsim.X]", "title=Jet Blue 2019", "texture=Blue"})}},
                   "texture.Blue",
                   Outcome::DifferentTexts,
                   {{"texture.Blue/readme.txt", 1, "Jet Blue"}, {"Blue.txt", 2, "Jet Blue 2019"}}});
  // The two entries differ only by the "model=" line, so entries are compared on more than their
  // titles.
  cases.push_back({"two texts that differ in a key other than the title",
                   {{"a.txt", kBlueEntry},
                    {"b.txt", Text({"[fltsim.X]", "title=Jet Blue", "sim=Jet", "model=", "texture=Blue"})}},
                   "texture.Blue",
                   Outcome::DifferentTexts,
                   {{"a.txt", 1, "Jet Blue"}, {"b.txt", 1, "Jet Blue"}}});
  cases.push_back(
      {"the same entry in two texts, written apart",
       {{"texture.Blue/readme.txt",
         kMark + Text({"[fltsim.X]", "title = Jet Bl\xC3\xA9", "; the paint", "texture=Blue"})},
        {"Blue.txt",
         Text({"Paste this:", "[FLTSIM.12]", "TITLE=Jet Bl\xE9  ", "texture=Blue", "", "Thanks"}, "\n")}},
       "texture.Blue",
       Outcome::Found,
       {{"texture.Blue/readme.txt", 1, "Jet Bl\xC3\xA9", {{"Blue.txt", 2}}}}});
  cases.push_back(
      {"one text that holds the folder's entry twice",
       {{"readme.txt",
         kBlueEntry + "\r\n" + Text({"[fltsim.X]", "title=Jet Blue Night", "sim=Jet", "texture=Blue"})}},
       "texture.Blue",
       Outcome::TwiceInText,
       {{"readme.txt", 1, "Jet Blue"}, {"readme.txt", 6, "Jet Blue Night"}}});
  cases.push_back({"one text that holds both, another one of them",
                   {{"a.txt", Text({"[fltsim.X]", "title=Jet Blue Night", "texture=Blue"})},
                    {"b.txt", Text({"[fltsim.X]", "title=Jet Blue", "texture=Blue", "[fltsim.X]",
                                    "title=Jet Blue Night", "texture=Blue"})}},
                   "texture.Blue",
                   Outcome::TwiceInText,
                   {{"a.txt", 1, "Jet Blue Night", {{"b.txt", 4}}}, {"b.txt", 1, "Jet Blue"}}});
  cases.push_back({"the same entry twice in one text",
                   {{"readme.txt", kBlueEntry + kBlueEntry}},
                   "texture.Blue",
                   Outcome::Found,
                   {{"readme.txt", 1, "Jet Blue", {{"readme.txt", 5}}}}});
  cases.push_back({"an entry without a title",
                   {{"readme.txt", Text({"[fltsim.X]", "sim=Jet", "texture=Blue"})}},
                   "texture.Blue",
                   Outcome::NoTitle,
                   {{"readme.txt", 1, ""}}});
  // A title that reads as empty once its quotes and comment are taken off counts as no title.
  cases.push_back({"an entry whose title is empty",
                   {{"readme.txt", Text({"[fltsim.X]", "title= \"\" ; to fill in", "texture=Blue"})}},
                   "texture.Blue",
                   Outcome::NoTitle,
                   {{"readme.txt", 1, ""}}});
  cases.push_back({"a text whose entry names another folder",
                   {{"texture.Blue/readme.txt", Text({"[fltsim.X]", "title=Jet Red", "texture=Red"})}},
                   "texture.Blue",
                   Outcome::NoneFound,
                   {}});
  // These names are passed over in any letter case, in the aircraft's folder and in the texture
  // folder alike.
  cases.push_back({"the aircraft's own files are not texts to paste",
                   {{"Aircraft.CFG", kBlueEntry},
                    {"sim.cfg", kBlueEntry},
                    {"model.cfg", kBlueEntry},
                    {"panel.cfg", kBlueEntry},
                    {"sound.cfg", kBlueEntry},
                    {"texture.Blue/texture.cfg", kBlueEntry},
                    {"texture.Blue/livery.ini", kBlueEntry},
                    {"LIVERY.INI", kBlueEntry}},
                   "texture.Blue",
                   Outcome::NoneFound,
                   {}});
  // Only texts right in the aircraft's folder or in the folder asked for are read, and only by
  // their kinds of name: ".htm", ".bak" and ".backup" are not read.
  cases.push_back({"texts deeper down, in another folder or of another kind are not read",
                   {{"texture.Blue/docs/readme.txt", kBlueEntry},
                    {"texture.Red/readme.txt", kBlueEntry},
                    {"docs/readme.txt", kBlueEntry},
                    {"readme.htm", kBlueEntry},
                    {"readme.txt.bak", kBlueEntry},
                    {"aircraft.cfg.backup", kBlueEntry}},
                   "texture.Blue",
                   Outcome::NoneFound,
                   {}});
  // The two-byte little-endian UTF-16 mark, then every byte of kBlueEntry followed by a zero byte.
  std::string utf16 = "\xFF\xFE";
  for (const char c : kBlueEntry) utf16 += std::string{c, '\0'};
  std::string large = kBlueEntry;
  // Padded with spaces to one byte over the limit, so the entry inside stays whole and only the
  // size keeps the text from being read.
  large.resize(author_entries::kLargestText + 1, ' ');
  cases.push_back({"a text larger than any text to paste is named, not read",
                   {{"texture.Blue/readme.txt", large}},
                   "texture.Blue",
                   Outcome::NoneFound,
                   {},
                   {"texture.Blue/readme.txt"}});
  // A text that holds a zero byte is named as unread too; the texture folder's text is expected
  // before the aircraft folder's.
  cases.push_back({"a text in UTF-16 is named, not read",
                   {{"texture.Blue/readme.txt", utf16}, {"notes.txt", std::string("a\0b", 3)}},
                   "texture.Blue",
                   Outcome::NoneFound,
                   {},
                   {"texture.Blue/readme.txt", "notes.txt"}});
  return cases;
}

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.why; }

class AuthorEntryTree : public testing::TestWithParam<TreeCase> {};

TEST_P(AuthorEntryTree, FindsOrRefusesAndSaysWhere) {
  const TreeCase& c = GetParam();
  TempFolder temp;
  const fs::path aircraft = temp.Path() / "Jet";
  // The folder asked for is made even when the case puts no file into it.
  fs::create_directories(aircraft / c.folder);
  WriteFile(aircraft / "aircraft.cfg", kAircraft);
  for (const auto& [name, bytes] : c.files) {
    fs::create_directories((aircraft / name).parent_path());
    WriteFile(aircraft / name, bytes);
  }
  // Every file of the tree before the search, to show after it that the search wrote nothing.
  const auto before = ListTree(temp.Path());

  const EntrySearch search = FindAuthorEntry(aircraft.string(), c.folder);
  EXPECT_EQ(search.outcome, c.outcome);
  ASSERT_EQ(search.entries.size(), c.entries.size());
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    const AuthorEntry& entry = search.entries[i];
    const Expected& expected = c.entries[i];
    // The expected paths are formed from the aircraft's folder the same way the search is given
    // it, so the two compare as strings.
    EXPECT_EQ(entry.at.file, (aircraft / expected.file).string()) << i;
    EXPECT_EQ(entry.at.line, expected.line) << i;
    EXPECT_EQ(entry.title, expected.title) << i;
    ASSERT_EQ(entry.copies.size(), expected.copies.size()) << i;
    for (std::size_t k = 0; k < expected.copies.size(); ++k) {
      EXPECT_EQ(entry.copies[k].file, (aircraft / expected.copies[k].first).string());
      EXPECT_EQ(entry.copies[k].line, expected.copies[k].second);
    }
  }
  std::vector<std::string> unread;
  for (const std::string& name : c.unread) unread.push_back((aircraft / name).string());
  EXPECT_EQ(search.unread, unread);
  EXPECT_EQ(ListTree(temp.Path()), before);  // nothing written
}

INSTANTIATE_TEST_SUITE_P(Trees, AuthorEntryTree, testing::ValuesIn(TreeCases()),
                         [](const testing::TestParamInfo<TreeCase>& info) {
                           // No index is added here, so the whys of the tree cases have to give
                           // distinct names.
                           return CaseName(info.param.why);
                         });

// One reading of the aircraft's folder serves every folder asked for: a
// pack's text beside them, and a folder's own text, which only it sees.
TEST(AuthorEntryTexts, OneReadingServesEveryFolder) {
  TempFolder temp;
  const fs::path aircraft = temp.Path();
  WriteFile(aircraft / "aircraft.cfg", kAircraft);
  WriteFile(aircraft / "pack.txt", Text({"[fltsim.X]", "title=Jet Red", "texture=Red", "", "[fltsim.X]",
                                         "title=Jet Green", "texture=Green"}));
  for (const char* folder : {"texture.Red", "texture.Green", "texture.Blue", "texture.White"})
    fs::create_directories(aircraft / folder);
  WriteFile(aircraft / "texture.Blue" / "readme.txt", kBlueEntry);
  WriteFile(aircraft / "texture.White" / "readme.txt",
            Text({"[fltsim.X]", "title=Jet Blue, as the White folder's text has it", "texture=Blue"}));

  // The folders are read once, here; every For below works from that one reading.
  const AuthorTexts texts(aircraft.string());
  const std::map<std::string, std::string> titles = {
      {"texture.Red", "Jet Red"}, {"texture.Green", "Jet Green"}, {"texture.Blue", "Jet Blue"}};
  for (const auto& [folder, title] : titles) {
    const EntrySearch search = texts.For(folder);
    EXPECT_EQ(search.outcome, Outcome::Found) << folder;
    ASSERT_EQ(search.entries.size(), 1u) << folder;
    EXPECT_EQ(search.entries.front().title, title);
  }
  // White's own text names texture.Blue, so White finds nothing. That text is not seen from
  // texture.Blue either, which is why Blue's search stays Found and not DifferentTexts.
  EXPECT_EQ(texts.For("texture.White").outcome, Outcome::NoneFound);
}

// Texts drawn from a seed as authors write them: prose before the entry;
// a header under any placeholder; its keys in either case, spaced,
// quoted and commented; blank and comment lines between them; blank and
// comment lines, prose, the next entry or the text's end behind it; one
// kind of line end, the last line with or without one; the UTF-8 mark or
// none, a title in UTF-8 or in the code page. The entry found for the
// folder is the one drawn, line for line, its title read as drawn.
TEST(AuthorEntryDrawn, FindsTheDrawnEntryLineForLine) {
  const std::vector<std::string> prose = {
      "Example Jet in Blue Skies colours",    "Freeware: enjoy!",
      "Visit http://www.example.com/?page=2", "Note: set atc_heavy = 1 for AI",
      "----------------------------------",   "Installation:"};
  const std::vector<std::string> headers = {
      "[fltsim.X]", "[FLTSIM.XX]", "[fltsim.n]",  "[fltsim.#]",
      "[fltsim.?]", "[fltsim.]",   "[fltsim.12]", " [fltsim.X] <- renumber"};
  const std::vector<std::string> others = {"sim=ExampleJet",
                                           "model=",
                                           "panel=",
                                           "atc_id=N123EX",
                                           "ui_variation=Blue",
                                           "atc_parking_codes=BLU,XYZ",
                                           "description=A repaint // of the jet"};
  const std::vector<std::string> comments = {"; the paint", "// as flown in 2004", "  ;indented note"};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
  // Each seed draws the same text on every run, so a failing seed can be run again on its own.
  for (unsigned seed = 1; seed <= 400; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&random](const std::vector<std::string>& from) {
      return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    const auto chance = [&random](int percent) {
      return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    const bool utf8 = chance(50);
    // The same accented word in UTF-8 or in the code page, as the text's encoding is drawn.
    const std::string accented = utf8 ? "\xC3\x89t\xC3\xA9" : "\xC9t\xE9";

    Lines text;
    for (int i = std::uniform_int_distribution<int>(0, 3)(random); i > 0; --i)
      text.push_back(chance(30) ? "" : pick(prose));
    // The header follows the drawn prose and blank lines, and lines count from 1.
    const std::size_t headerLine = text.size() + 1;
    Lines entry{pick(headers)};
    // The keys, the title and the texture among them, each drawn with the
    // value it reads as.
    std::vector<std::string> keys;
    const bool accent = chance(30);
    // The seed makes each title distinct, and the accented word is added only at times.
    const std::string title = "Jet Blue " + std::to_string(seed) + (accent ? " " + accented : "");
    std::string titleValue = chance(40) ? "\"" + title + "\"" : title;
    if (chance(40)) titleValue += chance(50) ? " ; as listed" : " // as listed";
    keys.push_back(std::string(chance(30) ? "Title" : "title") + (chance(40) ? " = " : "=") + titleValue);
    // The quoted lower-case "blue" still has to name texture.Blue.
    std::string textureValue = chance(50) ? "Blue" : "\"blue\"";
    if (chance(40)) textureValue += chance(50) ? " ; texture folder" : "\t// folder";
    keys.push_back(std::string(chance(30) ? "TEXTURE" : "texture") + (chance(40) ? "\t= " : "=") +
                   textureValue);
    for (int i = std::uniform_int_distribution<int>(0, 5)(random); i > 0; --i) keys.push_back(pick(others));
    // Shuffled so that the title and the texture may stand anywhere among the keys.
    std::shuffle(keys.begin(), keys.end(), random);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // Blank and comment lines go only between keys, never right after the header.
      if (k > 0 && chance(25)) entry.push_back("");
      if (k > 0 && chance(25)) entry.push_back(pick(comments));
      entry.push_back(chance(20) ? "  " + keys[k] : keys[k]);
    }
    text.insert(text.end(), entry.begin(), entry.end());
    // What stands behind it, none of it the entry's.
    if (chance(40)) text.push_back("");
    if (chance(30)) text.push_back(pick(comments));
    switch (std::uniform_int_distribution<int>(0, 2)(random)) {
      case 0:
        // A key-like line behind prose must not join the entry.
        text.push_back(pick(prose));
        text.push_back("title=Not an entry's");
        break;
      case 1:
        // An entry for texture.Red follows, which must not be found for texture.Blue.
        text.push_back("[fltsim.X]");
        text.push_back("title=Jet Red");
        text.push_back("texture=Red");
        break;
      default:
        break;
    }
    const std::string end = pick(ends);
    // A mark is drawn only for a UTF-8 text.
    const bool mark = utf8 && chance(50);
    std::string bytes = mark ? kMark : "";
    for (std::size_t i = 0; i < text.size(); ++i)
      bytes += text[i] + (i + 1 < text.size() || chance(70) ? end : "");

    const std::vector<AuthorEntry> found = EntriesFor(bytes, "texture.Blue");
    ASSERT_EQ(found.size(), 1u) << "seed " << seed;
    EXPECT_EQ(found.front().at.line, headerLine) << "seed " << seed;
    EXPECT_EQ(found.front().lines, entry) << "seed " << seed;
    // The title is compared with the bytes as drawn, so it is read in the text's own encoding.
    EXPECT_EQ(found.front().title, title) << "seed " << seed;
    // Plain ASCII reads alike either way, and is told as the code page.
    EXPECT_EQ(found.front().encoding, utf8 && (mark || accent) ? TextEncoding::Utf8 : TextEncoding::CodePage)
        << "seed " << seed;
  }
}

// An aircraft's folder or a texture folder that cannot be listed holds no
// text: nothing is found, and nothing is named as unread.
TEST(AuthorEntryTexts, AFolderThatCannotBeListedHoldsNone) {
  TempFolder temp;
  // The aircraft's folder here does not exist at all.
  const EntrySearch gone = FindAuthorEntry((temp.Path() / "Gone").string(), "texture.Blue");
  EXPECT_EQ(gone.outcome, Outcome::NoneFound);
  EXPECT_TRUE(gone.entries.empty());
  EXPECT_TRUE(gone.unread.empty());

  WriteFile(temp.Path() / "Blue.txt", kBlueEntry);
  // The aircraft's folder exists, but texture.Blue in it does not.
  const EntrySearch noFolder = FindAuthorEntry(temp.Path().string(), "texture.Blue");
  EXPECT_EQ(noFolder.outcome, Outcome::Found);  // the aircraft's folder's text still counts
  EXPECT_TRUE(noFolder.unread.empty());
}

// A real text as its author published it (tests/fixtures/entry-texts, with
// SOURCES.md), the folder its entry names, and where that entry stands:
// its header's line and how many lines it runs to, counted in the file.
struct RealText {
  std::string file;
  std::string folder;
  std::string title;
  std::size_t line;
  std::size_t count;
};

std::vector<RealText> RealTexts() {
  return {
      {"test-livery-example.cfg", "texture.TEST", "Airbus A320 Neo United States TEST Force", 1, 32},
      {"megapack-template.cfg", "texture.TEMPLATE", "Airbus A320 Neo TEMPLATE", 1, 31},
      {"c208b-sur-air.cfg", "texture.SUR-NEW", "C208B Grand Caravan EX Sur-Air", 140, 21},
      {"ifly-737-sur-air.cfg", "texture.SUR-NEW-JMU", "iFly 737-800 SUR-AIR (Wide screen)", 42, 20},
      {"pmdg-777-sur-air.cfg", "texture.SUR-NEW", "SUR-Air PMDG 777-300ER", 32, 22},
      {"aircraft-cfg-tutorial.txt", "texture", "Boeing 737-400 American Airlines", 5, 17},
  };
}

// The file's lines, split here on their own: LF ends each.
Lines LinesOf(const std::string& bytes) {
  // Splits on LF alone. A last line without an LF is still taken, and a final LF adds no empty
  // line.
  Lines lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = bytes.find('\n', begin)) != std::string::npos; begin = end + 1)
    lines.push_back(bytes.substr(begin, end - begin));
  if (begin < bytes.size()) lines.push_back(bytes.substr(begin));
  return lines;
}

void PrintTo(const RealText& c, std::ostream* os) { *os << c.file; }

class AuthorEntryRealText : public testing::TestWithParam<RealText> {};

TEST_P(AuthorEntryRealText, FindsTheEntryAsPublished) {
  const RealText& c = GetParam();
  const std::string bytes = Fixture("entry-texts/" + c.file);
  const Lines all = LinesOf(bytes);
  ASSERT_LE(c.line - 1 + c.count, all.size());
  // Zero-based, the slice runs from c.line - 1 and holds c.count lines.
  const Lines expected(all.begin() + static_cast<std::ptrdiff_t>(c.line - 1),
                       all.begin() + static_cast<std::ptrdiff_t>(c.line - 1 + c.count));

  // Laid beside the folder in an aircraft's folder, as a simmer unpacks it.
  TempFolder temp;
  fs::create_directories(temp.Path() / c.folder);
  WriteFile(temp.Path() / "aircraft.cfg", kAircraft);
  WriteFile(temp.Path() / c.file, bytes);
  const EntrySearch search = FindAuthorEntry(temp.Path().string(), c.folder);
  ASSERT_EQ(search.outcome, Outcome::Found);
  // A Found outcome is taken to come with at least one entry, since the assert above passed.
  const AuthorEntry& entry = search.entries.front();
  EXPECT_EQ(entry.at.file, (temp.Path() / c.file).string());
  EXPECT_EQ(entry.at.line, c.line);
  EXPECT_EQ(entry.title, c.title);
  EXPECT_EQ(entry.lines, expected);
  EXPECT_TRUE(entry.copies.empty());
  // The texture as the simulator reads it names the folder as it is listed.
  EXPECT_EQ(entry.texture.empty() ? "texture" : "texture." + entry.texture, c.folder);
}

INSTANTIATE_TEST_SUITE_P(Published, AuthorEntryRealText, testing::ValuesIn(RealTexts()),
                         [](const testing::TestParamInfo<RealText>& info) {
                           return CaseName(info.param.file);
                         });

}  // namespace
