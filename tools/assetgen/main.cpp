// assetgen OUTPUT_DIR [--jobs N] [--loose DIR]
//
// Writes OUTPUT_DIR/Image.pac, OUTPUT_DIR/SE.pac and OUTPUT_DIR/BGM/000.OGG ..
// 006.OGG with their .sli loop files. The pieces are generated on worker threads
// and put together in a fixed order, so the bytes never depend on scheduling.
#include <pango/pangocairo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "archive/pac_archive.h"
#include "assetgen.h"
#include "draw.h"
#include "files/file_layer.h"

namespace nimbrel::assetgen {
namespace {

enum class Target { Image, Sound, Music };

struct Task {
  Target target;
  std::function<AssetList()> make;
  AssetList result;
  double seconds = 0;
};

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
  pango_layout_set_text(layout, "Aあ", -1);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

int Main(int argc, char** argv) {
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
      std::fprintf(stderr, "usage: assetgen OUTPUT_DIR [--jobs N] [--loose DIR]\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: assetgen OUTPUT_DIR [--jobs N] [--loose DIR]\n");
    return 2;
  }
  if (jobs == 0) jobs = 2;

  std::vector<Task> tasks;
  // The tracks take longest; they go first so the pictures fill the gaps.
  for (int track = 0; track < 7; ++track) tasks.push_back({Target::Music, [track] { return MakeMusicTrack(track); }, {}});
  tasks.push_back({Target::Sound, MakeSoundEffects, {}});
  for (auto make : {MakeFontSheets, MakeCommonImage, MakeTitleImages, MakeInterfaceImages, MakeEffectImages,
                    MakePlayerSheets, MakeEnemySheet, MakeEffectMeshes, MakeStageSun, MakeStageModels,
                    MakeStageTextures}) {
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
  // --loose also writes every archive entry as a plain file, for looking at them.
  if (!loose.empty()) {
    for (const auto* list : {&image, &sound}) {
      for (const PacEntryData& entry : *list) {
        std::string path = loose + entry.name;
        for (char& c : path) c = c == '\\' ? '/' : c;
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteWholeFileAtomic(path, entry.data.data(), entry.data.size());
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".PNG") == 0) {
          const std::vector<uint8_t> preview = FlattenPreview(entry.data, Hex(0x6E8C64), 1.0);
          WriteWholeFileAtomic(path + ".preview.png", preview.data(), preview.size());
        }
      }
    }
  }
  if (image.empty() || sound.empty()) {
    std::fprintf(stderr, "assetgen: an archive would be empty\n");
    return 1;
  }
  if (!WritePacArchive(out + "/Image.pac", image) || !WritePacArchive(out + "/SE.pac", sound)) {
    std::fprintf(stderr, "assetgen: cannot write the archives into %s\n", out.c_str());
    return 1;
  }
  for (const AssetFile& file : music) {
    if (!WriteWholeFileAtomic(out + "/" + file.name, file.data.data(), file.data.size())) {
      std::fprintf(stderr, "assetgen: cannot write %s/%s\n", out.c_str(), file.name.c_str());
      return 1;
    }
  }
  std::printf("assetgen: %zu images and meshes, %zu sounds, %zu music files in %s\n", image.size(), sound.size(),
              music.size(), out.c_str());
  return 0;
}

}  // namespace
}  // namespace nimbrel::assetgen

int main(int argc, char** argv) { return nimbrel::assetgen::Main(argc, argv); }
