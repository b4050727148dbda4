/*
 * Exercises file access by path: lookup that ignores letter case and separator style, an in-memory
 * overlay behind the disk, bounded seeking, and atomic replacement. Each test makes its ScratchDir
 * first, because the relative paths after it are looked up there. The overlay outlives a single
 * call and is shared by the whole process, so tests that add entries take them out again at their
 * end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "fs/file_system.h"

namespace nimbrel {
namespace {

using testing::ScratchDir;

// Holds exactly the characters of the string with no closing NUL, so "0123456789" gives an overlay
// file of size 10.
std::shared_ptr<const std::vector<uint8_t>> Data(const std::string& s) {
  return std::make_shared<const std::vector<uint8_t>>(s.begin(), s.end());
}

TEST(FileLayerTest, ResolvesWithoutRegardToCaseOrSeparator) {
  ScratchDir dir;
  ScratchDir::Write("DATA/Image/2D/Font01.png", "x");
  ScratchDir::Write("DATA/BGM/000.OGG", "y");
  const struct {
    const char* asked;
    const char* resolved;  // empty: none
  } cases[] = {
      {"DATA/Image/2D/Font01.png", "DATA/Image/2D/Font01.png"},
      {"DATA/IMAGE/2D/FONT01.PNG", "DATA/Image/2D/Font01.png"},
      {"data\\image\\2d\\font01.png", "DATA/Image/2D/Font01.png"},
      {"./DATA//BGM/000.ogg", "./DATA/BGM/000.OGG"},
      {"DATA/IMAGE/2D/FONT01", ""},
      {"DATA/IMAGE/3D/FONT01.PNG", ""},
      {"DATA/BGM/000.OGG/x", ""},
      {"", ""},
  };
  // The answer keeps the form of the question but takes each name's case from the disk:
  // "./DATA//BGM/000.ogg" keeps its "./", loses the doubled slash and ends in "000.OGG". A missing
  // extension is no match, and neither is a path that goes on below a plain file.
  for (const auto& c : cases) EXPECT_EQ(ResolveFilePath(c.asked), c.resolved) << c.asked;
  EXPECT_TRUE(FileExists("data/bgm/000.ogg"));
  EXPECT_FALSE(FileExists("DATA/BGM"));  // a directory is no file
  // Absolute paths resolve from the root.
  EXPECT_EQ(ResolveFilePath(dir.path() + "/data/bgm/000.ogg"), dir.path() + "/DATA/BGM/000.OGG");
}

TEST(FileLayerTest, DiskWinsOverTheOverlay) {
  ScratchDir dir;
  ScratchDir::Write("DATA/SE/SELECT.WAV", "disk");
  ASSERT_TRUE(AddOverlayFile("DATA/SE/select.wav", Data("overlay")));
  ASSERT_TRUE(AddOverlayFile("DATA\\SE\\DECIDE.WAV", Data("decide")));
  EXPECT_FALSE(AddOverlayFile("data/se/decide.wav", Data("again")));  // the first stays

  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadWholeFile("data/se/select.wav", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "disk");
  // DATA/BGM does not exist in this scratch folder, so the ".." has to be folded in the path text
  // for the overlay entry to be found.
  ASSERT_TRUE(ReadWholeFile("./DATA/BGM/../SE/decide.WAV", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "decide");

  // Removal matches names as loosely as lookup does: DECIDE.WAV was added with backslashes and
  // goes by forward slashes. The count of 0 also shows that the refused duplicate left no entry
  // behind.
  RemoveOverlayFile("DATA/SE/select.wav");
  RemoveOverlayFile("DATA/SE/DECIDE.WAV");
  EXPECT_EQ(OverlayFileCount(), 0u);
  EXPECT_FALSE(FileExists("DATA/SE/DECIDE.WAV"));
  EXPECT_FALSE(ReadWholeFile("DATA/SE/DECIDE.WAV", out));
}

TEST(FileLayerTest, InputFileSeeksWithinBounds) {
  ScratchDir dir;
  ScratchDir::Write("disk.bin", "0123456789");
  ASSERT_TRUE(AddOverlayFile("memory.bin", Data("0123456789")));
  // The same steps run on a disk file and an overlay file, so both kinds of InputFile are held to
  // one behaviour.
  for (const char* name : {"disk.bin", "MEMORY.BIN"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<InputFile> f = OpenInputFile(name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Size(), 10);
    char buf[16] = {};
    // 10 - 3 puts the position at 7, so a read that asks for 16 bytes returns only the 3 that are
    // left.
    EXPECT_TRUE(f->Seek(-3, SEEK_END));
    EXPECT_EQ(f->Read(buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(f->Tell(), 10);
    // From position 10 these would lead to 11 and -1. Both are refused, and the position stays at
    // 10 instead of being clamped.
    EXPECT_FALSE(f->Seek(1, SEEK_END));
    EXPECT_FALSE(f->Seek(-11, SEEK_CUR));
    EXPECT_EQ(f->Tell(), 10);
    EXPECT_TRUE(f->Seek(2, SEEK_SET));
    EXPECT_EQ(f->Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "23");
  }
  RemoveOverlayFile("memory.bin");
  EXPECT_EQ(OpenInputFile("missing.bin"), nullptr);
}

TEST(FileLayerTest, AtomicWriteReplacesTheFileItFinds) {
  ScratchDir dir;
  ScratchDir::Write("DATA/Config.DAT", "old contents");
  ASSERT_TRUE(WriteWholeFileAtomic("./data/config.dat", "new", 3));
  // The existing file is replaced under its own name, and no temporary is left.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"DATA/Config.DAT"});
  EXPECT_EQ(ScratchDir::Read("DATA/Config.DAT"), "new");
  // A record is read back from the same file, its missing bytes left as they were.
  char record[5] = {'#', '#', '#', '#', '#'};
  ASSERT_TRUE(ReadRecordFile("./DATA/config.dat", record, sizeof record));
  EXPECT_EQ(std::string(record, sizeof record), "new##");

  // The write does not create a missing folder; MakeDirectories has to come first.
  EXPECT_FALSE(WriteWholeFileAtomic("NOFOLDER/x.dat", "a", 1));
  // "data" reuses the existing DATA, while the new folders get the case given here. The
  // zero-length write that follows must still leave a file, which the listing shows.
  ASSERT_TRUE(MakeDirectories("data/NEW/deeper"));
  ASSERT_TRUE(WriteWholeFileAtomic("DATA/new/DEEPER/x.dat", "", 0));
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"DATA/Config.DAT", "DATA/NEW/deeper/x.dat"}));
}

}  // namespace
}  // namespace nimbrel
