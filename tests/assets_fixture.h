// The generated asset set shared by the asset tests: generated once per build of
// the generator into the build folder, and a fixture that runs each test inside it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "global_records.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "scratch_folder.h"

namespace nimbrel::testing {

namespace fs = std::filesystem;

// Runs the generator into dir/DATA; true when it succeeded.
inline bool Generate(const std::string& dir, const std::string& extra = "") {
  const std::string tool = std::string(NIMBREL_BINARY_DIR) + "/tools/assetgen/assetgen";
  if (!fs::exists(tool)) {
    ADD_FAILURE() << "the asset generator is not built: " << tool;
    return false;
  }
  const std::string command = "'" + tool + "' '" + dir + "/DATA' " + extra + " > /dev/null";
  return std::system(command.c_str()) == 0;
}

inline std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every file under a directory, relative and sorted.
inline std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The recording device as the render device for one test, released afterwards so
// no later test finds it.
struct DeviceScope {
  DeviceScope() { created = CreateRenderDevice(&device, false); }
  ~DeviceScope() { ReleaseRenderDevice(); }
  RecordingDevice device;
  int created = 0;
};

// ctest runs every test in its own process, so the generated set is kept in the
// build folder, one per build of the generator, and made only once: a fresh copy
// is generated beside it and renamed into place, so parallel runs never see half a set.
inline std::string SharedSet() {
  const fs::path tool = fs::path(NIMBREL_BINARY_DIR) / "tools/assetgen/assetgen";
  std::error_code ec;
  const auto stamp = static_cast<unsigned long long>(fs::last_write_time(tool, ec).time_since_epoch().count());
  if (ec) return {};
  const fs::path root = fs::path(NIMBREL_BINARY_DIR) / "tests";
  const fs::path dir = root / ("assetgen-" + std::to_string(stamp) + "-" + std::to_string(fs::file_size(tool, ec)));
  if (fs::exists(dir / "DATA" / "done")) return dir.string();
  for (const auto& old : fs::directory_iterator(root, ec)) {
    if (old.path().filename().string().rfind("assetgen-", 0) == 0 && old.path() != dir) fs::remove_all(old.path(), ec);
  }
  const std::string fresh = (root / ("generating-" + std::to_string(::getpid()))).string();
  fs::remove_all(fresh, ec);
  fs::create_directories(fresh, ec);
  if (!Generate(fresh)) return {};
  std::ofstream(fs::path(fresh) / "DATA" / "done") << "ok\n";
  fs::rename(fresh, dir, ec);
  if (ec) fs::remove_all(fresh, ec);  // another run got there first; its set is the same
  return fs::exists(dir / "DATA" / "done") ? dir.string() : std::string();
}

class AssetSetTest : public GlobalRecordsTest {
 protected:
  static void SetUpTestSuite() { dir_ = SharedSet(); }
  void SetUp() override {
    ASSERT_FALSE(dir_.empty()) << "the asset generator failed";
    old_ = fs::current_path();
    fs::current_path(dir_);  // the game's runtime folder: DATA/ under the working directory
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(old_, ec);
  }

  static std::string dir_;
  fs::path old_;
};
inline std::string AssetSetTest::dir_;

}  // namespace nimbrel::testing
