// Effect meshes and stage models come out of the image archive through the file
// overlay: right names and folders, gaps where a file is missing, nothing left on
// disk, everything given back on free.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/pac_archive.h"
#include "archive_fixture.h"
#include "common/math.h"
#include "effects/effect3d.h"
#include "files/settings.h"
#include "game/game.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/model.h"
#include "render/texture.h"
#include "stage/stage.h"

namespace nimbrel {
namespace {

// Checks the mesh loaders against a small archive written to a scratch directory, with a recording
// device in place of a real one. The fixture resets the shared globals and writes the archive,
// each test runs the loaders, and the filled slots of the global model tables are compared with
// the names packed. The last test stands outside the fixture, reads the generated archive instead
// and does its own cleanup.
const char* const kTriangle = R"(xof 0303txt 0032
Mesh Tri {
  3;
  0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
  1;
  3;0,1,2;;
  MeshMaterialList {
    1; 1; 0;;
    Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
}
)";

// Every entry holds the same triangle, so the tests tell files apart by the slot they fill, not by
// their contents.
PacEntryData Entry(const std::string& name) {
  std::string body = kTriangle;
  return {name, std::vector<uint8_t>(body.begin(), body.end())};
}

class EffectMeshLoadTest : public GlobalRecordsTest {
 protected:
  void SetUp() override {
    BuildSineTable();
    CreateRenderDevice(&device, false);
    gameState = GameState{};
    // Only these five names exist, so a slot that asks for any other must stay null.
    ASSERT_TRUE(WritePacArchive("DATA/Image.pac", {Entry("\\3DEffect\\WING.X"), Entry("\\3DEffect\\FIRE.X"),
                                                   Entry("\\Stage\\00\\SUN.X"), Entry("\\Stage\\01\\STAGE2.X"),
                                                   Entry("\\Stage\\01\\FLOOR2.X")}));
  }
  // Runs after tests that have already freed their meshes, so the free calls must bear repeating.
  // The device goes last because the meshes were created on it.
  void TearDown() override {
    FreeEffectMeshes();
    ClearEffects3D();
    StageFree();
    ReleaseRenderDevice();
  }
  testing::ScratchDir scratch;
  RecordingDevice device;
};

TEST_F(EffectMeshLoadTest, EffectMeshesLoadByNameAndMissingOnesRunButDrawNothing) {
  LoadEffectMeshes();
  for (int i = 0; i < kEffectMeshSlots; ++i) {
    // Comparing two booleans catches both a missing WING or FIRE and a mesh that turns up in a
    // wrong slot.
    EXPECT_EQ(effectMeshes[i] != nullptr, i == MeshWing || i == MeshFire) << "mesh " << i;
  }
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{"DATA/Image.pac"});

  Vec3 at{0, 0, 0};
  Effect3D* missing = SpawnEffect3D(1, 1, MeshSphere3, &at);
  Effect3D* wing = SpawnEffect3DTurned(1, 23, MeshWing, &at, Vec3{0, 0, 0});
  ASSERT_NE(missing, nullptr);  // the script runs all the same
  ASSERT_NE(wing, nullptr);
  EXPECT_FALSE(DrawEffect3D(missing, 1));
  EXPECT_TRUE(DrawEffect3D(wing, 1));

  FreeEffectMeshes();
  for (Model* m : effectMeshes) EXPECT_EQ(m, nullptr);
  // Null pointers alone would not show a leak; the device's own count does.
  EXPECT_EQ(device.LiveMeshCount(), 0u);
}

TEST_F(EffectMeshLoadTest, StageModelsFillTheirSlotsFromBothFolders) {
  StageInit();
  for (int i = 0; i < kStageModelSlots; ++i) {
    bool present = i == StageModelSun || i == StageModelStage2 || i == StageModelFloor2;
    EXPECT_EQ(stageModels[i] != nullptr, present) << "slot " << i;
  }
  EXPECT_EQ(stage.sunModel, stageModels[StageModelSun]);
  // The sun is in place after StageInit, while the stage and floor are checked once index 1 has
  // picked the STAGE2 and FLOOR2 pair.
  StageSetup(1);
  EXPECT_EQ(stage.stageModel, stageModels[StageModelStage2]);
  EXPECT_EQ(stage.floorModel, stageModels[StageModelFloor2]);
  EXPECT_EQ(scratch.Files(), std::vector<std::string>{"DATA/Image.pac"});
  StageFree();
  EXPECT_EQ(device.LiveMeshCount(), 0u);
}

// The asset set the build generates, when it is there: every name the effects and
// the stage ask for exists in it.
TEST(EffectGeneratedAssets, HoldEveryEffectMeshStageModelAndTheFlare) {
  std::filesystem::path root = NIMBREL_BINARY_DIR;
  if (!std::filesystem::exists(root / "DATA" / "Image.pac")) GTEST_SKIP() << "no generated DATA";
  GlobalRecords keep;
  std::filesystem::path old = std::filesystem::current_path();
  // The loaders use relative paths, so the working directory must be the build root until both
  // have run.
  std::filesystem::current_path(root);
  RecordingDevice device;
  CreateRenderDevice(&device, false);
  LoadEffectMeshes();
  StageInit();
  std::filesystem::current_path(old);
  // These checks are non-fatal, so a missing mesh still lets the cleanup below run.
  for (int i = 0; i < kEffectMeshCount; ++i) EXPECT_NE(effectMeshes[i], nullptr) << "mesh " << i;
  for (int i = 0; i < 10; ++i) EXPECT_NE(stageModels[i], nullptr) << "stage slot " << i;
  EXPECT_NE(stage.flareTexture, nullptr);
  FreeEffectMeshes();
  StageFree();
  ReleaseRenderDevice();
}

}  // namespace
}  // namespace nimbrel
