// Models on the recording device: the load rules (ambient from diffuse, glowing
// subsets, the shared texture cache), the world matrix, the draw-mode table with
// what it leaves behind, and the 3D strips, lines and circles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bmp.h"
#include "platform/null/recording_device.h"
#include "render/device.h"
#include "render/model.h"
#include "render/texture.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

using gfx::BlendFactor;
using gfx::RenderState;

// One material of a generated model. XFile turns a list of these into X file text, ModelTest::Load
// writes that text to the scratch folder and passes it through LoadModel, and the tests then
// compare the Model's fields, or the draws the recording device logged, with the numbers given
// here. An emissive red equal to the diffuse red is what makes a subset glow; an empty texture
// name leaves the subset untextured.
struct MaterialSpec {
  float r, g, b, a;
  float er;  // emissive red (green and blue 0)
  std::string texture;
};

// A text X file with one triangle per material, material i on face i.
std::string XFile(const std::vector<MaterialSpec>& materials) {
  // The Mesh block opened here stays open until the last line of the function, because the
  // material list has to sit inside it.
  std::string s = "xof 0303txt 0032\nMesh M {\n";
  const size_t n = materials.size();
  // Triangles share no vertices, so n faces need 3n of them: two materials give six vertices and
  // the faces 0,1,2 and 3,4,5.
  s += std::to_string(n * 3) + ";\n";
  for (size_t i = 0; i < n; ++i) {
    // Triangle i spans x = 2i to 2i + 1, which leaves a gap of one unit between neighbours.
    const float x = static_cast<float>(i) * 2.0f;
    char line[160];
    // The format already ends each number with a semicolon; the extra mark is a comma between
    // vertices and a second semicolon after the last, which closes the array. The callers pass at
    // least one material, so there is a last element to carry it.
    std::snprintf(line, sizeof line, "%g;0;0;, %g;0;1;, %g;0;0;%s\n", x, x, x + 1, i + 1 == n ? ";" : ",");
    s += line;
  }
  s += std::to_string(n) + ";\n";
  for (size_t i = 0; i < n; ++i) {
    s += "3;" + std::to_string(i * 3) + "," + std::to_string(i * 3 + 1) + "," + std::to_string(i * 3 + 2) + ";" +
         (i + 1 == n ? ";" : ",") + "\n";
  }
  // The two counts are the number of materials and the number of face entries. They are equal
  // because face i uses material i.
  s += "MeshMaterialList {\n" + std::to_string(n) + ";\n" + std::to_string(n) + ";\n";
  for (size_t i = 0; i < n; ++i) s += std::to_string(i) + (i + 1 == n ? ";;\n" : ",\n");
  for (const MaterialSpec& m : materials) {
    char line[256];
    // After the diffuse colour come the specular power, a black specular colour and the emissive
    // colour. Equal red values are printed by the same %g and so read back equal, which the glow
    // rule depends on.
    std::snprintf(line, sizeof line, "Material {\n%g;%g;%g;%g;;\n4.0;\n0.0;0.0;0.0;;\n%g;0.0;0.0;;\n", m.r, m.g, m.b,
                  m.a, m.er);
    s += line;
    if (!m.texture.empty()) s += "TextureFilename { \"" + m.texture + "\"; }\n";
    s += "}\n";
  }
  // The first brace closes MeshMaterialList, the second closes Mesh.
  s += "}\n}\n";
  return s;
}

