// A folder of one test's own: made empty under the system's temporary folder
// with a name no other process has, optionally the working folder while it
// lives, and removed with everything in it at the end, so a run leaves nothing
// on disk.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace nimbrel {

class ScratchFolder {
 public:
  enum class Enter { No, Yes };

  // `tag` goes into the name ("nimbrel-<tag>-XXXXXX"), to tell a folder's test.
  explicit ScratchFolder(const std::string& tag = "test", Enter enter = Enter::No) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / ("nimbrel-" + tag + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "no scratch folder could be made from " << pattern;
      return;
    }
    path_ = pattern;
    if (enter == Enter::Yes) {
      std::error_code ec;
      old_ = fs::current_path(ec);
      if (!ec) fs::current_path(path_, ec);
      if (ec) {
        ADD_FAILURE() << "could not enter the scratch folder " << path_ << ": " << ec.message();
        old_.clear();
      }
    }
  }

  // Goes back to the folder it was entered from, then removes it. A test may have
  // taken the owner's rights away from a folder inside; they are given back first.
  ~ScratchFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!old_.empty()) fs::current_path(old_, ec);
    if (path_.empty()) return;
    if (fs::remove_all(path_, ec) == static_cast<std::uintmax_t>(-1) || fs::exists(path_)) {
      fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
      for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
      fs::remove_all(path_, ec);
    }
    if (fs::exists(path_, ec)) ADD_FAILURE() << "the scratch folder " << path_ << " could not be removed";
  }

  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& inside) const { return path_ / inside; }

 private:
  std::filesystem::path path_;
  std::filesystem::path old_;  // the working folder it was entered from, if it was
};

}  // namespace nimbrel
