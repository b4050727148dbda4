/*
 * Decodes Ogg Vorbis from an InputFile to 16-bit stereo, whatever the channel count of the stream.
 * OpenVorbisDecoder takes the file over and hands back a decoder only once Open has succeeded;
 * libvorbisfile then pulls its bytes through the callbacks, whose source pointer is that same
 * file. Reads and seeks share the one position kept in vf_.
 */
#include "platform/loaders/vorbis_stream.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

#include "platform/input_file.h"

namespace nimbrel {

namespace {

// libvorbisfile's four callbacks on a file of the file system.
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source) {
  // Guards the division by size below, which counts whole items only.
  if (size == 0 || count == 0) return 0;
  return static_cast<InputFile*>(source)->Read(ptr, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  return static_cast<InputFile*>(source)->Seek(offset, whence) ? 0 : -1;
}

int CloseCallback(void*) { return 0; }  // the decoder owns and closes the file

long TellCallback(void* source) { return long(static_cast<InputFile*>(source)->Tell()); }

class VorbisDecoder final : public MusicDecoder {
 public:
  explicit VorbisDecoder(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
  ~VorbisDecoder() override {
    // The destructor body runs before file_ is destroyed, so the file outlives libvorbisfile's use
    // of it.
    if (open_) ov_clear(&vf_);
  }

  bool Open() {
    const ov_callbacks callbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};
    if (ov_open_callbacks(file_.get(), &vf_, nullptr, 0, callbacks) < 0) return false;
    // Set before the checks below, so that a failure there still gets its ov_clear from the
    // destructor.
    open_ = true;
    const vorbis_info* info = ov_info(&vf_, -1);
    if (!info || info->channels < 1 || info->rate <= 0) return false;
    channels_ = info->channels;
    rate_ = uint32_t(info->rate);
    return true;
  }

  uint32_t Rate() const override { return rate_; }
  bool Seekable() const override { return ov_seekable(const_cast<OggVorbis_File*>(&vf_)) != 0; }

  long Read(char* dst, int bytes) override {
    // Only whole 4-byte stereo frames are delivered: 4099 becomes 4096, and 3 becomes 0.
    bytes &= ~3;
    if (bytes <= 0) return 0;
    if (channels_ == 2) {
      int section = 0;
      return ov_read(&vf_, dst, bytes, 0, 2, 1, &section);
    }
    // The stream buffer is stereo: a mono track is doubled, and of more channels
    // the first two are kept, rather than played at the wrong speed.
    float** pcm = nullptr;
    int section = 0;
    const long got = ov_read_float(&vf_, &pcm, bytes / 4, &section);
    // 0 means the end of the stream and a negative value an error; both go to the caller
    // unchanged.
    if (got <= 0) return got;
    auto* out = reinterpret_cast<uint8_t*>(dst);
    for (long i = 0; i < got; ++i) {
      for (int c = 0; c < 2; ++c) {
        float v = pcm[channels_ == 1 ? 0 : c][i] * 32768.0f;
        // Clamps first, since decoded peaks can pass full scale, then rounds halves away from
        // zero: 100.5 gives 101, -100.5 gives -101.
        int s = v >= 32767.0f ? 32767 : (v <= -32768.0f ? -32768 : int(v + (v < 0 ? -0.5f : 0.5f)));
        out[(i * 2 + c) * 2] = uint8_t(s & 0xFF);
        out[(i * 2 + c) * 2 + 1] = uint8_t((s >> 8) & 0xFF);
      }
    }
    return got * 4;
  }

  bool PcmSeek(int64_t frame) override { return ov_pcm_seek(&vf_, frame) == 0; }
  int64_t PcmTell() override { return ov_pcm_tell(&vf_); }

 private:
  std::unique_ptr<InputFile> file_;
  OggVorbis_File vf_{};
  bool open_ = false;
  int channels_ = 0;
  uint32_t rate_ = 0;
};

}  // namespace

std::unique_ptr<MusicDecoder> OpenVorbisDecoder(std::unique_ptr<InputFile> file) {
  if (!file) return nullptr;
  auto decoder = std::make_unique<VorbisDecoder>(std::move(file));
  if (!decoder->Open()) return nullptr;
  return decoder;
}

}  // namespace nimbrel
