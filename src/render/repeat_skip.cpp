#include "render/repeat_skip.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

namespace nimbrel {

using namespace gfx;

namespace {

// A frame recorded larger than this is drawn as it comes and not kept.
constexpr size_t kRecordLimit = 32u << 20;

double CpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Header {
  uint32_t op;
  uint32_t size;  // payload bytes that follow
};

struct StatePair {
  uint32_t state, value;
};
struct TransformCall {
  uint32_t which;
  Matrix m;
};
struct LightCall {
  uint32_t index;
  Light light;
};
struct ClearCall {
  uint32_t flags;
  Color color;
  float z;
};
struct DrawCall {
  uint32_t type, count;
};
struct InstancesCall {
  uint32_t mesh, subset, count;
  Material material;
};

template <typename T>
T Read(const uint8_t* p) {
  T t;
  std::memcpy(&t, p, sizeof t);
  return t;
}

template <typename K, typename V>
void Put(std::vector<std::pair<K, V>>& list, K key, const V& value) {
  auto it = std::lower_bound(list.begin(), list.end(), key, [](const auto& e, K k) { return e.first < k; });
  if (it != list.end() && it->first == key) {
    it->second = value;
  } else {
    list.insert(it, {key, value});
  }
}

}  // namespace

enum class RepeatSkipDevice::Op : uint32_t {
  StartState, BeginScene, EndScene, Clear, RenderState, StageState, Texture, Transform, Light, LightEnable,
  Material, Draw2D, Draw3D, DrawMesh, DrawInstances
};

RepeatSkipDevice::RepeatSkipDevice(std::unique_ptr<Device> inner) : inner_(std::move(inner)) {
  for (size_t i = 0; i < kRenderStateCount; ++i) renderStates_[i] = inner_->GetRenderState(static_cast<RenderState>(i));
  for (size_t i = 0; i < kTextureStageStateCount; ++i)
    stageStates_[i] = inner_->GetTextureStageState(static_cast<TextureStageState>(i));
  for (uint32_t i = 0; i < 3; ++i) transforms_[i] = inner_->GetTransform(static_cast<Transform>(i));
}

void RepeatSkipDevice::SetDiscarding(bool on) {
  if (on == discarding_) return;
  discarding_ = on;
  record_.clear();
  frameStarted_ = false;
  holding_ = false;
  timing_ = false;
  clearedFirst_ = drewBeforeClear_ = changedMidFrame_ = overflow_ = false;
  counters_ = {};
  previousUsable_ = false;
  dirty_ = true;
  if (on) return;
  for (size_t i = 0; i < kRenderStateCount; ++i) inner_->SetRenderState(static_cast<RenderState>(i), renderStates_[i]);
  for (size_t i = 0; i < kTextureStageStateCount; ++i)
    inner_->SetTextureStageState(static_cast<TextureStageState>(i), stageStates_[i]);
  for (uint32_t i = 0; i < 3; ++i) inner_->SetTransform(static_cast<Transform>(i), transforms_[i]);
  inner_->SetTexture(texture_);
  inner_->SetMaterial(material_);
  for (const auto& [index, light] : lights_) inner_->SetLight(index, light);
  for (const auto& [index, enabled] : lightOn_) inner_->LightEnable(index, enabled != 0);
}

void RepeatSkipDevice::StartFrame() {
  frameStarted_ = true;
  holding_ = skipping_ && previousUsable_ && !dirty_;
  matching_ = holding_;
  // The states the frame starts from decide its picture as much as its calls do.
  std::vector<uint8_t> start;
  auto add = [&](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    start.insert(start.end(), b, b + n);
  };
  add(renderStates_.data(), sizeof renderStates_);
  add(stageStates_.data(), sizeof stageStates_);
  add(transforms_, sizeof transforms_);
  add(&texture_, sizeof texture_);
  add(&material_, sizeof material_);
  for (const auto& [index, light] : lights_) {
    add(&index, sizeof index);
    add(&light, sizeof light);
  }
  for (const auto& [index, on] : lightOn_) {
    add(&index, sizeof index);
    add(&on, sizeof on);
  }
  Record(Op::StartState, start.data(), start.size());
}

bool RepeatSkipDevice::Record(Op op, const void* payload, size_t size, const void* extra, size_t extraSize) {
  if (discarding_) return false;
  if (!frameStarted_) StartFrame();
  if (overflow_) return true;
  const size_t at = record_.size();
  const Header h{static_cast<uint32_t>(op), static_cast<uint32_t>(size + extraSize)};
  if (at + sizeof h + h.size > kRecordLimit) {
    Release();
    overflow_ = true;
    matching_ = false;
    record_.clear();
    return true;
  }
  record_.resize(at + sizeof h + h.size);
  uint8_t* p = record_.data() + at;
  std::memcpy(p, &h, sizeof h);
  if (size) std::memcpy(p + sizeof h, payload, size);
  if (extraSize) std::memcpy(p + sizeof h + size, extra, extraSize);
  if (matching_ &&
      (previous_.size() < record_.size() || std::memcmp(previous_.data() + at, p, record_.size() - at) != 0)) {
    matching_ = false;
  }
  if (holding_ && !matching_) {
    // Everything before this call goes out now; this one the caller hands on.
    record_.resize(at);
    Release();
    record_.resize(at + sizeof h + h.size);
    p = record_.data() + at;
    std::memcpy(p, &h, sizeof h);
    if (size) std::memcpy(p + sizeof h, payload, size);
    if (extraSize) std::memcpy(p + sizeof h + size, extra, extraSize);
    return true;
  }
  return !holding_;
}

void RepeatSkipDevice::Release() {
  if (!holding_) return;
  holding_ = false;
  for (size_t at = 0; at + sizeof(Header) <= record_.size();) {
    const Header h = Read<Header>(record_.data() + at);
    Forward(record_.data() + at + sizeof h, static_cast<Op>(h.op));
    at += sizeof h + h.size;
  }
}

void RepeatSkipDevice::Changed() {
  if (discarding_) return;
  if (!frameStarted_) StartFrame();
  Release();
  dirty_ = true;
  // What was drawn before the change saw the old contents: the next frame
  // cannot be compared with this one.
  if (drewBeforeClear_) changedMidFrame_ = true;
}

void RepeatSkipDevice::Count(Op op) {
  switch (op) {
    case Op::StartState:
    case Op::BeginScene:
    case Op::EndScene:
    case Op::Clear: break;
    case Op::Draw2D:
    case Op::Draw3D:
    case Op::DrawMesh:
    case Op::DrawInstances: ++counters_.drawCalls; break;
    default: ++counters_.stateChanges; break;
  }
}

void RepeatSkipDevice::Forward(const uint8_t* p, Op op) {
  Count(op);
  switch (op) {
    case Op::StartState: break;
    case Op::BeginScene: inner_->BeginScene(); break;
    case Op::EndScene: inner_->EndScene(); break;
    case Op::Clear: {
      const auto c = Read<ClearCall>(p);
      inner_->Clear(c.flags, c.color, c.z);
      break;
    }
    case Op::RenderState: {
      const auto s = Read<StatePair>(p);
      inner_->SetRenderState(static_cast<RenderState>(s.state), s.value);
      break;
    }
    case Op::StageState: {
      const auto s = Read<StatePair>(p);
      inner_->SetTextureStageState(static_cast<TextureStageState>(s.state), s.value);
      break;
    }
    case Op::Texture: inner_->SetTexture(Read<TextureId>(p)); break;
    case Op::Transform: {
      const auto t = Read<TransformCall>(p);
      inner_->SetTransform(static_cast<Transform>(t.which), t.m);
      break;
    }
    case Op::Light: {
      const auto l = Read<LightCall>(p);
      inner_->SetLight(l.index, l.light);
      break;
    }
    case Op::LightEnable: {
      const auto s = Read<StatePair>(p);
      inner_->LightEnable(s.state, s.value != 0);
      break;
    }
    case Op::Material: inner_->SetMaterial(Read<Material>(p)); break;
    case Op::Draw2D:
    case Op::Draw3D: {
      const auto d = Read<DrawCall>(p);
      // The vertices follow the call; copied out, since the record keeps no alignment.
      const uint8_t* v = p + sizeof d;
      const uint32_t n = PrimitiveVertexCount(static_cast<Primitive>(d.type), d.count);
      if (op == Op::Draw2D) {
        std::vector<Vertex2D> vertices(n);
        std::memcpy(vertices.data(), v, n * sizeof(Vertex2D));
        inner_->DrawPrimitive2D(static_cast<Primitive>(d.type), d.count, vertices.data());
      } else {
        std::vector<Vertex3D> vertices(n);
        std::memcpy(vertices.data(), v, n * sizeof(Vertex3D));
        inner_->DrawPrimitive3D(static_cast<Primitive>(d.type), d.count, vertices.data());
      }
      break;
    }
    case Op::DrawMesh: {
      const auto d = Read<DrawCall>(p);
      inner_->DrawMeshSubset(d.type, d.count);
      break;
    }
    case Op::DrawInstances: {
      const auto d = Read<InstancesCall>(p);
      std::vector<MeshInstance> instances(d.count);
      std::memcpy(instances.data(), p + sizeof d, d.count * sizeof(MeshInstance));
      inner_->DrawMeshInstances(d.mesh, d.subset, d.material, instances.data(), d.count);
      break;
    }
  }
}

void RepeatSkipDevice::BeginScene() {
  if (!timing_) {
    timing_ = true;
    startCpuMs_ = CpuMs();
    startWallMs_ = WallMs();
  }
  if (Record(Op::BeginScene, nullptr, 0)) inner_->BeginScene();
}

void RepeatSkipDevice::EndScene() {
  if (Record(Op::EndScene, nullptr, 0)) inner_->EndScene();
}

void RepeatSkipDevice::Clear(uint32_t flags, Color color, float z) {
  const ClearCall c{flags, color, z};
  const bool whole = (flags & ClearTarget) && (flags & ClearZBuffer);
  if (!drewBeforeClear_ && whole) clearedFirst_ = true;
  if (Record(Op::Clear, &c, sizeof c)) inner_->Clear(flags, color, z);
}

bool RepeatSkipDevice::Present() {
  if (discarding_) return true;
  if (!timing_) {
    startCpuMs_ = CpuMs();
    startWallMs_ = WallMs();
  }
  if (!frameStarted_) StartFrame();
  const bool skip = holding_ && matching_ && !overflow_ && !dirty_ && clearedFirst_ &&
                    record_.size() == previous_.size();
  bool shown = true;
  FrameReport report;
  report.skipped = skip;
  if (!skip) Release();
  const double drawnCpu = CpuMs(), drawnWall = WallMs();
  report.drawCpuMs = drawnCpu - startCpuMs_;
  report.drawWallMs = drawnWall - startWallMs_;
  report.counters = counters_;
  if (!skip) {
    shown = inner_->Present();
    report.presentCpuMs = CpuMs() - drawnCpu;
    report.presentWallMs = WallMs() - drawnWall;
  } else {
    ++skippedFrames_;
  }
  last_ = report;
  ++presents_;

  previousUsable_ = !changedMidFrame_ && !overflow_ && clearedFirst_ && shown;
  if (!skip) previous_.swap(record_);
  record_.clear();
  frameStarted_ = false;
  overflow_ = false;
  clearedFirst_ = false;
  drewBeforeClear_ = false;
  changedMidFrame_ = false;
  dirty_ = false;
  timing_ = false;
  counters_ = {};
  return shown;
}

bool RepeatSkipDevice::Reset() {
  Changed();
  return inner_->Reset();
}

void RepeatSkipDevice::SetRenderState(RenderState state, uint32_t value) {
  if (state < RenderState::Count) renderStates_[static_cast<size_t>(state)] = value;
  const StatePair s{static_cast<uint32_t>(state), value};
  if (Record(Op::RenderState, &s, sizeof s)) {
    Count(Op::RenderState);
    inner_->SetRenderState(state, value);
  }
}

uint32_t RepeatSkipDevice::GetRenderState(RenderState state) const {
  return state < RenderState::Count ? renderStates_[static_cast<size_t>(state)] : inner_->GetRenderState(state);
}

void RepeatSkipDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
  if (state < TextureStageState::Count) stageStates_[static_cast<size_t>(state)] = value;
  const StatePair s{static_cast<uint32_t>(state), value};
  if (Record(Op::StageState, &s, sizeof s)) {
    Count(Op::StageState);
    inner_->SetTextureStageState(state, value);
  }
}