// Runs the model code against a device that records draws and textures instead of showing them.
// The fixture owns the models made through Load and frees them in TearDown, so a test that frees
// one itself must also clear models_, or it would be freed twice.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateRenderDevice(&device_, false), 1);
    // The texture cache lives outside the fixture. Emptying it here and in TearDown keeps a test
    // from finding textures that belong to an earlier test's device.
    ResetModelTextureCache();
  }
  void TearDown() override {
    // Models go first, then the cache, then the render device: freeing a model can release
    // textures, which needs the device still in place.
    for (Model* m : models_) FreeModel(m);
    ResetModelTextureCache();
    ReleaseRenderDevice();
  }
  // The directory as callers name it, with a trailing separator.
  std::string Dir() const { return dir_.string() + "/"; }
  void WriteFile(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // LoadModel opens it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  void WriteImage(const std::string& name, uint8_t red) {
    // Four opaque texels that differ between images only in red, so the first byte of a recorded
    // texture tells which picture it came from.
    const std::vector<uint8_t> rgba = {red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255};
    // A failed ASSERT here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(WriteBmp((dir_ / name).string(), 2, 2, rgba.data()));
  }
  Model* Load(const std::string& name, const std::vector<MaterialSpec>& materials) {
    WriteFile(name, XFile(materials));
    Model* m = LoadModel(Dir(), name);
    // A failed load is returned as null and not kept, so tests check the pointer before using it.
    if (m != nullptr) models_.push_back(m);
    return m;
  }

  RecordingDevice device_;
  const ScratchFolder dir_{"model"};
  std::vector<Model*> models_;
};

TEST_F(ModelTest, LoadAdjustsMaterialsAndMarksGlowingSubsets) {
  WriteImage("skin.bmp", 200);
  Model* m = Load("M.X", {{0.25f, 0.5f, 0.75f, 1.0f, 0.1f, "skin.bmp"}, {0.5f, 0.5f, 0.5f, 1.0f, 0.5f, ""}});
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->materialCount, 2u);
  // Ambient takes the diffuse colour; its alpha stays as loaded.
  EXPECT_FLOAT_EQ(m->materials[0].ambient.r, 0.25f);
  EXPECT_FLOAT_EQ(m->materials[0].ambient.g, 0.5f);
  EXPECT_FLOAT_EQ(m->materials[0].ambient.b, 0.75f);
  // An X file material has no ambient entry, so no alpha was read for it and the value is 0.
  EXPECT_FLOAT_EQ(m->materials[0].ambient.a, 0.0f);
  EXPECT_EQ(m->selfLit[0], 0);
  EXPECT_FLOAT_EQ(m->materials[0].emissive.r, 0.1f);
  // Emissive red equal to diffuse red: glowing, and the emissive colour is cleared.
  EXPECT_EQ(m->selfLit[1], 1);
  EXPECT_FLOAT_EQ(m->materials[1].emissive.r, 0.0f);
  ASSERT_NE(m->textures[0], nullptr);
  EXPECT_EQ(m->textures[1], nullptr);
  const RecordedTexture* t = device_.FindTexture(m->textures[0]->texture);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->mipmaps);
  EXPECT_EQ(t->rgba[0], 200);
  // Placement starts at rest.
  EXPECT_FLOAT_EQ(m->scale.x, 1.0f);
  EXPECT_FLOAT_EQ(m->world.m[0][0], 1.0f);
  // Row 3 of the matrix holds the translation.
  EXPECT_FLOAT_EQ(m->world.m[3][0], 0.0f);
}

TEST_F(ModelTest, MissingFilesGiveNoneOrAnUntexturedSubset) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadModel(Dir(), "ABSENT.X"), nullptr);
  // The mesh announces three vertices but the text stops after two, which gives the message about
  // the count checked below.
  WriteFile("BROKEN.X", "xof 0303txt 0032\nMesh M { 3; 0;0;0;, 1;0;0;");
  EXPECT_EQ(LoadModel(Dir(), "BROKEN.X"), nullptr);
  WriteFile("BROKEN.PNG", "not a picture");
  // One texture is absent and the other unreadable. Neither stops the load: the model comes back
  // with null texture entries.
  Model* m = Load("M.X", {{1, 1, 1, 1, 0, "nothere.png"}, {1, 1, 1, 1, 0, "BROKEN.PNG"}});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->textures[0], nullptr);
  EXPECT_EQ(m->textures[1], nullptr);
  // What is there but cannot be used is named with the reason; what is missing is not.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("BROKEN.X is not used: "), std::string::npos) << err;
  EXPECT_NE(err.find("BROKEN.X is not used: no mesh: the file is shorter than its count of vertices"), std::string::npos) << err;
  EXPECT_NE(err.find("BROKEN.PNG is not used: it is not a picture"), std::string::npos) << err;
  EXPECT_EQ(err.find("ABSENT"), std::string::npos) << err;
  EXPECT_EQ(err.find("nothere"), std::string::npos) << err;
  // Operations given none do nothing.
  device_.ClearLog();
  DrawModel(nullptr, 0, 1.0f);
  UpdateModelMatrix(nullptr);
  SetModelPosition(nullptr, 1, 2, 3);
  FreeModel(nullptr);
  Vec3 out{}, origin{0, 1, 0}, down{0, -1, 0};
  float distance = 10.0f;
  EXPECT_EQ(RayHitModel(nullptr, &out, &origin, &down, &distance), 0);
  EXPECT_TRUE(device_.Draws().empty());
}

