// The profile layer: how it reads a file, and how its edits leave every
// other byte alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "Platform.h"
#include "ProfileFile.h"
#include "TestSupport.h"
#include "TextEncoding.h"

namespace {

using namespace std::string_literals;

struct ReadCase {
  const char* why;
  std::string file;
  std::string section;
  std::string key;
  std::string expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.why; }

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, ReadsAsTheWindowsFunctionsDo) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(ProfileFile(c.file).Read(c.section, c.key), c.expected) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileRead,
    testing::Values(
        ReadCase{"names match without regard to case", "[FLTSIM.0]\nTitle=x\n", "fltsim.0", "title", "x"},
        ReadCase{"blanks around names and values", "[ fltsim.1 ]\n \t title  =  Jet  \t\n", "fltsim.1",
                 "title", "Jet"},
        ReadCase{"text after the bracket", "[fltsim.1] anything\ntitle=a\n", "fltsim.1", "title", "a"},
        // Wine ends the name at the line's last ']' instead (the random comparison leaves this out).
        ReadCase{"a second bracket after the first", "[s] // a]b\nk=v\n", "s", "k", "v"},
        ReadCase{"a header without its bracket", "[t\nk=v\n", "t", "k", "v"},
        ReadCase{"double quotes", "[s]\nk = \"Jet Red\"\n", "s", "k", "Jet Red"},
        ReadCase{"single quotes", "[s]\nk='Red'\n", "s", "k", "Red"},
        ReadCase{"only the outer pair", "[s]\nk=\"a\" b\"\n", "s", "k", "a\" b"},
        ReadCase{"unmatched quotes stay", "[s]\nk='v\"\n", "s", "k", "'v\""},
        ReadCase{"inner quotes stay", "[s]\nk=\"Say \"\"hi\"\"\"\n", "s", "k", "Say \"\"hi\"\""},
        ReadCase{"a lone quote stays", "[s]\nk=\"\n", "s", "k", "\""},
        ReadCase{"a semicolon line is a comment", "[s]\n; title=x\n", "s", "title", ""},
        ReadCase{"a hash is part of the name", "[s]\n#k=v\n", "s", "#k", "v"},
        ReadCase{"slashes are part of the name", "[s]\n//k=v\n", "s", "//k", "v"},
        ReadCase{"no inline comments", "[s]\nk = 0 // note\n", "s", "k", "0 // note"},
        ReadCase{"no inline semicolon comments", "[s]\nk = v ;c\n", "s", "k", "v ;c"},
        ReadCase{"the first '=' splits", "[s]\nk=a=b\n", "s", "k", "a=b"},
        ReadCase{"a line without '=' holds no key", "[s]\ntitle\n", "s", "title", ""},
        ReadCase{"the first of two keys wins", "[s]\ntitle=one\nTITLE=two\n", "s", "title", "one"},
        ReadCase{"only the first of two sections", "[s]\na=1\n[S]\nb=2\n", "s", "b", ""},
        ReadCase{"CR alone ends a line", "[s]\ra=1\rb=2", "s", "b", "2"},
        ReadCase{"CRLF ends a line", "[s]\r\na=1\r\nb=2\r\n", "s", "a", "1"},
        ReadCase{"keys before the first section", "title=x\n[s]\n", "s", "title", ""},
        ReadCase{"an absent section", "[s]\nk=v\n", "t", "k", ""},
        ReadCase{"an absent key", "[s]\nk=v\n", "s", "j", ""},
        ReadCase{"an empty value", "[s]\nk=\n", "s", "k", ""}, ReadCase{"an empty file", "", "s", "k", ""},
        ReadCase{"a UTF-8 byte-order mark before the first header", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
        ReadCase{"a long value is not cut by the layer", "[s]\nk=" + std::string(1500, 'x'), "s", "k",
                 std::string(1500, 'x')},
        ReadCase{"NUL and high bytes are plain bytes", "[s\xC3]\n\0k=\xFF\0v\n"s, "s\xC3", "\0k"s,
                 "\xFF\0v"s}),
    [](const testing::TestParamInfo<ReadCase>& info) { return CaseName(info.param.why); });

