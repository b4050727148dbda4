// The Ogg Vorbis encoder, for the tests and benchmarks that make their own
// tracks. It is a library of its own, so the game does not link libvorbisenc.
#include <vorbis/vorbisenc.h>

#include "platform/music_decoder.h"

namespace nimbrel {

// Returns false for a channel count other than 1 or 2, a zero rate, or settings libvorbis rejects,
// and out then keeps its old contents. Otherwise out is replaced by one whole Ogg stream. pcm
// holds frames * channels interleaved samples.
bool EncodeVorbis(const int16_t* pcm, size_t frames, int channels, uint32_t rate, float quality,
                  std::vector<uint8_t>& out) {
  if ((channels != 1 && channels != 2) || rate == 0) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, long(rate), quality) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);  // a fixed serial number keeps the output reproducible

  out.clear();
  auto append = [&](const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  // The three headers must come first and in this order. The flush below closes their last page,
  // because Vorbis audio has to begin on a fresh one.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) append(page);

  const size_t chunk = 4096;
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // 10000 frames go in as 4096, 4096 and 1808, then one more pass has n == 0.
    const size_t n = frames - done < chunk ? frames - done : chunk;
    if (n == 0) {
      // Zero samples tell libvorbis that the input has ended, so it marks the last packet as end
      // of stream.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, int(n));
      for (size_t i = 0; i < n; ++i) {
        // Splits the channels and scales to [-1, 1): -32768 becomes -1.0, 16384 becomes 0.5.
        for (int c = 0; c < channels; ++c) buffer[c][i] = pcm[(done + i) * channels + c] / 32768.0f;
      }
      vorbis_analysis_wrote(&vd, int(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          append(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    if (n == 0 && !eos) {
      // Everything is written; flush what the stream still holds.
      while (ogg_stream_flush(&os, &page) != 0) {
        append(page);
        if (ogg_page_eos(&page)) eos = true;
      }
      // Ends the loop even if no page carried the end mark, since no more input will come.
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  // vi goes last because the dsp state points to it.
  vorbis_info_clear(&vi);
  return true;
}

}  // namespace nimbrel
