// Small image files for loader tests: PNG (stored deflate) and uncompressed TGA
// encoders, and a filled RGBA picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::testing {

inline std::vector<uint8_t> SolidRgba(int w, int h, uint32_t argb) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < out.size(); i += 4) {
    out[i] = static_cast<uint8_t>(argb >> 16);
    out[i + 1] = static_cast<uint8_t>(argb >> 8);
    out[i + 2] = static_cast<uint8_t>(argb);
    out[i + 3] = static_cast<uint8_t>(argb >> 24);
  }
  return out;
}

inline uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline std::string EncodePng(int w, int h, const std::vector<uint8_t>& rgba) {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  };
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';  // no filter
    raw.append(reinterpret_cast<const char*>(&rgba[static_cast<size_t>(y) * w * 4]), static_cast<size_t>(w) * 4);
  }
  // zlib stream of stored blocks.
  std::string z = "\x78\x01";
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + n >= raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z += raw.substr(pos, n);
    pos += n;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, b << 16 | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  be32(ihdr, static_cast<uint32_t>(w));
  be32(ihdr, static_cast<uint32_t>(h));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

// Uncompressed 32-bit true-colour TGA, top-left origin.
inline std::string EncodeTga(int w, int h, const std::vector<uint8_t>& rgba) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = static_cast<char>(w & 0xFF);
  t[13] = static_cast<char>(w >> 8);
  t[14] = static_cast<char>(h & 0xFF);
  t[15] = static_cast<char>(h >> 8);
  t[16] = 32;
  t[17] = 0x28;  // 8 alpha bits, top-left origin
  for (size_t i = 0; i < rgba.size(); i += 4) {
    t += static_cast<char>(rgba[i + 2]);
    t += static_cast<char>(rgba[i + 1]);
    t += static_cast<char>(rgba[i]);
    t += static_cast<char>(rgba[i + 3]);
  }
  return t;
}

}  // namespace nimbrel::testing
