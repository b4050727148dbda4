// Drawing cost: a frame of 1,000 sprites drawn the way the sprite helpers draw
// them (states switched on and back off around each quad), on the offscreen
// OpenGL device and on the recording device with logging off (headless games);
// and a lit mesh on the OpenGL device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/gl/gl_device.h"
#include "platform/null/recording_device.h"

namespace nimbrel {
namespace {

using namespace gfx;

// alternate: the blend mode changes from one sprite to the next (the worst
// case); otherwise three runs of equal state, as text and HUD draw.
void DrawSpriteFrame(Device& device, TextureId sheet, int sprites, bool alternate) {
  device.BeginScene();
  device.Clear(ClearTarget | ClearZBuffer, 0xFF203040, 1.0f);
  for (int i = 0; i < sprites; ++i) {
    // The moduli keep each 32-pixel sprite inside 640x480: x is at most 607 and y at most 447.
    // Sprite 20 lands at 740 % 608 = 132 and 1060 % 448 = 164.
    const float x = static_cast<float>((i * 37) % 608), y = static_cast<float>((i * 53) % 448);
    // Steps through eight 32-texel cells along the top of the 256-texel sheet. The quad adds half
    // a texel to both edges, so cell 1 spans 32.5 to 64.5.
    const float u = static_cast<float>(i % 8) * 32.0f;
    const Vertex2D quad[4] = {{x, y, 0, 1, 0xC0FFFFFF, (u + 0.5f) / 256, 0.5f / 256},
                              {x + 32, y, 0, 1, 0xC0FFFFFF, (u + 32.5f) / 256, 0.5f / 256},
                              {x, y + 32, 0, 1, 0xC0FFFFFF, (u + 0.5f) / 256, 32.5f / 256},
                              {x + 32, y + 32, 0, 1, 0xC0FFFFFF, (u + 32.5f) / 256, 32.5f / 256}};
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, static_cast<uint32_t>(BlendFactor::SrcAlpha));
    // With 1000 sprites and alternate off, i * 3 / sprites is 0 up to sprite 333, 1 for 334 to 666
    // and 2 from 667. Modulo 2 that gives InvSrcAlpha, One, InvSrcAlpha, so the factor changes
    // twice within a frame.
    device.SetRenderState(RenderState::DestBlend,
                          static_cast<uint32_t>((alternate ? i % 2 : i * 3 / sprites % 2) ? BlendFactor::One
                                                                                           : BlendFactor::InvSrcAlpha));
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetRenderState(RenderState::FogEnable, 0);
    device.SetTexture(sheet);
    device.DrawPrimitive2D(Primitive::TriangleStrip, 2, quad);
    // The blend factors are left as they are; only the three switches go back, so each sprite
    // costs eight render state calls, one texture call and one draw.
    device.SetRenderState(RenderState::FogEnable, 1);
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0);
  }
  device.EndScene();
  device.Present();
}

TextureId MakeSheet(Device& device) {
  std::vector<uint8_t> px(256 * 256 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(i);
    px[i + 1] = static_cast<uint8_t>(i >> 8);
    px[i + 2] = 128;
    // i counts bytes, so i / 4 is the pixel number: pixels 0, 7, 14 and so on are fully
    // transparent and the rest opaque.
    px[i + 3] = (i / 4) % 7 ? 255 : 0;
  }
  return device.CreateTexture(256, 256, px.data(), true);
}

void BM_GLSprites1000(benchmark::State& state) {
  std::string error;
  auto device = CreateOffscreenGLDevice(&error);
  if (!device) {
    state.SkipWithError(("no OpenGL context: " + error).c_str());
    return;
  }
  const TextureId sheet = MakeSheet(*device);
  // The device and sheet are made once, outside the timed loop, so only drawing and presenting are
  // measured. The rate reported below is in sprites, not frames.
  for (auto _ : state) DrawSpriteFrame(*device, sheet, 1000, state.range(0) != 0);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GLSprites1000)->ArgName("alternate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RecordingSprites1000(benchmark::State& state) {
  RecordingDevice device;
  device.SetLogging(state.range(0) != 0);
  const TextureId sheet = MakeSheet(device);
  for (auto _ : state) {
    DrawSpriteFrame(device, sheet, 1000, true);
    // Emptied after each frame so that recorded calls don't pile up over the iterations; this call
    // is part of the measured time.
    device.ClearLog();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RecordingSprites1000)->ArgName("logging")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GLLitMesh(benchmark::State& state) {
  std::string error;
  auto device = CreateOffscreenGLDevice(&error);
  if (!device) {
    state.SkipWithError(("no OpenGL context: " + error).c_str());
    return;
  }
  // A 64x128 sphere, 16,384 triangles.
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  const int rings = 64, segments = 128;
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float t = 3.14159265f * r / rings, p = 6.2831853f * s / segments;
      const float x = std::sin(t) * std::cos(p), y = std::cos(t), z = std::sin(t) * std::sin(p);
      // The sphere has radius 1 and is centred on the origin, so the position doubles as the unit
      // normal.
      vertices.push_back({x, y, z, x, y, z, 0, 0});
    }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // A ring holds segments + 1 = 129 vertices because the last column repeats the first to
      // close the seam. For r = 1, s = 0, a is 129 and b, the vertex below it, is 258. Each cell
      // adds two triangles sharing the edge from a + 1 to b.
      const uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
      indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  const MeshId mesh = device->CreateMesh(vertices, indices, {{0, static_cast<uint32_t>(indices.size())}});
  // The matrix starts at zero and gets a perspective in which w takes the view depth z, and depth
  // becomes (1.01z - 1.01) / z: 0 at z = 1 and 1 at z = 101. The sphere, moved to z = 4, spans 3
  // to 5 and so lies well inside that range.
  Matrix projection{}, world;
  projection.m[0][0] = 1.81f;
  projection.m[1][1] = 2.41f;
  projection.m[2][2] = 1.01f;
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -1.01f;
  MatrixTranslation(&world, 0, 0, 4);
  device->SetTransform(Transform::Projection, projection);
  device->SetTransform(Transform::World, world);
  // With culling off the far half of the sphere is submitted for drawing too, and the winding of
  // the indices doesn't matter.
  device->SetRenderState(RenderState::CullMode, static_cast<uint32_t>(CullMode::None));
  device->LightEnable(0, true);
  Material material;
  material.diffuse = material.ambient = {1, 1, 1, 1};
  device->SetMaterial(material);
  for (auto _ : state) {
    device->BeginScene();
    device->Clear(ClearTarget | ClearZBuffer, 0, 1.0f);
    for (int i = 0; i < 10; ++i) device->DrawMeshSubset(mesh, 0);
    device->EndScene();
    device->Present();
  }
  // Counts triangles: ten draws of 16,384 make 163,840 per iteration.
  state.SetItemsProcessed(state.iterations() * 10 * static_cast<int64_t>(indices.size() / 3));
}
BENCHMARK(BM_GLLitMesh)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbrel
