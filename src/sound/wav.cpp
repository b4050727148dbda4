/*
 * Finds the sound data of RIFF files, either in a byte array or in an open file. One chunk walk
 * serves both: the caller passes in a function that fetches the 8-byte header at an offset.
 * ParseWav also requires a PCM format and refuses a data chunk that is cut short, while
 * FindWavData ignores the format and shortens the size to what the file holds.
 */
#include "sound/wav.h"

#include <cstring>

#include "fs/file_system.h"

namespace nimbrel {

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Walks the chunks from `begin` up to `end` (each padded to an even size) for the
// one named `id`; `readHeader(offset, 8 bytes)` supplies the headers.
template <typename ReadHeader>
bool FindChunk(ReadHeader&& readHeader, uint64_t begin, uint64_t end, const char* id, uint64_t* body,
               uint32_t* size) {
  uint64_t at = begin;
  while (at + 8 <= end) {
    uint8_t h[8];
    if (!readHeader(at, h)) return false;
    const uint32_t n = Le32(h + 4);
    if (std::memcmp(h, id, 4) == 0) {
      *body = at + 8;
      *size = n;
      return true;
    }
    // The 64-bit sum keeps a huge size from wrapping back into the range, and a step is at least 8
    // bytes, so the walk ends. A 5-byte chunk at 12 leads to 12 + 8 + 5 + 1 = 26.
    at += 8 + uint64_t(n) + (n & 1);
  }
  return false;
}

}  // namespace

bool ParseWav(const uint8_t* bytes, size_t size, WavSound* out) {
  if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return false;
  // The sub-chunks are looked for inside the RIFF chunk, and never past the file.
  const uint64_t riffEnd = 8 + uint64_t(Le32(bytes + 4));
  const uint64_t end = riffEnd < size ? riffEnd : size;
  auto header = [&](uint64_t at, uint8_t* h) {
    std::memcpy(h, bytes + at, 8);
    return true;
  };
  uint64_t fmt = 0, data = 0;
  uint32_t fmtSize = 0, dataSize = 0;
  if (!FindChunk(header, 12, end, "fmt ", &fmt, &fmtSize)) return false;
  // The walk only proves that the chunk's header lies inside, so the 16 body bytes need their own
  // check before they are read.
  if (fmtSize < 16 || fmt + 16 > size) return false;
  const uint8_t* f = bytes + fmt;
  AudioFormat format = {Le16(f), Le16(f + 2), Le32(f + 4), Le32(f + 8), Le16(f + 12), Le16(f + 14)};
  if (format.formatTag != kAudioFormatPcm) return false;
  if (!FindChunk(header, 12, end, "data", &data, &dataSize)) return false;
  if (data + dataSize > size) return false;  // a short read
  // Written only after the last check, so a failed parse leaves the caller's struct untouched.
  out->format = format;
  out->dataOffset = size_t(data);
  out->dataSize = dataSize;
  return true;
}

bool FindWavData(InputFile& file, uint32_t* dataStart, uint32_t* dataSize) {
  const int64_t size = file.Size();
  uint8_t riff[12];
  if (size < 12 || !file.Seek(0, SEEK_SET) || file.Read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0)
    return false;
  const uint64_t riffEnd = 8 + uint64_t(Le32(riff + 4));
  const uint64_t end = riffEnd < uint64_t(size) ? riffEnd : uint64_t(size);
  auto header = [&](uint64_t at, uint8_t* h) { return file.Seek(int64_t(at), SEEK_SET) && file.Read(h, 8) == 8; };
  uint64_t body = 0;
  uint32_t n = 0;
  if (!FindChunk(header, 12, end, "data", &body, &n) || body > uint64_t(size) || body > 0xFFFFFFFFu) return false;
  // A header claiming 1000 bytes with its body at offset 44 of a 644-byte file yields 600.
  const uint64_t avail = uint64_t(size) - body;
  *dataStart = uint32_t(body);
  *dataSize = uint32_t(n < avail ? n : avail);
  return true;
}

}  // namespace nimbrel
