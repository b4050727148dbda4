// The recording device: what it logs for a draw, what it keeps as state, and
// its switches for logging and failed presents.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/null/recording_device.h"

namespace nimbrel {
namespace {

using namespace gfx;

// The render device relies on identity transforms until it sets its own.
TEST(GfxRecording, FreshDeviceHasIdentityTransforms) {
  RecordingDevice device;
  Matrix identity;
  MatrixIdentity(&identity);
  for (Transform t : {Transform::World, Transform::View, Transform::Projection}) {
    const Matrix m = device.GetTransform(t);
    // Compared byte for byte, which is stricter than comparing floats: a -0.0 where the identity
    // has 0.0 would fail here.
    EXPECT_EQ(0, std::memcmp(&identity, &m, sizeof identity));
  }
}

// A draw carries the state in force when it was made and its own copy of the
// vertices; later changes touch neither.
TEST(GfxRecording, DrawKeepsStateAndVerticesOfItsMoment) {
  RecordingDevice device;
  const TextureId tex = device.CreateTexture(4, 4, nullptr, false);
  device.SetTexture(tex);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
  // Render states are 32-bit values, so a float state goes in as its bit pattern. StateFloat turns
  // the bits back below, and 400.0f has to come out exactly.
  device.SetRenderState(RenderState::FogStart, FloatBits(400.0f));
  device.SetTextureStageState(TextureStageState::AddressU, static_cast<uint32_t>(TextureAddress::Clamp));
  Matrix world;
  MatrixTranslation(&world, 1, 2, 3);
  device.SetTransform(Transform::World, world);
  Material material;
  material.diffuse = {0.5f, 0.25f, 1, 1};
  device.SetMaterial(material);

  Vertex2D quad[4] = {{0, 0, 0, 1, 0xFF112233, 0, 0},
                      {10, 0, 0, 1, 0xFF112233, 1, 0},
                      {0, 10, 0, 1, 0xFF112233, 0, 1},
                      {10, 10, 0, 1, 0xFF112233, 1, 1}};
  device.BeginScene();
  device.DrawPrimitive2D(Primitive::TriangleStrip, 2, quad);
  // From here the caller's array, the blend state and the texture all differ from what the draw
  // saw. Had the log kept the pointer instead of a copy, vertices2D[0].x would read 99 below; had
  // it looked states up late, Blending() would be false and the texture 0.
  quad[0].x = 99;
  device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  device.SetTexture(0);

  ASSERT_EQ(device.Draws().size(), 1u);
  const RecordedDraw& d = device.Draws()[0];
  EXPECT_EQ(d.kind, DrawKind::Primitive2D);
  EXPECT_EQ(d.primitive, Primitive::TriangleStrip);
  EXPECT_EQ(d.primitiveCount, 2u);
  // A strip of n triangles takes n + 2 vertices, here 2 + 2 = 4. The assert stops the test before
  // index 3 is read from a shorter list.
  ASSERT_EQ(d.VertexCount(), 4u);
  EXPECT_EQ(d.vertices2D[0].x, 0.0f);
  EXPECT_EQ(d.vertices2D[3].u, 1.0f);
  EXPECT_EQ(d.texture, tex);
  EXPECT_TRUE(d.Blending());
  EXPECT_EQ(d.SrcBlend(), BlendFactor::SrcAlpha);
  // DestBlend was not set above, so this is the value a fresh device starts with.
  EXPECT_EQ(d.DestBlend(), BlendFactor::Zero);
  EXPECT_EQ(d.StateFloat(RenderState::FogStart), 400.0f);
  EXPECT_EQ(d.Stage(TextureStageState::AddressU), static_cast<uint32_t>(TextureAddress::Clamp));
  // The translation sits in the fourth row, so m[3][0] to m[3][2] hold 1, 2, 3 and this element is
  // the z part.
  EXPECT_EQ(d.world.m[3][2], 3.0f);
  EXPECT_EQ(d.material.diffuse.g, 0.25f);
  EXPECT_TRUE(d.inScene);
}

// Lists take a fixed number of vertices for each primitive, so 2 triangles need 6. Strips and fans
// share vertices: a line strip of 16 needs 16 + 1 = 17, a triangle fan of 16 needs 16 + 2 = 18.
TEST(GfxRecording, VertexCountsFollowThePrimitiveType) {
  struct Case {
    Primitive type;
    uint32_t count, vertices;
  } cases[] = {
      {Primitive::PointList, 3, 3},     {Primitive::LineList, 2, 4},     {Primitive::LineStrip, 16, 17},
      {Primitive::TriangleList, 2, 6},  {Primitive::TriangleStrip, 2, 4}, {Primitive::TriangleFan, 16, 18},
  };
  RecordingDevice device;
  // The draw call is given no array length, so the array must cover the largest case, 18 vertices.
  const Vertex3D vertices[32] = {};
  for (const Case& c : cases) {
    // Emptied for each case, so that Draws()[0] is the draw of this case and not of the first.
    device.ClearLog();
    device.DrawPrimitive3D(c.type, c.count, vertices);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].vertices3D.size(), c.vertices) << static_cast<int>(c.type);
  }
  // Nothing to draw is no draw.
  device.ClearLog();
  // By the n + 2 rule a strip of 0 triangles would still come to 2 vertices, so a zero count has
  // to be dropped in its own right. The null pointer below is tried with a valid count, so each
  // condition is tested alone.
  device.DrawPrimitive3D(Primitive::TriangleStrip, 0, vertices);
  device.DrawPrimitive3D(Primitive::TriangleStrip, 2, nullptr);
  EXPECT_TRUE(device.Draws().empty());
}

