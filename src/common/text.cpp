/*
 * Converts text between UTF-8 and CP932 by way of Unicode code points, with one lookup table for
 * each direction. Both string conversions run to the end of any input, putting a substitute where
 * a character is malformed or has no counterpart, while the single-character query reports such
 * cases as 0.
 */
#include "common/text.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Must be declared before the table include below, which supplies the arrays searched as this
// type.
struct Cp932Pair {
  uint16_t key;
  uint16_t value;
};

#include "common/cp932_table.inc"

// Reads one UTF-8 character at s[i]; returns its length (0 when malformed).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t* cp) {
  // Reads s[i] unchecked, so `i` must be inside the text. Bytes E3 81 82 give 3, then 0xC1, then
  // 0x3042. On failure `*cp` is left alone.
  const uint8_t b0 = static_cast<uint8_t>(s[i]);
  size_t len;
  uint32_t c;
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const uint8_t b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are malformed.
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  *cp = c;
  return len;
}

// A binary search, so the tables must be sorted by ascending key. Keys hold 16 bits, hence the
// early exit for larger code points.
int32_t Lookup(const Cp932Pair* begin, const Cp932Pair* end, uint32_t key) {
  if (key > 0xFFFF) return -1;
  const Cp932Pair* it =
      std::lower_bound(begin, end, key, [](const Cp932Pair& p, uint32_t k) { return p.key < k; });
  return it != end && it->key == key ? it->value : -1;
}

// The CP932 code of a code point: one byte (< 0x100) or lead * 256 + trail; -1 if none.
int32_t EncodeCodePoint(uint32_t cp) {
  if (cp < 0x80) return static_cast<int32_t>(cp);
  return Lookup(std::begin(kCp932Encode), std::end(kCp932Encode), cp);
}

void AppendCode(std::string& out, int32_t code) {
  if (code >= 0x100) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

// Three bytes are enough, as table values have 16 bits and the substitute is U+FFFD.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t len = DecodeUtf8(utf8, i, &cp);
    if (len == 0) {
      out += '?';
      // Advancing a single byte lets decoding pick up again at the next valid character; each bad
      // byte yields its own '?'.
      ++i;
      continue;
    }
    int32_t code = EncodeCodePoint(cp);
    if (code < 0) {
      out += '?';
    } else {
      AppendCode(out, code);
    }
    i += len;
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  for (size_t i = 0; i < cp932.size();) {
    const uint8_t b = static_cast<uint8_t>(cp932[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int32_t u = -1;
    size_t len = 1;
    // A lead byte at the very end has no trail byte and is looked up alone. An unknown pair still
    // uses up both bytes and gives one substitute.
    if (IsSjisLeadByte(b) && i + 1 < cp932.size()) {
      const uint32_t code = b * 256u + static_cast<uint8_t>(cp932[i + 1]);
      u = Lookup(std::begin(kCp932Decode), std::end(kCp932Decode), code);
      len = 2;
    } else {
      u = Lookup(std::begin(kCp932Decode), std::end(kCp932Decode), b);
    }
    AppendUtf8(out, u < 0 ? 0xFFFD : static_cast<uint32_t>(u));
    i += len;
  }
  return out;
}

uint16_t Cp932Code(std::string_view utf8Char) {
  if (utf8Char.empty()) return 0;
  uint32_t cp = 0;
  size_t len = DecodeUtf8(utf8Char, 0, &cp);
  // The input must be exactly one character; trailing bytes make the result 0.
  if (len == 0 || len != utf8Char.size()) return 0;
  int32_t code = EncodeCodePoint(cp);
  return code < 0 ? 0 : static_cast<uint16_t>(code);
}

}  // namespace nimbrel
