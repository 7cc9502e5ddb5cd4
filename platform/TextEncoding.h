// Telling a profile file's encoding from its bytes, the same way on both
// platforms, and the one reading of UTF-8 that every part of the program
// shares.
#ifndef PLATFORM_TEXT_ENCODING_H
#define PLATFORM_TEXT_ENCODING_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform.h"

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

inline bool StartsWithUtf8Mark(std::string_view bytes) {
  return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
}

// The length of the well-formed UTF-8 sequence that starts at bytes[at]
// (which is 0x80 or above), or 0 where none does: overlong forms,
// surrogates and code points past U+10FFFF are not well-formed.
inline std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(bytes[at]);
  // The length, and the range of the second byte that rules out the forms above.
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
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(bytes[at + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? top : 0xBF)) return 0;
  }
  return length;
}

// One pass over bytes: whether a NUL byte is among them (where asked for),
// whether any byte is 0x80 or above, and whether all such bytes belong to
// well-formed UTF-8 sequences. Past a NUL byte it looks no further.
struct TextScan {
  bool nul = false;
  bool high = false;
  bool wellFormed = true;
};
inline TextScan ScanText(std::string_view bytes, bool lookForNul) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  TextScan scan;
  for (std::size_t i = 0; i < bytes.size();) {
    // Plain ASCII, the bulk of any file, sixteen bytes at a time where the
    // processor compares them at once, else eight; a block stops the run
    // where a byte is 0x80 or above, or (where asked for) zero.
#if defined(__SSE2__)
    for (; i + 16 <= bytes.size(); i += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
      const __m128i zero = lookForNul ? _mm_cmpeq_epi8(block, _mm_setzero_si128()) : _mm_setzero_si128();
      if (_mm_movemask_epi8(_mm_or_si128(block, zero)) != 0) break;
    }
#endif
    for (std::uint64_t word = 0; i + sizeof word <= bytes.size(); i += sizeof word) {
      std::memcpy(&word, bytes.data() + i, sizeof word);
      const std::uint64_t zero = lookForNul ? (word - kOnes) & ~word : 0;
      if (((word | zero) & kHigh) != 0) break;
    }
    if (i == bytes.size()) break;
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0 && lookForNul) {
      scan.nul = true;
      return scan;
    }
    if (c < 0x80) {
      ++i;
      continue;
    }
    scan.high = true;
    const std::size_t length = Utf8SequenceAt(bytes, i);
    if (length == 0) {
      scan.wellFormed = false;
      scan.nul = lookForNul && std::memchr(bytes.data() + i, '\0', bytes.size() - i) != nullptr;
      return scan;
    }
    i += length;
  }
  return scan;
}

// UTF-8 when bytes start with the UTF-8 mark, or hold bytes from 0x80 up and
// every one of them belongs to a well-formed UTF-8 sequence (8-bit text
// seldom passes by chance); the code page otherwise.
inline TextEncoding ClassifyText(std::string_view bytes) {
  if (StartsWithUtf8Mark(bytes)) return TextEncoding::Utf8;
  const TextScan scan = ScanText(bytes, false);
  return scan.high && scan.wellFormed ? TextEncoding::Utf8 : TextEncoding::CodePage;
}

inline bool StartsWithUtf16Mark(std::string_view bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

// False for what Windows would read as Unicode and no 8-bit profile file
// holds: a UTF-16 byte-order mark in either order, or a NUL byte anywhere
// (UTF-16 without its mark is full of them). Neither program writes 8-bit
// lines into such a file.
inline bool IsEightBitText(std::string_view bytes) {
  return !StartsWithUtf16Mark(bytes) && std::memchr(bytes.data(), '\0', bytes.size()) == nullptr;
}

// Whether the bytes that scan tells of are 8-bit text, as IsEightBitText
// tells; where they are, encoding is what ClassifyText gives.
inline bool EightBitTextOf(std::string_view bytes, const TextScan& scan, TextEncoding& encoding) {
  if (StartsWithUtf16Mark(bytes) || scan.nul) return false;
  encoding = StartsWithUtf8Mark(bytes) || (scan.high && scan.wellFormed) ? TextEncoding::Utf8
                                                                         : TextEncoding::CodePage;
  return true;
}

#endif
