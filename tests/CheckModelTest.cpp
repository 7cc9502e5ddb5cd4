// check held against the tests' own model of the simulator
// (SimulatorModel.h) on aircraft folders drawn from a seed
// (AircraftGenerator.h): every error and warning at its file and line, the
// counts, the livery folders' registration; and check --fix held so that
// the simulator's list, by the model, loses nothing and gains no fault.
//
// A disagreement prints the seed, the round and the smallest tree that
// still shows it. CHECK_MODEL_SEED and CHECK_MODEL_ROUND run one round
// again; CHECK_MODEL_ROUNDS sets how many.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AircraftGenerator.h"
#include "Check.h"
#include "CheckCases.h"
#include "RepairPromises.h"
#include "SimulatorModel.h"
#include "TestSupport.h"

namespace {

constexpr unsigned kSeed = 20261214;

unsigned FromEnvironment(const char* name, unsigned otherwise) {
  const char* value = std::getenv(name);
  return value == nullptr ? otherwise : static_cast<unsigned>(std::strtoul(value, nullptr, 10));
}

// check's report, run in this process on folder.
std::string CheckOutput(const fs::path& folder, const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = options;
  args.push_back(folder.string());
  std::string out;
  std::string errors;
  RunCheck(args, TextEncoding::Utf8, out, errors);
  return out + errors;
}

// "FILE:LINE: error" or "FILE: warning": where a finding stands and its
// kind, as both sides are compared.
std::string Where(const std::string& file, std::size_t line, bool error) {
  return file + (line > 0 ? ":" + std::to_string(line) : "") + (error ? ": error" : ": warning");
}

// check's errors and warnings by where they stand, each with its line.
std::multimap<std::string, std::string> CheckFindings(const std::string& out) {
  std::multimap<std::string, std::string> found;
  for (const std::string& line : LinesOf(out))
    for (const char* kind : {": error: ", ": warning: "}) {
      const std::size_t at = line.find(kind);
      if (at == std::string::npos || at > line.find(": note: ")) continue;
      found.emplace(line.substr(0, at + std::string(kind).size() - 2), line);
      break;
    }
  return found;
}

// check started without a folder from the livery's own, as a simmer
// starts it: where its first line says how the livery is registered, that
// must be the model's reading. A verdict that the livery will not show
// names the livery's own first error, which the model does not read: not
// compared.
std::string VerdictDisagrees(const ModelLivery& livery) {
  const fs::path program = fs::path(livery.folder) / "check";
  std::error_code linked;
  fs::create_hard_link(CHECK_PROGRAM, program, linked);
  if (linked) fs::copy_file(CHECK_PROGRAM, program);
  const Printed printed = RunCheckProgram(program, {});
  fs::remove(program);
  const std::string verdict = printed.out.substr(0, printed.out.find('\n'));
  const std::pair<const char*, bool> kForms[] = {
      {"check: the livery is registered, in ", livery.state == Registered::Fully},
      {"check: the livery is not registered yet", livery.state == Registered::Not || livery.state == Registered::InPart},
      {"check: the livery is registered with older values", livery.state == Registered::OutOfDate}};
  for (const auto& [form, model] : kForms)
    if (verdict.rfind(form, 0) == 0 && !model)
      return "  the livery in " + livery.folder + " is " + RegisteredWord(livery.state) + ", but check's verdict is\n    " +
             verdict + "\n";
  return "";
}

// What the model and check's report disagree on, a line each; "" where
// nothing. The model predicts where each finding stands and its kind; its
// words are its own, so texts are not compared.
std::string Disagreement(const fs::path& root, const GeneratedTree& tree) {
  const fs::path scope = root / tree.scope;
  const std::vector<ModelAircraft> model = ModelOfScope(scope);
  const std::string out = CheckOutput(scope);
  std::multimap<std::string, std::string> said = CheckFindings(out);
  std::string differs;
  int errors = 0;
  int warnings = 0;
  int read = 0;
  int neverShown = 0;
  for (const ModelAircraft& aircraft : model) {
    read += static_cast<int>(aircraft.listed.size());
    neverShown += aircraft.neverShown;
    for (const ModelFinding& finding : aircraft.findings) {
      (finding.error ? errors : warnings) += 1;
      const auto it = said.find(Where(finding.file, finding.line, finding.error));
      if (it == said.end())
        differs += "  check does not say " + Where(finding.file, finding.line, finding.error) + " (" +
                   finding.why + ")\n";
      else
        said.erase(it);
    }
    // Registration is a note where the livery is in or not at all: said
    // apart from the findings.
    for (const ModelLivery& livery : aircraft.liveries) {
      const std::string name = livery.folder.substr(livery.folder.rfind('/') + 1);
      bool saysIn = false;
      bool saysOut = false;
      for (const std::string& line : LinesOf(out)) {
        if (line.rfind(livery.folder + "/", 0) != 0) continue;
        saysIn = saysIn || line.find("the livery in " + name + " is registered, in ") != std::string::npos;
        saysOut = saysOut || line.find("the livery in " + name + " is not registered") != std::string::npos;
      }
      const bool wantsIn = livery.state == Registered::Fully || livery.state == Registered::OutOfDate;
      if (saysIn != wantsIn || saysOut != (livery.state == Registered::Not))
        differs += "  the livery in " + livery.folder + " is " + RegisteredWord(livery.state) +
                   ", which check does not say\n";
    }
  }
  for (const ModelAircraft& aircraft : model)
    for (const ModelLivery& livery : aircraft.liveries)
      if (tree.fromLivery) differs += VerdictDisagrees(livery);
  for (const auto& [where, line] : said) differs += "  check says, and the model does not: " + line + "\n";
  const std::string summary = "check: " + Counted(errors, "error") + ", " + Counted(warnings, "warning") + "\n";
  if (out.size() < summary.size() || out.compare(out.size() - summary.size(), summary.size(), summary) != 0)
    differs += "  the summary is not " + summary;
  // The simulator's list, counted: an aircraft's own line, or a folder's totals.
  const std::string entries = std::to_string(read) + (read == 1 ? " entry" : " entries") + " read, " +
                              std::to_string(neverShown) + " never shown";
  const std::string counted = tree.scope == "Airplanes"
                                  ? ": " + std::to_string(model.size()) + " aircraft, " + entries + "\n"
                                  : ": " + entries + ", ";
  if (out.find(counted) == std::string::npos) differs += "  check does not count '" + counted + "'\n";
  if (!differs.empty()) differs += "  check said:\n" + out;
  return differs;
}

// The smallest tree, one step at a time, on which fails still says
// something.
GeneratedTree Shrunk(GeneratedTree tree, const std::function<std::string(const GeneratedTree&)>& fails) {
  for (bool smaller = true; smaller;) {
    smaller = false;
    for (const GeneratedTree& less : SmallerTrees(tree)) {
      if (fails(less).empty()) continue;
      tree = less;
      smaller = true;
      break;
    }
  }
  return tree;
}

// What a predicate says of tree, written into a fresh folder.
std::string OnFreshTree(const GeneratedTree& tree,
                        const std::function<std::string(const fs::path&, const GeneratedTree&)>& test) {
  TempFolder temp;
  WriteTree(tree, temp.Path());
  return test(temp.Path(), tree);
}

// Runs rounds of test, each on a tree of its own seed, and on the first
// that fails, shrinks it and says so.
void HoldOverRounds(const char* what, int rounds,
                    const std::function<std::string(const fs::path&, const GeneratedTree&)>& test) {
  const unsigned seed = FromEnvironment("CHECK_MODEL_SEED", kSeed);
  const int only = static_cast<int>(FromEnvironment("CHECK_MODEL_ROUND", static_cast<unsigned>(-1)));
  std::cout << what << ": seed " << seed << ", " << rounds << " rounds\n";
  for (int round = 0; round < rounds; ++round) {
    if (only >= 0 && round != only) continue;
    std::seed_seq seeds{seed, static_cast<unsigned>(round)};
    std::mt19937 random(seeds);
    GeneratedTree tree = GenerateAircraftTree(random);
    // A run of the program of its own for each livery: one round in four.
    tree.fromLivery = round % 4 == 0;
    const auto fails = [&](const GeneratedTree& t) { return OnFreshTree(t, test); };
    if (fails(tree).empty()) continue;
    if (std::getenv("CHECK_MODEL_ALL") != nullptr) {  // every round's failure, unshrunk
      ADD_FAILURE() << what << ": round " << round << "\n" << fails(tree);
      continue;
    }
    const GeneratedTree smallest = Shrunk(tree, fails);
    ADD_FAILURE() << what << ": seed " << seed << ", round " << round << " (CHECK_MODEL_SEED=" << seed
                  << " CHECK_MODEL_ROUND=" << round << ")\n"
                  << fails(smallest) << "the smallest tree that shows it, check given " << smallest.scope
                  << ":\n"
                  << ShowTree(smallest);
    return;  // one tree at a time: the next disagreement may be the same
  }
}

#ifndef CHECK_MODEL_ROUNDS
#define CHECK_MODEL_ROUNDS 2000
#endif
#ifndef REPAIR_MODEL_ROUNDS
#define REPAIR_MODEL_ROUNDS 200
#endif

TEST(CheckModel, FindsWhatTheSimulatorModelFinds) {
  HoldOverRounds("check against the model", static_cast<int>(FromEnvironment("CHECK_MODEL_ROUNDS", CHECK_MODEL_ROUNDS)),
                 Disagreement);
}

// The model's list of every aircraft in scope, as "file: title / texture"
// with why an entry does not show.
std::map<std::string, std::string> ListedByModel(const fs::path& scope) {
  std::map<std::string, std::string> listed;
  for (const ModelAircraft& aircraft : ModelOfScope(scope))
    for (const ModelEntry& entry : aircraft.listed)
      listed.emplace(aircraft.folder.filename().string() + ": '" + entry.title + "' / '" + entry.texture + "'",
                     entry.fault);
  return listed;
}

// Where check --fix departs from check.md's promise of no new warning, and
// the departure is known and reported: a new finding that holds said,
// after a fix whose lines hold fixed. Each is counted as it is met, so
// that a run shows how often; the rest of the round is held all the same.
struct KnownDeparture {
  const char* why;
  const char* said;
  const char* fixed;
  const char* unsafeFixed = "";  // and, where given, --unsafe-fixes' lines hold this
};
constexpr KnownDeparture kKnownDepartures[] = {
    // setup's 2D-only entry names a model folder that most aircraft lack;
    // a livery completed by --fix brings its warning in, as setup would.
    {"a livery completed, its 2D model folder missing", "the 2D-only entry would not load",
     "as setup registers it"},
    // A closed gap brings a livery's entry to light that the same run
    // cannot bring up to date: the livery is then said in part or out of
    // date.
    {"a gap closed over a livery's entry", "is registered in [", "the gap before"},
    {"a gap closed over a livery's entry", "but out of date:", "the gap before"},
    // An entry removed by --unsafe-fixes lets it register a livery that
    // --fix, counting before the removal, held back.
    {"--unsafe-fixes registers after a removal, beyond the count", "--unsafe-fixes made another count", "",
     "removed, whose texture folder"},
};
std::map<std::string, int>& DeparturesMet() {
  static std::map<std::string, int> met;
  return met;
}
bool Known(const std::string& news, const std::string& fix, const std::string& unsafe) {
  for (const KnownDeparture& known : kKnownDepartures)
    if (news.find(known.said) != std::string::npos && fix.find(known.fixed) != std::string::npos &&
        unsafe.find(known.unsafeFixed) != std::string::npos) {
      ++DeparturesMet()[known.why];
      return true;
    }
  return false;
}

// After a safe --fix: every entry the model listed is listed still, none
// with a fault it did not have, none brought to light with a fault; check
// says no new error or warning; a second --fix is idle; the count left to
// --unsafe-fixes is what it then makes.
std::string RepairBreaks(const fs::path& root, const GeneratedTree& tree) {
  const fs::path scope = root / tree.scope;
  const std::map<std::string, std::string> before = ListedByModel(scope);
  const std::string checked = CheckOutput(scope);
  const std::string fix = CheckOutput(scope, {"--fix"});
  const std::map<std::string, std::string> after = ListedByModel(scope);
  std::string breaks;
  for (const auto& [entry, fault] : before)
    if (after.count(entry) == 0) breaks += "  --fix took " + entry + " out of the list\n";
  // setup's 2D-only entry names a model folder that most aircraft lack: a
  // livery completed by --fix may bring one in, which check.md accepts as
  // it accepts it from setup (the full entry still shows).
  const auto twoDOnly = [](const std::string& entry, const std::string& fault) {
    return fault == "no model folder" && entry.find(" 2D' / '") != std::string::npos;
  };
  for (const auto& [entry, fault] : after) {
    const auto was = before.find(entry);
    if (twoDOnly(entry, fault) && was == before.end()) continue;
    if (!fault.empty() && (was == before.end() || was->second.empty()))
      breaks += "  after --fix, " + entry + (was == before.end() ? " is brought to light" : " is listed") +
                " with a fault: " + fault + "\n";
  }
  std::string news;
  for (const std::string& line : LinesOf(NewFindings(checked, CheckOutput(scope))))
    if (!Known(line, fix, "")) news += line + "\n";
  if (!news.empty()) breaks += "  check after --fix finds what it did not before:\n" + news;
  // The file as --fix leaves it is read by the model and check alike.
  GeneratedTree asFixed = tree;
  asFixed.fromLivery = false;
  if (const std::string differs = Disagreement(root, asFixed); !differs.empty())
    breaks += "  after --fix, the model and check disagree:\n" + differs;
  const auto fixed = TreeBytes(root);
  const std::string again = CheckOutput(scope, {"--fix"});
  if (FixedLines(again) != 0 || TreeBytes(root) != fixed) breaks += "  a second --fix made a fix\n";
  const std::string unsafe = CheckOutput(scope, {"--fix", "--unsafe-fixes"});
  if (UnsafeLeft(fix) != FixedLines(unsafe) && !Known("--unsafe-fixes made another count", fix, unsafe))
    breaks += "  --fix left " + std::to_string(UnsafeLeft(fix)) + " fixes to --unsafe-fixes, which made " +
              std::to_string(FixedLines(unsafe)) + "\n";
  if (!breaks.empty()) breaks += "  --fix said:\n" + FixesSaid(fix) + "  --unsafe-fixes said:\n" + FixesSaid(unsafe);
  return breaks;
}

TEST(CheckModel, SafeFixKeepsTheSimulatorsList) {
  HoldOverRounds("check --fix against the model",
                 static_cast<int>(FromEnvironment("REPAIR_MODEL_ROUNDS", REPAIR_MODEL_ROUNDS)), RepairBreaks);
  for (const auto& [why, count] : DeparturesMet()) std::cout << "known departure met " << count << " times: " << why << "\n";
}

}  // namespace
