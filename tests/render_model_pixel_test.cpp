// A textured, lit model on the OpenGL device: the file's texture coordinates,
// normals and clockwise front faces come out on screen as the file meant them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/bmp.h"
#include "platform/gl/gl_device.h"
#include "render/device.h"
#include "render/model.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

// A 2 x 2 square facing the camera (-z), corners clockwise as seen from it, with
// the texture's top-left texel at the top-left corner. `reversed` turns it away.
std::string Square(bool reversed) {
  return std::string("xof 0303txt 0032\n"
                     "Mesh Square {\n"
                     "4; -1.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;-1.0;0.0;, -1.0;-1.0;0.0;;\n") +
         (reversed ? "1; 4;0,3,2,1;;\n" : "1; 4;0,1,2,3;;\n") +
         "MeshNormals { 1; 0.0;0.0;-1.0;; 1; 4;0,0,0,0;; }\n"
         "MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;; }\n"
         "MeshMaterialList { 1; 1; 0;;\n"
         "  Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"quad.bmp\"; } }\n"
         "}\n}\n";
}

struct Rgb {
  int r, g, b;
};

class ModelPixel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    gl_ = CreateOffscreenGLDevice(&error);
    if (!gl_) GTEST_SKIP() << "no OpenGL context can be created here: " << error;
    // Texels: red, green / blue, white.
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(WriteBmp((dir_ / "quad.bmp").string(), 2, 2, rgba));
    std::ofstream(dir_ / "SQUARE.X") << Square(false);
    std::ofstream(dir_ / "AWAY.X") << Square(true);
    ASSERT_EQ(CreateRenderDevice(gl_.get(), false), 1);
    SetProjection(0.7853982f, 1.0f, 100.0f);
    SetViewCamera({0, 0, -5}, {0, 0, 0}, {0, 1, 0}, 0.0f);
    SetAmbientColor(0, 0, 0, 0);
  }
  void TearDown() override {
    if (!gl_) return;
    ReleaseRenderDevice();
    gl_.reset();
  }
  void Render(Model* model, const Vec3& lightDirection) {
    SetDirectionalLight(0, lightDirection, 1, 1, 1, 0, 0);
    gl_->BeginScene();
    gl_->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF404040, 1.0f);
    DrawModel(model, 0, 1.0f);
    gl_->EndScene();
    gl_->ReadBackBuffer(pixels_);
  }
  // The pixel where a world point lands.
  Rgb At(Vec3 world) const {
    int32_t p[2];
    WorldToScreen(p, &world);
    const size_t i = (static_cast<size_t>(p[1]) * 640 + static_cast<size_t>(p[0])) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }
  std::string Dir() const { return dir_.string() + "/"; }

  std::unique_ptr<gfx::Device> gl_;
  const ScratchFolder dir_{"model-pixel"};
  std::vector<uint8_t> pixels_;
};

::testing::AssertionResult Near(const Rgb& got, const Rgb& want) {
  const int tolerance = 8;
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                       << want.r << ", " << want.g << ", " << want.b << ")";
}

TEST_F(ModelPixel, TexturedSquareLitHeadOnAndAtAnAngle) {
  Model* square = LoadModel(Dir(), "SQUARE.X");
  ASSERT_NE(square, nullptr);
  ASSERT_NE(square->textures[0], nullptr);
  Render(square, {0, 0, 1});  // light travelling away from the camera, onto the face
  EXPECT_TRUE(Near(At({-0.5f, 0.5f, 0}), {255, 0, 0}));
  EXPECT_TRUE(Near(At({0.5f, 0.5f, 0}), {0, 255, 0}));
  EXPECT_TRUE(Near(At({-0.5f, -0.5f, 0}), {0, 0, 255}));
  EXPECT_TRUE(Near(At({0.5f, -0.5f, 0}), {255, 255, 255}));
  EXPECT_TRUE(Near(At({0, 1.5f, 0}), {64, 64, 64}));  // outside the square: the clear colour
  // 60 degrees off the normal: half the light.
  Render(square, {0, std::sin(1.0471976f), std::cos(1.0471976f)});
  EXPECT_TRUE(Near(At({0.5f, -0.5f, 0}), {128, 128, 128}));
  EXPECT_TRUE(Near(At({-0.5f, 0.5f, 0}), {128, 0, 0}));
  // From behind the light leaves only the (zero) ambient.
  Render(square, {0, 0, -1});
  EXPECT_TRUE(Near(At({0.5f, -0.5f, 0}), {0, 0, 0}));
  FreeModel(square);
}

TEST_F(ModelPixel, FacesTurnedAwayAreCulled) {
  Model* away = LoadModel(Dir(), "AWAY.X");
  ASSERT_NE(away, nullptr);
  Render(away, {0, 0, 1});
  EXPECT_TRUE(Near(At({0.5f, -0.5f, 0}), {64, 64, 64}));
  FreeModel(away);
}

}  // namespace
}  // namespace nimbrel
