// Text encoding. Every string the game draws is a code page 932 (Shift-JIS) byte
// string; in the source, texts are written as readable UTF-8 literals and
// converted once through Sjis().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel {

// UTF-8 to CP932 bytes. A character CP932 cannot hold becomes "?"; malformed
// UTF-8 bytes become "?" one byte each.
std::string Utf8ToCp932(std::string_view utf8);
inline std::string Sjis(std::string_view utf8) { return Utf8ToCp932(utf8); }

// CP932 bytes to UTF-8 (for messages and tools). Unmapped codes become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);

// The lead-byte test of the font code: 0x81-0x9F or 0xE0-0xFC.
inline bool IsSjisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The pair test of path and archive-name splitting: a lead byte 0x81-0x9F or
// 0xE0-0xF5 followed by a trail byte 0x40-0x7E or 0x80-0xFC starts a double-byte
// character at i, whose second byte is never a separator.
inline bool SjisPairAt(std::string_view s, size_t i) {
  if (i + 1 >= s.size()) return false;
  const uint8_t a = static_cast<uint8_t>(s[i]), b = static_cast<uint8_t>(s[i + 1]);
  const bool lead = (a >= 0x81 && a <= 0x9F) || (a >= 0xE0 && a <= 0xF5);
  const bool trail = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
  return lead && trail;
}

// The 16-bit code of one character written in UTF-8 ("あ" -> 0x82A0, "A" -> 0x41),
// or 0 when it is not a single CP932 character.
uint16_t Cp932Code(std::string_view utf8Char);

}  // namespace nimbrel
