// Feeds arbitrary bytes as a .pac archive: open it, make every directory its
// entries name readable, read what became readable, close it.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/pac_archive.h"
#include "fs/file_system.h"

namespace {

// Every run works in one scratch folder, named by absolute paths: the fuzzer's
// own corpus and artifact paths may be relative to the working directory.
const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nimbrel-fuzz-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) std::abort();
    return std::string(buf.data());
  }();
  // Registered once the folder's name exists, so it runs before that name is destroyed.
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
    return true;
  }();
  (void)cleanup;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = ScratchFolder();
  const std::string archivePath = folder + "/F.pac";
  std::FILE* f = std::fopen(archivePath.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    nimbrel::PacArchive pac(archivePath);
    if (pac.IsOpen()) {
      // The distinct folders in the order they first appear, as few as a loader
      // asks for: each Extract walks the whole directory, so one call per entry
      // would time the fuzzer rather than the reader.
      std::vector<std::string> folders;
      for (const nimbrel::PacEntry& e : pac.Entries()) {
        const size_t sep = nimbrel::PacLastSeparator(e.name);
        std::string folder = sep == std::string::npos ? std::string() : e.name.substr(0, sep);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
        if (folders.size() == 16) break;
      }
      for (const std::string& folder : folders) {
        pac.Extract(folder + "\\*.X");
        pac.Extract(folder + "\\*.*");
      }
      std::vector<uint8_t> bytes;
      for (const nimbrel::PacEntry& e : pac.Entries()) {
        if (!e.extracted) continue;
        // What was published is exactly the entry's bytes, inside the file.
        if (!nimbrel::ReadWholeFile(e.extractedPath, bytes) || bytes.size() != e.size ||
            static_cast<uint64_t>(e.offset) + e.size > size)
          std::abort();
      }
    }
  }
  // Nothing stays readable after close, and nothing was written next to the archive.
  if (nimbrel::OverlayFileCount() != 0) std::abort();
  if (std::filesystem::exists(folder + "/F")) std::abort();
  return 0;
}