uint32_t RepeatSkipDevice::GetTextureStageState(TextureStageState state) const {
  return state < TextureStageState::Count ? stageStates_[static_cast<size_t>(state)]
                                          : inner_->GetTextureStageState(state);
}

void RepeatSkipDevice::SetTexture(TextureId texture) {
  texture_ = texture;
  if (Record(Op::Texture, &texture, sizeof texture)) {
    Count(Op::Texture);
    inner_->SetTexture(texture);
  }
}

void RepeatSkipDevice::SetTransform(Transform which, const Matrix& m) {
  if (static_cast<uint32_t>(which) < 3) transforms_[static_cast<uint32_t>(which)] = m;
  const TransformCall t{static_cast<uint32_t>(which), m};
  if (Record(Op::Transform, &t, sizeof t)) {
    Count(Op::Transform);
    inner_->SetTransform(which, m);
  }
}

Matrix RepeatSkipDevice::GetTransform(Transform which) const {
  if (static_cast<uint32_t>(which) < 3) return transforms_[static_cast<uint32_t>(which)];
  return inner_->GetTransform(which);
}

void RepeatSkipDevice::SetLight(uint32_t index, const Light& light) {
  Put(lights_, index, light);
  const LightCall l{index, light};
  if (Record(Op::Light, &l, sizeof l)) {
    Count(Op::Light);
    inner_->SetLight(index, light);
  }
}

