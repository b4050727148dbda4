/*
 * Packs a recorded game into bytes and back, loads it from disk, names its file and thins out the
 * replay folder. AddFrame builds the run-length list that EncodeReplay writes through Writer;
 * LoadReplayFile reads a file whole and hands it to DecodeReplay, which takes it apart through
 * Reader. Encoder and decoder walk the same fields in the same order, so a change to one needs the
 * same change in the other, in kHeaderBytes and in the format version. PruneReplays reads the
 * first 12 bytes directly and so depends on the layout too.
 */
#include "app/replay.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/shell.h"
#include "common/math.h"
#include "fs/data_folders.h"
#include "fs/file_system.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/device.h"
#include "title/title.h"

#ifndef NIMBREL_VERSION
#define NIMBREL_VERSION "0.0.0"
#endif

namespace nimbrel {

namespace {

constexpr char kMagic[8] = {'N', 'I', 'M', 'B', 'R', 'R', 'E', 'P'};
constexpr size_t kBuildBytes = 16;
// The terms follow the order in which EncodeReplay writes the fields, up to and including the run
// count: 72 bytes plus the Settings record.
constexpr size_t kHeaderBytes = 8 + 2 + 2 + kBuildBytes + 4 + 4 + 4 + sizeof(Settings) + 4 + 4 + 8 + 4 + 4 + 4 + 4;
// A game of 99 endless days runs about 520,000 frames; this is twenty times that.
constexpr uint32_t kMaxFrames = 10'000'000;
constexpr uint16_t kFlagRanked = 1;

class Writer {
 public:
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  // Shifting puts the low byte first whatever the machine's own byte order.
  void U16(uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(uint8_t(v >> (8 * i))); }
  void U32(uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); }
  void U64(uint64_t v) { for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i))); }
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
  void Varint(uint32_t v) {
    while (v >= 0x80) {
      out.push_back(uint8_t(v | 0x80));
      v >>= 7;
    }
    out.push_back(uint8_t(v));
  }
  std::vector<uint8_t> out;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : bytes(b) {}
  bool Bytes(void* p, size_t n) {
    // pos never passes the size, so the subtraction cannot wrap, while pos + n could. A refused
    // read moves nothing.
    if (bytes.size() - pos < n) return false;
    std::memcpy(p, bytes.data() + pos, n);
    pos += n;
    return true;
  }
  template <typename T>
  bool Int(T* v) {
    uint8_t b[sizeof(T)];
    if (!Bytes(b, sizeof b)) return false;
    uint64_t x = 0;
    for (size_t i = 0; i < sizeof(T); ++i) x |= uint64_t{b[i]} << (8 * i);
    *v = static_cast<T>(x);
    return true;
  }
  bool Varint(uint32_t* v) {
    uint64_t x = 0;
    // Five bytes at most. The fifth can carry bits above the 32nd, so the sum is kept in 64 bits
    // and checked before it is narrowed.
    for (int shift = 0; shift < 35; shift += 7) {
      if (pos >= bytes.size()) return false;
      uint8_t b = bytes[pos++];
      x |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) {
        if (x > 0xFFFFFFFFu) return false;
        *v = static_cast<uint32_t>(x);
        return true;
      }
    }
    return false;
  }
  bool AtEnd() const { return pos == bytes.size(); }
  // Only a reference: the vector must outlive the reader.
  const std::vector<uint8_t>& bytes;
  size_t pos = 0;
};

bool ValidCode(uint8_t c) {
  return c == ButtonUp || c == ButtonHeld || c == ButtonReleased || c == ButtonPressed || c == ButtonRepeat;
}

// Returns false so that a caller can refuse and give the reason in one statement; error may be
// null.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

void Replay::AddFrame(const std::array<uint8_t, InputSlotCount>& codes, bool drawSkipped) {
  // Three equal frames and a different one give runs of 3 and 1. A change in drawSkipped alone
  // also starts a run, and a full counter does too, since wrapping to 0 would make an empty run,
  // which the decoder refuses.
  if (!runs.empty() && runs.back().codes == codes && runs.back().drawSkipped == drawSkipped &&
      runs.back().frames < 0xFFFFFFFFu) {
    ++runs.back().frames;
  } else {
    runs.push_back(Run{codes, drawSkipped, 1});
  }
  ++frameCount;
}

