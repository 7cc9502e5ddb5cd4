// Registering the entry that a livery's author wrote for a texture folder
// that no entry names (AuthorEntries.h): what check --fix would write, and
// why it would not, said alike by the report and done by the repair.
//
// The entry goes in as its author wrote it: its lines in their order, the
// header replaced by [fltsim.N] under the first free number (setup's free
// entry search), converted into aircraft.cfg's encoding, appended where
// setup appends an entry. One entry: the 2D-only twin is setup's
// convention for a livery with livery.ini, not an author's.
//
// It is refused where it would not give a livery that shows: no title, or
// different entries for the folder (in one text, or in several: the user
// keeps one by deleting the others); letters that aircraft.cfg's code page
// lacks; a section without a title standing at the first free number; a
// title that the aircraft shows already, or another aircraft of the folder
// checked; anything that check would say of the entry once listed (its
// flight model, model, texture folder, panel or sound missing, a value too
// long: EntryRule); an entry past a gap that it fills which must stay hidden.
#ifndef CHECK_AUTHOR_FIX_H
#define CHECK_AUTHOR_FIX_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AuthorEntries.h"
#include "CheckRules.h"

namespace check_rules {

// What check holds an author's entry against besides aircraft.cfg itself.
struct AuthorChecks {
  // What check would say of an entry with these key lines, once listed as
  // number (EntryRule::Fault); empty where nothing.
  std::function<std::string(const std::vector<ProfileFile::KeyLine>& keys, int number)> fault;
  // Why an entry past a gap that the registration fills must stay hidden;
  // empty where it may come to light. Null: the author's rule (no title, a
  // title shown, or what fault says).
  std::function<std::string(int number)> whyBrought;
  // The file of another aircraft of the folder checked that shows title (in
  // UTF-8); empty where none does. Null: not asked here.
  std::function<std::string(const std::string& title)> shownElsewhere;
};

struct AuthorPlan {
  author_entries::Outcome outcome = author_entries::Outcome::NoneFound;
  author_entries::Place at;  // where the entry stands (the first of several)
  std::string title;         // as the simulator reads it, in aircraft.cfg's encoding
  int number = -1;           // where it registers
  // Its lines below the header, in aircraft.cfg's encoding.
  std::vector<std::string> lines;
  // Why it is not registered, in check's words; empty where it is.
  std::string refused;
  bool Registers() const { return outcome == author_entries::Outcome::Found && refused.empty(); }
};

// The plan for search's entry in profile (aircraft.cfg as it stands, in
// encoding); nothing found gives an outcome of NoneFound and nothing else.
AuthorPlan PlanAuthorEntry(const author_entries::EntrySearch& search, const ProfileFile& profile,
                           TextEncoding encoding, const AuthorChecks& checks);

// Why the entry that holds title may not be registered where another
// aircraft of the folder checked (its file) shows that title.
std::string ShownElsewhere(const AuthorPlan& plan, TextEncoding encoding, const std::string& file);

// "readme.txt:14", a text's place as its user knows it.
std::string PlaceShown(const author_entries::Place& at);

// title in UTF-8, as titles are compared across aircraft.
std::string Utf8Title(std::string_view title, TextEncoding encoding);

// The folded names (FoldedFileName) of the texture folders that the
// entries of aircraft.cfg name, each section of a number, read or not: a
// folder among them is not one that waits for its author's entry.
std::set<std::u32string> TextureFoldersNamed(const ProfileFile& profile, TextEncoding encoding);

// Whether an entry that aircraft.cfg's reads find names the texture folder
// listed as name: the number of the first, or -1.
int EntryNaming(const ProfileFile& profile, TextEncoding encoding, const std::string& name);

}  // namespace check_rules

#endif