void RepeatSkipDevice::LightEnable(uint32_t index, bool enable) {
  Put(lightOn_, index, uint32_t{enable});
  const StatePair s{index, enable ? 1u : 0u};
  if (Record(Op::LightEnable, &s, sizeof s)) {
    Count(Op::LightEnable);
    inner_->LightEnable(index, enable);
  }
}

void RepeatSkipDevice::SetMaterial(const Material& material) {
  material_ = material;
  if (Record(Op::Material, &material, sizeof material)) {
    Count(Op::Material);
    inner_->SetMaterial(material);
  }
}

void RepeatSkipDevice::DrawPrimitive2D(Primitive type, uint32_t count, const Vertex2D* vertices) {
  const uint32_t n = PrimitiveVertexCount(type, count);
  if (n == 0 || !vertices) return;
  drewBeforeClear_ = true;
  const DrawCall d{static_cast<uint32_t>(type), count};
  if (Record(Op::Draw2D, &d, sizeof d, vertices, n * sizeof(Vertex2D))) {
    Count(Op::Draw2D);
    inner_->DrawPrimitive2D(type, count, vertices);
  }
}

void RepeatSkipDevice::DrawPrimitive3D(Primitive type, uint32_t count, const Vertex3D* vertices) {
  const uint32_t n = PrimitiveVertexCount(type, count);
  if (n == 0 || !vertices) return;
  drewBeforeClear_ = true;
  const DrawCall d{static_cast<uint32_t>(type), count};
  if (Record(Op::Draw3D, &d, sizeof d, vertices, n * sizeof(Vertex3D))) {
    Count(Op::Draw3D);
    inner_->DrawPrimitive3D(type, count, vertices);
  }
}

