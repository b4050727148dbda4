/*
 * Builds a whole picture file in memory and then writes it in one go, so the size fields in the
 * header are known before anything reaches the disk. Both public functions pass through one helper
 * and differ only in how the path is opened: one replaces what is there, the other insists on
 * creating the file itself. A failed write or close removes the path again.
 */
#include "common/bmp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace nimbrel {

namespace {

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Writes the low byte first through shifts, so the file is little-endian whatever the host's byte
// order. The caller must leave four bytes from `at`.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

namespace {

bool WriteBmpFile(const std::string& path, int width, int height, const uint8_t* rgba, bool newOnly) {
  // 16384 on a side keeps every size field far inside 32 bits.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || !rgba) return false;
  // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, and (15 + 3) & ~3 makes 16.
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t headerBytes = 14 + 40;
  const size_t imageBytes = rowBytes * static_cast<size_t>(height);
  // The zero fill supplies the row padding and the header fields not set below.
  std::vector<uint8_t> file(headerBytes + imageBytes, 0);

  file[0] = 'B';
  file[1] = 'M';
  PutU32(file, 2, static_cast<uint32_t>(file.size()));
  PutU32(file, 10, static_cast<uint32_t>(headerBytes));
  PutU32(file, 14, 40);  // info header size
  PutU32(file, 18, static_cast<uint32_t>(width));
  PutU32(file, 22, static_cast<uint32_t>(height));  // positive: bottom row first
  PutU16(file, 26, 1);                              // planes
  PutU16(file, 28, 24);                             // bits per pixel
  PutU32(file, 30, 0);                              // no compression
  PutU32(file, 34, static_cast<uint32_t>(imageBytes));
  PutU32(file, 38, 2835);  // 72 dpi
  PutU32(file, 42, 2835);

  for (int y = 0; y < height; ++y) {
    // The file starts with the bottom row: with height 3, y = 0 reads source row 2.
    const uint8_t* src = rgba + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
    uint8_t* dst = file.data() + headerBytes + static_cast<size_t>(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      // BMP stores blue, green, red, so the outer channels swap places.
      dst[x * 3 + 0] = src[x * 4 + 2];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 0];
    }
  }

  FILE* f = nullptr;
  if (newOnly) {
    // O_EXCL makes the existence check and the creation one step, so no other process can slip a
    // file in between.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    f = ::fdopen(fd, "wb");
    // Without a stream nothing else owns the descriptor, so it is closed here and the new empty
    // file removed.
    if (!f) {
      ::close(fd);
      std::remove(path.c_str());
      return false;
    }
  } else {
    f = std::fopen(path.c_str(), "wb");
  }
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose flushes buffered bytes and can fail itself. It stands first in the expression so that
  // the stream is closed even after a short write.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace

bool WriteBmp(const std::string& path, int width, int height, const uint8_t* rgba) {
  return WriteBmpFile(path, width, height, rgba, false);
}

bool WriteNewBmp(const std::string& path, int width, int height, const uint8_t* rgba) {
  return WriteBmpFile(path, width, height, rgba, true);
}

}  // namespace nimbrel
