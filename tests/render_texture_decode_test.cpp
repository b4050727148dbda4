#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/image.h"
#include "render_texture_images.h"

namespace nimbrel {
namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// A DDS file: magic, the 124-byte header, then `body`.
std::vector<uint8_t> Dds(uint32_t w, uint32_t h, uint32_t pfFlags, const char* fourCC, uint32_t bits,
                         const uint32_t masks[4], const std::vector<uint8_t>& body) {
  std::vector<uint8_t> b(128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  Put32(b, 4, 124);
  Put32(b, 8, 0x1007);
  Put32(b, 12, h);
  Put32(b, 16, w);
  Put32(b, 76, 32);
  Put32(b, 80, pfFlags);
  if (fourCC) std::memcpy(&b[84], fourCC, 4);
  Put32(b, 88, bits);
  for (int i = 0; i < 4; ++i) Put32(b, 92 + 4 * i, masks ? masks[i] : 0);
  b.resize(128 + body.size());
  if (!body.empty()) std::memcpy(&b[128], body.data(), body.size());
  return b;
}

uint32_t Pixel(const DecodedImage& img, int x, int y) {
  const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
  return static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
}

TEST(ImageDecodeTest, CompressedDds) {
  // Colour block: c0 = pure red, c1 = pure blue; texel i takes index i % 4.
  const std::vector<uint8_t> colour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  DecodedImage img;
  ASSERT_TRUE(DecodeImage(Dds(4, 4, 4, "DXT1", 0, nullptr, colour).data(), 128 + 8, img));
  ASSERT_EQ(img.width, 4);
  EXPECT_EQ(Pixel(img, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(img, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(img, 2, 0), 0xFFAA0055u);  // two thirds red
  EXPECT_EQ(Pixel(img, 3, 0), 0xFF5500AAu);

  // c0 <= c1: three colours and transparent black.
  const std::vector<uint8_t> punch = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
  ASSERT_TRUE(DecodeImage(Dds(4, 4, 4, "DXT1", 0, nullptr, punch).data(), 128 + 8, img));
  EXPECT_EQ(Pixel(img, 2, 0), 0xFF7F007Fu);
  EXPECT_EQ(Pixel(img, 3, 0), 0x00000000u);

  // DXT3: explicit 4-bit alpha, low nibble first: texel 0 = 0x0, 1 = 0xF, 2 = 0x0, 3 = 0xF.
  std::vector<uint8_t> dxt3(8, 0);
  dxt3[0] = 0xF0;
  dxt3[1] = 0xF0;
  dxt3.insert(dxt3.end(), punch.begin(), punch.end());  // always four colours here
  ASSERT_TRUE(DecodeImage(Dds(4, 4, 4, "DXT3", 0, nullptr, dxt3).data(), 128 + 16, img));
  EXPECT_EQ(Pixel(img, 0, 0), 0x000000FFu);
  EXPECT_EQ(Pixel(img, 1, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(img, 3, 0), 0xFFAA0055u);

  // DXT5: a0 = 255, a1 = 0, texel 0 index 0, texel 1 index 1, texel 2 index 2 (6/7 of a0).
  std::vector<uint8_t> dxt5 = {255, 0, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
  dxt5.insert(dxt5.end(), colour.begin(), colour.end());
  ASSERT_TRUE(DecodeImage(Dds(4, 4, 4, "DXT5", 0, nullptr, dxt5).data(), 128 + 16, img));
  EXPECT_EQ(Pixel(img, 0, 0) >> 24, 255u);
  EXPECT_EQ(Pixel(img, 1, 0) >> 24, 0u);
  EXPECT_EQ(Pixel(img, 2, 0) >> 24, 218u);

  // A 6x2 DXT1 image needs two blocks; texels beyond the image are dropped.
  std::vector<uint8_t> two = colour;
  two.insert(two.end(), colour.begin(), colour.end());
  ASSERT_TRUE(DecodeImage(Dds(6, 2, 4, "DXT1", 0, nullptr, two).data(), 128 + 16, img));
  EXPECT_EQ(img.width, 6);
  EXPECT_EQ(img.rgba.size(), 6u * 2u * 4u);
  EXPECT_EQ(Pixel(img, 4, 1), 0xFFFF0000u);
}

TEST(ImageDecodeTest, UncompressedDds) {
  const uint32_t argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
  const uint32_t l8a8[4] = {0x00FF, 0, 0, 0xFF00};
  const uint32_t a8[4] = {0, 0, 0, 0xFF};
  const struct {
    const char* name;
    uint32_t flags, bits;
    const uint32_t* masks;
    std::vector<uint8_t> texel;
    uint32_t expected;
  } cases[] = {
      {"A8R8G8B8", 0x41, 32, argb, {0x56, 0x34, 0x12, 0x80}, 0x80123456u},
      {"X8R8G8B8", 0x40, 32, argb, {0x56, 0x34, 0x12, 0x80}, 0xFF123456u},
      {"R8G8B8", 0x40, 24, argb, {0x56, 0x34, 0x12}, 0xFF123456u},
      {"R5G6B5", 0x40, 16, rgb565, {0x1F, 0xF8}, 0xFFFF00FFu},
      {"A8L8", 0x20001, 16, l8a8, {0x40, 0x80}, 0x80404040u},
      {"A8", 0x2, 8, a8, {0x33}, 0x33FFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> body;
    for (int i = 0; i < 4; ++i) body.insert(body.end(), c.texel.begin(), c.texel.end());
    const std::vector<uint8_t> file = Dds(2, 2, c.flags, nullptr, c.bits, c.masks, body);
    DecodedImage img;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), img));
    EXPECT_EQ(Pixel(img, 1, 1), c.expected);
    // One byte short of the last row is a corrupt file.
    EXPECT_FALSE(DecodeImage(file.data(), file.size() - 1, img));
  }
}

TEST(ImageDecodeTest, CorruptImagesAreRefused) {
  const std::vector<uint8_t> colour(8, 0);
  const std::string png = testing::EncodePng(2, 2, testing::SolidRgba(2, 2, 0xFF00FF00u));
  // The IDAT chunk (after the signature and the 25-byte IHDR) claiming almost 2 GB.
  std::vector<uint8_t> pngHugeChunk(png.begin(), png.end());
  Put32(pngHugeChunk, 33, 0xF0FFFF7Fu);  // big-endian 0x7FFFFFF0
  const std::string tga = testing::EncodeTga(2, 2, testing::SolidRgba(2, 2, 0xFF00FF00u));
  // A run-length TGA header claiming 3855 x 3855 grey pixels, with 64 bytes of runs.
  std::vector<uint8_t> tgaShortRuns(18 + 64, 0x0F);
  tgaShortRuns[0] = 0, tgaShortRuns[1] = 0, tgaShortRuns[2] = 11, tgaShortRuns[16] = 8, tgaShortRuns[17] = 0;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"dds without header", {'D', 'D', 'S', ' ', 124, 0, 0, 0}},
      {"dds of zero width", Dds(0, 4, 4, "DXT1", 0, nullptr, colour)},
      {"dds too large", Dds(1u << 20, 1u << 20, 4, "DXT1", 0, nullptr, colour)},
      {"dds block data short", Dds(8, 8, 4, "DXT1", 0, nullptr, colour)},
      {"dds unknown fourCC", Dds(4, 4, 4, "ATI2", 0, nullptr, std::vector<uint8_t>(16, 0))},
      {"png cut short", {png.begin(), png.begin() + static_cast<long>(png.size() / 2)}},
      {"png chunk longer than the file", pngHugeChunk},
      {"tga cut short", {tga.begin(), tga.end() - 1}},
      {"tga runs cut short", tgaShortRuns},
  };
  for (const auto& c : cases) {
    DecodedImage img;
    img.width = 7;
    EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), img)) << c.name;
  }
  DecodedImage img;
  ASSERT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), img));
  EXPECT_EQ(Pixel(img, 1, 1), 0xFF00FF00u);
  ASSERT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(tga.data()), tga.size(), img));
  EXPECT_EQ(Pixel(img, 1, 1), 0xFF00FF00u);
}

