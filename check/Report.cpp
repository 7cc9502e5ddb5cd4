// How check tells what it finds: one line a finding, in the encoding of
// the report, with no character that could forge a line of it.
#include "CheckRules.h"

#include <string>
#include <string_view>

#include "TextEncoding.h"

namespace check_rules {

// text with each control character written as \xNN, so that a name that
// holds a line end cannot forge a line of the report.
std::string Escaped(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    else
      shown += c;
  }
  return shown;
}

// One line of the report, escaped.
void Print(std::string& out, std::string_view line) { out += Escaped(line) + "\n"; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

namespace {
TextEncoding shownEncoding = TextEncoding::Utf8;  // set once, as the run starts
}  // namespace

void SetShownEncoding(TextEncoding encoding) { shownEncoding = encoding; }

std::string Shown(std::string_view text, TextEncoding encoding) {
  return ConvertText(std::string(text), encoding, shownEncoding);
}

std::string Counted(int count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace check_rules
