#include <cstdio>
#include <string>
#include <vector>

#include "Check.h"

int main(int argc, char** argv) {
  std::string out;
  std::string errors;
  const int code = RunCheck(std::vector<std::string>(argv + 1, argv + argc), out, errors);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(errors.data(), 1, errors.size(), stderr);
  return code;
}
