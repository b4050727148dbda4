#include "platform/image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 4096
#include <stb_image.h>

namespace nimbrel {

static_assert(kMaxImageSide == STBI_MAX_DIMENSIONS);

namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool SizeOk(uint32_t w, uint32_t h) { return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide; }

// --- DDS -------------------------------------------------------------------

constexpr uint32_t kDdsHeaderSize = 124;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfAlpha = 0x2;
constexpr uint32_t kDdpfFourCC = 0x4;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDdpfLuminance = 0x20000;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

void Expand565(uint16_t c, uint8_t out[3]) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = static_cast<uint8_t>(r << 3 | r >> 2);
  out[1] = static_cast<uint8_t>(g << 2 | g >> 4);
  out[2] = static_cast<uint8_t>(b << 3 | b >> 2);
}

// One 4x4 colour block into a 16-texel RGBA array. `fourColour` is set for the
// blocks of DXT3/DXT5, which always interpolate four colours.
void DecodeColourBlock(const uint8_t* b, bool fourColour, uint8_t out[16][4]) {
  const uint16_t c0 = U16(b), c1 = U16(b + 2);
  uint8_t pal[4][4];
  Expand565(c0, pal[0]);
  Expand565(c1, pal[1]);
  pal[0][3] = pal[1][3] = 255;
  if (fourColour || c0 > c1) {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = static_cast<uint8_t>((2 * pal[0][k] + pal[1][k]) / 3);
      pal[3][k] = static_cast<uint8_t>((pal[0][k] + 2 * pal[1][k]) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = static_cast<uint8_t>((pal[0][k] + pal[1][k]) / 2);
      pal[3][k] = 0;
    }
    pal[2][3] = 255;
    pal[3][3] = 0;
  }
  const uint32_t bits = U32(b + 4);
  for (int i = 0; i < 16; ++i) std::memcpy(out[i], pal[(bits >> (2 * i)) & 3], 4);
}