struct WriteCase {
  const char* why;
  std::string before;
  std::vector<std::vector<std::string>> writes;  // section, key, value
  std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.why; }

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyTheLinesItWrites) {
  const WriteCase& c = GetParam();
  ProfileFile profile(c.before);
  for (const auto& w : c.writes) {
    ASSERT_TRUE(profile.Write(w[0], w[1], w[2])) << c.why;
    // A read right after the write sees it, blanks at its ends removed.
    std::string trimmed = w[2];
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    trimmed.erase(trimmed.find_last_not_of(" \t") + 1);
    EXPECT_EQ(profile.Read(w[0], w[1]), trimmed) << c.why;
  }
  const std::string after = profile.Contents();
  EXPECT_EQ(after, c.after) << c.why;
  // The written file reads back as the edited one did.
  ProfileFile reread(after);
  for (const auto& w : c.writes) EXPECT_EQ(reread.Read(w[0], w[1]), profile.Read(w[0], w[1])) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ProfileWrite,
    testing::Values(
        WriteCase{"a new value keeps the spacing before it",
                  "[s]\r\nk = old\r\nj=1\r\n",
                  {{"s", "k", "new"}},
                  "[s]\r\nk = new\r\nj=1\r\n"},
        WriteCase{"the key keeps its spelling", "[S]\nKey=1\n", {{"s", "key", "2"}}, "[S]\nKey=2\n"},
        WriteCase{"a new key follows the last key line",
                  "[s]\nk=1\n; note\n\n[t]\nx=y\n",
                  {{"s", "n", "2"}, {"s", "m", "3"}},
                  "[s]\nk=1\nn=2\nm=3\n; note\n\n[t]\nx=y\n"},
        WriteCase{
            "a key into a section without keys", "[s]\n\n[t]\n", {{"s", "k", "v"}}, "[s]\nk=v\n\n[t]\n"},
        WriteCase{"a new section goes at the end",
                  "[s]\nk=1\n",
                  {{"t", "a", "1"}, {"t", "b", "2"}, {"u", "c", "3"}},
                  "[s]\nk=1\n[t]\na=1\nb=2\n[u]\nc=3\n"},
        WriteCase{"a missing final line end",
                  "[s]\nk=1",
                  {{"s", "n", "2"}, {"t", "a", "1"}},
                  "[s]\nk=1\nn=2\n[t]\na=1\n"},
        WriteCase{
            "a changed last line keeps its missing line end", "[s]\nk=1", {{"s", "k", "22"}}, "[s]\nk=22"},
        WriteCase{"a header as the last line", "[s]", {{"s", "k", "v"}}, "[s]\r\nk=v\r\n"},
        WriteCase{"an empty file takes CRLF", "", {{"s", "k", "v"}}, "[s]\r\nk=v\r\n"},
        WriteCase{"CR alone stays the style", "[s]\rk=1\r", {{"t", "a", "b"}}, "[s]\rk=1\r[t]\ra=b\r"},
        WriteCase{"the byte-order mark stays",
                  "\xEF\xBB\xBF[s]\r\nk=1\r\n",
                  {{"s", "k", "2"}},
                  "\xEF\xBB\xBF[s]\r\nk=2\r\n"},
        WriteCase{"a bare byte-order mark", "\xEF\xBB\xBF", {{"s", "k", "v"}}, "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
        WriteCase{"an empty value keeps the key", "[s]\nk=1\n", {{"s", "k", ""}}, "[s]\nk=\n"},
        WriteCase{"a value is written as given", "[s]\n", {{"s", "k", " a  b "}}, "[s]\nk= a  b \n"},
        WriteCase{"keys before the first section stay", "k=0\n[s]\n", {{"s", "k", "1"}}, "k=0\n[s]\nk=1\n"},
        WriteCase{"the first of two sections is written",
                  "[s]\na=1\n[s]\nb=2\n",
                  {{"s", "b", "3"}},
                  "[s]\na=1\nb=3\n[s]\nb=2\n"},
        WriteCase{"an added CR line end leaves the file's next LF a line of its own",
                  "[s]\rk=1\n\n[t]\r",
                  {{"s", "n", "3"}},
                  "[s]\rk=1\nn=3\r\n\n[t]\r"},
        WriteCase{"names are written as they are read, without outer blanks",
                  "[s]\nk=1\n",
                  {{" s ", " k ", "2"}, {"\tt", "a\t", "b"}},
                  "[s]\nk=2\n[t]\na=b\n"},
        WriteCase{"a key written twice",
                  "[s]\nk=1\n",
                  {{"s", "k", "2"}, {"s", "n", "a"}, {"s", "K", "3"}, {"s", "N", "b"}},
                  "[s]\nk=3\nn=b\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return CaseName(info.param.why); });

struct SectionCase {
  const char* why;
  std::string before;
  std::vector<std::vector<std::string>> edits;  // R name | N from to | W section key value
  std::string after;
  std::vector<std::vector<std::string>> reads;  // section, key, expected
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.why; }

class ProfileSections : public testing::TestWithParam<SectionCase> {};

TEST_P(ProfileSections, RemovesAndRenamesWholeSections) {
  const SectionCase& c = GetParam();
  ProfileFile profile(c.before);
  std::vector<std::string> removed;
  std::vector<std::pair<std::string, std::string>> renamed;
  const auto flush = [&] {
    if (!removed.empty()) profile.Remove(removed);
    if (!renamed.empty()) profile.Rename(renamed);
    removed.clear();
    renamed.clear();
  };
  for (const auto& e : c.edits) {
    if (e[0] == "R") removed.push_back(e[1]);
    if (e[0] == "N") renamed.emplace_back(e[1], e[2]);
    if (e[0] == "W") {
      flush();
      ASSERT_TRUE(profile.Write(e[1], e[2], e[3])) << c.why;
    }
  }
  flush();
  const std::string after = profile.Contents();
  EXPECT_EQ(after, c.after) << c.why;
  // What the edited layer reads is what the written file reads.
  const ProfileFile reread(after);
  for (const auto& r : c.reads) {
    EXPECT_EQ(profile.Read(r[0], r[1]), r[2]) << c.why << ": " << r[0] << "/" << r[1];
    EXPECT_EQ(reread.Read(r[0], r[1]), r[2]) << c.why << ": " << r[0] << "/" << r[1];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ProfileSections,
    testing::Values(
        SectionCase{"reads in file order find the first of a name given twice, never the one behind",
                    "[a]\nk=1\n[b]\nk=2\n[A]\nk=3\n[b]\nk=4\n",
                    {},
                    "[a]\nk=1\n[b]\nk=2\n[A]\nk=3\n[b]\nk=4\n",
                    {{"a", "k", "1"}, {"b", "k", "2"}, {"a", "k", "1"}, {"b", "k", "2"}, {"b", "k", "2"}}},
        SectionCase{"a section goes from its header to the next one",
                    "k=0\n[a]\nk=1\n; note\n\n  [b]\nk=2\n",
                    {{"R", "a"}},
                    "k=0\n  [b]\nk=2\n",
                    {{"a", "k", ""}, {"b", "k", "2"}}},
        SectionCase{"a duplicate goes with the section it repeats",
                    "[a]\nk=1\n[b]\nx=1\n[A]\nk=2\n",
                    {{"R", "a"}},
                    "[b]\nx=1\n",
                    {{"a", "k", ""}, {"b", "x", "1"}}},
        SectionCase{"the last section without its final line end",
                    "[a]\nk=1\n[b]\nk=2",
                    {{"R", "b"}},
                    "[a]\nk=1\n",
                    {{"a", "k", "1"}, {"b", "k", ""}}},
        SectionCase{"a renamed header changes only its name, in its own spelling",
                    "[FLTSIM.15]  // night\r\nk=1\r\n[ fltsim.16 ]\r\nk=2\r\n",
                    {{"N", "fltsim.15", "fltsim.13"}, {"N", "fltsim.16", "fltsim.14"}},
                    "[FLTSIM.13]  // night\r\nk=1\r\n[ fltsim.14 ]\r\nk=2\r\n",
                    {{"fltsim.13", "k", "1"}, {"fltsim.14", "k", "2"}, {"fltsim.15", "k", ""}}},
        SectionCase{"names change all at once, duplicates with them",
                    "[s.0]\na=0\n[s.1]\na=1\n[s.2]\na=2\n[s.1]\nb=1\n",
                    {{"R", "s.0"}, {"N", "s.1", "s.0"}, {"N", "s.2", "s.1"}},
                    "[s.0]\na=1\n[s.1]\na=2\n[s.0]\nb=1\n",
                    {{"s.0", "a", "1"}, {"s.0", "b", ""}, {"s.1", "a", "2"}, {"s.2", "a", ""}}},
        SectionCase{"of a name given twice among the renames, the first one counts",
                    "[s.1]\na=1\n[s.2]\na=2\n[s.3]\na=3\n[s.4]\na=4\n[s.5]\na=5\n[s.6]\na=6\n[s.7]\na=7\n",
                    {{"N", "s.1", "s.0"},
                     {"N", "s.2", "s.1"},
                     {"N", "s.3", "s.2"},
                     {"N", "s.4", "s.3"},
                     {"N", "S.3", "x"},
                     {"N", "s.5", "s.4"},
                     {"N", "s.6", "s.5"},
                     {"N", "s.7", "s.6"},
                     {"N", "s.1", "y"}},
                    "[s.0]\na=1\n[s.1]\na=2\n[s.2]\na=3\n[s.3]\na=4\n[s.4]\na=5\n[s.5]\na=6\n[s.6]\na=7\n",
                    {{"s.2", "a", "3"}, {"s.6", "a", "7"}, {"x", "a", ""}, {"y", "a", ""}, {"s.7", "a", ""}}},
        SectionCase{
            "written sections go whole, and the keys added before them stay",
            "\xEF\xBB\xBF[a]\nk=1\n[b]\nk=2\n",
            {{"W", "a", "n", "3"}, {"W", "b", "k", "4"}, {"W", "c", "k", "5"}, {"R", "b"}, {"R", "c"}},
            "\xEF\xBB\xBF[a]\nk=1\nn=3\n",
            {{"a", "n", "3"}, {"b", "k", ""}, {"c", "k", ""}}},
        SectionCase{"a renamed section takes later writes, and a removed name comes back at the end",
                    "[a]\nk=1\n[b]\nk=2\n",
                    {{"R", "a"}, {"N", "b", "a"}, {"W", "a", "n", "3"}, {"W", "b", "k", "4"}},
                    "[a]\nk=2\nn=3\n[b]\nk=4\n",
                    {{"a", "k", "2"}, {"a", "n", "3"}, {"b", "k", "4"}}}),
    [](const testing::TestParamInfo<SectionCase>& info) { return CaseName(info.param.why); });

TEST(ProfileWrite, RefusesNamesAndValuesThatWouldForgeLines) {
  const std::string before = "[s]\nk=1\n";
  ProfileFile profile(before);
  EXPECT_FALSE(profile.Write("s", "k", "2\n[t]"));
  EXPECT_FALSE(profile.Write("s", "k\r", "2"));
  EXPECT_FALSE(profile.Write("s]x", "k", "2"));
  EXPECT_FALSE(profile.Write("s", "k=j", "2"));
  EXPECT_FALSE(profile.Write("s", " ;k", "2"));
  EXPECT_FALSE(profile.Write("s", "[t]", "2"));
  EXPECT_FALSE(profile.Rename({{"s", "t"}, {"u", "v\r\n[w"}}));
  EXPECT_FALSE(profile.Rename({{"s", "t]x"}}));
  EXPECT_EQ(profile.Contents(), before);
}

// A section appended with its lines as given, as an author's entry goes in:
// at the end, each line ended as the file ends its lines, comments and
// blank lines kept; reads see its keys, the first of a name, and no ';'
// comment; a name that stands, a line end or a header inside is refused.
struct AppendCase {
  const char* why;
  std::string before;
  std::vector<std::string> lines;
  std::string after;  // empty: refused, the file unchanged
};
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.why; }

class ProfileAppend : public testing::TestWithParam<AppendCase> {};

TEST_P(ProfileAppend, AddsTheLinesAsGivenAtTheEnd) {
  const AppendCase& c = GetParam();
  ProfileFile profile(c.before);
  EXPECT_EQ(profile.Append("fltsim.1", c.lines), !c.after.empty());
  EXPECT_EQ(profile.Contents(), c.after.empty() ? c.before : c.after);
  if (c.after.empty()) return;
  EXPECT_EQ(profile.Read("fltsim.1", "title"), "Jet Sky");
  EXPECT_EQ(profile.Read("FLTSIM.1", "texture"), "Sky");
  EXPECT_EQ(profile.Read("fltsim.1", "; note"), "");
  // Its lines stay as given: a value is not written into them.
  EXPECT_FALSE(profile.Write("fltsim.1", "title", "Other"));
  EXPECT_EQ(profile.Contents(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileAppend,
    testing::Values(
        AppendCase{"LF, comments and a blank line kept",
                   "[fltsim.0]\ntitle=Jet\n",
                   {"title = \"Jet Sky\" ", "; note = kept", "", "// the paint", "texture=Sky", "title=Second"},
                   "[fltsim.0]\ntitle=Jet\n[fltsim.1]\ntitle = \"Jet Sky\" \n; note = kept\n\n// the paint\n"
                   "texture=Sky\ntitle=Second\n"},
        AppendCase{"CRLF without a final line end: one put before it",
                   "[fltsim.0]\r\ntitle=Jet",
                   {"title=Jet Sky", "texture=Sky"},
                   "[fltsim.0]\r\ntitle=Jet\r\n[fltsim.1]\r\ntitle=Jet Sky\r\ntexture=Sky\r\n"},
        AppendCase{"a section of the name stands already", "[FLTSIM.1]\n", {"title=Jet Sky"}, ""},
        AppendCase{"a line that holds a line end", "", {"title=Jet Sky\n[fltsim.2]"}, ""},
        AppendCase{"a line that reads as a header", "", {"title=Jet Sky", "  [fltsim.2]"}, ""}),
    [](const testing::TestParamInfo<AppendCase>& info) { return CaseName(info.param.why); });

TEST(ProfileWrite, KeepsEveryByteOfAFileWrittenByHand) {
  // Comments, odd spacing, unknown lines, CRLF, a byte-order mark, no final line end.
  const std::string before = Fixture("handwritten.cfg");
  ProfileFile profile(before);
  ASSERT_TRUE(profile.Write("fltsim.1", "title", "Jet Blue"));
  ASSERT_TRUE(profile.Write("fltsim.1", "model", ""));
  ASSERT_TRUE(profile.Write("fltsim.2", "title", "Jet Green"));
  EXPECT_EQ(profile.Contents(), Fixture("handwritten.expected.cfg"));
}

// A file's encoding, told from its bytes: UTF-8 only where every byte from
// 0x80 up is part of a well-formed sequence; and whether it is 8-bit text
// at all, which a NUL byte anywhere or a UTF-16 mark says it is not.
struct EncodingCase {
  const char* why;
  std::string bytes;
  TextEncoding expected;
  bool eightBit = true;
};
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.why; }

class TextClassification : public testing::TestWithParam<EncodingCase> {};

TEST_P(TextClassification, TellsUtf8FromTheCodePage) {
  const EncodingCase& c = GetParam();
  EXPECT_EQ(ClassifyText(c.bytes), c.expected) << c.why;
  EXPECT_EQ(IsEightBitText(c.bytes), c.eightBit) << c.why;
  // One scan for both tells them alike.
  TextEncoding encoding = TextEncoding::CodePage;
  EXPECT_EQ(EightBitTextOf(c.bytes, ScanText(c.bytes, true), encoding), c.eightBit) << c.why;
  if (c.eightBit) {
    EXPECT_EQ(encoding, c.expected) << c.why;
  }
  // So does the pass that lays out a profile's sections, a stretch at a time.
  TextEncoding laidOut = TextEncoding::CodePage;
  EXPECT_EQ(EightBitTextOf(c.bytes, ProfileFile(c.bytes).Scanned(), laidOut), c.eightBit) << c.why;
  if (c.eightBit) {
    EXPECT_EQ(laidOut, c.expected) << c.why;
  }
}

const std::string kAsciiRun = "[fltsim.0]\ntitle=Jet Red\n";  // longer than a word of eight bytes

INSTANTIATE_TEST_SUITE_P(
    Files, TextClassification,
    testing::Values(
        EncodingCase{"an empty file", "", TextEncoding::CodePage},
        EncodingCase{"plain ASCII", kAsciiRun, TextEncoding::CodePage},
        EncodingCase{"the UTF-8 mark alone", "\xEF\xBB\xBF", TextEncoding::Utf8},
        EncodingCase{"two-byte letters after a long ASCII run", kAsciiRun + "D\xC3\xBCsseldorf",
                     TextEncoding::Utf8},
        EncodingCase{"a four-byte letter", kAsciiRun + "\xF0\x9F\x98\x80", TextEncoding::Utf8},
        EncodingCase{"a code page 1252 letter after a long ASCII run", kAsciiRun + "Libert\xE9",
                     TextEncoding::CodePage},
        EncodingCase{"UTF-8 and then a code page letter", "\xC3\xBC and \xE9", TextEncoding::CodePage},
        EncodingCase{"an overlong form", "\xC0\x80", TextEncoding::CodePage},
        EncodingCase{"a surrogate", "\xED\xA0\x80", TextEncoding::CodePage},
        EncodingCase{"past U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::CodePage},
        EncodingCase{"a sequence cut by the end of the file", kAsciiRun + "\xC3", TextEncoding::CodePage},
        EncodingCase{"letters in a header and in values", "[D\xC3\xBCsseldorf]\nk=\xC3\xA9\n[s]\nk=v\n",
                     TextEncoding::Utf8},
        EncodingCase{"sequences cut by a line end and by a header", kAsciiRun + "t=D\xC3\n[s]\nk=\xBC\n",
                     TextEncoding::CodePage},
        // Sixteen bytes go as one block where the processor allows, and the
        // eight behind them as a word.
        EncodingCase{"a NUL byte in the word behind a block", "[fltsim.0]\ntitle=a\0b\nc=d\n[s]\n"s,
                     TextEncoding::CodePage, false},
        EncodingCase{"a letter in the word behind a block", "[fltsim.0]\ntitle=D\xC3\xBCsse\n[s]\n",
                     TextEncoding::Utf8},
        EncodingCase{"a NUL byte in the first word", "[s]\0k=v\n"s + kAsciiRun, TextEncoding::CodePage,
                     false},
        EncodingCase{"a NUL byte after a long ASCII run", kAsciiRun + "k=\0"s + kAsciiRun,
                     TextEncoding::CodePage, false},
        EncodingCase{"a NUL byte at the very end", kAsciiRun + "D\xC3\xBC" + std::string(1, '\0'),
                     TextEncoding::Utf8, false},
        EncodingCase{"a NUL byte past a code page letter",
                     kAsciiRun + "\xE9" + kAsciiRun + std::string(1, '\0'), TextEncoding::CodePage, false},
        EncodingCase{"a NUL byte behind the UTF-8 mark", "\xEF\xBB\xBF" + kAsciiRun + std::string(1, '\0'),
                     TextEncoding::Utf8, false},
        EncodingCase{"a byte 0x01 in every position of a word",
                     kAsciiRun + "\x01\x01\x01\x01\x01\x01\x01\x01", TextEncoding::CodePage},
        EncodingCase{"the UTF-16 mark, little-endian", "\xFF\xFE[\0s\0]\0"s, TextEncoding::CodePage, false},
        EncodingCase{"the UTF-16 mark, big-endian", "\xFE\xFF\0[\0s\0]"s, TextEncoding::CodePage, false}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return CaseName(info.param.why); });

// The Linux programs stand in for a Western Windows: code page 1252, its
// letters from 0x80 to 0x9F included, both ways.
TEST(TextConversion, TakesCodePage1252ToUtf8AndBack) {
  const std::pair<std::string, std::string> letters[] = {
      {"Jet Red", "Jet Red"},
      {"\x80 \x9F \x8A", "\xE2\x82\xAC \xC5\xB8 \xC5\xA0"},  // the euro, Y and S with marks
      {"D\xFCsseldorf \xDC", "D\xC3\xBCsseldorf \xC3\x9C"},
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
      {"\x81", "\xC2\x81"},  // unassigned: the code point of its number
  };
  for (const auto& [codePage, utf8] : letters) {
    EXPECT_EQ(ConvertText(codePage, TextEncoding::CodePage, TextEncoding::Utf8), utf8);
    EXPECT_EQ(ConvertText(utf8, TextEncoding::Utf8, TextEncoding::CodePage), codePage);
  }
  // What code page 1252 lacks becomes a question mark, one per letter.
  EXPECT_EQ(ConvertText("\xC5\x81\xC3\xB3"
                        "d\xC5\xBA \xE6\x97\xA5",
                        TextEncoding::Utf8, TextEncoding::CodePage),
            "?\xF3"
            "d? ?");
  // Bytes that start no well-formed sequence, by the rule that tells the
  // encoding: a question mark each, never a NUL or a letter made up.
  EXPECT_EQ(
      ConvertText("\xC0\x80|\xED\xA0\x80|\xF4\x90\x80\x80|\xC3", TextEncoding::Utf8, TextEncoding::CodePage),
      "??|???|????|?");
}

// Every offset's line, asked in file order, backwards and at random, as
// check asks for a finding's line: it agrees with counting the line ends
// before it, in a file of many lines ended every way, the last without.
TEST(ProfileLines, EveryOffsetInAnyOrderAtTheLineCountingGives) {
  std::string text;
  const char* ends[] = {"\n", "\r\n", "\r", "\n\n"};
  for (int i = 0; i < 700; ++i)
    text += "key" + std::to_string(i) + "=" + std::string(i % 5, 'v') + ends[i % 4];
  text += "last";
  std::vector<std::size_t> counted;
  std::size_t line = 1;
  for (std::size_t at = 0; at < text.size(); ++at) {
    counted.push_back(line);
    if (text[at] == '\n' || (text[at] == '\r' && text[at + 1] != '\n')) ++line;
  }
  std::vector<std::size_t> order(text.size());
  for (std::size_t at = 0; at < order.size(); ++at) order[at] = at;
  std::vector<std::vector<std::size_t>> orders = {order, {order.rbegin(), order.rend()}, order};
  std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
  for (const std::vector<std::size_t>& asked : orders) {
    const ProfileFile profile(text);
    for (const std::size_t at : asked) ASSERT_EQ(profile.LineAt(at), counted[at]) << "offset " << at;
  }
}

// The layout that check reports by: the sections and key lines that a read
// sees, each at the line where it stands, whatever ends the lines.
TEST(ProfileOutline, NamesEachHeaderAndKeyLineAtItsLine) {
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    const std::string text = "\xEF\xBB\xBF; note" + end + "[ fltsim.0 ] // x" + end +
                             " title = \"Jet Red\" " + end + "; k=v" + end + "no equals" + end + end +
                             "[fltsim.0]" + end + "title=again" + end;
    const ProfileFile profile(text);
    std::vector<ProfileFile::SectionLines> outline;
    profile.Outline([&](const ProfileFile::SectionLines& section) { outline.push_back(section); });
    ASSERT_EQ(outline.size(), 2u) << CaseName(end);
    EXPECT_EQ(outline[0].name, "fltsim.0");
    EXPECT_EQ(profile.LineAt(outline[0].at), 2u);
    ASSERT_EQ(outline[0].keys.size(), 1u);
    EXPECT_EQ(outline[0].keys[0].name, "title");
    EXPECT_EQ(outline[0].keys[0].value, "Jet Red");
    EXPECT_EQ(outline[0].keys[0].raw, " \"Jet Red\" ");
    EXPECT_EQ(profile.LineAt(outline[0].keys[0].at), 3u);
    EXPECT_EQ(profile.LineAt(outline[1].at), 7u);
    EXPECT_EQ(profile.LineAt(outline[1].keys[0].at), 8u);
    // Asked out of order too, and for the header that a read finds.
    EXPECT_EQ(profile.LineAt(profile.HeaderOf("FLTSIM.0")), 2u);
    EXPECT_EQ(profile.LineAt(outline[1].keys[0].at), 8u);
    EXPECT_EQ(profile.LineAt(outline[0].keys[0].at), 3u);
    EXPECT_EQ(profile.LineAt(text.size() - 1), 8u);
    std::vector<ProfileFile::SectionLines> headers;
    profile.Outline([&](const ProfileFile::SectionLines& section) { headers.push_back(section); }, false);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_TRUE(headers[1].keys.empty());
    // The first header of a name is the one that a read finds; the second is not.
    EXPECT_TRUE(headers[0].first);
    EXPECT_FALSE(headers[1].first);
    // Only the section that a read finds, and every header of a name.
    const auto keys = profile.KeysOf("FltSim.0");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].value, "Jet Red");
    EXPECT_TRUE(profile.KeysOf("fltsim.1").empty());
    EXPECT_EQ(profile.HeadersOf("fltsim.0"), (std::vector<std::size_t>{outline[0].at, outline[1].at}));
  }
}

// Edits committed to a file large enough for the layer to map, which writes
// the untouched start by the system's copy and the rest in gathered writes:
// the file comes out byte for byte as a plain rule of the test's own says.

// The large file, 4,000 sections s.N of two keys, each section as section
// gives it; the general part first and end after them.
std::string LargeText(const std::function<std::string(int)>& section,
                      const std::string& general = "[General]\r\natc_type=JET\r\n",
                      const std::string& end = "") {
  std::string text = general;
  for (int n = 0; n < 4000; ++n) text += section(n);
  return text + end;
}

// Section s.N as written first, under header's number where one is given.
std::string LargeSection(int n, int header = -1) {
  return "[s." + std::to_string(header < 0 ? n : header) + "]\r\nkey=value " + std::to_string(n) +
         "\r\nother=more\r\n";
}

using WriteCall = std::function<void(const char*, const char*, const char*)>;
using RemoveCall = std::function<void(const std::vector<std::string>&)>;
using RenameCall = std::function<void(const std::vector<std::pair<std::string, std::string>>&)>;

struct LargeEdit {
  const char* what;
  std::function<void(const WriteCall& write, const RemoveCall& remove, const RenameCall& rename)> apply;
  std::function<std::string()> expected;
};

void PrintTo(const LargeEdit& edit, std::ostream* os) { *os << edit.what; }

std::string Untouched(int n) { return LargeSection(n); }

const LargeEdit LargeEditTable[] = {
    {"a value in the first section", [](auto& write, auto&, auto&) { write("General", "atc_type", "PROP"); },
     [] { return LargeText(Untouched, "[General]\r\natc_type=PROP\r\n"); }},
    {"a value past the middle and a key near the start",
     [](auto& write, auto&, auto&) {
       write("s.3000", "key", "a new value");
       write("s.1", "added", "x");
     },
     [] {
       return LargeText([](int n) {
         if (n == 3000) return std::string("[s.3000]\r\nkey=a new value\r\nother=more\r\n");
         return LargeSection(n) + (n == 1 ? "added=x\r\n" : "");
       });
     }},
    {"a section at the end only", [](auto& write, auto&, auto&) { write("new", "key", "value"); },
     [] { return LargeText(Untouched, "[General]\r\natc_type=JET\r\n", "[new]\r\nkey=value\r\n"); }},
    // As uninstall takes an entry out of a large aircraft: thousands of
    // sections renamed at once.
    {"sections taken out and the ones above moved down",
     [](auto&, auto& remove, auto& rename) {
       remove({"s.2000", "s.2001"});
       std::vector<std::pair<std::string, std::string>> renames;
       for (int n = 2002; n < 4000; ++n)
         renames.emplace_back("s." + std::to_string(n), "s." + std::to_string(n - 2));
       rename(renames);
     },
     [] {
       return LargeText([](int n) {
         return n < 2000 ? LargeSection(n) : n < 2002 ? std::string() : LargeSection(n, n - 2);
       });
     }},
};

class LargeFileCommit : public testing::TestWithParam<LargeEdit> {};

TEST_P(LargeFileCommit, PutsTheEditedContentsInPlaceByteForByte) {
  const std::string text = LargeText(Untouched);
  ASSERT_GT(text.size(), 64u * 1024);
  TempFolder temp;
  const std::string path = (temp.Path() / "aircraft.cfg").string();
  WriteFile(path, text);
  ASSERT_EQ(OpenProfile(path.c_str(), true), ProfileStatus::Ok);
  GetParam().apply(
      [&](const char* section, const char* key, const char* value) {
        ASSERT_TRUE(WriteProfileValue(section, key, value, path.c_str()));
      },
      [&](const std::vector<std::string>& names) { ASSERT_TRUE(RemoveProfileSections(names, path.c_str())); },
      [&](const std::vector<std::pair<std::string, std::string>>& renames) {
        ASSERT_TRUE(RenameProfileSections(renames, path.c_str()));
      });
  ASSERT_EQ(CommitProfile(path.c_str()), ProfileStatus::Ok);
  EXPECT_TRUE(SameBytes(ReadFile(path), GetParam().expected()));
}

INSTANTIATE_TEST_SUITE_P(Edits, LargeFileCommit, testing::ValuesIn(LargeEditTable));

// A new file such as a backup, made beside what stands under its name: made
// whole where the name is free, and where it is taken, refused with what
// stands there untouched; beside it, never a file of the run's own.
struct NewFileCase {
  const char* why;
  std::function<void(const fs::path& name)> arrange;  // what stands under the name first
  bool made;
};
void PrintTo(const NewFileCase& c, std::ostream* os) { *os << c.why; }

class NewFile : public testing::TestWithParam<NewFileCase> {};

TEST_P(NewFile, IsMadeWholeOrNotAtAll) {
  const NewFileCase& c = GetParam();
  TempFolder temp;
  const fs::path name = temp.Path() / "aircraft.cfg.backup";
  if (c.arrange) c.arrange(name);
  const auto before = ListTree(temp.Path());
  const std::string bytes = LargeText(Untouched);
  EXPECT_EQ(WriteNewFile(name.c_str(), bytes), c.made);
  EXPECT_EQ(ListTree(temp.Path()), c.made ? std::vector<std::string>{"aircraft.cfg.backup"} : before);
  if (c.made) {
    EXPECT_TRUE(SameBytes(ReadFile(name), bytes));
  } else if (fs::is_regular_file(name)) {
    EXPECT_EQ(ReadFile(name), "an earlier backup");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NewFile,
    testing::Values(NewFileCase{"a free name", nullptr, true},
                    NewFileCase{"a name an earlier backup takes",
                                [](const fs::path& name) { WriteFile(name, "an earlier backup"); }, false},
                    // Followed, it would make a file where the link leads.
                    NewFileCase{"a name a link to nowhere takes",
                                [](const fs::path& name) { fs::create_symlink("elsewhere", name); }, false}),
    [](const testing::TestParamInfo<NewFileCase>& info) { return CaseName(info.param.why); });

}  // namespace
