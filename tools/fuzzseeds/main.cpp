// fuzzseeds DATA_DIR OUT_DIR
//
// Fills OUT_DIR/<target>/ with seed inputs for the fuzz targets from a generated
// DATA folder: the archives themselves, their entries (read back through the
// archive reader and the file system, as the game reads them) sorted by kind, the
// music loop files, a few small DDS pictures the set does not use, and settings
// and ranking records written by the game's own save code. Existing seed folders
// are replaced, so a run leaves exactly the current set.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/pac_archive.h"
#include "files/ranking.h"
#include "files/settings.h"
#include "fs/file_system.h"

namespace fs = std::filesystem;

namespace nimbrel::fuzzseeds {
namespace {

constexpr const char* kTargets[] = {"archive", "wav", "sli", "xmesh", "image", "settings_record"};

bool Put(const fs::path& path, const void* data, size_t size) {
  if (!WriteWholeFileAtomic(path.string(), data, size)) {
    std::fprintf(stderr, "fuzzseeds: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

bool Put(const fs::path& path, const std::vector<uint8_t>& data) { return Put(path, data.data(), data.size()); }

// "\3D\STAGE01.X" becomes "3D_STAGE01.X": one flat folder per target.
std::string SeedName(const std::string& entryName) {
  std::string out;
  for (char c : entryName) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
                       c == '-';
    if (plain) {
      out += c;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  return out.empty() ? "entry" : out;
}

std::string Lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

// The target an archive entry feeds, by its extension, or nullptr.
const char* TargetOf(const std::string& entryName) {
  const size_t dot = PacLastDot(entryName);
  const std::string ext = dot == std::string::npos ? std::string() : Lower(entryName.substr(dot));
  if (ext == ".wav") return "wav";
  if (ext == ".x") return "xmesh";
  if (ext == ".png" || ext == ".bmp" || ext == ".tga" || ext == ".jpg" || ext == ".dds" || ext == ".tgs")
    return "image";
  return nullptr;
}

// Publishes every folder of the archive and copies each entry out to its target.
bool SeedArchiveEntries(const fs::path& archive, const fs::path& out, int* count) {
  PacArchive pac(archive.string());
  if (!pac.IsOpen()) {
    std::fprintf(stderr, "fuzzseeds: cannot open %s\n", archive.string().c_str());
    return false;
  }
  std::vector<std::string> patterns;
  for (const PacEntry& e : pac.Entries()) {
    const size_t sep = PacLastSeparator(e.name);
    patterns.push_back((sep == std::string::npos ? std::string() : e.name.substr(0, sep)) + "\\*.*");
  }
  for (const std::string& p : patterns) pac.Extract(p);
  std::vector<uint8_t> bytes;
  for (const PacEntry& e : pac.Entries()) {
    const char* target = TargetOf(e.name);
    if (!target || !e.extracted) continue;
    if (!ReadWholeFile(e.extractedPath, bytes)) {
      std::fprintf(stderr, "fuzzseeds: cannot read %s from %s\n", e.name.c_str(), archive.string().c_str());
      return false;
    }
    if (!Put(out / target / SeedName(e.name), bytes)) return false;
    ++*count;
  }
  return true;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A DDS picture: the magic, the 124-byte header and the pixel body.
std::vector<uint8_t> Dds(uint32_t w, uint32_t h, uint32_t pfFlags, const char* fourCC, uint32_t bits,
                         const uint32_t masks[4], size_t bodySize) {
  std::vector<uint8_t> b(128 + bodySize, 0);
  std::memcpy(b.data(), "DDS ", 4);
  Put32(b, 4, 124);
  Put32(b, 8, 0x1007);  // caps, height, width, pixel format
  Put32(b, 12, h);
  Put32(b, 16, w);
  Put32(b, 76, 32);
  Put32(b, 80, pfFlags);
  if (fourCC) std::memcpy(&b[84], fourCC, 4);
  Put32(b, 88, bits);
  for (int i = 0; i < 4; ++i) Put32(b, 92 + 4 * i, masks ? masks[i] : 0);
  for (size_t i = 128; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
  return b;
}

// The generated set holds no DDS: one small picture of each stored layout.
bool SeedDds(const fs::path& dir, int* count) {
  const uint32_t argb[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  const uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
  const uint32_t l8a8[4] = {0x00FF, 0, 0, 0xFF00};
  const uint32_t a8[4] = {0, 0, 0, 0xFF};
  const struct {
    const char* name;
    uint32_t w, h, flags;
    const char* fourCC;
    uint32_t bits;
    const uint32_t* masks;
    size_t body;
  } pictures[] = {
      {"dxt1.dds", 8, 4, 0x4, "DXT1", 0, nullptr, 2 * 8},
      {"dxt3.dds", 4, 8, 0x4, "DXT3", 0, nullptr, 2 * 16},
      {"dxt5.dds", 6, 6, 0x4, "DXT5", 0, nullptr, 4 * 16},
      {"a8r8g8b8.dds", 4, 4, 0x41, nullptr, 32, argb, 4 * 4 * 4},
      {"r8g8b8.dds", 3, 2, 0x40, nullptr, 24, argb, 3 * 2 * 3},
      {"r5g6b5.dds", 2, 2, 0x40, nullptr, 16, rgb565, 2 * 2 * 2},
      {"a8l8.dds", 2, 2, 0x20001, nullptr, 16, l8a8, 2 * 2 * 2},
      {"a8.dds", 4, 1, 0x2, nullptr, 8, a8, 4},
  };
  for (const auto& p : pictures) {
    if (!Put(dir / p.name, Dds(p.w, p.h, p.flags, p.fourCC, p.bits, p.masks, p.body))) return false;
    ++*count;
  }
  return true;
}

// The settings_record target reads one byte (the settings file's length, mod
// 100), the settings file, then the ranking file. The records come from the
// game's own start-up load and save, run in a scratch folder.
bool SeedRecords(const fs::path& dir, int* count) {
  const fs::path scratch = dir / "scratch";
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (!fs::create_directories(scratch / "DATA", ec)) {
    std::fprintf(stderr, "fuzzseeds: cannot create %s\n", scratch.string().c_str());
    return false;
  }
  const fs::path home = fs::current_path();
  fs::current_path(scratch);
  auto seed = [&](const char* name) {
    std::vector<uint8_t> config, table;
    if (!ReadWholeFile(SettingsPath, config)) return false;
    if (!ReadWholeFile(RankingPath, table)) table.clear();
    std::vector<uint8_t> bytes(1, static_cast<uint8_t>(config.size()));
    bytes.insert(bytes.end(), config.begin(), config.end());
    bytes.insert(bytes.end(), table.begin(), table.end());
    ++*count;
    return Put(home / dir / name, bytes);
  };
  bool ok = true;
  // First run: no files, so the defaults are written and the ranking is empty.
  LoadSettingsAndRanking();
  ok = ok && seed("first-run");
  // Some games entered into both tables, saved as quitting does.
  for (int i = 0; i < 12 && ok; ++i) {
    ScoreRecord game{};
    game.score = 1000 * (i * 7 % 12 + 1);
    game.kills = 10 + i;
    game.maxCombo = i;
    game.maxChain = i / 2;
    game.startDay = 1;
    game.playFrames = 3600 * (i + 1);
    InsertRanking(game, i % 4, i % 3 == 0);
  }
  settings.configFlags = FlagDebugOverlay | FlagFrameSkip;
  settings.difficulty = 5;
  settings.musicVolume = 0.5f;
  ok = ok && SaveSettingsAndRanking(settings) && seed("played");
  fs::current_path(home);
  fs::remove_all(scratch, ec);
  return ok;
}

// The generated archives are megabytes; a small one with nested folders, an
// empty entry and a name without a folder lets the archive target run fast.
bool SeedSmallArchive(const fs::path& out, const fs::path& data) {
  std::vector<uint8_t> loop, picture;
  if (!ReadWholeFile((data / "BGM" / "000.OGG.sli").string(), loop) ||
      !ReadWholeFile((out / "image" / "a8.dds").string(), picture)) {
    std::fprintf(stderr, "fuzzseeds: no loop file or DDS picture for the small archive\n");
    return false;
  }
  const std::vector<PacEntryData> entries = {
      {"\\BGM\\000.OGG.sli", loop},
      {"\\2D\\sub\\A8.DDS", picture},
      {"\\2D\\EMPTY.PNG", {}},
      {"README.TXT", {'f', 'u', 'z', 'z'}},
  };
  std::vector<uint8_t> bytes;
  return BuildPacArchive(entries, bytes) && Put(out / "archive" / "small.pac", bytes);
}

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzzseeds DATA_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path data = argv[1], out = argv[2];
  if (!fs::is_directory(data)) {
    std::fprintf(stderr, "fuzzseeds: %s is not a folder\n", data.string().c_str());
    return 1;
  }
  std::error_code ec;
  for (const char* target : kTargets) {
    fs::remove_all(out / target, ec);
    if (!fs::create_directories(out / target, ec)) {
      std::fprintf(stderr, "fuzzseeds: cannot create %s\n", (out / target).string().c_str());
      return 1;
    }
  }

  int entries = 0, archives = 0, loops = 0, dds = 0, records = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(data, ec)) {
    if (!e.is_regular_file() || Lower(e.path().extension().string()) != ".pac") continue;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(e.path().string(), bytes) || !Put(out / "archive" / e.path().filename(), bytes)) return 1;
    ++archives;
    if (!SeedArchiveEntries(e.path(), out, &entries)) return 1;
  }
  for (const fs::directory_entry& e : fs::directory_iterator(data / "BGM", ec)) {
    if (!e.is_regular_file() || Lower(e.path().extension().string()) != ".sli") continue;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(e.path().string(), bytes) || !Put(out / "sli" / e.path().filename(), bytes)) return 1;
    ++loops;
  }
  if (archives == 0 || loops == 0) {
    std::fprintf(stderr, "fuzzseeds: no archives or loop files in %s\n", data.string().c_str());
    return 1;
  }
  if (!SeedDds(out / "image", &dds) || !SeedSmallArchive(out, data) ||
      !SeedRecords(out / "settings_record", &records))
    return 1;
  ++archives;
  std::printf("fuzzseeds: %d archives, %d entries, %d loop files, %d DDS pictures, %d records in %s\n", archives,
              entries, loops, dds, records, out.string().c_str());
  return 0;
}

}  // namespace
}  // namespace nimbrel::fuzzseeds

int main(int argc, char** argv) { return nimbrel::fuzzseeds::Main(argc, argv); }