void DecodeDxt5Alpha(const uint8_t* b, uint8_t out[16][4]) {
  const uint32_t a0 = b[0], a1 = b[1];
  uint8_t pal[8];
  pal[0] = static_cast<uint8_t>(a0);
  pal[1] = static_cast<uint8_t>(a1);
  if (a0 > a1) {
    for (int i = 1; i <= 6; ++i) pal[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
  } else {
    for (int i = 1; i <= 4; ++i) pal[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
    pal[6] = 0;
    pal[7] = 255;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(b[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i][3] = pal[(bits >> (3 * i)) & 7];
}

bool DecodeDxt(const uint8_t* data, size_t size, uint32_t w, uint32_t h, uint32_t fourCC, DecodedImage& out) {
  const bool dxt1 = fourCC == FourCC('D', 'X', 'T', '1');
  const bool dxt3 = fourCC == FourCC('D', 'X', 'T', '2') || fourCC == FourCC('D', 'X', 'T', '3');
  const bool dxt5 = fourCC == FourCC('D', 'X', 'T', '4') || fourCC == FourCC('D', 'X', 'T', '5');
  if (!dxt1 && !dxt3 && !dxt5) return false;
  const size_t blockBytes = dxt1 ? 8 : 16;
  const uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
  if (static_cast<uint64_t>(bw) * bh * blockBytes > size) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  for (uint32_t by = 0; by < bh; ++by) {
    for (uint32_t bx = 0; bx < bw; ++bx) {
      const uint8_t* b = data + (static_cast<size_t>(by) * bw + bx) * blockBytes;
      uint8_t texels[16][4];
      if (dxt1) {
        DecodeColourBlock(b, false, texels);
      } else {
        DecodeColourBlock(b + 8, true, texels);
        if (dxt3) {
          for (int i = 0; i < 16; ++i) {
            const uint32_t a = (b[i / 2] >> (4 * (i & 1))) & 15;
            texels[i][3] = static_cast<uint8_t>(a * 17);
          }
        } else {
          DecodeDxt5Alpha(b, texels);
        }
      }
      for (int i = 0; i < 16; ++i) {
        const uint32_t x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        if (x < w && y < h) std::memcpy(&out.rgba[(static_cast<size_t>(y) * w + x) * 4], texels[i], 4);
      }
    }
  }
  return true;
}

// The value of a channel given by a bit mask, scaled to 0..255.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t max = mask >> shift;
  const uint32_t v = (pixel & mask) >> shift;
  return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

bool DecodeUncompressed(const uint8_t* data, size_t size, uint32_t w, uint32_t h, uint32_t flags, uint32_t bits,
                        const uint32_t masks[4], DecodedImage& out) {
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  const size_t bpp = bits / 8;
  const size_t pitch = static_cast<size_t>(w) * bpp;
  if (static_cast<uint64_t>(pitch) * h > size) return false;
  const bool rgb = flags & kDdpfRgb, luminance = flags & kDdpfLuminance;
  const bool alphaOnly = (flags & kDdpfAlpha) && !rgb && !luminance;
  const bool hasAlpha = (flags & (kDdpfAlphaPixels | kDdpfAlpha)) && masks[3];
  if (!rgb && !luminance && !alphaOnly) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = data + y * pitch + x * bpp;
      uint32_t pixel = 0;
      for (size_t k = 0; k < bpp; ++k) pixel |= static_cast<uint32_t>(p[k]) << (8 * k);
      uint8_t* d = &out.rgba[(static_cast<size_t>(y) * w + x) * 4];
      if (alphaOnly) {
        d[0] = d[1] = d[2] = 255;
        d[3] = Channel(pixel, masks[3] ? masks[3] : 0xFF);
        continue;
      }
      if (luminance) {
        d[0] = d[1] = d[2] = Channel(pixel, masks[0]);
      } else {
        d[0] = Channel(pixel, masks[0]);
        d[1] = Channel(pixel, masks[1]);
        d[2] = Channel(pixel, masks[2]);
      }
      d[3] = hasAlpha ? Channel(pixel, masks[3]) : 255;
    }
  }
  return true;
}

bool DecodeDds(const uint8_t* data, size_t size, DecodedImage& out) {
  if (size < 4 + kDdsHeaderSize || std::memcmp(data, "DDS ", 4) != 0) return false;
  const uint8_t* h = data + 4;
  if (U32(h) != kDdsHeaderSize) return false;
  const uint32_t height = U32(h + 8), width = U32(h + 12);
  if (!SizeOk(width, height)) return false;
  const uint8_t* pf = h + 72;
  const uint32_t pfFlags = U32(pf + 4), fourCC = U32(pf + 8), bits = U32(pf + 12);
  const uint32_t masks[4] = {U32(pf + 16), U32(pf + 20), U32(pf + 24), U32(pf + 28)};
  const uint8_t* body = data + 4 + kDdsHeaderSize;
  const size_t bodySize = size - 4 - kDdsHeaderSize;
  DecodedImage image;
  bool ok = (pfFlags & kDdpfFourCC) ? DecodeDxt(body, bodySize, width, height, fourCC, image)
                                    : DecodeUncompressed(body, bodySize, width, height, pfFlags, bits, masks, image);
  if (ok) out = std::move(image);
  return ok;
}

// --- PNG -------------------------------------------------------------------

uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(const uint8_t* data, size_t size) { return size >= 8 && std::memcmp(data, kPngSignature, 8) == 0; }
bool IsJpeg(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }

// The PNG decoder sizes its compressed-data buffer by what the chunk headers
// claim before it reads them, so a few bytes could have it reserve gigabytes. A
// chunk (up to IEND) whose data runs past the end of the file makes it corrupt.
bool PngChunksFit(const uint8_t* data, size_t size) {
  if (!IsPng(data, size)) return true;
  size_t at = 8;
  while (size - at >= 8) {
    const uint32_t length = BigEndian32(data + at);
    if (length > size - at - 8) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 8 + static_cast<size_t>(length);
    at += size - at < 4 ? size - at : 4;  // the CRC
  }
  return true;
}

// --- TGA -------------------------------------------------------------------

// The TGA decoder pads pixel data that ends early with zeros, so a few hundred
// bytes could stand for a 4096-square picture and a second of decoding. Every
// pixel costs at least its own bytes, or as part of a run of at most 128 pixels
// a share of one header byte and one pixel value; a file shorter than that is
// cut short. (What is not a PNG, JPEG or BMP is what the decoder reads as TGA.)
bool TgaDataFits(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 18;
  if (size < kHeader || IsPng(data, size) || IsJpeg(data, size) ||
      (data[0] == 'B' && data[1] == 'M'))
    return true;
  const bool indexed = data[1] != 0;
  const bool runs = data[2] >= 8;
  const uint32_t bits = data[16];
  const uint64_t pixelBytes = indexed ? (bits == 8 ? 1 : 2) : (bits + 7) / 8;
  const uint64_t pixels = static_cast<uint64_t>(U16(data + 12)) * U16(data + 14);
  const uint64_t least = runs ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
  return least <= size - kHeader;
}

// --- JPEG ------------------------------------------------------------------

// JPEG goes through libjpeg-turbo, fuzzed for years: a damaged file ends in an
// error (a jump back here), never in undefined behaviour. (IsJpeg is above.)

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void JpegQuiet(j_common_ptr) {}

// A progressive file may hold scan after scan, each costing a pass over the
// whole picture; real files use about a dozen.
constexpr int kMaxJpegScans = 256;
void JpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->global_state != 0 && d->input_scan_number > kMaxJpegScans) JpegFail(cinfo);
}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.output_message = JpegQuiet;
  // Only plain data lives between the jump and its target, and the pixels are
  // held by the caller's vector, so the long jump skips no destructor.
  std::vector<uint8_t>& rgba = out.rgba;
  rgba.clear();
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    rgba.clear();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = JpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !SizeOk(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const size_t w = cinfo.output_width, h = cinfo.output_height;
  if (cinfo.output_components != 4 || !SizeOk(static_cast<uint32_t>(w), static_cast<uint32_t>(h))) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  rgba.resize(w * h * 4);
  while (cinfo.output_scanline < h) {
    JSAMPROW row = rgba.data() + static_cast<size_t>(cinfo.output_scanline) * w * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  return true;
}

}  // namespace

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage& out) {
  if (!data || size == 0) return false;
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return DecodeDds(data, size, out);
  if (IsJpeg(data, size)) {
    DecodedImage image;
    if (!DecodeJpeg(data, size, image)) return false;
    out = std::move(image);
    return true;
  }
  if (size > 0x7FFFFFFF || !PngChunksFit(data, size) || !TgaDataFits(data, size)) return false;
  const int len = static_cast<int>(size);
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp) || !SizeOk(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))
    return false;
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (!pixels) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace nimbrel