// Lights in a draw: only the enabled ones, a never-set one as the default
// white directional light along +z.
TEST(GfxRecording, EnabledLightsAndTheDefaultLight) {
  RecordingDevice device;
  Light red;
  red.diffuse = {1, 0, 0, 1};
  red.direction = {0, -1, 0};
  device.SetLight(0, red);
  device.LightEnable(0, true);
  device.SetLight(1, red);  // set but off
  device.LightEnable(5, true);  // on but never set
  // The temporary vector lives until the end of this statement, long enough for the call; what is
  // read afterwards is the log's own copy.
  device.DrawPrimitive3D(Primitive::TriangleList, 1, std::vector<Vertex3D>(3).data());

  const auto& lights = device.Draws().at(0).lights;
  ASSERT_EQ(lights.size(), 2u);
  // The list is packed: light 5 stands at position 1, and the index field tells which device slot
  // an entry came from.
  EXPECT_EQ(lights[0].index, 0u);
  EXPECT_EQ(lights[0].light.diffuse.g, 0.0f);
  EXPECT_EQ(lights[1].index, 5u);
  EXPECT_EQ(lights[1].light.type, LightType::Directional);
  EXPECT_EQ(lights[1].light.diffuse.r, 1.0f);
  EXPECT_EQ(lights[1].light.diffuse.b, 1.0f);
  EXPECT_EQ(lights[1].light.direction.z, 1.0f);
  EXPECT_FALSE(device.LightEnabled(1));
}

