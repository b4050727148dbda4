// A scratch working directory for tests that touch files: created empty, made the
// working directory for the test, removed with everything in it afterwards, and
// the writing and reading of the files in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace nimbrel::testing {

class ScratchDir {
 public:
  const std::string& path() const { return path_; }

  // Writes a file (creating its folders) relative to the scratch directory.
  static void Write(const std::string& rel, const std::string& bytes) {
    std::filesystem::path p(rel);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::FILE* f = std::fopen(rel.c_str(), "wb");
    ASSERT_NE(f, nullptr) << rel;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::string Read(const std::string& rel) {
    std::string out;
    std::FILE* f = std::fopen(rel.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }
  // Every regular file under the scratch directory, relative, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::recursive_directory_iterator(path_))
      if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), path_).string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  ScratchFolder folder_{"test", ScratchFolder::Enter::Yes};
  std::string path_ = folder_.string();
};

}  // namespace nimbrel::testing