void RepeatSkipDevice::DrawMeshSubset(MeshId mesh, uint32_t subset) {
  drewBeforeClear_ = true;
  const DrawCall d{mesh, subset};
  if (Record(Op::DrawMesh, &d, sizeof d)) {
    Count(Op::DrawMesh);
    inner_->DrawMeshSubset(mesh, subset);
  }
}

void RepeatSkipDevice::DrawMeshInstances(MeshId mesh, uint32_t subset, const Material& material,
                                         const MeshInstance* instances, uint32_t count) {
  if (count == 0 || !instances) return;
  drewBeforeClear_ = true;
  // The states drawing them one by one would leave.
  transforms_[static_cast<uint32_t>(Transform::World)] = instances[count - 1].world;
  material_ = material;
  material_.diffuse.a = instances[count - 1].alpha;
  material_.ambient.a = instances[count - 1].alpha;
  InstancesCall d{mesh, subset, count, material};
  if (Record(Op::DrawInstances, &d, sizeof d, instances, count * sizeof(MeshInstance))) {
    Count(Op::DrawInstances);
    inner_->DrawMeshInstances(mesh, subset, material, instances, count);
  }
}

MeshId RepeatSkipDevice::CreateMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices,
                                    const std::vector<MeshSubset>& subsets) {
  Changed();
  return inner_->CreateMesh(vertices, indices, subsets);
}

void RepeatSkipDevice::ReleaseMesh(MeshId mesh) {
  Changed();
  inner_->ReleaseMesh(mesh);
}

TextureId RepeatSkipDevice::CreateTexture(int width, int height, const uint8_t* rgba, bool mipmaps) {
  Changed();
  return inner_->CreateTexture(width, height, rgba, mipmaps);
}

TextureId RepeatSkipDevice::CreateRenderTarget(int width, int height) {
  Changed();
  return inner_->CreateRenderTarget(width, height);
}

void RepeatSkipDevice::ReleaseTexture(TextureId texture) {
  Changed();
  inner_->ReleaseTexture(texture);
}

bool RepeatSkipDevice::TextureSize(TextureId texture, int& width, int& height) const {
  return inner_->TextureSize(texture, width, height);
}

void RepeatSkipDevice::FillTexture(TextureId texture, Color color) {
  Changed();
  inner_->FillTexture(texture, color);
}

void RepeatSkipDevice::CopyBackBuffer(const Rect& source, TextureId target, int dstX, int dstY) {
  drewBeforeClear_ = true;
  Changed();
  inner_->CopyBackBuffer(source, target, dstX, dstY);
}

void RepeatSkipDevice::ReadBackBuffer(std::vector<uint8_t>& rgba) {
  if (discarding_) return inner_->ReadBackBuffer(rgba);
  // Between frames the real device holds the last picture shown, skipped frames
  // being the same picture; inside a frame it needs what was drawn so far.
  if (frameStarted_) Release();
  inner_->ReadBackBuffer(rgba);
}

void RepeatSkipDevice::ReadPicture(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (!discarding_ && frameStarted_) Release();
  inner_->ReadPicture(rgba, width, height);
}

void RepeatSkipDevice::SetPresentSettings(const PresentSettings& s) {
  dirty_ = true;
  inner_->SetPresentSettings(s);
}

}  // namespace nimbrel
