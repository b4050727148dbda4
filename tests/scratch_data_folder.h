// A fixture for runs of nimbrel-headless on the generated assets: a scratch
// folder with its own copy of the archives and the music, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "scratch_folder.h"

class ScratchDataFolderTest : public ::testing::Test {
 protected:
  struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr
  };

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::path data = fs::path(NIMBREL_BINARY_DIR) / "DATA";
    ASSERT_TRUE(fs::exists(data / "Image.pac")) << "the asset set is missing from " << data;
    fs::create_directory(dir_ / "DATA");
    for (const char* name : {"Image.pac", "SE.pac"}) fs::copy_file(data / name, dir_ / "DATA" / name);
    fs::copy(data / "BGM", dir_ / "DATA" / "BGM", fs::copy_options::recursive);
  }

  // nimbrel-headless on the scratch folder, started inside it.
  Outcome Headless(const std::string& args) {
    Outcome r;
    std::string command = "cd '" + dir_.string() + "' && '" NIMBREL_BINARY_DIR "/nimbrel-headless' --data '" +
                          dir_.string() + "' " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
  }

  const nimbrel::ScratchFolder dir_{"run"};
};
