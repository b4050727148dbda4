// assetgen OUTPUT_DIR [--jobs N] [--loose DIR]
// assetgen --icons DIR
//
// Writes OUTPUT_DIR/Image.pac, OUTPUT_DIR/SE.pac and OUTPUT_DIR/BGM/000.OGG ..
// 006.OGG with their .sli loop files; with --loose, every entry also as a plain
// file under DIR. The pieces are generated on worker threads
// and put together in a fixed order, so the bytes never depend on scheduling.
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "archive/pac_archive.h"
#include "assetgen.h"
#include "draw.h"
#include "fs/file_system.h"

namespace nimbrel::assetgen {
namespace {

// Builds the game's image, sound and music files in memory on several threads, then writes them
// next to whatever a player has put in the same directory. Each task carries a maker function and
// receives its result; the results are gathered in the order of the task list, sorted by target
// into two archives and separate music files, and written. Digests kept from the previous run
// decide which existing files may be replaced. Fonts are warmed up before the workers start, and
// the manifest is written after the files it describes. The exit code is 0 on success, 1 on a
// failure and 2 on wrong arguments.
enum class Target { Image, Sound, Music };

// The worker that claimed the task writes result and seconds, and Main reads them after the
// workers have joined, so neither field needs a lock.
struct Task {
  Target target;
  std::function<AssetList()> make;
  AssetList result;
  double seconds = 0;
};

// Workers draw indices from one atomic counter, so a task is run once however long the others
// take. The calling thread works too: jobs = 4 starts three threads, jobs = 1 none. The vector
// must not change size meanwhile, because the workers index it without a lock.
void RunTasks(std::vector<Task>& tasks, unsigned jobs) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i = next++; i < tasks.size(); i = next++) {
      const auto start = std::chrono::steady_clock::now();
      tasks[i].result = tasks[i].make();
      tasks[i].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(worker);
  worker();
  // The counter and the lambda live in this stack frame, so the threads have to end before it
  // does.
  for (std::thread& t : threads) t.join();
}

// Pango and fontconfig set themselves up lazily; doing it once here keeps the
// workers from racing through that first initialisation.
void WarmUpFonts() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("IPAGothic 12");
  pango_layout_set_font_description(layout, font);
  // A Latin and a Japanese letter, so that glyphs of both scripts are looked up here.
  pango_layout_set_text(layout, "Aあ", -1);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

constexpr const char* kManifestName = "assetgen.manifest";
using Manifest = std::map<std::string, uint64_t>;

// Main compares these values with those an earlier run stored. Changing either constant would make
// files from earlier runs look like a player's own wherever their new bytes differ.
uint64_t Digest(const std::vector<uint8_t>& data) {  // FNV-1a
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : data) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Lines "name digest-in-hex"; a missing or unreadable manifest is empty.
Manifest ReadManifest(const std::string& path) {
  Manifest m;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return m;
  std::string text(bytes.begin(), bytes.end());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // The last space separates the digest, so a name may itself contain spaces. A line with no
    // space, or with nothing before it, is skipped; if a name occurs twice, the later line wins.
    const size_t space = line.rfind(' ');
    if (space != std::string::npos && space > 0) {
      m[line.substr(0, space)] = std::strtoull(line.c_str() + space + 1, nullptr, 16);
    }
    at = end + 1;
  }
  return m;
}

// The map iterates in name order, so the same digests give the same manifest bytes.
bool WriteManifest(const std::string& path, const Manifest& m) {
  std::string text;
  char digest[24];
  for (const auto& [name, value] : m) {
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(value));
    text += name + " " + digest + "\n";
  }
  return WriteWholeFileAtomic(path, text.data(), text.size());
}