// Clears, draws and copies share one running order.
TEST(GfxRecording, ClearsDrawsAndCopiesInOrder) {
  RecordingDevice device;
  const TextureId screen = device.CreateRenderTarget(1024, 512);
  const MeshId mesh = device.CreateMesh(std::vector<MeshVertex>(3), {0, 1, 2}, {{0, 3}});
  ASSERT_NE(mesh, 0u);
  device.Clear(ClearTarget | ClearZBuffer, 0x00FFFFFF, 1.0f);
  device.DrawMeshSubset(mesh, 0);
  device.CopyBackBuffer({0, 0, 640, 480}, screen, 0, 0);
  device.DrawPrimitive2D(Primitive::TriangleList, 1, std::vector<Vertex2D>(3).data());
  device.DrawMeshSubset(mesh, 1);  // no such subset: nothing

  ASSERT_EQ(device.Clears().size(), 1u);
  ASSERT_EQ(device.Draws().size(), 2u);
  ASSERT_EQ(device.Copies().size(), 1u);
  // Clears, draws and copies are logged in separate lists, so list positions cannot order one kind
  // against another; only the shared sequence number can.
  EXPECT_LT(device.Clears()[0].sequence, device.Draws()[0].sequence);
  EXPECT_LT(device.Draws()[0].sequence, device.Copies()[0].sequence);
  EXPECT_LT(device.Copies()[0].sequence, device.Draws()[1].sequence);
  EXPECT_EQ(device.Draws()[0].kind, DrawKind::MeshSubset);
  EXPECT_EQ(device.Draws()[0].primitiveCount, 1u);
  EXPECT_EQ(device.Copies()[0].target, screen);
  // The picture read back is the last clear's colour, opaque.
  std::vector<uint8_t> rgba;
  device.ReadBackBuffer(rgba);
  ASSERT_EQ(rgba.size(), 640u * 480u * 4u);
  EXPECT_EQ(rgba[0], 0xFF);
  // The clear colour 0x00FFFFFF has alpha 0, so 0xFF here shows that the read-back does not pass
  // the clear's alpha through.
  EXPECT_EQ(rgba[3], 0xFF);
}

// Creation reports bad input by returning id 0, and a good texture keeps its exact size: 3x5 is
// not rounded up to powers of two.
TEST(GfxRecording, MeshesAndTexturesAreChecked) {
  RecordingDevice device;
  EXPECT_EQ(device.CreateMesh(std::vector<MeshVertex>(3), {0, 1, 3}, {{0, 3}}), 0u) << "index past the vertices";
  EXPECT_EQ(device.CreateMesh(std::vector<MeshVertex>(3), {0, 1, 2}, {{3, 3}}), 0u) << "subset past the indices";
  EXPECT_EQ(device.CreateTexture(0, 4, nullptr, false), 0u);
  EXPECT_EQ(device.CreateRenderTarget(4, -1), 0u);

  const TextureId tex = device.CreateTexture(3, 5, nullptr, true);
  int w = 0, h = 0;
  ASSERT_TRUE(device.TextureSize(tex, w, h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 5);
  device.SetTexture(tex);
  // Released while still bound, which is the case where a stale id could stay behind as the
  // current texture.
  device.ReleaseTexture(tex);
  EXPECT_FALSE(device.TextureSize(tex, w, h));
  EXPECT_EQ(device.CurrentTexture(), 0u) << "a released texture is no longer bound";
  EXPECT_EQ(device.LiveTextureCount(), 0u);
}

// With logging off a long game records nothing, yet the state still follows.
TEST(GfxRecording, LoggingSwitchAndFailingPresent) {
  RecordingDevice device;
  device.SetLogging(false);
  device.SetRenderState(RenderState::ZWriteEnable, 0);
  device.Clear(ClearTarget, 0, 1.0f);
  device.DrawPrimitive2D(Primitive::TriangleList, 1, std::vector<Vertex2D>(3).data());
  EXPECT_TRUE(device.Draws().empty());
  EXPECT_TRUE(device.Clears().empty());
  EXPECT_EQ(device.GetRenderState(RenderState::ZWriteEnable), 0u);
  device.SetLogging(true);
  device.DrawPrimitive2D(Primitive::TriangleList, 1, std::vector<Vertex2D>(3).data());
  // One, not two: the draw made while logging was off is not added later.
  EXPECT_EQ(device.Draws().size(), 1u);

  EXPECT_TRUE(device.Present());
  device.SetPresentFails(true);
  EXPECT_FALSE(device.Present());
  EXPECT_TRUE(device.Reset());
  // The failed present counts as well: one call returned true and one false.
  EXPECT_EQ(device.PresentCount(), 2);
  EXPECT_EQ(device.ResetCount(), 1);
}

}  // namespace
}  // namespace nimbrel