std::vector<uint8_t> EncodeReplay(const Replay& r) {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U16(Replay::kVersion);
  w.U16(r.ranked ? kFlagRanked : 0);
  char build[kBuildBytes] = {};
  // Cut to 15 characters, so the last byte stays zero as the decoder demands.
  std::memcpy(build, r.buildVersion.data(), std::min(r.buildVersion.size(), kBuildBytes - 1));
  w.Bytes(build, sizeof build);
  w.U32(r.randomState);
  w.U32(static_cast<uint32_t>(r.startDay));
  w.U32(r.runFlags);
  // Copied as it lies in memory, so any change to the layout of Settings changes the file format.
  w.Bytes(&r.settings, sizeof r.settings);
  w.U32(static_cast<uint32_t>(r.end));
  w.U32(static_cast<uint32_t>(r.score));
  w.U64(r.finalDigest);
  w.U32(Replay::kCheckpointInterval);
  w.U32(r.frameCount);
  w.U32(static_cast<uint32_t>(r.checkpoints.size()));
  w.U32(static_cast<uint32_t>(r.runs.size()));
  for (uint64_t c : r.checkpoints) w.U64(c);
  for (const Replay::Run& run : r.runs) {
    w.Bytes(run.codes.data(), run.codes.size());
    w.Bytes(run.drawSkipped ? "\x01" : "\x00", 1);
    w.Varint(run.frames);
  }
  // A member is not moved on return by itself; without std::move the whole buffer would be copied.
  return std::move(w.out);
}

bool DecodeReplay(const std::vector<uint8_t>& bytes, Replay* out, std::string* error) {
  Reader rd(bytes);
  char magic[8];
  if (!rd.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    return Fail(error, "not a Nimbrel replay");
  }
  // Past this check the header's reads cannot run out of bytes, which is why their results are
  // ignored below.
  if (bytes.size() < kHeaderBytes) return Fail(error, "the replay is cut short (its header is incomplete)");
  Replay r;
  uint16_t version = 0, flags = 0;
  rd.Int(&version);
  rd.Int(&flags);
  if (version > Replay::kVersion) return Fail(error, "the replay was made by a newer version (format " + std::to_string(version) + ")");
  if (version != Replay::kVersion) return Fail(error, "unknown replay format " + std::to_string(version));
  if (flags & ~kFlagRanked) return Fail(error, "the replay's flags are damaged");
  r.ranked = (flags & kFlagRanked) != 0;
  char build[kBuildBytes];
  rd.Bytes(build, sizeof build);
  if (build[kBuildBytes - 1] != 0) return Fail(error, "the replay's build version is damaged");
  for (size_t i = 0; i < kBuildBytes && build[i]; ++i) {
    if (build[i] < 0x20 || build[i] > 0x7E) return Fail(error, "the replay's build version is damaged");
  }
  r.buildVersion = build;
  uint32_t startDay = 0, end = 0, interval = 0, checkpointCount = 0, runCount = 0;
  rd.Int(&r.randomState);
  rd.Int(&startDay);
  rd.Int(&r.runFlags);
  rd.Bytes(&r.settings, sizeof r.settings);
  rd.Int(&end);
  rd.Int(&r.score);
  rd.Int(&r.finalDigest);
  rd.Int(&interval);
  rd.Int(&r.frameCount);
  rd.Int(&checkpointCount);
  rd.Int(&runCount);
  // Read as unsigned, so a negative day turns into a huge one and is refused here too.
  if (startDay > 98) return Fail(error, "the replay's start day is out of range");
  r.startDay = static_cast<int32_t>(startDay);
  if (r.runFlags & ~uint32_t{RunEndless}) return Fail(error, "the replay's game flags are damaged");
  if (end > uint32_t(ReplayEnd::Broken)) return Fail(error, "the replay's end kind is damaged");
  r.end = ReplayEnd(end);
  if (interval != Replay::kCheckpointInterval) return Fail(error, "the replay's checkpoint interval is damaged");
  if (r.frameCount == 0 || r.frameCount > kMaxFrames) return Fail(error, "the replay's frame count is out of range");
  // The division drops the unfinished interval: 1500 frames have 2 checkpoints, after frames 600
  // and 1200.
  if (checkpointCount != r.frameCount / interval) return Fail(error, "the replay's checkpoint count does not fit its frames");
  if (runCount == 0 || runCount > r.frameCount) return Fail(error, "the replay's run count does not fit its frames");
  // Every count is checked against the bytes that are left before anything is reserved.
  const size_t left = bytes.size() - rd.pos;
  // A run takes its codes, a flag byte and at least one count byte, hence + 2. The checkpoint test
  // must come first, or the subtraction could wrap. Longer counts can still run out, so the loop
  // below checks its reads.
  if (left / 8 < checkpointCount || (left - size_t{checkpointCount} * 8) / (InputSlotCount + 2) < runCount) {
    return Fail(error, "the replay is cut short");
  }
  r.checkpoints.resize(checkpointCount);
  for (uint64_t& c : r.checkpoints) rd.Int(&c);
  r.runs.resize(runCount);
  // 64 bits wide, so that damaged run lengths cannot wrap around to the right total.
  uint64_t total = 0;
  for (Replay::Run& run : r.runs) {
    uint8_t frameFlags = 0;
    if (!rd.Bytes(run.codes.data(), run.codes.size()) || !rd.Bytes(&frameFlags, 1) || !rd.Varint(&run.frames)) {
      return Fail(error, "the replay is cut short");
    }
    if (frameFlags > 1) return Fail(error, "the replay's input is damaged (unknown frame flags)");
    run.drawSkipped = frameFlags != 0;
    for (uint8_t c : run.codes) {
      if (!ValidCode(c)) return Fail(error, "the replay's input is damaged (an unknown button code)");
    }
    if (run.frames == 0) return Fail(error, "the replay's input is damaged (an empty run)");
    total += run.frames;
  }
  if (total != r.frameCount) return Fail(error, "the replay's input does not add up to its frame count");
  if (!rd.AtEnd()) return Fail(error, "the replay has bytes after its end");
  *out = std::move(r);
  return true;
}