// The file on disk is wood.bmp and the two models spell it in two further ways, so both finding
// the file and looking it up in the cache must ignore case.
TEST_F(ModelTest, ModelsShareATextureNamedInAnotherCase) {
  WriteImage("wood.bmp", 90);
  Model* a = Load("A.X", {{1, 1, 1, 1, 0, "Wood.BMP"}});
  // Counted between the two loads, so a second copy made for the other model would raise the
  // number.
  const size_t texturesAfterFirst = device_.LiveTextureCount();
  Model* b = Load("B.X", {{1, 1, 1, 1, 0, "WOOD.bmp"}});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a->textures[0], nullptr);
  EXPECT_EQ(a->textures[0], b->textures[0]);
  EXPECT_EQ(device_.LiveTextureCount(), texturesAfterFirst);
  // Cached textures outlive the models that named them.
  const gfx::TextureId id = a->textures[0]->texture;
  FreeModel(a);
  FreeModel(b);
  // Both models are already freed, so TearDown must not see them.
  models_.clear();
  EXPECT_NE(device_.FindTexture(id), nullptr);
}

TEST_F(ModelTest, AFullCacheHandsTheTextureToTheModel) {
  std::vector<MaterialSpec> specs;
  // The <= makes one texture more than the cache holds, each under its own name so that none is
  // shared.
  for (int i = 0; i <= kModelTextureCacheSize; ++i) {
    const std::string name = "t" + std::to_string(i) + ".bmp";
    WriteImage(name, static_cast<uint8_t>(i));
    specs.push_back({1, 1, 1, 1, 0, name});
  }
  Model* m = Load("MANY.X", specs);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->materialCount, specs.size());
  for (uint32_t i = 0; i < m->materialCount; ++i) ASSERT_NE(m->textures[i], nullptr) << i;
  // Textures 0 to kModelTextureCacheSize - 1 fill the cache; the next one finds no room and
  // belongs to the model.
  ASSERT_EQ(m->ownedTextures.size(), 1u);
  EXPECT_EQ(m->ownedTextures[0], m->textures[kModelTextureCacheSize]);
  const size_t live = device_.LiveTextureCount();
  FreeModel(m);
  models_.clear();
  // Only the owned texture goes with the model; the cached ones stay alive.
  EXPECT_EQ(device_.LiveTextureCount(), live - 1);
}

TEST_F(ModelTest, WorldMatrixIsScaleThenYawPitchRollThenTranslation) {
  Model* m = Load("M.X", {{1, 1, 1, 1, 0, ""}});
  ASSERT_NE(m, nullptr);
  // Three different scales and three different angles, so swapping axes or the order of the steps
  // changes the result.
  SetModelScale(m, 2, 3, 4);
  SetModelRotation(m, 0.3f, -1.1f, 0.7f);
  SetModelPosition(m, 5, 6, 7);
  Matrix s, rx, ry, rz, t, want;
  MatrixScaling(&s, 2, 3, 4);
  MatrixRotationX(&rx, 0.3f);
  MatrixRotationY(&ry, -1.1f);
  MatrixRotationZ(&rz, 0.7f);
  MatrixTranslation(&t, 5, 6, 7);
  // Vectors multiply from the left, so the leftmost matrix acts first: scale, then rotation about
  // z, x and y, then translation. The later calls use want as both input and output, so
  // MatrixMultiply has to allow that.
  MatrixMultiply(&want, &s, &rz);
  MatrixMultiply(&want, &want, &rx);
  MatrixMultiply(&want, &want, &ry);
  MatrixMultiply(&want, &want, &t);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m->world.m[i][j], want.m[i][j], 1e-5f) << i << "," << j;
  // Fields written directly take effect on UpdateModelMatrix.
  m->position = {0, 0, 0};
  // Until this call world still holds the old translation of 5 in x; the setters above needed no
  // such step.
  UpdateModelMatrix(m);
  EXPECT_FLOAT_EQ(m->world.m[3][0], 0.0f);
}

