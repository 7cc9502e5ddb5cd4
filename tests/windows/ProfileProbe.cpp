// Drives the system's private-profile functions for the tests: reads
// operations from a file, one a line, fields split by tabs,
//   R <section> <key>          read with an empty default
//   W <section> <key> <value>  write
// and writes one line per read to the output file: the value read.
// Usage: profile_probe OPERATIONS OUTPUT PROFILE
//        profile_probe BATCH   where each line of BATCH is OPERATIONS<tab>OUTPUT<tab>PROFILE,
//                              so that one process serves many files
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream split(line);
  for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
  return fields;
}

int Probe(const std::string& operationsPath, const std::string& outputPath, const std::string& profile) {
  std::ifstream operations(operationsPath, std::ios::binary);
  std::ofstream output(outputPath, std::ios::binary);
  std::string line;
  while (std::getline(operations, line)) {
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() == 3 && fields[0] == "R") {
      char buffer[1024] = {};
      GetPrivateProfileStringA(fields[1].c_str(), fields[2].c_str(), "", buffer, sizeof buffer,
                               profile.c_str());
      output << buffer << '\n';
    } else if (fields.size() >= 3 && fields[0] == "W") {
      const std::string value = fields.size() > 3 ? fields[3] : "";
      if (!WritePrivateProfileStringA(fields[1].c_str(), fields[2].c_str(), value.c_str(), profile.c_str()))
        return 3;
    } else {
      return 2;
    }
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, profile.c_str());
  return output ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4) return Probe(argv[1], argv[2], argv[3]);
  if (argc != 2) return 2;
  std::ifstream batch(argv[1], std::ios::binary);
  std::string line;
  while (std::getline(batch, line)) {
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() != 3) return 2;
    if (const int code = Probe(fields[0], fields[1], fields[2]); code != 0) return code;
  }
  return 0;
}