// A JPEG made with the same library: 16 x 8, left half red, right half blue.
std::vector<uint8_t> EncodeJpeg() {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(16 * 3);
  for (int x = 0; x < 16; ++x) {
    row[x * 3] = x < 8 ? 255 : 0;
    row[x * 3 + 2] = x < 8 ? 0 : 255;
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// JPEG pictures decode by their content; damaged ones are refused, among them
// a 30-byte file whose Huffman table counts more codes than a table holds.
TEST(ImageDecodeTest, JpegDecodesAndDamagedJpegIsRefused) {
  const std::vector<uint8_t> jpeg = EncodeJpeg();
  DecodedImage img;
  ASSERT_TRUE(DecodeImage(jpeg.data(), jpeg.size(), img));
  EXPECT_EQ(img.width, 16);
  EXPECT_EQ(img.height, 8);
  const uint32_t left = Pixel(img, 2, 4), right = Pixel(img, 13, 4);
  EXPECT_EQ(left >> 24, 0xFFu);
  EXPECT_GT((left >> 16) & 0xFF, 240u);
  EXPECT_LT(left & 0xFF, 16u);
  EXPECT_GT(right & 0xFF, 240u);
  EXPECT_LT((right >> 16) & 0xFF, 16u);

  std::vector<uint8_t> overfullTable = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x18, 0x00};
  overfullTable.insert(overfullTable.end(), 16, 0xFF);  // 16 x 255 codes
  overfullTable.insert(overfullTable.end(), {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF});
  std::vector<uint8_t> huge = jpeg;
  for (size_t i = 0; i + 9 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // the frame header: height and width
      huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
      break;
    }
  }
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"only the start marker", {0xFF, 0xD8}},
      {"an overfull Huffman table", overfullTable},
      {"cut before the pixels", {jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 3)}},
      {"65535 x 65535", huge},
  };
  for (const auto& c : cases) {
    DecodedImage bad;
    EXPECT_FALSE(DecodeImage(c.bytes.data(), c.bytes.size(), bad)) << c.name;
  }
}

}  // namespace
}  // namespace nimbrel
