// The interface language through the built nimbrel-headless: the English main
// menu read back by OCR, Japanese as the default and unchanged by the choice, the
// first start following LANG, and the same game in both languages.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class HeadlessLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "DATA");
    for (const char* name : {"Image.pac", "SE.pac"}) {
      fs::copy_file(fs::path(NIMBREL_BINARY_DIR) / "DATA" / name, dir_ / "DATA" / name);
    }
    fs::copy(fs::path(NIMBREL_BINARY_DIR) / "DATA" / "BGM", dir_ / "DATA" / "BGM", fs::copy_options::recursive);
    std::ofstream(dir_ / "menu.txt") << "200 Z 1\n";
  }

  // Runs the tool in the scratch folder with `env` before it; the last line printed.
  std::string Run(const std::string& args, const std::string& env = "") {
    return Exec(env + " '" NIMBREL_BINARY_DIR "/nimbrel-headless' --data '" + dir_.string() + "' " + args);
  }

  // A shell command in the scratch folder, which must succeed; its last line.
  std::string Exec(const std::string& shellCommand) {
    const std::string command = "cd '" + dir_.string() + "' && " + shellCommand + " 2>&1";
    std::string output;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    const int raw = pclose(p);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    const size_t nl = output.rfind('\n');
    return nl == std::string::npos ? output : output.substr(nl + 1);
  }

  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The main menu, settled, as a 640x480 24-bit BMP.
  std::string MenuShot(const std::string& lang, const std::string& name) {
    Run("--frames 300 --input menu.txt --shot 299:" + name + (lang.empty() ? "" : " --lang " + lang));
    return Read(name);
  }

  const nimbrel::ScratchFolder dir_{"language"};
};

std::string Digest(const std::string& lastLine) {
  const size_t at = lastLine.find("digest=");
  return at == std::string::npos ? "" : lastLine.substr(at + 7, 16);
}

// A rectangle of a bottom-up 24-bit BMP, grey, inverted (dark text on light) and
// scaled `k` times, as a binary PGM.
std::string ScaledGreyPgm(const std::string& bmp, int x0, int y0, int w, int h, int k) {
  const int width = 640, height = 480, stride = width * 3;
  std::string pgm = "P5\n" + std::to_string(w * k) + " " + std::to_string(h * k) + "\n255\n";
  for (int y = 0; y < h * k; ++y) {
    for (int x = 0; x < w * k; ++x) {
      const int sx = x0 + x / k, sy = y0 + y / k;
      const size_t at = 54 + static_cast<size_t>(height - 1 - sy) * stride + static_cast<size_t>(sx) * 3;
      const int b = static_cast<uint8_t>(bmp[at]), g = static_cast<uint8_t>(bmp[at + 1]),
                r = static_cast<uint8_t>(bmp[at + 2]);
      pgm += static_cast<char>(255 - (r * 30 + g * 59 + b * 11) / 100);
    }
  }
  return pgm;
}

TEST_F(HeadlessLanguageTest, TheEnglishMainMenuReadsBackByOcrAtThreeTimesItsSize) {
  if (std::system("command -v tesseract >/dev/null 2>&1") != 0) GTEST_SKIP() << "tesseract is not installed (scripts/setup)";
  const std::string bmp = MenuShot("en", "menu-en.bmp");
  ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
  // The menu panel, below its heading.
  std::ofstream(dir_ / "menu-en.pgm", std::ios::binary) << ScaledGreyPgm(bmp, 290, 228, 300, 176, 3);
  // One thread: tesseract's own threads only slow it down beside a parallel test run.
  Exec("OMP_THREAD_LIMIT=1 tesseract menu-en.pgm menu-en --psm 6");
  const std::string read = Read("menu-en.txt");
  for (const char* item : {"Start", "Endless", "Ranking", "System Settings", "Button Settings", "Quit"}) {
    EXPECT_NE(read.find(item), std::string::npos) << item << " not in:\n" << read;
  }
}

TEST_F(HeadlessLanguageTest, JapaneseIsTheDefaultPictureAndFirstStartsFollowLang) {
  const std::string byDefault = MenuShot("", "default.bmp");
  ASSERT_FALSE(byDefault.empty());
  EXPECT_EQ(MenuShot("ja", "ja.bmp"), byDefault);
  const std::string english = MenuShot("en", "en.bmp");
  EXPECT_NE(english, byDefault);
  // As the game does: no language stored yet, so LANG decides, and it is stored.
  struct Case {
    const char* lang;
    const std::string& picture;
    const char* stored;
  };
  for (const Case& c : {Case{"ja_JP.UTF-8", byDefault, "language = ja"}, Case{"en_US.UTF-8", english, "language = en"}}) {
    SCOPED_TRACE(c.lang);
    fs::remove(dir_ / "DATA" / "options.txt");
    Run("--frames 300 --input menu.txt --shot 299:auto.bmp --lang auto",
        std::string("LANGUAGE= LC_ALL= LC_MESSAGES= LANG=") + c.lang);
    EXPECT_EQ(Read("auto.bmp"), c.picture);
    EXPECT_NE(Read("DATA/options.txt").find(c.stored), std::string::npos);
  }
}

TEST_F(HeadlessLanguageTest, AWholeBotGameHasTheSameDigestInBothLanguages) {
  const std::string ja = Digest(Run("--video null --bot normal --frames 200000 --lang ja"));
  fs::remove(dir_ / "DATA" / "config.dat");
  fs::remove(dir_ / "DATA" / "ranking.dat");
  const std::string en = Digest(Run("--video null --bot normal --frames 200000 --lang en"));
  ASSERT_EQ(ja.size(), 16u);
  EXPECT_EQ(en, ja);
}

}  // namespace
