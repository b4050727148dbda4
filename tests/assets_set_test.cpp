// The generated asset set: the generator writes the same bytes every time, and
// the game's own loaders, with their own file tables, find and load every file
// it names from the generated archives and tracks.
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

#include "archive/pac_archive.h"
#include "assets_fixture.h"
#include "common/math.h"
#include "effects/effect3d.h"
#include "enemy/enemy.h"
#include "game/hud.h"
#include "sound/null_audio.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/device.h"
#include "render/font.h"
#include "render/model.h"
#include "render/texture.h"
#include "sound/music.h"
#include "sound/sound_effects.h"
#include "stage/stage.h"
#include "title/title.h"

namespace nimbrel {
namespace {

using namespace nimbrel::testing;
namespace fs = std::filesystem;

// The second run also finds a player's own sound archive in its DATA folder: it
// must keep that file and write everything else exactly as the first run did.
TEST_F(AssetSetTest, GeneratingAgainGivesTheSameBytesAndKeepsAPlayersFiles) {
  const ScratchFolder scratch("assets-b");
  const std::string again = scratch.string();
  ASSERT_FALSE(again.empty());
  fs::create_directories(again + "/DATA");
  const std::vector<uint8_t> players = {'Y', 'P', 'A', 'C', 'm', 'i', 'n', 'e'};
  std::ofstream(again + "/DATA/SE.pac", std::ios::binary).write(reinterpret_cast<const char*>(players.data()),
                                                                  static_cast<std::streamsize>(players.size()));
  ASSERT_TRUE(Generate(again, "--loose '" + again + "/loose'"));
  EXPECT_EQ(ReadAll(again + "/DATA/SE.pac"), players);

  // --loose wrote every entry of the archives and every track as a plain file
  // with the same bytes, laid out as the game's loose overrides.
  size_t entries = 0;
  for (const char* archiveName : {"Image", "SE"}) {
    const std::string pacPath = dir_ + "/DATA/" + archiveName + ".pac";
    const std::vector<uint8_t> pac = ReadAll(pacPath);
    PacArchive archive(pacPath);
    ASSERT_TRUE(archive.IsOpen());
    for (const PacEntry& e : archive.Entries()) {
      std::string relative = std::string(archiveName) + e.name;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      ASSERT_LE(size_t(e.offset) + e.size, pac.size());
      const std::vector<uint8_t> packed(pac.begin() + e.offset, pac.begin() + e.offset + e.size);
      EXPECT_TRUE(ReadAll(again + "/loose/" + relative) == packed) << relative << " is not loose";
      ++entries;
    }
  }
  for (int track = 0; track <= 6; ++track) {
    for (const char* ext : {".OGG", ".OGG.sli"}) {
      const std::string name = "BGM/00" + std::to_string(track) + ext;
      EXPECT_TRUE(ReadAll(again + "/loose/" + name) == ReadAll(dir_ + "/DATA/" + name)) << name;
      ++entries;
    }
  }
  EXPECT_EQ(ListFiles(again + "/loose").size(), entries);

  std::vector<std::string> first = ListFiles(dir_ + "/DATA");
  first.erase(std::remove(first.begin(), first.end(), "done"), first.end());
  EXPECT_EQ(first, ListFiles(again + "/DATA"));
  for (const std::string& name : first) {
    if (name == "SE.pac" || name == "assetgen.manifest") continue;  // these differ by the kept file
    EXPECT_TRUE(ReadAll(dir_ + "/DATA/" + name) == ReadAll(again + "/DATA/" + name)) << name << " differs";
  }
}

TEST_F(AssetSetTest, EveryPictureAndMeshTheGameNamesLoads) {
  DeviceScope scope;
  ASSERT_EQ(scope.created, 1);

  ASSERT_EQ(LoadFont(), 1);
  LoadCommonImage();
  EXPECT_NE(commonImage, nullptr);
  LoadEffectImages();
  for (int i = 0; i < 6; ++i) EXPECT_NE(effectImages[i], nullptr) << "effect image " << i;

  LoadEffectMeshes();
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(effectMeshes[i], nullptr) << "effect mesh " << i;
    for (uint32_t s = 0; s < effectMeshes[i]->materialCount; ++s) {
      EXPECT_NE(effectMeshes[i]->textures[s], nullptr) << "effect mesh " << i << " subset " << s;
    }
  }

  StageInit();
  EXPECT_NE(stage.flareTexture, nullptr);
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(stageModels[i], nullptr) << "stage model " << i;
    // A stage subset that counts as self-lit would be drawn additively: none may.
    for (uint32_t s = 0; s < stageModels[i]->materialCount; ++s) {
      EXPECT_EQ(stageModels[i]->selfLit[s], 0) << "stage model " << i << " subset " << s;
    }
  }
  // The sun, the sky and every stage set wear their textures.
  for (int i : {0, 1, 2, 4, 6, 8}) {
    int textured = 0;
    for (Texture* t : stageModels[i]->textures) textured += t != nullptr;
    EXPECT_GT(textured, 0) << "stage model " << i;
  }

  PlayerInit();
  EXPECT_NE(player.textures[0], nullptr);
  EXPECT_NE(player.textures[1], nullptr);

  EnemiesInit();
  const Vec3 edge{8.0f, 0.0f, 0.0f};
  const Enemy* enemy = SpawnEnemy(0, &edge);
  ASSERT_NE(enemy, nullptr);
  EXPECT_NE(enemy->texture, nullptr);
  EnemiesFree();

  HudInit();
  for (int i = 0; i < kHudImages; ++i) EXPECT_NE(hudImages[i], nullptr) << "HUD image " << i;
  HudFree();

