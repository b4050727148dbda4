// Opening an archive of 300 entries and 20 MB and making one directory of it
// readable, as a scene's loader does; then closing it again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/pac_archive.h"
#include "fs/file_system.h"

namespace nimbrel {
namespace {

constexpr int kDirectories = 15;
constexpr int kEntriesPerDirectory = 20;
constexpr size_t kEntryBytes = 20u * 1024 * 1024 / (kDirectories * kEntriesPerDirectory);

// The archive lives in a scratch folder for the whole run.
const std::string& ArchivePath() {
  static const std::string path = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nimbrel-bench-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) std::abort();
    const std::string dir = buf.data();
    std::vector<PacEntryData> entries;
    for (int d = 0; d < kDirectories; ++d) {
      for (int e = 0; e < kEntriesPerDirectory; ++e) {
        PacEntryData entry;
        entry.name = "\\DIR" + std::to_string(d) + "\\FILE" + std::to_string(e) + ".PNG";
        entry.data.assign(kEntryBytes, static_cast<uint8_t>(d * 31 + e));
        entries.push_back(std::move(entry));
      }
    }
    // Kept outside any static that is destroyed before the exit handler runs.
    static const char* folder = nullptr;
    folder = strdup(dir.c_str());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
    const std::string file = dir + "/Image.pac";
    if (!WritePacArchive(file, entries)) std::abort();
    return file;
  }();
  return path;
}

void BM_OpenAndExtractOneDirectory(benchmark::State& state) {
  const std::string& path = ArchivePath();
  for (auto _ : state) {
    PacArchive pac(path);
    pac.Extract("\\DIR7\\*.*");
    benchmark::DoNotOptimize(OverlayFileCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kEntryBytes) * kEntriesPerDirectory);
}
BENCHMARK(BM_OpenAndExtractOneDirectory)->Unit(benchmark::kMillisecond);

// The same, then every extracted file read back through the file system.
void BM_ExtractAndReadOneDirectory(benchmark::State& state) {
  const std::string& path = ArchivePath();
  const std::string root = path.substr(0, path.size() - 4);
  std::vector<uint8_t> data;
  for (auto _ : state) {
    PacArchive pac(path);
    pac.Extract("\\DIR7\\*.*");
    for (int e = 0; e < kEntriesPerDirectory; ++e)
      ReadWholeFile(root + "/dir7/file" + std::to_string(e) + ".png", data);
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_ExtractAndReadOneDirectory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbrel
