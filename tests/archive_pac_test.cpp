/*
 * Packs small archives, extracts them by pattern and checks which entries become readable as
 * files. Extraction publishes entries into an in-memory overlay that ReadWholeFile and FileExists
 * consult beside the disk, and closing a PacArchive withdraws them again. The overlay count is
 * shared by the whole process, so tests that check it rely on earlier archives having gone out of
 * scope. Damaged archives are made by building a good one in memory, overwriting header or
 * directory fields at their byte offsets and writing the result to the scratch directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/pac_archive.h"
#include "archive_fixture.h"
#include "fs/file_system.h"

namespace nimbrel {
namespace {

using testing::ScratchDir;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Goes through the overlay as well as the disk, unlike ScratchDir::Read, which opens the disk file
// directly. The marker text keeps a file that can't be read distinct from an empty one.
std::string ReadAll(const std::string& path) {
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, data)) return "<missing>";
  return {data.begin(), data.end()};
}

// The scratch directory starts empty, so WritePacArchive has to create DATA itself. A failed
// ASSERT_TRUE returns from this helper only; the calling test records the failure but runs on.
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<PacEntryData> list;
  for (auto& [name, data] : entries) list.push_back({name, Bytes(data)});
  ASSERT_TRUE(WritePacArchive(path, list));
}

class PacArchiveTest : public ::testing::Test {
 protected:
  // Built before the test body and destroyed after it, so archives local to the body close while
  // the directory still exists. It also makes relative paths such as "DATA/SE.pac" resolve inside
  // the scratch directory.
  ScratchDir dir;
};

TEST_F(PacArchiveTest, DirectoryMatchIsExactAndReadableUntilClose) {
  WriteArchive("DATA/Image.pac", {{"\\2D\\FONT01.PNG", "font"},
                                  {"\\2D\\SUB\\A.PNG", "sub"},
                                  {"\\2d\\B.PNG", "lower"},
                                  {"\\3DEffect\\texture\\T.BMP", "tex"},
                                  {"\\3DEffect\\M.X", "mesh"}});
  {
    PacArchive pac("DATA/Image.pac");
    ASSERT_TRUE(pac.IsOpen());
    EXPECT_EQ(pac.EntryCount(), 5);
    // Takes one entry of the five: the pattern's directory part must equal the entry's, case
    // included, so neither the subdirectory SUB nor the lower-case "\2d\" is matched.
    EXPECT_TRUE(pac.Extract("\\2D\\*.*"));
    // The loaders name files in another case and with "/" separators.
    EXPECT_EQ(ReadAll("DATA/IMAGE/2D/FONT01.PNG"), "font");
    EXPECT_FALSE(FileExists("DATA/Image/2D/SUB/A.PNG"));
    EXPECT_FALSE(FileExists("DATA/Image/2d/B.PNG"));
    EXPECT_FALSE(FileExists("DATA/Image/3DEffect/texture/T.BMP"));

    EXPECT_TRUE(pac.Extract("\\3DEffect\\texture\\*.*"));
    // Case and separators do matter to the pattern but not to the lookup of a published file.
    EXPECT_EQ(ReadAll("data\\image\\3deffect\\TEXTURE\\t.bmp"), "tex");
    EXPECT_FALSE(FileExists("DATA/Image/3DEffect/M.X"));
    // The second Extract adds to the first: FONT01.PNG and T.BMP are both published now.
    EXPECT_EQ(OverlayFileCount(), 2u);
  }
  // Nothing of the archive is readable after close, and nothing was written to disk.
  EXPECT_EQ(OverlayFileCount(), 0u);
  EXPECT_FALSE(FileExists("DATA/IMAGE/2D/FONT01.PNG"));
  // Lists the real directory, past the overlay, so an extraction that left files on disk would
  // show up here.
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"DATA/Image.pac"});
}

// Only as many characters as the pattern's extension has are compared, ignoring case: "XYZ" passes
// for "X" because its first character agrees. A name without a dot, or with nothing after it, has
// no character to compare and stays out.
TEST_F(PacArchiveTest, ExtensionComparedOverPatternLength) {
  WriteArchive("DATA/SE.pac", {{"\\A.X", "1"}, {"\\B.x", "2"}, {"\\C.XYZ", "3"}, {"\\D.BMP", "4"}, {"\\E", "5"},
                               {"\\F.", "6"}});
  PacArchive pac("DATA/SE.pac");
  ASSERT_TRUE(pac.Extract("\\*.X"));
  const struct {
    const char* path;
    bool readable;
  } cases[] = {{"DATA/SE/A.X", true},  {"DATA/SE/B.x", true},  {"DATA/SE/C.XYZ", true},
               {"DATA/SE/D.BMP", false}, {"DATA/SE/E", false}, {"DATA/SE/F.", false}};
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.path), c.readable) << c.path;
}

// Each case spoils one property of an otherwise good archive and expects the archive closed,
// nothing published and a message starting with the path. "count one too many" is the tight case:
// the file has one directory entry and three data bytes, so a second entry can't fit.
TEST_F(PacArchiveTest, BadHeadersStayClosedWithTheirMessage) {
  std::vector<uint8_t> good;
  ASSERT_TRUE(BuildPacArchive({{"\\A.WAV", Bytes("abc")}}, good));
  // Overwrites four bytes in a copy, leaving the good image intact for the next case. The cases
  // use offset 0 for the magic, 4 for the version and 8 for the count. On a little-endian host,
  // adding 1 to the magic changes its first byte from Y to Z.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  const struct {
    const char* name;
    const char* file;
    std::vector<uint8_t> bytes;
    const char* message;  // empty: no message
  } cases[] = {
      {"wrong extension", "DATA/SE.dat", good, "拡張子が違うね。"},
      {"wrong magic", "DATA/SE.pac", patched(0, 0x43415059u + 1), "なんか違うと思う。"},
      {"empty file", "DATA/SE.pac", {}, "なんか違うと思う。"},
      {"version 2", "DATA/SE.pac", patched(4, 2), "パックファイルのバージョンが違う"},
      {"count 0", "DATA/SE.pac", patched(8, 0), "ファイル数が異常"},
      {"negative count", "DATA/SE.pac", patched(8, 0x80000000u), "ファイル数が異常"},
      // A count the file cannot hold is refused before the directory is allocated.
      {"count beyond the file", "DATA/SE.pac", patched(8, 0x7FFFFFFFu), "ファイル数が異常"},
      {"count one too many", "DATA/SE.pac", patched(8, 2), "ファイル数が異常"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir::Write(c.file, std::string(c.bytes.begin(), c.bytes.end()));
    ::testing::internal::CaptureStderr();
    {
      PacArchive pac(c.file);
      EXPECT_FALSE(pac.IsOpen());
      EXPECT_FALSE(pac.Extract("\\*.*"));
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string(c.file) + ": " + c.message), std::string::npos) << err;
    EXPECT_EQ(OverlayFileCount(), 0u);
    std::filesystem::remove(c.file);
  }
  // A missing archive is silent.
  ::testing::internal::CaptureStderr();
  PacArchive missing("DATA/None.pac");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(PacArchiveTest, MagicIgnoresCase) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(BuildPacArchive({{"\\A.WAV", Bytes("abc")}}, bytes));
  // Replaces just the four magic bytes; version, count and directory stay valid, so a refusal
  // could only come from the case of the magic or of the path, which is also opened in another
  // case than it was written.
  std::memcpy(bytes.data(), "ypac", 4);
  ScratchDir::Write("DATA/SE.PAC", std::string(bytes.begin(), bytes.end()));
  PacArchive pac("data/se.pac");
  ASSERT_TRUE(pac.IsOpen());
  ASSERT_TRUE(pac.Extract("\\*.*"));
  EXPECT_EQ(ReadAll("DATA/SE/A.WAV"), "abc");
}

TEST_F(PacArchiveTest, LooseFileWinsAndSurvivesClose) {
  WriteArchive("DATA/Image.pac", {{"\\2D\\FONT01.PNG", "archived"}, {"\\2D\\FONT02.PNG", "second"}});
  ScratchDir::Write("DATA/image/2d/font01.png", "loose");
  {
    PacArchive pac("DATA/Image.pac");
    ASSERT_TRUE(pac.Extract("\\2D\\*.*"));
    EXPECT_EQ(ReadAll("DATA/IMAGE/2D/FONT01.PNG"), "loose");
    EXPECT_EQ(ReadAll("DATA/IMAGE/2D/FONT02.PNG"), "second");
    // Just FONT02.PNG is published. The entry that has a loose file of the same name, compared
    // without case, is left out of the overlay.
    EXPECT_EQ(OverlayFileCount(), 1u);
  }
  // Reads from disk, so this shows that closing the archive left the loose file untouched, while
  // the next check shows the published one gone.
  EXPECT_EQ(ScratchDir::Read("DATA/image/2d/font01.png"), "loose");
  EXPECT_FALSE(FileExists("DATA/IMAGE/2D/FONT02.PNG"));
}

TEST_F(PacArchiveTest, ShiftJisTrailByteIsNoSeparator) {
  // "表" is 0x95 0x5C in Shift-JIS: its second byte is the "\" byte. Split there,
  // both names would land in a directory "\x95" and match neither pattern.
  const std::string hyo = "\x95\x5C";
  WriteArchive("DATA/Image.pac", {{"\\2D\\" + hyo + ".PNG", "in 2D"}, {"\\" + hyo + ".PNG", "in root"}});
  PacArchive pac("DATA/Image.pac");
  ASSERT_TRUE(pac.Extract("\\2D\\*.*"));
  // The lookup has to respect the two-byte character too: taking its second byte for a separator
  // here would search for a different path.
  EXPECT_EQ(ReadAll("DATA/Image/2D/" + hyo + ".PNG"), "in 2D");
  EXPECT_FALSE(FileExists("DATA/Image/" + hyo + ".PNG"));
  ASSERT_TRUE(pac.Extract("\\*.PNG"));
  EXPECT_EQ(ReadAll("DATA/Image/" + hyo + ".PNG"), "in root");
}

// Each pattern names the same directory as its hostile entry, so the entry is selected and its
// name is what gets it refused. For example, "\2D/../../../evil.txt" counts as a root entry
// because "/" does not split archive names, yet as a path below DATA/Image it would climb three
// levels from 2D to the working directory.
TEST_F(PacArchiveTest, HostileNamesAreSkipped) {
  const struct {
    const char* name;
    const char* pattern;
    const char* escapedPath;  // where the entry would have surfaced
  } cases[] = {
      {"\\..\\..\\evil.txt", "\\..\\..\\*.*", "evil.txt"},
      {"\\2D\\..\\..\\evil.txt", "\\2D\\..\\..\\*.*", "evil.txt"},
      {"\\.\\..\\evil.txt", "\\.\\..\\*.*", "evil.txt"},
      {"\\..", "\\*.*", "DATA"},
      {"C:\\evil.txt", "C:\\*.*", "DATA/Image/C:/evil.txt"},
      {"\\\\server\\evil.txt", "\\\\server\\*.*", "DATA/Image/server/evil.txt"},
      {"\\2D/../../../evil.txt", "\\*.*", "evil.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteArchive("DATA/Image.pac", {{c.name, "evil"}, {"\\2D\\OK.PNG", "ok"}});
    ::testing::internal::CaptureStderr();
    PacArchive pac("DATA/Image.pac");
    ASSERT_TRUE(pac.IsOpen());
    // True although nothing is published: a skipped entry does not make the extraction fail.
    EXPECT_TRUE(pac.Extract(c.pattern));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(OverlayFileCount(), 0u);
    EXPECT_FALSE(FileExists(c.escapedPath));
    // One bad name must not spoil the rest of the archive, so the ordinary entry beside it still
    // extracts.
    pac.Extract("\\2D\\*.*");
    EXPECT_EQ(ReadAll("DATA/Image/2D/OK.PNG"), "ok");
  }
}

TEST_F(PacArchiveTest, EntriesBeyondTheFileAreRefused) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(BuildPacArchive({{"\\A.WAV", Bytes("abcd")}, {"\\B.WAV", Bytes("efgh")}, {"\\C.WAV", Bytes("ij")}},
                              bytes));
  // Points at directory entry i inside the image, so the writes below change the archive before it
  // reaches the disk.
  auto entry = [&](int i) { return bytes.data() + kPacHeaderSize + i * kPacEntrySize; };
  // Close enough to the 32-bit limit that adding 16 or more wraps to a small number, so a bounds
  // check that summed offset and size in 32 bits would let the first entry through.
  uint32_t huge = 0xFFFFFFF0u;
  std::memcpy(entry(0) + kPacSizeField, &huge, 4);    // size past the end
  std::memcpy(entry(1) + kPacOffsetField, &huge, 4);  // offset past the end
  uint32_t hi = 1;  // the high 32 bits are not part of the offset
  std::memcpy(entry(2) + kPacOffsetField + 4, &hi, 4);
  ScratchDir::Write("DATA/SE.pac", std::string(bytes.begin(), bytes.end()));
  PacArchive pac("DATA/SE.pac");
  ASSERT_TRUE(pac.IsOpen());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(pac.Extract("\\*.*"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(FileExists("DATA/SE/A.WAV"));
  EXPECT_FALSE(FileExists("DATA/SE/B.WAV"));
  // Read as 64 bits, this entry's offset would lie 4 GB too far; getting the data back shows that
  // the low half alone is used.
  EXPECT_EQ(ReadAll("DATA/SE/C.WAV"), "ij");
  EXPECT_NE(err.find("A.WAV"), std::string::npos);
}

// Entries that all name one region share one copy of it; entries whose regions
// overlap are published only while the distinct bytes stay within the file, so
// a small archive cannot make extraction copy gigabytes.
TEST_F(PacArchiveTest, OverlappingEntriesCostNoMoreThanTheFile) {
  const std::string blob(64 * 1024, 'x');
  std::vector<PacEntryData> list;
  // These entries carry no data of their own; the loop below points them into the blob of the last
  // entry, which therefore has index 2000.
  for (int i = 0; i < 2000; ++i) list.push_back({"\\S\\" + std::to_string(i) + ".WAV", {}});
  list.push_back({"\\S\\DATA.WAV", Bytes(blob)});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(BuildPacArchive(list, bytes));
  const uint8_t* last = bytes.data() + kPacHeaderSize + 2000 * kPacEntrySize;
  for (int i = 0; i < 2000; ++i) {
    uint8_t* e = bytes.data() + kPacHeaderSize + i * kPacEntrySize;
    std::memcpy(e + kPacOffsetField, last + kPacOffsetField, 4);
    // The first thousand cover the whole blob; the others start a byte later each.
    uint32_t offset, size = static_cast<uint32_t>(blob.size());
    std::memcpy(&offset, last + kPacOffsetField, 4);
    if (i >= 1000) {
      // Offset and size move in opposite directions, so each region still ends where the blob
      // ends: i = 1000 skips 1 byte and keeps 65535, i = 1999 skips 1000 and keeps 64536. Copying
      // all thousand separately would take about 65 MB.
      offset += static_cast<uint32_t>(i - 999);
      size -= static_cast<uint32_t>(i - 999);
    }
    std::memcpy(e + kPacOffsetField, &offset, 4);
    std::memcpy(e + kPacSizeField, &size, 4);
  }
  ScratchDir::Write("DATA/SE.pac", std::string(bytes.begin(), bytes.end()));
  PacArchive pac("DATA/SE.pac");
  ASSERT_TRUE(pac.IsOpen());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(pac.Extract("\\S\\*.*"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadAll("DATA/SE/S/0.WAV"), blob);
  EXPECT_EQ(ReadAll("DATA/SE/S/999.WAV"), blob);
  EXPECT_EQ(ReadAll("DATA/SE/S/DATA.WAV"), blob);
  int published = 0;
  for (const PacEntry& e : pac.Entries()) published += e.extracted;
  // The blob itself and the 1000 entries that cover it whole make 1001, which leaves room for at
  // most 98 shifted ones.
  EXPECT_LT(published, 1100);  // the shared region, and what fits of the shifted ones
  EXPECT_NE(err.find("overlaps"), std::string::npos);
}

// A pipe in the archive's place neither blocks the opening nor counts as an
// archive; a refused archive says which file it is and why.
TEST_F(PacArchiveTest, PipesAndBadArchivesAreRefusedByName) {
  ASSERT_EQ(::mkdir("DATA", 0777), 0);
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
  // constructor that did so would hang the test.
  ASSERT_EQ(::mkfifo("DATA/Image.pac", 0666), 0);
  ScratchDir::Write("DATA/Bad.pac", "YPAC\x02\x00\x00\x00");
  ::testing::internal::CaptureStderr();
  PacArchive pipe("DATA/Image.pac");
  PacArchive bad("DATA/Bad.pac");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(pipe.IsOpen());
  EXPECT_FALSE(bad.IsOpen());
  EXPECT_NE(err.find("DATA/Image.pac is not used: it is not a regular file"), std::string::npos) << err;
  EXPECT_NE(err.find("DATA/Bad.pac is not used: its archive version is not 1"), std::string::npos) << err;
}

// A loose file larger than its kind may be is refused before it is read: a
// sparse 64 GB picture costs nothing.
TEST_F(PacArchiveTest, HugeLooseFilesAreRefusedUnread) {
  ScratchDir::Write("DATA/Image/2D/TITLE01.PNG", "");
  // Extends the empty file without writing data. The ll suffix is needed because 64 << 30 does not
  // fit a 32-bit int; the result is the 68719476736 bytes expected in the message.
  ASSERT_EQ(::truncate("DATA/Image/2D/TITLE01.PNG", 64ll << 30), 0);
  ScratchDir::Write("DATA/Image/2D/SMALL.PNG", "png");
  ::testing::internal::CaptureStderr();
  std::vector<uint8_t> data;
  EXPECT_FALSE(ReadWholeFile("DATA/Image/2D/TITLE01.PNG", data));
  // Repeated on purpose: the file is refused again, but the last check wants its name in the
  // output just once.
  EXPECT_FALSE(ReadWholeFile("DATA/Image/2D/TITLE01.PNG", data));
  EXPECT_TRUE(ReadWholeFile("DATA/Image/2D/SMALL.PNG", data));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("TITLE01.PNG is not used: it holds 68719476736 bytes"), std::string::npos) << err;
  EXPECT_EQ(err.find("TITLE01.PNG", err.find("TITLE01.PNG") + 1), std::string::npos) << "said once: " << err;
}

// Extracting looks each selected name up again, and a repeated name finds its
// first entry; a directory of thousands of long names is published whole.
TEST_F(PacArchiveTest, RepeatedNamesFindTheirFirstEntry) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(BuildPacArchive({{"\\A.WAV", Bytes("first")}, {"\\A.WAV", Bytes("second")},
                               {"\\B.WAV", Bytes("gone")}, {"\\B.WAV", Bytes("kept")}},
                              bytes));
  const uint32_t huge = 0xFFFFFFF0u;  // the first B.WAV lies beyond the end
  // Index 2 is the first B.WAV. The second one, at index 3, stays intact, so its data would
  // surface if the lookup fell through to it.
  std::memcpy(bytes.data() + kPacHeaderSize + 2 * kPacEntrySize + kPacOffsetField, &huge, 4);
  ScratchDir::Write("DATA/SE.pac", std::string(bytes.begin(), bytes.end()));
  {
    // Scoped so that the overlay is empty again before the second archive's files are counted.
    PacArchive pac("DATA/SE.pac");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(pac.Extract("\\*.*"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadAll("DATA/SE/A.WAV"), "first");
    EXPECT_FALSE(FileExists("DATA/SE/B.WAV"));  // its name finds the unreadable entry both times
    EXPECT_EQ(OverlayFileCount(), 1u);
  }

  // Adding 100000 keeps the number at six digits, so a full name takes 4 + 80 + 6 + 4 = 94 bytes,
  // one below the longest the format can hold.
  auto longName = [](int i) { return std::string(80, 'n') + std::to_string(100000 + i); };
  std::vector<PacEntryData> many;
  for (int i = 0; i < 4000; ++i) many.push_back({"\\2D\\" + longName(i) + ".PNG", Bytes(std::to_string(i))});
  ASSERT_TRUE(WritePacArchive("DATA/Image.pac", many));
  PacArchive pac("DATA/Image.pac");
  EXPECT_TRUE(pac.Extract("\\2D\\*.PNG"));
  EXPECT_EQ(OverlayFileCount(), many.size());
  // Samples entries 0, 999, 1998, 2997 and 3996, and asks for them with a lower-case extension.
  for (int i = 0; i < 4000; i += 999) EXPECT_EQ(ReadAll("DATA/Image/2D/" + longName(i) + ".png"), std::to_string(i));
}

TEST_F(PacArchiveTest, LongNamesAreCutAt95Bytes) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(BuildPacArchive({{"\\A.WAV", Bytes("x")}}, bytes));
  // Fills the whole name field, which the writer would refuse to do, so the reader must end the
  // name itself and can't run on into the fields behind it.
  std::memset(bytes.data() + kPacHeaderSize, 'n', kPacNameSize);  // no NUL within 96 bytes
  ScratchDir::Write("DATA/SE.pac", std::string(bytes.begin(), bytes.end()));
  PacArchive pac("DATA/SE.pac");
  ASSERT_TRUE(pac.IsOpen());
  EXPECT_EQ(pac.Entries()[0].name, std::string(95, 'n'));
}

// Works on memory alone, so it needs no scratch directory. A refused build must leave the caller's
// buffer as it was, which the three starting bytes make visible.
TEST(PacWriterTest, RefusesNamesTheFormatCannotHold) {
  std::vector<uint8_t> out{1, 2, 3};
  // No name, a name that leaves no room for its closing NUL, and one with a NUL inside. The
  // explicit length 4 keeps that last one whole; without it the string would end at "\A", which is
  // acceptable.
  const std::string cases[] = {"", std::string(96, 'a'), std::string("\\A\0B", 4)};
  for (const std::string& name : cases) {
    EXPECT_FALSE(BuildPacArchive({{name, Bytes("x")}}, out)) << name.size();
    EXPECT_EQ(out.size(), 3u);
  }
  // An empty list is refused, in line with the reader, which rejects a count of 0.
  EXPECT_FALSE(BuildPacArchive({}, out));
  EXPECT_TRUE(BuildPacArchive({{std::string(95, 'a'), {}}}, out));
  // The longest name passes even with no data. The size is exactly a header and one entry, so a
  // successful build replaces the old contents of the buffer and does not append to them.
  EXPECT_EQ(out.size(), kPacHeaderSize + kPacEntrySize);
}

}  // namespace
}  // namespace nimbrel
