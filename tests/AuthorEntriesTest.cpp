// The entry that a livery's author wrote for aircraft.cfg, found in the
// texts beside a texture folder that no entry names: texts as authors write
// them, one at a time; trees of texts, where the entry is refused or taken
// once; and real texts as they were published.
#include <gtest/gtest.h>

#include <map>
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

const std::string kMark = "\xEF\xBB\xBF";

// Lines joined with end, each ended so.
std::string Text(const Lines& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The entries of text that name folder.
std::vector<AuthorEntry> EntriesFor(const std::string& text, const std::string& folder) {
  std::vector<AuthorEntry> found;
  for (AuthorEntry& entry : EntriesInText(text))
    if (NamesFolder(entry, folder)) found.push_back(std::move(entry));
  return found;
}

// One text as an author writes it, and what it holds for one folder: the
// entry's header line, its lines as written and its title, or nothing.
struct TextCase {
  std::string why;
  std::string text;
  std::string folder;
  std::size_t line;  // 0: the text holds no entry for the folder
  Lines lines;
  std::string title;
  TextEncoding encoding = TextEncoding::CodePage;
};

const Lines kBlue = {"title=Example Jet Blue Skies", "sim=ExampleJet", "model=", "texture=Blue"};

Lines With(const std::string& header, const Lines& keys) {
  Lines lines{header};
  lines.insert(lines.end(), keys.begin(), keys.end());
  return lines;
}

std::vector<TextCase> TextCases() {
  std::vector<TextCase> cases;
  // Each placeholder for the number, and numbers, one of them surely taken.
  for (const char* header :
       {"[fltsim.X]", "[fltsim.x]", "[fltsim.XX]", "[fltsim.xxx]", "[fltsim.N]", "[fltsim.n]", "[fltsim.#]",
        "[fltsim.?]", "[fltsim.]", "[fltsim.0]", "[fltsim.17]", "[FLTSIM.XX]", "  [ fltsim.X ]  ",
        "[fltsim.X]   <-- replace X with the next number", "[fltsim.X", "[fltsim.X+1]", "[fltsim.N+12]"})
    cases.push_back({std::string("the header ") + header, Text(With(header, kBlue)), "texture.Blue", 1,
                     With(header, kBlue), "Example Jet Blue Skies"});
  for (const char* header : {"[fltsim.X1]", "[fltsim.XN]", "[fltsim.X+]", "[fltsim.X+Y]", "[fltsim.+1]",
                             "[fltsim.one]", "[fltsim]", "[fltsim.-1]", "[General]", "fltsim.X", "[sim.X]"})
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
  cases.push_back({"prose right behind the last key",
                   Text({"[fltsim.X]", "title=Blue", "texture=Blue", "Copy the folder texture.Blue first."}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title=Blue", "texture=Blue"},
                   "Blue"});
  cases.push_back(
      {"a web address with a query behind a blank line is prose",
       Text({"[fltsim.X]", "title=Blue", "texture=Blue", "", "http://www.example.com/?id=7", "atc_id=N1"}),
       "texture.Blue",
       1,
       {"[fltsim.X]", "title=Blue", "texture=Blue"},
       "Blue"});
  cases.push_back({"words before an equals sign are prose",
                   Text({"[fltsim.X]", "title=Blue", "texture=Blue", "Note: set atc_heavy = 1 for the -300"}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title=Blue", "texture=Blue"},
                   "Blue"});
  cases.push_back({"comments inside kept as written, the trailing ones left",
                   Text({"[fltsim.X]", "title=Blue", "; the paint", "  // as the real one", "texture=Blue",
                         "; end of entry", "", "// next"}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title=Blue", "; the paint", "  // as the real one", "texture=Blue"},
                   "Blue"});
  cases.push_back(
      {"keys set apart in groups by blank lines belong",
       Text({"[fltsim.X]", "title=Blue", "texture=Blue", "", "", "atc_airline=BLUE", "atc_parking_codes=BLU",
             "", "Happy landings"}),
       "texture.Blue",
       1,
       {"[fltsim.X]", "title=Blue", "texture=Blue", "", "", "atc_airline=BLUE", "atc_parking_codes=BLU"},
       "Blue"});
  cases.push_back({"a texture in quotes with a comment behind",
                   Text({"[fltsim.X]", "title = \"Blue Skies\" ; as listed",
                         "texture = \"Blue\" ; texture folder", "model=\"\""}),
                   "texture.Blue",
                   1,
                   {"[fltsim.X]", "title = \"Blue Skies\" ; as listed", "texture = \"Blue\" ; texture folder",
                    "model=\"\""},
                   "Blue Skies"});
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
  cases.push_back({"UTF-8 without its mark",
                   Text({"Pr\xC3\xA9sentation", "[fltsim.X]", "title=\xC3\x89t\xC3\xA9", "texture=Blue"}),
                   "texture.Blue",
                   2,
                   {"[fltsim.X]", "title=\xC3\x89t\xC3\xA9", "texture=Blue"},
                   "\xC3\x89t\xC3\xA9",
                   TextEncoding::Utf8});
  cases.push_back({"code page 1252 with accented titles",
                   Text({"Livr\xE9"
                         "e de l'\xE9t\xE9",
                         "[fltsim.X]", "title=A\xE9ropostale \xC9t\xE9", "texture=Blue"}),
                   "texture.Blue",
                   2,
                   {"[fltsim.X]", "title=A\xE9ropostale \xC9t\xE9", "texture=Blue"},
                   "A\xE9ropostale \xC9t\xE9",
                   TextEncoding::CodePage});
  cases.push_back({"a code page texture names a folder listed in UTF-8",
                   Text({"[fltsim.X]", "title=Summer", "texture=\xE9t\xE9"}),
                   "texture.\xC3\x89T\xC3\x89",
                   1,
                   {"[fltsim.X]", "title=Summer", "texture=\xE9t\xE9"},
                   "Summer",
                   TextEncoding::CodePage});
  return cases;
}

class AuthorEntryText : public testing::TestWithParam<TextCase> {};

TEST_P(AuthorEntryText, FindsTheFoldersEntryAsWritten) {
  const TextCase& c = GetParam();
  const std::vector<AuthorEntry> found = EntriesFor(c.text, c.folder);
  if (c.line == 0) {
    EXPECT_TRUE(found.empty()) << found.front().at.line;
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  const AuthorEntry& entry = found.front();
  EXPECT_EQ(entry.at.line, c.line);
  EXPECT_EQ(entry.lines, c.lines);
  EXPECT_EQ(entry.title, c.title);
  EXPECT_EQ(entry.encoding, c.encoding);
}

INSTANTIATE_TEST_SUITE_P(Texts, AuthorEntryText, testing::ValuesIn(TextCases()),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           return CaseName(info.param.why) + "_" + std::to_string(info.index);
                         });

// The values that the caller holds against the aircraft, as the simulator
// reads them: trimmed, the comment dropped, the quotes taken off, the
// first of a name given twice, each key without regard to case.
TEST(AuthorEntryValues, ReadAsTheSimulatorReadsThem) {
  const std::vector<AuthorEntry> entries =
      EntriesInText(Text({"[fltsim.X]", "Title = \"Jet Blue\" // the livery", "SIM=Jet", "sim=Other",
                          "model = 2D ; light", "panel='Glass'", "sound=", "TEXTURE=Blue"}));
  ASSERT_EQ(entries.size(), 1u);
  const AuthorEntry& entry = entries.front();
  EXPECT_EQ(entry.title, "Jet Blue");
  EXPECT_EQ(entry.sim, "Jet");
  EXPECT_EQ(entry.model, "2D");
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
    EXPECT_EQ(found.front().lines.size(), 3u);
  }
}

}  // namespace
