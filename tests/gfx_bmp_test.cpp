// The BMP writer: header fields, bottom-up rows with padding, and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/bmp.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

// Writes tiny pictures with WriteBmp and compares the file byte by byte with what the BMP format
// asks for, then checks that bad input is refused. ReadAll fetches the raw bytes and U32 decodes
// the little-endian header fields; each test works in a scratch folder of its own.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened before the shift, because 128 or more shifted by 24 does not fit a
  // signed int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A 3x2 picture: each row takes 9 bytes padded to 12, the bottom row first.
TEST(GfxBmp, HeaderAndPaddedBottomUpRows) {
  const uint8_t rgba[] = {
      1, 2, 3, 0,    4, 5, 6, 0,    7, 8, 9, 0,     // top row
      10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0,  // bottom row
  };
  const ScratchFolder scratch("bmp");
  const std::string path = (scratch / "small.bmp").string();
  ASSERT_TRUE(WriteBmp(path, 3, 2, rgba));
  const std::vector<uint8_t> f = ReadAll(path);
  std::remove(path.c_str());
  ASSERT_EQ(f.size(), 54u + 2 * 12);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(U32(f, 2), f.size());
  EXPECT_EQ(U32(f, 10), 54u);
  EXPECT_EQ(U32(f, 14), 40u);
  EXPECT_EQ(U32(f, 18), 3u);
  // A positive height is what marks the rows as stored bottom-up.
  EXPECT_EQ(U32(f, 22), 2u);
  EXPECT_EQ(f[28], 24);
  EXPECT_EQ(U32(f, 30), 0u);
  const std::vector<uint8_t> pixels(f.begin() + 54, f.end());
  // Pixels are stored as blue, green, red, and the fourth source byte is dropped: 10, 11, 12, 0
  // becomes 12, 11, 10.
  const std::vector<uint8_t> want = {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,  //
                                     3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0};
  EXPECT_EQ(pixels, want);
}

TEST(GfxBmp, RefusesBadSizesAndUnwritablePaths) {
  const uint8_t px[4] = {};
  const ScratchFolder scratch("bmp");
  const std::string path = (scratch / "refused.bmp").string();
  // The buffer holds a single pixel, so the 20000-wide case must be refused before any pixel is
  // read.
  struct Case {
    int w, h;
    const uint8_t* data;
  } cases[] = {{0, 1, px}, {1, 0, px}, {-1, 1, px}, {1, 1, nullptr}, {20000, 1, px}};
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteBmp(path, c.w, c.h, c.data)) << c.w << "x" << c.h;
    EXPECT_TRUE(ReadAll(path).empty()) << "nothing is left on disk";
  }
  EXPECT_FALSE(WriteBmp((scratch / "no/such/dir/x.bmp").string(), 1, 1, px));
}

}  // namespace
}  // namespace nimbrel
