/*
 * Keeps the state a graphics device would hold and answers queries from it, without drawing.
 * Setters overwrite the current state, and each accepted draw copies that state into a log entry,
 * so later changes don't alter what was recorded. Draws, clears and copies share one running
 * sequence number, which gives their order across the three separate logs. Switching logging off
 * stops the entries and the texture pixel copies, while state, counters and numbering carry on.
 */
#include "platform/null/recording_device.h"

#include <algorithm>

namespace nimbrel {

using namespace gfx;

// Starts from the default states and identity transforms, so getters and the first draw have
// defined values before anything is set.
RecordingDevice::RecordingDevice() {
  for (size_t i = 0; i < kRenderStateCount; ++i) renderStates_[i] = DefaultRenderState(static_cast<RenderState>(i));
  for (size_t i = 0; i < kTextureStageStateCount; ++i)
    stageStates_[i] = DefaultTextureStageState(static_cast<TextureStageState>(i));
  for (Matrix& m : transforms_) MatrixIdentity(&m);
}

// The sequence number is not reset, so entries logged afterwards still sort later than the
// forgotten ones.
void RecordingDevice::ClearLog() {
  draws_.clear();
  clears_.clear();
  copies_.clear();
}

Light RecordingDevice::LightAt(uint32_t index) const {
  auto it = lights_.find(index);
  return it == lights_.end() ? Light{} : it->second;
}

bool RecordingDevice::LightEnabled(uint32_t index) const {
  auto it = lightOn_.find(index);
  return it != lightOn_.end() && it->second;
}

const RecordedTexture* RecordingDevice::FindTexture(TextureId texture) const {
  auto it = textures_.find(texture);
  return it == textures_.end() ? nullptr : &it->second;
}

const RecordedMesh* RecordingDevice::FindMesh(MeshId mesh) const {
  auto it = meshes_.find(mesh);
  return it == meshes_.end() ? nullptr : &it->second;
}

void RecordingDevice::BeginScene() {
  inScene_ = true;
  ++beginScenes_;
}

void RecordingDevice::EndScene() {
  inScene_ = false;
  ++endScenes_;
}

void RecordingDevice::Clear(uint32_t flags, Color color, float z) {
  // Only a clear that includes the target changes the colour ReadBackBuffer reports; a depth-only
  // clear leaves it alone.
  if (flags & ClearTarget) lastClearColor_ = color;
  if (logging_) clears_.push_back({sequence_, flags, color, z});
  ++sequence_;
}

bool RecordingDevice::Present() {
  ++presents_;
  // The counters restart with each present, even one that reports failure, so they must be read
  // before it.
  counters_ = {};
  return !presentFails_;
}

bool RecordingDevice::Reset() {
  ++resets_;
  return true;
}

void RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
  // Counts every call, including one that sets the value already in force.
  ++counters_.stateChanges;
  if (state < RenderState::Count) renderStates_[static_cast<size_t>(state)] = value;
}

uint32_t RecordingDevice::GetRenderState(RenderState state) const {
  return state < RenderState::Count ? renderStates_[static_cast<size_t>(state)] : 0;
}

void RecordingDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
  ++counters_.stateChanges;
  if (state < TextureStageState::Count) stageStates_[static_cast<size_t>(state)] = value;
}

uint32_t RecordingDevice::GetTextureStageState(TextureStageState state) const {
  return state < TextureStageState::Count ? stageStates_[static_cast<size_t>(state)] : 0;
}

void RecordingDevice::SetTransform(Transform which, const Matrix& m) {
  ++counters_.stateChanges;
  if (static_cast<uint32_t>(which) < 3) transforms_[static_cast<uint32_t>(which)] = m;
}

Matrix RecordingDevice::GetTransform(Transform which) const {
  if (static_cast<uint32_t>(which) < 3) return transforms_[static_cast<uint32_t>(which)];
  Matrix identity;
  MatrixIdentity(&identity);
  return identity;
}

void RecordingDevice::SetLight(uint32_t index, const Light& light) {
  lights_[index] = light;
  ++counters_.stateChanges;
}

void RecordingDevice::LightEnable(uint32_t index, bool enable) {
  lightOn_[index] = enable;
  ++counters_.stateChanges;
}

// Appends an entry holding the whole current state; the caller fills in the geometry. The
// reference points into the log vector, so it is good only until the next draw is logged. The
// caller raises the sequence number afterwards, so the entry carries the number from before the
// draw.
RecordedDraw& RecordingDevice::LogDraw(DrawKind kind) {
  RecordedDraw& d = draws_.emplace_back();
  d.sequence = sequence_;
  d.kind = kind;
  d.texture = texture_;
  d.renderStates = renderStates_;
  d.stageStates = stageStates_;
  // The transform slots are world, view and projection, in that order.
  d.world = transforms_[0];
  d.view = transforms_[1];
  d.projection = transforms_[2];
  d.material = material_;
  // The map is walked in rising index order, so the lights come out sorted. One that was enabled
  // but never set is recorded as the default light.
  for (const auto& [index, on] : lightOn_)
    if (on) d.lights.push_back({index, LightAt(index)});
  d.inScene = inScene_;
  return d;
}