TEST_F(ModelTest, DrawModesSetTheirStatesAndRestoreTheBaseline) {
  WriteImage("skin.bmp", 10);
  Model* m = Load("M.X", {{0.2f, 0.4f, 0.6f, 1.0f, 0.0f, "skin.bmp"}});
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->textures[0], nullptr);
  const gfx::TextureId own = m->textures[0]->texture;
  const uint32_t ambient = 0x20202020;
  const struct {
    int32_t mode;
    bool blend;
    // Compared only when blend is true, so the factors in the row for mode 20 are not checked.
    BlendFactor src, dest;
    uint32_t ambient, zwrite, fog, lighting;
    float diffuseAlpha;  // after drawing with alpha 0.5; -1 when the material is not the model's
    // False means the subset is drawn with no texture bound, recorded as id 0.
    bool ownTexture;
  } cases[] = {
      {0, true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, ambient, 1, 1, 1, 0.5f, true},
      {2, true, BlendFactor::SrcAlpha, BlendFactor::One, 0xFFFFFFFF, 0, 0, 1, 0.5f, true},
      {3, true, BlendFactor::Zero, BlendFactor::InvSrcColor, 0xFFFFFFFF, 0, 0, 1, 0.5f, true},
      {4, true, BlendFactor::DestColor, BlendFactor::InvDestColor, 0xFFFFFFFF, 0, 1, 1, 0.5f, true},
      {8, true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, ambient, 0, 1, 1, 0.5f, true},
      {20, false, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, ambient, 1, 1, 1, -1, false},
      {30, true, BlendFactor::InvDestColor, BlendFactor::Zero, ambient, 0, 1, 0, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    // DrawModel writes the alpha into the model's own material, so it is put back to 1 to keep one
    // mode's 0.5 from passing as the next one's.
    m->materials[0].diffuse.a = 1.0f;
    device_.SetRenderState(RenderState::Ambient, ambient);
    device_.SetRenderState(RenderState::FogEnable, 1);  // as a scene with fog leaves it
    device_.ClearLog();
    DrawModel(m, c.mode, 0.5f);
    ASSERT_EQ(device_.Draws().size(), 1u);
    const RecordedDraw& d = device_.Draws()[0];
    EXPECT_EQ(d.kind, DrawKind::MeshSubset);
    EXPECT_EQ(d.mesh, m->mesh);
    EXPECT_EQ(d.Blending(), c.blend);
    if (c.blend) {
      EXPECT_EQ(d.SrcBlend(), c.src);
      EXPECT_EQ(d.DestBlend(), c.dest);
    }
    EXPECT_EQ(d.State(RenderState::Ambient), c.ambient);
    EXPECT_EQ(d.State(RenderState::ZWriteEnable), c.zwrite);
    EXPECT_EQ(d.State(RenderState::FogEnable), c.fog);
    EXPECT_EQ(d.State(RenderState::Lighting), c.lighting);
    if (c.diffuseAlpha >= 0) {
      EXPECT_FLOAT_EQ(d.material.diffuse.a, c.diffuseAlpha);
      // The alpha argument goes to diffuse and ambient alike, while the colour stays the model's.
      EXPECT_FLOAT_EQ(d.material.ambient.a, c.diffuseAlpha);
      EXPECT_FLOAT_EQ(d.material.diffuse.r, 0.2f);
    }
    if (c.mode == 20) {
      // Mode 20 draws in opaque black, whatever alpha was passed.
      EXPECT_FLOAT_EQ(d.material.diffuse.r, 0.0f);
      EXPECT_FLOAT_EQ(d.material.diffuse.a, 1.0f);
    }
    if (c.mode == 30) {
      // The model's own green is 0.4, so 1.0 shows that mode 30 brings its own material.
      EXPECT_FLOAT_EQ(d.material.diffuse.g, 1.0f);
    }
    EXPECT_EQ(d.texture, c.ownTexture ? own : 0u);
    // Afterwards: blending off, depth writes, fog and lighting on, ambient as before.
    EXPECT_EQ(device_.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device_.GetRenderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(RenderState::FogEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(RenderState::Lighting), 1u);
    // Modes 2, 3 and 4 draw with full white ambient, so the value from before the call has to be
    // put back, not a fixed one.
    EXPECT_EQ(device_.GetRenderState(RenderState::Ambient), ambient);
  }
  // The world transform is the model's matrix.
  SetModelPosition(m, 3, 0, 0);
  device_.ClearLog();
  DrawModel(m, 0, 1.0f);
  EXPECT_FLOAT_EQ(device_.Draws()[0].world.m[3][0], 3.0f);
}

// Both subsets are drawn by one DrawModel call, so the second record also shows that the glowing
// subset's states were undone before the next subset.
TEST_F(ModelTest, GlowingSubsetGoesAdditiveInModeZeroOnly) {
  Model* m = Load("M.X", {{0.5f, 0.5f, 0.5f, 1.0f, 0.5f, ""}, {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, ""}});
  ASSERT_NE(m, nullptr);
  device_.ClearLog();
  DrawModel(m, 0, 1.0f);
  ASSERT_EQ(device_.Draws().size(), 2u);
  const RecordedDraw& glow = device_.Draws()[0];
  EXPECT_EQ(glow.subset, 0u);
  EXPECT_EQ(glow.DestBlend(), BlendFactor::One);
  EXPECT_EQ(glow.State(RenderState::Ambient), 0xFFFFFFFFu);
  EXPECT_EQ(glow.State(RenderState::ZWriteEnable), 0u);
  EXPECT_EQ(glow.State(RenderState::FogEnable), 0u);
  const RecordedDraw& plain = device_.Draws()[1];
  EXPECT_EQ(plain.subset, 1u);
  EXPECT_EQ(plain.DestBlend(), BlendFactor::InvSrcAlpha);
  EXPECT_EQ(plain.State(RenderState::ZWriteEnable), 1u);
  EXPECT_EQ(plain.State(RenderState::FogEnable), 1u);
  // Other modes draw the glowing subset like any other.
  device_.ClearLog();
  DrawModel(m, 8, 1.0f);
  EXPECT_EQ(device_.Draws()[0].DestBlend(), BlendFactor::InvSrcAlpha);
  EXPECT_EQ(device_.Draws()[0].State(RenderState::FogEnable), 1u);
}

TEST_F(ModelTest, AlphaMinusOneKeepsTheStoredAlpha) {
  Model* m = Load("M.X", {{1, 1, 1, 1, 0, ""}});
  ASSERT_NE(m, nullptr);
  // This draw stores 0.3 in the model's material; the next one, in mode 2 with -1, leaves it
  // there.
  DrawModel(m, 0, 0.3f);
  device_.ClearLog();
  DrawModel(m, 2, -1.0f);
  EXPECT_FLOAT_EQ(device_.Draws()[0].material.diffuse.a, 0.3f);
  EXPECT_FLOAT_EQ(device_.Draws()[0].material.ambient.a, 0.3f);
  // Mode 0 always writes, even -1.
  device_.ClearLog();
  DrawModel(m, 0, -1.0f);
  EXPECT_FLOAT_EQ(device_.Draws()[0].material.diffuse.a, -1.0f);
}

TEST_F(ModelTest, OtherModesKeepWhateverStateIsCurrent) {
  Model* m = Load("M.X", {{1, 1, 1, 1, 0, ""}});
  ASSERT_NE(m, nullptr);
  gfx::Material current{};
  // The model's own red is 1 and no mode in the tables uses DestAlpha as source factor, so finding
  // these values in the draw means DrawModel set neither.
  current.diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  device_.SetMaterial(current);
  device_.SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::DestAlpha));
  // Several of these sit directly beside a handled mode, such as 7 and 9 around 8 or 19 and 21
  // around 20, so a test for a range instead of the exact number would show.
  for (int32_t mode : {1, 5, 7, 9, 19, 21, 29, 31}) {
    device_.ClearLog();
    DrawModel(m, mode, 0.5f);
    ASSERT_EQ(device_.Draws().size(), 1u);
    EXPECT_FLOAT_EQ(device_.Draws()[0].material.diffuse.r, 0.1f) << mode;
    EXPECT_EQ(device_.Draws()[0].SrcBlend(), BlendFactor::DestAlpha) << mode;
  }
  // The 0.5 passed in was not stored either.
  EXPECT_FLOAT_EQ(m->materials[0].diffuse.a, 1.0f);
}