  TitleInit();
  for (int i = 0; i < TitleImageCount; ++i) EXPECT_NE(titleImages[i], nullptr) << "title image " << i;
  TitleTeardown();

  PlayerFree();
  StageFree();
  FreeEffectMeshes();
  FreeEffectImages();
  FreeCommonImage();
  FreeFont();
}

// The characters stand on the floors by ray tests straight down: each floor must
// face upward where its stage shows ground or a leaf pad, and the pads must let a
// character below them reach the ground.
TEST_F(AssetSetTest, FloorsCarryTheCharacters) {
  DeviceScope scope;
  ASSERT_EQ(scope.created, 1);
  StageInit();
  const struct {
    int slot;       // FLOOR1..4 are slots 3, 5, 7, 9
    float x, y;     // ray start
    float groundY;  // expected floor height
  } cases[] = {
      {3, 0.0f, 5.0f, 0.0f},  {3, -6.0f, 5.0f, 0.0f}, {5, 4.0f, 5.0f, 2.0f},  {5, 4.0f, 1.0f, 0.0f},
      {5, 0.0f, 5.0f, 0.0f},  {7, -5.0f, 6.0f, 1.8f}, {7, 2.0f, 6.0f, 3.4f},  {7, 2.0f, 3.0f, 0.0f},
      {9, 0.0f, 8.0f, 3.9f},  {9, 3.0f, 4.0f, 3.0f},  {9, -5.0f, 1.4f, 0.0f}, {9, 6.3f, 2.0f, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slot " << c.slot << " x " << c.x << " y " << c.y);
    ASSERT_NE(stageModels[c.slot], nullptr);
    Vec3 hit{}, origin{c.x, c.y, 0.0f}, down{0.0f, -1.0f, 0.0f};
    float distance = 10000.0f;
    const int32_t found = RayHitModel(stageModels[c.slot], &hit, &origin, &down, &distance);
    ASSERT_EQ(found, 1);
    EXPECT_NEAR(hit.y, c.groundY, 1e-4f);
  }
  StageFree();
}

TEST_F(AssetSetTest, FontSheetsHaveInkInEveryListedCell) {
  DeviceScope scope;
  ASSERT_EQ(scope.created, 1);
  RecordingDevice& device = scope.device;
  ASSERT_EQ(LoadFont(), 1);
  const RecordedTexture* sheets[2] = {device.FindTexture(fontSheets[0]->texture),
                                      device.FindTexture(fontSheets[1]->texture)};
  ASSERT_NE(sheets[0], nullptr);
  ASSERT_NE(sheets[1], nullptr);
  for (const RecordedTexture* s : sheets) {
    ASSERT_EQ(s->width, 512);
    ASSERT_EQ(s->height, 512);
    ASSERT_EQ(s->rgba.size(), 512u * 512u * 4u);
  }
  int listed = 0;
  for (uint32_t code = 0x21; code <= 0xFFFF; ++code) {
    int sheet = 0, cell = 0;
    if (!FindGlyph(static_cast<uint16_t>(code), &sheet, &cell) || code == 0x8140) continue;
    ++listed;
    const RecordedTexture* s = sheets[sheet];
    const int x0 = 24 * (cell % kFontCellsPerRow), y0 = 24 * (cell / kFontCellsPerRow);
    int ink = 0, spill = 0;
    for (int y = y0; y < y0 + 24; ++y) {
      for (int x = x0; x < x0 + 24; ++x) {
        const uint8_t alpha = s->rgba[(static_cast<size_t>(y) * 512 + x) * 4 + 3];
        const uint8_t red = s->rgba[(static_cast<size_t>(y) * 512 + x) * 4 + 0];
        if (alpha > 160 && red > 160) ++ink;  // the white face of the glyph, not just its rim
        // a one-byte character advances half a cell: its ink must not reach into the next glyph
        if (code < 0x100 && x >= x0 + 15 && alpha > 96) ++spill;
      }
    }
    EXPECT_GE(ink, 4) << "code 0x" << std::hex << code << " has no ink in sheet " << std::dec << sheet << " cell "
                      << cell;
    EXPECT_EQ(spill, 0) << "code 0x" << std::hex << code << " spills out of its half cell";
  }
  EXPECT_GT(listed, 400);  // both tables were walked, not just a few rows
  FreeFont();
}

TEST_F(AssetSetTest, EverySoundAndTrackLoads) {
  NullAudio audio;
  platform.audio = &audio;
  sound.effectVolume = 1.0f;
  sound.effectsEnabled = 1;
  music.volume.store(1.0f);
  music.enabled.store(1);
  ASSERT_EQ(InitSound(nullptr), 1);

  LoadSoundEffectList(MenuSoundEffectNames, 0);
  LoadSoundEffectList(GameSoundEffectNames, 3);
  for (int slot = 0; slot <= 22; ++slot) EXPECT_NE(sound.slots[slot], nullptr) << "sound " << slot;

  for (int track = 0; track <= 6; ++track) {
    char path[32];
    std::snprintf(path, sizeof path, "DATA/BGM/%03d.OGG", track);
    SCOPED_TRACE(path);
    MusicStream* stream = PlayMusic(path);
    ASSERT_NE(stream, nullptr);
    // The loop file names a loop of 30 seconds to three minutes that the file covers.
    const double seconds = double(stream->loopEnd - stream->loopStart) / stream->rate;
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 180.0);
    EXPECT_EQ(StopMusic(stream), 1);
  }
  StopAllMusic();
  ShutdownSound();
  platform.audio = nullptr;
}

}  // namespace
}  // namespace nimbrel
