// Aircraft folders drawn from a seed, shaped as users leave them: entries
// and gaps, headers given twice, titles shared within an aircraft and
// across a folder of aircraft, texture and model folders present, missing
// or spelled in other cases, texture.cfg fallbacks of each kind, comments
// and quotes behind values, CRLF and LF, code-page and UTF-8 names,
// folders listed at sizes on both sides of the point where check's lookup
// changes method, livery folders registered in full, in part, out of date,
// or not at all, unpacked one level too deep, left packed.
#ifndef TESTS_AIRCRAFT_GENERATOR_H
#define TESTS_AIRCRAFT_GENERATOR_H

#include <cstddef>
#include <map>
#include <random>
#include <string>

#include "TestSupport.h"

// A tree as files by their path relative to its root, each with its bytes;
// a name that ends in '/' is a folder (empty ones too).
struct GeneratedTree {
  std::map<std::string, std::string> files;
  std::string scope;  // the folder that check is given, relative to the root
  bool fromLivery = false;  // check is also started from each livery's folder, for its verdict
};

GeneratedTree GenerateAircraftTree(std::mt19937& random);

// The tree written under root.
void WriteTree(const GeneratedTree& tree, const fs::path& root);

// Every file of the tree, with its bytes shown (control and high bytes as
// \xNN), for a failure's message.
std::string ShowTree(const GeneratedTree& tree);

// The trees one step smaller than tree: a file or folder taken out, a
// section of a .cfg or .ini taken out, a line taken out; for shrinking a
// tree on which a test fails.
std::vector<GeneratedTree> SmallerTrees(const GeneratedTree& tree);

#endif  // TESTS_AIRCRAFT_GENERATOR_H