TEST_F(ModelTest, PrimitiveModesSetBlendAndRestoreDepthWrites) {
  // Four corners give two triangles as a strip or a fan; two segments of a line strip use only the
  // first three.
  const gfx::Vertex3D strip[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}, {1, 0, 0, 0xFFFFFFFF, 1, 0},
                                  {0, 1, 0, 0xFFFFFFFF, 0, 1}, {1, 1, 0, 0xFFFFFFFF, 1, 1}};
  const uint32_t ambient = 0x20202020;
  // These numbers do not mean the same as DrawModel's: mode 2 darkens here with Zero and
  // InvSrcColor, but is additive there. Mode 18 is 16 plus 2 and behaves like 2.
  const struct {
    int32_t mode;
    bool blend;
    BlendFactor src, dest;
    uint32_t zwrite;
    uint32_t ambient;
  } cases[] = {
      {0, false, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 1, ambient},
      {16, true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 1, ambient},
      {1, true, BlendFactor::SrcAlpha, BlendFactor::One, 0, 0xFFFFFFFF},
      {2, true, BlendFactor::Zero, BlendFactor::InvSrcColor, 0, ambient},
      {4, true, BlendFactor::DestColor, BlendFactor::Zero, 1, ambient},
      {5, true, BlendFactor::DestColor, BlendFactor::One, 0, ambient},
      {8, true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0, ambient},
      {18, true, BlendFactor::Zero, BlendFactor::InvSrcColor, 0, ambient},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    device_.SetRenderState(RenderState::Ambient, ambient);
    device_.ClearLog();
    DrawPrimitive3D(0, strip, 2, nullptr, c.mode, PrimitiveTriangleStrip);
    ASSERT_EQ(device_.Draws().size(), 1u);
    const RecordedDraw& d = device_.Draws()[0];
    EXPECT_EQ(d.kind, DrawKind::Primitive3D);
    EXPECT_EQ(d.primitive, gfx::Primitive::TriangleStrip);
    EXPECT_EQ(d.primitiveCount, 2u);
    EXPECT_EQ(d.Blending(), c.blend);
    // Unlike the model test, the factors are checked even for mode 0, where blending is off.
    EXPECT_EQ(d.SrcBlend(), c.src);
    EXPECT_EQ(d.DestBlend(), c.dest);
    EXPECT_EQ(d.State(RenderState::ZWriteEnable), c.zwrite);
    EXPECT_EQ(d.State(RenderState::Ambient), c.ambient);
    EXPECT_EQ(d.State(RenderState::Lighting), 0u);
    EXPECT_EQ(d.world.m[0][0], 1.0f);
    EXPECT_EQ(device_.GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device_.GetRenderState(RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(RenderState::Ambient), ambient);
    // The draw was unlit, yet lighting is on again afterwards.
    EXPECT_EQ(device_.GetRenderState(RenderState::Lighting), 1u);
  }
  // Lit bit set keeps lighting on; the type codes map to their primitives.
  const struct {
    int32_t type;
    gfx::Primitive primitive;
  } types[] = {{PrimitiveLineStrip, gfx::Primitive::LineStrip},
               {PrimitiveTriangleStrip, gfx::Primitive::TriangleStrip},
               {PrimitiveTriangleFan, gfx::Primitive::TriangleFan}};
  for (const auto& t : types) {
    device_.ClearLog();
    DrawPrimitive3D(1, strip, 2, nullptr, 16, t.type);
    ASSERT_EQ(device_.Draws().size(), 1u);
    EXPECT_EQ(device_.Draws()[0].primitive, t.primitive);
    EXPECT_EQ(device_.Draws()[0].State(RenderState::Lighting), 1u);
  }
  device_.ClearLog();
  // An unknown type code or null vertices must draw nothing at all.
  DrawPrimitive3D(0, strip, 2, nullptr, 16, 99);
  DrawPrimitive3D(0, nullptr, 2, nullptr, 16, PrimitiveTriangleStrip);
  EXPECT_TRUE(device_.Draws().empty());
}

