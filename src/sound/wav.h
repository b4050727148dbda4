// RIFF WAVE reading for the sound effects and WAV music. Every size and offset a
// file gives is checked against the bytes that are really there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio.h"

namespace nimbrel {

class InputFile;

// A parsed PCM WAV: the 16 bytes of its "fmt " chunk and where its "data" chunk
// lies in the bytes given.
struct WavSound {
  AudioFormat format;
  size_t dataOffset;
  uint32_t dataSize;
};

// Checks "RIFF"/"WAVE", a "fmt " chunk of at least 16 bytes with format tag 1 (PCM)
// and a "data" chunk that lies wholly inside the bytes. False on any failure.
bool ParseWav(const uint8_t* bytes, size_t size, WavSound* out);

// The "data" chunk of a RIFF file open for reading: its file offset and size (cut
// to the file's end). False when the file is not RIFF or has no "data" chunk.
bool FindWavData(InputFile& file, uint32_t* dataStart, uint32_t* dataSize);

}  // namespace nimbrel