bool LoadReplayFile(const std::string& path, Replay* out, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Fail(error, path + ": no such file");
  if (!S_ISREG(st.st_mode)) return Fail(error, path + ": not a regular file");
  // Far beyond the largest game the format can hold.
  if (st.st_size > (int64_t{kMaxFrames} / 4) * (InputSlotCount + 2)) return Fail(error, path + ": too large to be a replay");
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  // An empty file skips the read, and the decoder refuses it for its missing magic.
  if (!bytes.empty() && !ReadRecordFile(path, bytes.data(), bytes.size())) return Fail(error, path + ": cannot be read");
  std::string why;
  if (!DecodeReplay(bytes, out, &why)) return Fail(error, path + ": " + why);
  return true;
}

std::string ReplayFolder() { return ReplayFolderPath; }

std::string ReplayFileName(const Replay& r, int64_t unixTime) {
  std::time_t t = static_cast<std::time_t>(unixTime);
  std::tm local{};
  localtime_r(&t, &local);
  char name[96];
  // Zero-padded fields from year down to second make names sort by local time, which PruneReplays
  // relies on. The score is clamped to fit nine digits: 12345 gives 000012345, a negative one
  // 000000000.
  std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d-%s-%09d.rep", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, (r.runFlags & RunEndless) ? "endless" : "normal",
                std::clamp(r.score, 0, 999'999'999));
  return name;
}

void PruneReplays(const std::string& folder, size_t keep) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".rep") == 0) names.push_back(n);
  }
  closedir(dir);
  // Names start with the date, so the newest sort last.
  std::sort(names.begin(), names.end());
  // Every .rep name counts towards keep, whatever the file holds.
  if (names.size() <= keep) return;
  // With 5 names and keep 3, only the first two are looked at. Ranked or foreign files among them
  // stay, so more than keep may remain.
  for (size_t i = 0; i + keep < names.size(); ++i) {
    std::string path = folder + "/" + names[i];
    uint8_t head[12];
    // Only a file that reads as an unranked replay of ours is removed.
    if (!ReadRecordFile(path, head, sizeof head) || std::memcmp(head, kMagic, 8) != 0) continue;
    // Byte 10 follows the 8 magic and 2 version bytes: the low byte of the flags, where the ranked
    // bit lies.
    if (head[10] & kFlagRanked) continue;
    std::remove(path.c_str());
  }
}

}  // namespace nimbrel