TEST_F(ModelTest, CircleFacesTheCameraAndLinesLeaveFogOff) {
  // A camera looking along -x: the circle lies in the view plane, its first point
  // straight up the view's Y axis, the rest following the view's X axis.
  SetViewCamera({10, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0.0f);
  const Matrix inv = GetInverseView();
  const Vec3 centre{1, 2, 3};
  device_.ClearLog();
  DrawCircle3D(&centre, 2.0f, 0xFF112233);
  ASSERT_EQ(device_.Draws().size(), 1u);
  const RecordedDraw& d = device_.Draws()[0];
  EXPECT_EQ(d.primitive, gfx::Primitive::LineStrip);
  // Sixteen segments need seventeen points, the last repeating the first.
  EXPECT_EQ(d.primitiveCount, 16u);
  ASSERT_EQ(d.vertices3D.size(), 17u);
  EXPECT_EQ(d.State(RenderState::Lighting), 0u);
  EXPECT_TRUE(d.Blending());
  // The first two rows of the inverse view matrix are the camera's right and up axes in world
  // space.
  const Vec3 viewRight{inv.m[0][0], inv.m[0][1], inv.m[0][2]}, viewUp{inv.m[1][0], inv.m[1][1], inv.m[1][2]};
  for (size_t i = 0; i < 16; ++i) {
    // 360 / 16 = 22.5 degrees a step. Point 0 has sine 0 and cosine 1, so it lies two units up
    // from the centre, at (1, 4, 3); point 4, at 90 degrees, lies two units to the right.
    const float a = 22.5f * static_cast<float>(i);
    const Vec3 want{centre.x + 2 * SinDeg(a) * viewRight.x + 2 * CosDeg(a) * viewUp.x,
                    centre.y + 2 * SinDeg(a) * viewRight.y + 2 * CosDeg(a) * viewUp.y,
                    centre.z + 2 * SinDeg(a) * viewRight.z + 2 * CosDeg(a) * viewUp.z};
    EXPECT_NEAR(d.vertices3D[i].x, want.x, 1e-5f) << i;
    EXPECT_NEAR(d.vertices3D[i].y, want.y, 1e-5f) << i;
    EXPECT_NEAR(d.vertices3D[i].z, want.z, 1e-5f) << i;
    EXPECT_EQ(d.vertices3D[i].color, 0xFF112233u);
  }
  // Compared exactly, not within a tolerance, so the loop closes without a gap.
  EXPECT_EQ(d.vertices3D[16].x, d.vertices3D[0].x);
  EXPECT_EQ(d.vertices3D[16].z, d.vertices3D[0].z);
  EXPECT_EQ(device_.GetRenderState(RenderState::FogEnable), 0u);

  // The circle left fog off, so it is turned on again; otherwise the zeros below would not show
  // that DrawLine3D clears it.
  device_.SetRenderState(RenderState::FogEnable, 1);
  device_.ClearLog();
  const Vec3 a{0, 0, 0}, b{1, 2, 3};
  DrawLine3D(&a, &b, 0xFF0000FF, 0xFFFF0000);
  ASSERT_EQ(device_.Draws().size(), 1u);
  const RecordedDraw& line = device_.Draws()[0];
  EXPECT_EQ(line.primitive, gfx::Primitive::LineStrip);
  EXPECT_EQ(line.primitiveCount, 1u);
  ASSERT_EQ(line.vertices3D.size(), 2u);
  EXPECT_EQ(line.vertices3D[0].color, 0xFF0000FFu);
  EXPECT_EQ(line.vertices3D[1].color, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(line.vertices3D[1].z, 3.0f);
  EXPECT_EQ(line.State(RenderState::FogEnable), 0u);
  // Fog is not restored, so code that draws fogged geometry after a line has to enable it again.
  EXPECT_EQ(device_.GetRenderState(RenderState::FogEnable), 0u);
}

}  // namespace
}  // namespace nimbrel
