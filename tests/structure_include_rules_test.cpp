// The layers of the source tree, checked on the sources themselves: which
// project folders each folder may include, and that game code reaches the
// machine only through platform/. One table holds the rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Project folders under src/ and the project folders their files may include.
// "*" is every folder. A folder missing from the table breaks the test, so a new
// one gets its rule when it is made.
struct Layer {
  const char* folder;
  std::vector<std::string> mayInclude;
};
const Layer kLayers[] = {
    {"common", {"common"}},
    {"platform", {"platform", "common"}},  // the backends: a leaf beside common
    {"fs", {"fs", "platform", "common"}},  // the file system, over the platform's file calls
    {"archive", {"archive", "fs", "platform", "common"}},
    {"files", {"files", "fs", "input", "platform", "common", "sound"}},
    {"input", {"input", "files", "platform", "common"}},
    {"sound", {"sound", "files", "fs", "archive", "platform", "common"}},
    {"render", {"render", "files", "fs", "archive", "platform", "common"}},
    // The effects see the game only through effects/scene_link.h, which the game implements.
    {"effects", {"effects", "render", "files", "archive", "platform", "common"}},
    {"polyfx", {"polyfx", "effects", "render", "platform", "common"}},
    {"stage", {"*"}},
    {"player", {"*"}},
    {"enemy", {"*"}},
    {"game", {"*"}},
    {"title", {"*"}},
    {"report", {"*"}},  // the headless reports and digests read every record
    {"app", {"*"}},
};

// Headers of the libraries the backends wrap: only platform/ may include them.
const std::regex kThirdParty(R"(^(SDL|GL/|GLES|EGL/|KHR/|epoxy/|vorbis/|ogg/|assimp/|stb_|zlib|jpeglib|turbojpeg|cairo|pango|emscripten))");

// The operating system's own headers (files, processes, signals): game code
// reaches the system through platform/ (os_files.h for files). The folders
// named here may still include them.
const std::regex kSystemHeaders(R"(^(unistd|fcntl|dirent|signal|pthread|dlfcn|poll|sys/.*)\.h$)");
const char* const kSystemCallers[] = {"platform", "common", "app"};

bool MayCallTheSystem(const std::string& folder) {
  for (const char* f : kSystemCallers) {
    if (folder == f) return true;
  }
  return false;
}

const Layer* LayerOf(const std::string& folder) {
  for (const Layer& l : kLayers) {
    if (folder == l.folder) return &l;
  }
  return nullptr;
}

TEST(StructureIncludeRules, EveryFolderIncludesOnlyWhatItsLayerMay) {
  const fs::path src = fs::path(NIMBREL_SOURCE_DIR) / "src";
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".inc") continue;
    const fs::path rel = fs::relative(e.path(), src);
    const std::string folder = rel.begin()->string();
    if (!rel.has_parent_path()) continue;
    const Layer* layer = LayerOf(folder);
    ASSERT_NE(layer, nullptr) << "src/" << folder << " has no rule in kLayers";
    ++files;
    std::ifstream in(e.path());
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string header = m[2];
      const std::string where = "src/" + rel.string() + ":" + std::to_string(lineNo) + " includes " + header;
      if (m[1] == "<") {
        if (folder != "platform") {
          EXPECT_FALSE(std::regex_search(header, kThirdParty)) << where;
        }
        if (!MayCallTheSystem(folder)) {
          EXPECT_FALSE(std::regex_search(header, kSystemHeaders)) << where << " (reach the system through platform/)";
        }
        continue;
      }
      const size_t slash = header.find('/');
      if (slash == std::string::npos) continue;  // a header beside the file
      const std::string target = header.substr(0, slash);
      if (!LayerOf(target)) continue;  // not a project folder
      bool allowed = false;
      for (const std::string& ok : layer->mayInclude) allowed = allowed || ok == "*" || ok == target;
      EXPECT_TRUE(allowed) << where << " (src/" << folder << " may include only its own layer and those below)";
    }
  }
  EXPECT_GT(files, 100u);
}

}  // namespace
