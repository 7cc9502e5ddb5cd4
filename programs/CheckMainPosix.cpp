#include <cstdio>
#include <string>
#include <vector>

#include "Check.h"
#include "Platform.h"

int main(int argc, char** argv) {
  std::string out;
  std::string errors;
  std::vector<std::string> args;
  std::string unnamable;
  GetProgramArguments(argc, argv, args, unnamable);
  const int code = RunCheck(args, TextEncoding::Utf8, out, errors);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(errors.data(), 1, errors.size(), stderr);
  return code;
}
