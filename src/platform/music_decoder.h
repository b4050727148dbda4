// Ogg Vorbis decoding for the music streams: 16-bit signed little-endian stereo PCM
// from a file of the file system, with sample-exact seeking. Also the encoder the
// test fixtures and benchmarks make their small tracks with.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace nimbrel {

class InputFile;

class MusicDecoder {
 public:
  virtual ~MusicDecoder() = default;
  virtual uint32_t Rate() const = 0;
  virtual bool Seekable() const = 0;
  // Decodes up to `bytes` (whole stereo frames) into `dst`: the bytes written, 0 at
  // the end of the stream, negative on a decoding error.
  virtual long Read(char* dst, int bytes) = 0;
  virtual bool PcmSeek(int64_t frame) = 0;
  virtual int64_t PcmTell() = 0;
};

// Opens an Ogg Vorbis stream on the file, which the decoder owns from then on (it is
// closed with the decoder, or at once when opening fails). Null when the bytes are
// not Ogg Vorbis.
std::unique_ptr<MusicDecoder> OpenVorbisDecoder(std::unique_ptr<InputFile> file);

// Encodes interleaved 16-bit PCM (1 or 2 channels) as Ogg Vorbis at a VBR quality
// of -0.1 .. 1. False on an encoder error. In the nimbrel_vorbis_encode library,
// which only the tests and benchmarks link.
bool EncodeVorbis(const int16_t* pcm, size_t frames, int channels, uint32_t rate, float quality,
                  std::vector<uint8_t>& out);

}  // namespace nimbrel