int Main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--icons") return WriteIcons(argv[2]) ? 0 : 1;
  std::string out, loose;
  unsigned jobs = std::thread::hardware_concurrency();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--jobs" && i + 1 < argc) {
      jobs = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (arg == "--loose" && i + 1 < argc) {
      loose = argv[++i];
    } else if (out.empty() && !arg.empty() && arg[0] != '-') {
      out = arg;
    } else {
      // Reached by an unknown option, an option whose value is missing, and a second output
      // directory.
      std::fprintf(stderr, "usage: assetgen OUTPUT_DIR [--jobs N] [--loose DIR] | assetgen --icons DIR\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: assetgen OUTPUT_DIR [--jobs N] [--loose DIR] | assetgen --icons DIR\n");
    return 2;
  }
  // Zero comes from a machine that does not report its core count, from "--jobs 0" and from a
  // value that is not a number.
  if (jobs == 0) jobs = 2;

  std::vector<Task> tasks;
  // The tracks take longest; they go first so the pictures fill the gaps.
  for (int track = 0; track < 7; ++track) tasks.push_back({Target::Music, [track] { return MakeMusicTrack(track); }, {}});
  tasks.push_back({Target::Sound, MakeSoundEffects, {}});
  // The order of this list is also the order of the entries in the image archive.
  for (auto make : {MakeFontSheets, MakeCommonImage, MakePadGlyphs, MakeTitleImages, MakeInterfaceImages, MakeEffectImages,
                    MakePlayerSheets, MakeEnemySheet, MakeEffectMeshes, MakeStageSun, MakeStageModels,
                    MakeStageTextures, MakeEnglishWords}) {
    tasks.push_back({Target::Image, make, {}});
  }

  WarmUpFonts();
  RunTasks(tasks, jobs);

  if (std::getenv("ASSETGEN_TIMES") != nullptr) {
    for (const Task& task : tasks) {
      std::fprintf(stderr, "assetgen: %.2f s for %s\n", task.seconds,
                   task.result.empty() ? "(nothing)" : task.result.front().name.c_str());
    }
  }
  std::vector<PacEntryData> image, sound;
  std::vector<AssetFile> music;
  // Walks the task list, not the order of completion, which keeps the archives independent of the
  // thread count. An empty file ends the run before anything has been written.
  for (Task& task : tasks) {
    for (AssetFile& file : task.result) {
      if (file.data.empty()) {
        std::fprintf(stderr, "assetgen: %s came out empty\n", file.name.c_str());
        return 1;
      }
      if (task.target == Target::Music) {
        music.push_back(std::move(file));
      } else {
        (task.target == Target::Image ? image : sound).push_back({file.name, std::move(file.data)});
      }
    }
  }

  if (!MakeDirectories(out + "/BGM")) {
    std::fprintf(stderr, "assetgen: cannot create %s/BGM\n", out.c_str());
    return 1;
  }
  // --loose: every entry also as a plain file, laid out as the game's loose
  // overrides are (DIR/Image/2D/FONT01.PNG, DIR/SE/SELECT.WAV, DIR/BGM/000.OGG).
  if (!loose.empty()) {
    size_t written = 0;
    // Archive names start with a backslash, so "Image" plus "\3DEffect\FIRE.X" becomes
    // DIR/Image/3DEffect/FIRE.X. Unlike the output directory, an existing file here is overwritten
    // without a look at the manifest.
    auto writeLoose = [&](const std::string& relative, const std::vector<uint8_t>& data) {
      std::string path = loose + "/" + relative;
      std::replace(path.begin(), path.end(), '\\', '/');
      const size_t slash = path.rfind('/');
      if (!MakeDirectories(path.substr(0, slash)) || !WriteWholeFileAtomic(path, data.data(), data.size())) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
      }
      ++written;
      return true;
    };
    for (const PacEntryData& e : image) {
      if (!writeLoose("Image" + e.name, e.data)) return 1;
    }
    for (const PacEntryData& e : sound) {
      if (!writeLoose("SE" + e.name, e.data)) return 1;
    }
    for (const AssetFile& f : music) {
      if (!writeLoose(f.name, f.data)) return 1;
    }
    std::printf("assetgen: %zu loose files in %s\n", written, loose.c_str());
  }

  std::vector<uint8_t> imagePac, soundPac;
  if (!BuildPacArchive(image, imagePac) || !BuildPacArchive(sound, soundPac)) {
    std::fprintf(stderr, "assetgen: an archive entry name is too long\n");
    return 1;
  }
  std::vector<AssetFile> files;
  // The two archives come first; the closing message subtracts them from files.size() to count the
  // music files. The loose copies must be written before this point, as the music data is moved
  // away below.
  files.push_back({"Image.pac", std::move(imagePac)});
  files.push_back({"SE.pac", std::move(soundPac)});
  for (AssetFile& file : music) files.push_back(std::move(file));

  // A player may put archives or tracks of their own into DATA: the generator
  // only replaces files it wrote itself (their digests are in the manifest) and
  // leaves any other file in place.
  const std::string manifestPath = out + "/" + kManifestName;
  const Manifest written = ReadManifest(manifestPath);
  Manifest now;
  for (const AssetFile& file : files) {
    const std::string path = out + "/" + file.name;
    std::vector<uint8_t> existing;
    const bool present = ReadWholeFile(path, existing);
    const uint64_t newDigest = Digest(file.data);
    if (present) {
      const uint64_t oldDigest = Digest(existing);
      auto it = written.find(file.name);
      // A file is ours if it still has the digest we recorded, or if it already equals the new
      // output. The second case covers a lost manifest and a run that stopped before writing it.
      const bool ours = (it != written.end() && it->second == oldDigest) || oldDigest == newDigest;
      if (!ours) {
        std::printf("assetgen: keeping %s, which the generator did not write\n", path.c_str());
        // The name stays out of the new manifest, so later runs do not claim the player's file
        // either.
        continue;
      }
      // Nothing to write, but the digest must still be recorded or the next run would lose track
      // of the file.
      if (oldDigest == newDigest) {
        now[file.name] = newDigest;
        continue;
      }
    }
    if (!WriteWholeFileAtomic(path, file.data.data(), file.data.size())) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
      return 1;
    }
    now[file.name] = newDigest;
  }
  // Written last, so it lists just the files that were written or found unchanged in this run.
  if (!WriteManifest(manifestPath, now)) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", manifestPath.c_str());
    return 1;
  }
  std::printf("assetgen: %zu images and meshes, %zu sounds, %zu music files in %s\n", image.size(), sound.size(),
              files.size() - 2, out.c_str());
  return 0;
}

}  // namespace
}  // namespace nimbrel::assetgen

int main(int argc, char** argv) { return nimbrel::assetgen::Main(argc, argv); }
