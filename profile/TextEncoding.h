// Telling a profile file's encoding from its bytes, the same way on both
// platforms.
#ifndef PROFILE_TEXT_ENCODING_H
#define PROFILE_TEXT_ENCODING_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Platform.h"

// UTF-8 when bytes start with the UTF-8 mark, or hold bytes from 0x80 up and
// every one of them belongs to a well-formed UTF-8 sequence (8-bit text
// seldom passes by chance); the code page otherwise.
inline TextEncoding ClassifyText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return TextEncoding::Utf8;
  bool high = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      // Plain ASCII, the bulk of any file, eight bytes at a time.
      std::uint64_t word = 0;
      while (i + sizeof word <= bytes.size() &&
             (std::memcpy(&word, bytes.data() + i, sizeof word), (word & 0x8080808080808080u) == 0))
        i += sizeof word;
      if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
      continue;
    }
    high = true;
    // The length of the sequence, and the range of its second byte that
    // rules out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, top = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) top = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) top = 0x8F;
    } else {
      return TextEncoding::CodePage;
    }
    if (i + length > bytes.size()) return TextEncoding::CodePage;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? top : 0xBF)) return TextEncoding::CodePage;
    }
    i += length;
  }
  return high ? TextEncoding::Utf8 : TextEncoding::CodePage;
}

#endif