void RecordingDevice::DrawPrimitive2D(Primitive type, uint32_t count, const Vertex2D* vertices) {
  const uint32_t n = PrimitiveVertexCount(type, count);
  // An empty draw leaves no trace: it is not counted or logged and uses up no sequence number.
  if (n == 0 || !vertices) return;
  ++counters_.drawCalls;
  if (logging_) {
    RecordedDraw& d = LogDraw(DrawKind::Primitive2D);
    d.primitive = type;
    d.primitiveCount = count;
    d.vertices2D.assign(vertices, vertices + n);
  }
  ++sequence_;
}

void RecordingDevice::DrawPrimitive3D(Primitive type, uint32_t count, const Vertex3D* vertices) {
  const uint32_t n = PrimitiveVertexCount(type, count);
  if (n == 0 || !vertices) return;
  ++counters_.drawCalls;
  if (logging_) {
    RecordedDraw& d = LogDraw(DrawKind::Primitive3D);
    d.primitive = type;
    d.primitiveCount = count;
    // Copied because the caller's array need not outlive the call.
    d.vertices3D.assign(vertices, vertices + n);
  }
  ++sequence_;
}

MeshId RecordingDevice::CreateMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices,
                                   const std::vector<MeshSubset>& subsets) {
  // The same checks as the real device: a mesh that would read outside its
  // arrays is refused.
  for (uint32_t i : indices)
    if (i >= vertices.size()) return 0;
  for (const MeshSubset& s : subsets)
    if (static_cast<uint64_t>(s.firstIndex) + s.indexCount > indices.size()) return 0;
  // Meshes and textures take their ids from one counter that starts at 1, which leaves 0 to mean
  // failure.
  const MeshId id = nextId_++;
  meshes_[id] = RecordedMesh{vertices, indices, subsets};
  return id;
}

void RecordingDevice::DrawMeshSubset(MeshId mesh, uint32_t subset) {
  const RecordedMesh* m = FindMesh(mesh);
  if (!m || subset >= m->subsets.size()) return;
  ++counters_.drawCalls;
  if (logging_) {
    RecordedDraw& d = LogDraw(DrawKind::MeshSubset);
    d.primitive = Primitive::TriangleList;
    // Three indices make a triangle, so a subset of 36 indices is recorded as 12 primitives.
    d.primitiveCount = m->subsets[subset].indexCount / 3;
    // Only the id is kept, not the geometry, so FindMesh gives the vertices just as long as the
    // mesh is not released.
    d.mesh = mesh;
    d.subset = subset;
  }
  ++sequence_;
}

void RecordingDevice::ReleaseMesh(MeshId mesh) { meshes_.erase(mesh); }

TextureId RecordingDevice::CreateTexture(int width, int height, const uint8_t* rgba, bool mipmaps) {
  if (width <= 0 || height <= 0) return 0;
  RecordedTexture t;
  t.width = width;
  t.height = height;
  t.mipmaps = mipmaps;
  // With logging off or no pixels given, the texture keeps its size but no bytes, and FillTexture
  // then leaves it untouched.
  if (logging_ && rgba) t.rgba.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const TextureId id = nextId_++;
  textures_[id] = std::move(t);
  return id;
}

TextureId RecordingDevice::CreateRenderTarget(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  RecordedTexture t;
  t.width = width;
  t.height = height;
  t.renderTarget = true;
  const TextureId id = nextId_++;
  textures_[id] = std::move(t);
  return id;
}

void RecordingDevice::ReleaseTexture(TextureId texture) {
  textures_.erase(texture);
  // Unbinds the texture if it was current, so later draws don't record the id of a released one.
  if (texture_ == texture) texture_ = 0;
}

bool RecordingDevice::TextureSize(TextureId texture, int& width, int& height) const {
  const RecordedTexture* t = FindTexture(texture);
  if (!t) return false;
  width = t->width;
  height = t->height;
  return true;
}

void RecordingDevice::FillTexture(TextureId texture, Color color) {
  auto it = textures_.find(texture);
  if (it == textures_.end() || it->second.rgba.empty()) return;
  std::vector<uint8_t>& px = it->second.rgba;
  // The colour holds alpha in its top byte, then red, green and blue, while the pixels are stored
  // as RGBA: 0xFF102030 becomes the bytes 10 20 30 FF.
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(color >> 16);
    px[i + 1] = static_cast<uint8_t>(color >> 8);
    px[i + 2] = static_cast<uint8_t>(color);
    px[i + 3] = static_cast<uint8_t>(color >> 24);
  }
}

void RecordingDevice::CopyBackBuffer(const Rect& source, TextureId target, int dstX, int dstY) {
  // A copy to an unknown texture is dropped without taking a sequence number. A known target has
  // the request logged, but its stored pixels don't change.
  if (!FindTexture(target)) return;
  if (logging_) copies_.push_back({sequence_, source, target, dstX, dstY});
  ++sequence_;
}

void RecordingDevice::ReadBackBuffer(std::vector<uint8_t>& rgba) {
  // Four bytes for each back buffer pixel; whatever the caller's vector held is overwritten.
  rgba.resize(static_cast<size_t>(kBackBufferWidth) * kBackBufferHeight * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = static_cast<uint8_t>(lastClearColor_ >> 16);
    rgba[i + 1] = static_cast<uint8_t>(lastClearColor_ >> 8);
    rgba[i + 2] = static_cast<uint8_t>(lastClearColor_);
    rgba[i + 3] = 255;
  }
}

}  // namespace nimbrel
