// The fixed-function device on OpenGL. The picture is drawn into a 640x480
// framebuffer object whose row 0 is the top row of the screen: screen y goes
// straight to framebuffer y, so reads and copies into textures need no flipping
// and only Present turns the picture over for the window. Screen coordinates
// put pixel centres on whole numbers, which is half a pixel off GL's centres;
// both projections below add that half pixel.
#include "platform/gl/gl_device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace nimbrel {

namespace {

using namespace gfx;

constexpr int kWidth = kBackBufferWidth;
constexpr int kHeight = kBackBufferHeight;

// What kind of vertices the GL state is currently set up for.
enum class Pass { None, Screen, World, Mesh };

struct GLTexture {
  GLuint name = 0;
  int width = 0, height = 0;
  bool renderTarget = false;
};

struct GLMesh {
  GLuint vertexBuffer = 0, indexBuffer = 0;
  std::vector<MeshSubset> subsets;
};

// Pre-transformed vertices as GL gets them: homogeneous position so that the
// reciprocal w still gives perspective-correct interpolation.
struct ScreenVertex {
  float x, y, z, w;
  Color color;
  float u, v;
};

// Every render and stage state plus the texture: what a draw depends on besides
// the transforms, lights and material.
struct Snapshot {
  uint32_t rs[kRenderStateCount];
  uint32_t ts[kTextureStageStateCount];
  TextureId texture;
  bool operator==(const Snapshot&) const = default;
};

enum class Shape { Triangles, Lines, Points };

// Consecutive draws with the same state go to GL as one draw: the sprite and
// text code set and restore states around every quad, and per-draw cost is
// what dominates a frame of many small quads. Order within a batch is kept, so
// the picture is the same as drawing them one by one.
struct Batch {
  Pass pass = Pass::None;
  Shape shape = Shape::Triangles;
  Snapshot state{};
  std::vector<ScreenVertex> screen;
  std::vector<Vertex3D> world;
  size_t size() const { return pass == Pass::Screen ? screen.size() : world.size(); }
};

Shape ShapeOf(Primitive p) {
  switch (p) {
    case Primitive::PointList: return Shape::Points;
    case Primitive::LineList:
    case Primitive::LineStrip: return Shape::Lines;
    default: return Shape::Triangles;
  }
}

// Appends a primitive as a plain list. Each triangle keeps the vertex that
// leads it in a strip or fan first (flat shading takes its colour) and its
// winding (strips alternate).
template <typename V, typename Convert>
void AppendAsList(std::vector<V>& out, Primitive type, uint32_t n, Convert&& convert) {
  switch (type) {
    case Primitive::TriangleStrip:
      for (uint32_t i = 0; i + 2 < n; ++i) {
        out.push_back(convert(i));
        out.push_back(convert(i % 2 ? i + 2 : i + 1));
        out.push_back(convert(i % 2 ? i + 1 : i + 2));
      }
      break;
    case Primitive::TriangleFan:
      // Rotated so that the rim vertex leads, as it does in a drawn fan.
      for (uint32_t i = 1; i + 1 < n; ++i) {
        out.push_back(convert(i));
        out.push_back(convert(i + 1));
        out.push_back(convert(0));
      }
      break;
    case Primitive::LineStrip:
      for (uint32_t i = 0; i + 1 < n; ++i) {
        out.push_back(convert(i));
        out.push_back(convert(i + 1));
      }
      break;
    default:
      for (uint32_t i = 0; i < n; ++i) out.push_back(convert(i));
      break;
  }
}

GLenum BlendFactorGL(uint32_t f, bool& ok) {
  ok = true;
  switch (static_cast<BlendFactor>(f)) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha: return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestColor: return GL_DST_COLOR;
    case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
  }
  ok = false;
  return GL_ONE;
}

GLenum CompareGL(uint32_t f) {
  switch (static_cast<CompareFunc>(f)) {
    case CompareFunc::Never: return GL_NEVER;
    case CompareFunc::Less: return GL_LESS;
    case CompareFunc::Equal: return GL_EQUAL;
    case CompareFunc::LessEqual: return GL_LEQUAL;
    case CompareFunc::Greater: return GL_GREATER;
    case CompareFunc::NotEqual: return GL_NOTEQUAL;
    case CompareFunc::GreaterEqual: return GL_GEQUAL;
    case CompareFunc::Always: return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum TextureArgGL(uint32_t arg) {
  switch (static_cast<TextureArg>(arg)) {
    case TextureArg::Diffuse: return GL_PRIMARY_COLOR;
    case TextureArg::Current: return GL_PREVIOUS;  // stage 0: the diffuse colour
    case TextureArg::Texture: return GL_TEXTURE;
  }
  return GL_PREVIOUS;
}

GLenum AddressGL(uint32_t a) {
  switch (static_cast<TextureAddress>(a)) {
    case TextureAddress::Wrap: return GL_REPEAT;
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
  }
  return GL_REPEAT;
}

void ColorFloats(Color c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(c & 0xFF) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

void ValueFloats(const ColorValue& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out;
  MatrixMultiply(&out, &a, &b);
  return out;
}

// Turns a left-handed eye space (+z ahead) into GL's (-z ahead), so that GL's
// fog distance and specular viewer work unchanged. Applied after the view and
// undone before the projection.
Matrix FlipZ() {
  Matrix m;
  MatrixIdentity(&m);
  m.m[2][2] = -1.0f;
  return m;
}

// After the caller's projection: clip depth 0..w becomes GL's -w..w, y turns
// over so screen row 0 lands on framebuffer row 0, and the half-pixel shift.
Matrix ClipCorrection() {
  Matrix m{};
  m.m[0][0] = 1.0f;
  m.m[3][0] = 1.0f / kWidth;
  m.m[1][1] = -1.0f;
  m.m[3][1] = 1.0f / kHeight;
  m.m[2][2] = 2.0f;
  m.m[3][2] = -1.0f;
  m.m[3][3] = 1.0f;
  return m;
}

// Screen pixels (centres on whole numbers), depth 0..1, to GL clip space.
Matrix ScreenProjection() {
  Matrix m{};
  m.m[0][0] = 2.0f / kWidth;
  m.m[3][0] = 1.0f / kWidth - 1.0f;
  m.m[1][1] = 2.0f / kHeight;
  m.m[3][1] = 1.0f / kHeight - 1.0f;
  m.m[2][2] = 2.0f;
  m.m[3][2] = -1.0f;
  m.m[3][3] = 1.0f;
  return m;
}

// Row-vector matrices read as column-major are exactly GL's column-vector form.
void LoadMatrix(GLenum mode, const Matrix& m) {
  glMatrixMode(mode);
  glLoadMatrixf(&m.m[0][0]);
}

// Each level is the previous one point-sampled at every second texel, the way
// the image loader builds its chains (no blurring of sprite sheets).
std::vector<std::vector<uint8_t>> PointMipChain(int width, int height, const uint8_t* rgba) {
  std::vector<std::vector<uint8_t>> levels;
  const uint8_t* src = rgba;
  int w = width, h = height;
  while (w > 1 || h > 1) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<uint8_t> level(static_cast<size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y) {
      const int sy = std::min(h - 1, y * 2);
      for (int x = 0; x < nw; ++x) {
        const int sx = std::min(w - 1, x * 2);
        const uint8_t* s = src + (static_cast<size_t>(sy) * w + sx) * 4;
        std::copy(s, s + 4, level.data() + (static_cast<size_t>(y) * nw + x) * 4);
      }
    }
    levels.push_back(std::move(level));
    src = levels.back().data();
    w = nw;
    h = nh;
  }
  return levels;
}

class GLDevice final : public Device {
 public:
  GLDevice(SDL_Window* window, bool ownsWindow) : window_(window), ownsWindow_(ownsWindow) {}
  ~GLDevice() override;

  bool Init(std::string* error);
  bool InitPresentTarget(int width, int height, std::string* error);
  uint32_t ErrorCount() const { return errorCount_; }

  bool SupportsVertexFog() const override { return true; }
  void BeginScene() override;
  void EndScene() override;
  void Clear(uint32_t flags, Color color, float z) override;
  bool Present() override;
  bool Reset() override;
  void SetRenderState(RenderState state, uint32_t value) override;
  uint32_t GetRenderState(RenderState state) const override;
  void SetTextureStageState(TextureStageState state, uint32_t value) override;
  uint32_t GetTextureStageState(TextureStageState state) const override;
  void SetTexture(TextureId texture) override { want_.texture = texture; }
  void SetTransform(Transform which, const Matrix& m) override;
  Matrix GetTransform(Transform which) const override;
  void SetLight(uint32_t index, const Light& light) override;
  void LightEnable(uint32_t index, bool enable) override;
  void SetMaterial(const Material& material) override;
  void DrawPrimitive2D(Primitive type, uint32_t count, const Vertex2D* vertices) override;
  void DrawPrimitive3D(Primitive type, uint32_t count, const Vertex3D* vertices) override;
  MeshId CreateMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices,
                    const std::vector<MeshSubset>& subsets) override;
  void DrawMeshSubset(MeshId mesh, uint32_t subset) override;
  void ReleaseMesh(MeshId mesh) override;
  TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool mipmaps) override;
  TextureId CreateRenderTarget(int width, int height) override;
  void ReleaseTexture(TextureId texture) override;
  bool TextureSize(TextureId texture, int& width, int& height) const override;
  void FillTexture(TextureId texture, Color color) override;
  void CopyBackBuffer(const Rect& source, TextureId target, int dstX, int dstY) override;
  void ReadBackBuffer(std::vector<uint8_t>& rgba) override;

 private:
  // The states GL currently holds (requests wait in want_ until a draw).
  uint32_t RS(RenderState s) const { return applied_.rs[static_cast<size_t>(s)]; }
  uint32_t TS(TextureStageState s) const { return applied_.ts[static_cast<size_t>(s)]; }
  void MakeCurrent();
  void CheckErrors(const char* where);
  void ApplyRenderState(RenderState state);
  void ApplyCombiner();
  void ApplySampler(GLuint textureName);
  void ApplyFogEnable();
  void UploadLights();
  void UploadMaterial();
  void ApplySnapshot(const Snapshot& s);
  void Prepare(Pass pass, bool colorMaterial, const Snapshot& s);
  void Flush();
  void FlushWorld() {
    if (batch_.pass == Pass::World) Flush();
  }
  void BindTexture(TextureId texture);
  void BindTextureName(GLuint name);
  TextureId AddTexture(const GLTexture& t);

  SDL_Window* window_ = nullptr;
  bool ownsWindow_ = false;
  SDL_GLContext context_ = nullptr;
  GLuint framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
  GLuint targetFramebuffer_ = 0, targetBuffer_ = 0;  // an offscreen device's stand-in window
  int targetWidth_ = 0, targetHeight_ = 0;
  GLuint sampler_ = 0;  // 0 when sampler objects are missing: parameters go on the texture
  GLuint whiteTexture_ = 0;
  GLint maxLights_ = 8;
  GLint maxTextureSize_ = 2048;
  bool depthClamp_ = false;
  uint32_t errorCount_ = 0;

  Snapshot want_{};     // as the caller last set them
  Snapshot applied_{};  // as GL holds them
  bool appliedValid_ = false;
  Matrix transforms_[3]{};
  Material material_{};
  std::map<uint32_t, Light> lights_;
  std::map<uint32_t, bool> lightOn_;

  // What GL currently holds, so draws only touch what changed.
  Pass pass_ = Pass::None;
  bool matricesDirty_ = true;
  bool lightsDirty_ = true;
  bool materialDirty_ = true;
  bool samplerDirty_ = true;
  bool colorMaterialOn_ = false;
  GLuint boundTexture_ = ~0u;

  uint32_t nextId_ = 1;
  std::map<TextureId, GLTexture> textures_;
  std::map<MeshId, GLMesh> meshes_;
  Batch batch_;
};

GLDevice::~GLDevice() {
  if (context_) {
    MakeCurrent();
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    for (auto& [id, m] : meshes_) {
      glDeleteBuffers(1, &m.vertexBuffer);
      glDeleteBuffers(1, &m.indexBuffer);
    }
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    if (sampler_) glDeleteSamplers(1, &sampler_);
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colorBuffer_) glDeleteRenderbuffers(1, &colorBuffer_);
    if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
    if (targetFramebuffer_) glDeleteFramebuffers(1, &targetFramebuffer_);
    if (targetBuffer_) glDeleteRenderbuffers(1, &targetBuffer_);
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (ownsWindow_) {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void GLDevice::MakeCurrent() {
  // Tests may hold two devices at once; each call works on its own context.
  if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void GLDevice::CheckErrors(const char* where) {
  for (int i = 0; i < 16; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    ++errorCount_;
    char line[96];
    std::snprintf(line, sizeof line, "OpenGL error 0x%04X in %s", static_cast<unsigned>(e), where);
    DebugOutput(line);
  }
}

bool GLDevice::Init(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return fail(std::string("cannot create an OpenGL context: ") + SDL_GetError());
  if (SDL_GL_MakeCurrent(window_, context_) != 0)
    return fail(std::string("cannot use the OpenGL context: ") + SDL_GetError());

  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 30)
    return fail("OpenGL 3.0 or later is needed (found " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + ")");
  if (epoxy_gl_version() >= 32) {
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    if (!(mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT))
      return fail("the OpenGL context has no fixed-function pipeline (core profile only)");
  }
  // Vertex colours go to GL as they lie in memory (blue, green, red, alpha).
  if (epoxy_gl_version() < 32 && !epoxy_has_gl_extension("GL_ARB_vertex_array_bgra"))
    return fail("OpenGL lacks vertex colours in BGRA order (GL_ARB_vertex_array_bgra)");
  while (glGetError() != GL_NO_ERROR) {
  }

  glGetIntegerv(GL_MAX_LIGHTS, &maxLights_);
  depthClamp_ = epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_depth_clamp");
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);

  glGenRenderbuffers(1, &colorBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  // No alpha channel, like a display-format back buffer: destination alpha and
  // copies taken from it read as opaque.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, kWidth, kHeight);
  glGenRenderbuffers(1, &depthBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return fail("the 640x480 offscreen picture with a 16-bit depth buffer is not supported");
  glViewport(0, 0, kWidth, kHeight);
  glDepthRange(0.0, 1.0);

  if (epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_sampler_objects")) {
    glGenSamplers(1, &sampler_);
    glBindSampler(0, sampler_);
  }

  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  // Stage 0 without a texture samples opaque white, so Modulate leaves the
  // diffuse colour as it is.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture_);
  glBindTexture(GL_TEXTURE_2D, whiteTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  boundTexture_ = whiteTexture_;

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);

  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DITHER);
  glDisable(GL_MULTISAMPLE);
  glFrontFace(GL_CCW);
  glDepthFunc(GL_LEQUAL);
  // The specular viewer must be the eye itself, and specular light is added
  // after texturing.
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  // Flat shading takes the first vertex's colour.
  if (epoxy_gl_version() >= 32 || epoxy_has_gl_extension("GL_ARB_provoking_vertex"))
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);

  for (size_t i = 0; i < kRenderStateCount; ++i) want_.rs[i] = DefaultRenderState(static_cast<RenderState>(i));
  for (size_t i = 0; i < kTextureStageStateCount; ++i)
    want_.ts[i] = DefaultTextureStageState(static_cast<TextureStageState>(i));
  ApplySnapshot(want_);
  for (Matrix& m : transforms_) MatrixIdentity(&m);

  if (window_ && !ownsWindow_) SDL_GL_SetSwapInterval(1);  // present in step with the display

  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR) return fail("OpenGL set-up failed (error " + std::to_string(e) + ")");
  return true;
}

bool GLDevice::InitPresentTarget(int width, int height, std::string* error) {
  MakeCurrent();
  glGenRenderbuffers(1, &targetBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, targetBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
  glGenFramebuffers(1, &targetFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targetBuffer_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (!complete || glGetError() != GL_NO_ERROR) {
    if (error) *error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " present target";
    return false;
  }
  targetWidth_ = width;
  targetHeight_ = height;
  return true;
}

void GLDevice::BeginScene() {
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void GLDevice::EndScene() {
  MakeCurrent();
  Flush();
}

void GLDevice::Clear(uint32_t flags, Color color, float z) {
  MakeCurrent();
  Flush();
  GLbitfield mask = 0;
  if (flags & ClearTarget) {
    float c[4];
    ColorFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & ClearZBuffer) {
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (!mask) return;
  // Clearing ignores the depth-write state.
  glDepthMask(GL_TRUE);
  glClear(mask);
  glDepthMask(RS(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
}

bool GLDevice::Present() {
  MakeCurrent();
  Flush();
  bool lost = false;
  if (targetFramebuffer_) {
    // The same scaled copy a window of this size gets.
    const int w = targetWidth_, h = targetHeight_;
    const PresentRect r = LetterboxRect(w, h);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    if (r.width != w || r.height != h) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glBlitFramebuffer(0, 0, kWidth, kHeight, r.x, r.y + r.height, r.x + r.width, r.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  } else if (!ownsWindow_ && window_) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w > 0 && h > 0) {
      const PresentRect r = LetterboxRect(w, h);
      const int x0 = r.x, y0 = r.y, dw = r.width, dh = r.height;
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
      // Only bars need clearing: the picture covers the rest.
      if (dw != w || dh != h) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
      }
      // Framebuffer row 0 is the top of the picture, the window's bottom row is row 0.
      glBlitFramebuffer(0, 0, kWidth, kHeight, x0, y0 + dh, x0 + dw, y0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      SDL_GL_SwapWindow(window_);
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
  } else {
    // Nobody looks at an offscreen frame; finishing it here keeps a headless
    // run from queueing frames without bound.
    glFinish();
  }
  for (int i = 0; i < 16; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (e == GL_CONTEXT_LOST) {
      lost = true;
    } else {
      ++errorCount_;
      DebugOutput("OpenGL error " + std::to_string(e) + " in Present");
    }
  }
  return !lost;
}

// A GL context keeps its objects across a failed present; the next frame simply
// draws again.
bool GLDevice::Reset() {
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return true;
}

void GLDevice::SetRenderState(RenderState state, uint32_t value) {
  if (state < RenderState::Count) want_.rs[static_cast<size_t>(state)] = value;
}

uint32_t GLDevice::GetRenderState(RenderState state) const {
  return state < RenderState::Count ? want_.rs[static_cast<size_t>(state)] : 0;
}

void GLDevice::ApplySnapshot(const Snapshot& s) {
  if (appliedValid_ && s == applied_) return;
  const Snapshot old = applied_;
  const bool all = !appliedValid_;
  applied_ = s;
  appliedValid_ = true;
  for (size_t i = 0; i < kRenderStateCount; ++i)
    if (all || old.rs[i] != s.rs[i]) ApplyRenderState(static_cast<RenderState>(i));
  bool combiner = all;
  for (size_t i = 0; i < kTextureStageStateCount; ++i) {
    if (!all && old.ts[i] == s.ts[i]) continue;
    if (static_cast<TextureStageState>(i) <= TextureStageState::AlphaArg2)
      combiner = true;
    else
      samplerDirty_ = true;
  }
  if (combiner) ApplyCombiner();
}

void GLDevice::ApplyRenderState(RenderState state) {
  auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  switch (state) {
    case RenderState::ZEnable:
      enable(GL_DEPTH_TEST, RS(state) != 0);
      break;
    case RenderState::ZWriteEnable:
      glDepthMask(RS(state) ? GL_TRUE : GL_FALSE);
      break;
    case RenderState::AlphaBlendEnable:
      enable(GL_BLEND, RS(state) != 0);
      break;
    case RenderState::SrcBlend:
    case RenderState::DestBlend: {
      bool okSrc, okDest;
      const GLenum src = BlendFactorGL(RS(RenderState::SrcBlend), okSrc);
      const GLenum dest = BlendFactorGL(RS(RenderState::DestBlend), okDest);
      if (okSrc && okDest) glBlendFunc(src, dest);
      break;
    }
    case RenderState::AlphaTestEnable:
      enable(GL_ALPHA_TEST, RS(state) != 0);
      break;
    case RenderState::AlphaFunc:
    case RenderState::AlphaRef:
      glAlphaFunc(CompareGL(RS(RenderState::AlphaFunc)),
                  static_cast<float>(std::min<uint32_t>(RS(RenderState::AlphaRef), 255)) / 255.0f);
      break;
    case RenderState::CullMode:
      // Screen y runs down while GL's window y runs up, so a triangle that winds
      // counter-clockwise on screen winds clockwise for GL.
      switch (static_cast<CullMode>(RS(state))) {
        case CullMode::CounterClockwise:
          glEnable(GL_CULL_FACE);
          glCullFace(GL_BACK);
          break;
        case CullMode::Clockwise:
          glEnable(GL_CULL_FACE);
          glCullFace(GL_FRONT);
          break;
        default:
          glDisable(GL_CULL_FACE);
          break;
      }
      break;
    case RenderState::FillMode:
      switch (static_cast<FillMode>(RS(state))) {
        case FillMode::Point: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
        case FillMode::Wireframe: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
      }
      break;
    case RenderState::ShadeMode:
      glShadeModel(static_cast<ShadeMode>(RS(state)) == ShadeMode::Flat ? GL_FLAT : GL_SMOOTH);
      break;
    case RenderState::Lighting:
      if (pass_ != Pass::Screen) enable(GL_LIGHTING, RS(state) != 0);
      break;
    case RenderState::SpecularEnable:
      materialDirty_ = true;
      break;
    case RenderState::Ambient: {
      float c[4];
      ColorFloats(RS(state), c);
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
      break;
    }
    case RenderState::FogColor: {
      float c[4];
      ColorFloats(RS(state), c);
      glFogfv(GL_FOG_COLOR, c);
      break;
    }
    case RenderState::FogEnable:
    case RenderState::FogVertexMode:
    case RenderState::FogTableMode:
      ApplyFogEnable();
      break;
    case RenderState::FogStart:
      glFogf(GL_FOG_START, BitsFloat(RS(state)));
      break;
    case RenderState::FogEnd:
      glFogf(GL_FOG_END, BitsFloat(RS(state)));
      break;
    case RenderState::FogDensity:
      glFogf(GL_FOG_DENSITY, BitsFloat(RS(state)));
      break;
    case RenderState::Count:
      break;
  }
}

// Fog needs a mode; table (per-pixel) fog wins over vertex fog when both are set.
// Pre-transformed vertices are drawn without fog.
void GLDevice::ApplyFogEnable() {
  uint32_t mode = RS(RenderState::FogTableMode);
  const bool table = mode != static_cast<uint32_t>(FogMode::None);
  if (!table) mode = RS(RenderState::FogVertexMode);
  GLenum glMode = 0;
  switch (static_cast<FogMode>(mode)) {
    case FogMode::Linear: glMode = GL_LINEAR; break;
    case FogMode::Exp: glMode = GL_EXP; break;
    case FogMode::Exp2: glMode = GL_EXP2; break;
    case FogMode::None: break;
  }
  const bool on = RS(RenderState::FogEnable) != 0 && glMode != 0 && pass_ != Pass::Screen;
  if (glMode) {
    glFogi(GL_FOG_MODE, static_cast<GLint>(glMode));
    glHint(GL_FOG_HINT, table ? GL_NICEST : GL_FASTEST);
  }
  on ? glEnable(GL_FOG) : glDisable(GL_FOG);
}

void GLDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
  if (state < TextureStageState::Count) want_.ts[static_cast<size_t>(state)] = value;
}

uint32_t GLDevice::GetTextureStageState(TextureStageState state) const {
  return state < TextureStageState::Count ? want_.ts[static_cast<size_t>(state)] : 0;
}

void GLDevice::ApplyCombiner() {
  // One channel group (colour or alpha) of stage 0.
  auto channel = [](uint32_t op, uint32_t arg1, uint32_t arg2, GLenum combine, GLenum src0, GLenum src1,
                    GLenum scale) {
    GLenum mode = GL_REPLACE;
    GLenum a = TextureArgGL(arg1), b = TextureArgGL(arg2);
    float factor = 1.0f;
    switch (static_cast<TextureOp>(op)) {
      case TextureOp::SelectArg1: break;
      case TextureOp::SelectArg2: a = b; break;
      case TextureOp::Modulate: mode = GL_MODULATE; break;
      case TextureOp::Modulate2x:
        mode = GL_MODULATE;
        factor = 2.0f;
        break;
      case TextureOp::Add: mode = GL_ADD; break;
      default: a = GL_PREVIOUS; break;  // disabled: the diffuse colour passes
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    glTexEnvi(GL_TEXTURE_ENV, src0, static_cast<GLint>(a));
    glTexEnvi(GL_TEXTURE_ENV, src1, static_cast<GLint>(b));
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
  };
  const bool stageOff = static_cast<TextureOp>(TS(TextureStageState::ColorOp)) == TextureOp::Disable;
  channel(TS(TextureStageState::ColorOp), TS(TextureStageState::ColorArg1), TS(TextureStageState::ColorArg2),
          GL_COMBINE_RGB, GL_SRC0_RGB, GL_SRC1_RGB, GL_RGB_SCALE);
  channel(stageOff ? static_cast<uint32_t>(TextureOp::Disable) : TS(TextureStageState::AlphaOp),
          TS(TextureStageState::AlphaArg1), TS(TextureStageState::AlphaArg2), GL_COMBINE_ALPHA, GL_SRC0_ALPHA,
          GL_SRC1_ALPHA, GL_ALPHA_SCALE);
}

void GLDevice::ApplySampler(GLuint textureName) {
  const bool linearMin = static_cast<TextureFilter>(TS(TextureStageState::MinFilter)) == TextureFilter::Linear;
  const bool linearMag = static_cast<TextureFilter>(TS(TextureStageState::MagFilter)) == TextureFilter::Linear;
  GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  switch (static_cast<TextureFilter>(TS(TextureStageState::MipFilter))) {
    case TextureFilter::Point: minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case TextureFilter::Linear: minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    case TextureFilter::None: break;
  }
  const GLint params[4] = {static_cast<GLint>(minFilter), linearMag ? GL_LINEAR : GL_NEAREST,
                           static_cast<GLint>(AddressGL(TS(TextureStageState::AddressU))),
                           static_cast<GLint>(AddressGL(TS(TextureStageState::AddressV)))};
  const GLenum names[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
  for (int i = 0; i < 4; ++i) {
    if (sampler_)
      glSamplerParameteri(sampler_, names[i], params[i]);
    else if (textureName)
      glTexParameteri(GL_TEXTURE_2D, names[i], params[i]);
  }
}

void GLDevice::SetTransform(Transform which, const Matrix& m) {
  const uint32_t i = static_cast<uint32_t>(which);
  if (i >= 3 || std::memcmp(&transforms_[i], &m, sizeof m) == 0) return;
  MakeCurrent();
  FlushWorld();
  transforms_[i] = m;
  matricesDirty_ = true;
  if (which == Transform::View) lightsDirty_ = true;  // lights are given in world space
}

Matrix GLDevice::GetTransform(Transform which) const {
  const uint32_t i = static_cast<uint32_t>(which);
  if (i < 3) return transforms_[i];
  Matrix identity;
  MatrixIdentity(&identity);
  return identity;
}

void GLDevice::SetLight(uint32_t index, const Light& light) {
  MakeCurrent();
  FlushWorld();
  lights_[index] = light;
  lightsDirty_ = true;
}

void GLDevice::LightEnable(uint32_t index, bool enable) {
  MakeCurrent();
  FlushWorld();
  lightOn_[index] = enable;
  lightsDirty_ = true;
}

void GLDevice::SetMaterial(const Material& material) {
  if (std::memcmp(&material_, &material, sizeof material) == 0) return;
  MakeCurrent();
  FlushWorld();
  material_ = material;
  materialDirty_ = true;
}

// Needs the view (with the eye-space flip) on the model-view stack: GL turns
// light positions and directions into eye space as they are given.
void GLDevice::UploadLights() {
  int slot = 0;
  for (const auto& [index, on] : lightOn_) {
    if (!on || slot >= maxLights_) continue;
    auto it = lights_.find(index);
    const Light light = it == lights_.end() ? Light{} : it->second;  // never set: white, along +z
    const GLenum l = GL_LIGHT0 + static_cast<GLenum>(slot++);
    float c[4];
    ValueFloats(light.diffuse, c);
    glLightfv(l, GL_DIFFUSE, c);
    ValueFloats(light.specular, c);
    glLightfv(l, GL_SPECULAR, c);
    ValueFloats(light.ambient, c);
    glLightfv(l, GL_AMBIENT, c);
    if (light.type == LightType::Directional) {
      // GL wants the direction towards the light.
      const float pos[4] = {-light.direction.x, -light.direction.y, -light.direction.z, 0.0f};
      glLightfv(l, GL_POSITION, pos);
      glLightf(l, GL_SPOT_CUTOFF, 180.0f);
      glLightf(l, GL_CONSTANT_ATTENUATION, 1.0f);
      glLightf(l, GL_LINEAR_ATTENUATION, 0.0f);
      glLightf(l, GL_QUADRATIC_ATTENUATION, 0.0f);
    } else {
      const float pos[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
      glLightfv(l, GL_POSITION, pos);
      const bool noAttenuation = light.attenuation0 == 0 && light.attenuation1 == 0 && light.attenuation2 == 0;
      glLightf(l, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : light.attenuation0);
      glLightf(l, GL_LINEAR_ATTENUATION, light.attenuation1);
      glLightf(l, GL_QUADRATIC_ATTENUATION, light.attenuation2);
      if (light.type == LightType::Spot) {
        const float dir[3] = {light.direction.x, light.direction.y, light.direction.z};
        glLightfv(l, GL_SPOT_DIRECTION, dir);
        glLightf(l, GL_SPOT_CUTOFF, std::clamp(light.phi * 0.5f * 57.29578f, 0.0f, 90.0f));
        glLightf(l, GL_SPOT_EXPONENT, std::clamp(light.falloff, 0.0f, 128.0f));
      } else {
        glLightf(l, GL_SPOT_CUTOFF, 180.0f);
      }
    }
    glEnable(l);
  }
  for (; slot < maxLights_; ++slot) glDisable(GL_LIGHT0 + static_cast<GLenum>(slot));
  lightsDirty_ = false;
}

void GLDevice::UploadMaterial() {
  float c[4];
  ValueFloats(material_.diffuse, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
  ValueFloats(material_.ambient, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  const ColorValue none{0, 0, 0, 0};
  ValueFloats(RS(RenderState::SpecularEnable) ? material_.specular : none, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
  ValueFloats(material_.emissive, c);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material_.power, 0.0f, 128.0f));
  materialDirty_ = false;
}

void GLDevice::Prepare(Pass pass, bool colorMaterial, const Snapshot& state) {
  const bool screen = pass == Pass::Screen;
  const bool wasScreen = pass_ == Pass::Screen;
  const bool switched = screen != wasScreen || pass_ == Pass::None;
  pass_ = pass;
  ApplySnapshot(state);
  if (screen) {
    if (switched) {
      LoadMatrix(GL_PROJECTION, ScreenProjection());
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glDisable(GL_LIGHTING);
      glDisable(GL_FOG);
      // Pre-transformed depth is used as given, never clipped.
      if (depthClamp_) glEnable(GL_DEPTH_CLAMP);
    }
  } else {
    if (switched || matricesDirty_ || lightsDirty_) {
      const Matrix view = Multiply(transforms_[1], FlipZ());
      if (lightsDirty_) {
        LoadMatrix(GL_MODELVIEW, view);
        UploadLights();
      }
      LoadMatrix(GL_MODELVIEW, Multiply(transforms_[0], view));
      LoadMatrix(GL_PROJECTION, Multiply(Multiply(FlipZ(), transforms_[2]), ClipCorrection()));
      matricesDirty_ = false;
    }
    if (switched) {
      if (depthClamp_) glDisable(GL_DEPTH_CLAMP);
      RS(RenderState::Lighting) ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
      ApplyFogEnable();
    }
  }
  // Lit coloured vertices take their colour as the diffuse material. GL keeps
  // what colour-material wrote in the material, so it is set again afterwards.
  const bool wantColorMaterial = colorMaterial && pass == Pass::World && RS(RenderState::Lighting) != 0;
  if (wantColorMaterial != colorMaterialOn_) {
    wantColorMaterial ? glEnable(GL_COLOR_MATERIAL) : glDisable(GL_COLOR_MATERIAL);
    if (!wantColorMaterial) materialDirty_ = true;
    colorMaterialOn_ = wantColorMaterial;
  }
  if (materialDirty_ && pass != Pass::Screen && RS(RenderState::Lighting)) UploadMaterial();
  BindTexture(state.texture);
}

void GLDevice::BindTextureName(GLuint name) {
  if (name != boundTexture_) {
    glBindTexture(GL_TEXTURE_2D, name);
    boundTexture_ = name;
    if (!sampler_) samplerDirty_ = true;
  }
}

void GLDevice::BindTexture(TextureId texture) {
  auto it = textures_.find(texture);
  BindTextureName(it == textures_.end() ? whiteTexture_ : it->second.name);
  if (samplerDirty_) {
    ApplySampler(boundTexture_);
    samplerDirty_ = false;
  }
}

void GLDevice::Flush() {
  if (batch_.pass == Pass::None) return;
  const GLenum mode =
      batch_.shape == Shape::Triangles ? GL_TRIANGLES : batch_.shape == Shape::Lines ? GL_LINES : GL_POINTS;
  glEnableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  if (batch_.pass == Pass::Screen) {
    Prepare(Pass::Screen, false, batch_.state);
    const ScreenVertex* base = batch_.screen.data();
    glVertexPointer(4, GL_FLOAT, sizeof(ScreenVertex), &base->x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(ScreenVertex), &base->color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ScreenVertex), &base->u);
    glDrawArrays(mode, 0, static_cast<GLsizei>(batch_.screen.size()));
  } else {
    Prepare(Pass::World, true, batch_.state);
    // No normal: lights add nothing, only ambient and emissive light these.
    glNormal3f(0.0f, 0.0f, 0.0f);
    const Vertex3D* base = batch_.world.data();
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex3D), &base->x);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex3D), &base->color);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex3D), &base->u);
    glDrawArrays(mode, 0, static_cast<GLsizei>(batch_.world.size()));
  }
  batch_.pass = Pass::None;
  batch_.screen.clear();
  batch_.world.clear();
}

void GLDevice::DrawPrimitive2D(Primitive type, uint32_t count, const Vertex2D* vertices) {
  const uint32_t n = PrimitiveVertexCount(type, count);
  if (n == 0 || !vertices) return;
  MakeCurrent();
  const Shape shape = ShapeOf(type);
  if (batch_.pass != Pass::Screen || batch_.shape != shape || !(batch_.state == want_) || batch_.size() > 16384) {
    Flush();
    batch_.pass = Pass::Screen;
    batch_.shape = shape;
    batch_.state = want_;
  }
  AppendAsList(batch_.screen, type, n, [vertices](uint32_t i) {
    const Vertex2D& v = vertices[i];
    const float w = (v.rhw > 0.0f && std::isfinite(v.rhw)) ? 1.0f / v.rhw : 1.0f;
    return ScreenVertex{v.x * w, v.y * w, v.z * w, w, v.color, v.u, v.v};
  });
}

void GLDevice::DrawPrimitive3D(Primitive type, uint32_t count, const Vertex3D* vertices) {
  const uint32_t n = PrimitiveVertexCount(type, count);
  if (n == 0 || !vertices) return;
  MakeCurrent();
  const Shape shape = ShapeOf(type);
  if (batch_.pass != Pass::World || batch_.shape != shape || !(batch_.state == want_) || batch_.size() > 16384) {
    Flush();
    batch_.pass = Pass::World;
    batch_.shape = shape;
    batch_.state = want_;
  }
  AppendAsList(batch_.world, type, n, [vertices](uint32_t i) { return vertices[i]; });
}

MeshId GLDevice::CreateMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices,
                            const std::vector<MeshSubset>& subsets) {
  if (vertices.empty() || indices.empty()) return 0;
  for (uint32_t i : indices)
    if (i >= vertices.size()) return 0;
  for (const MeshSubset& s : subsets)
    if (static_cast<uint64_t>(s.firstIndex) + s.indexCount > indices.size()) return 0;
  MakeCurrent();
  GLMesh mesh;
  mesh.subsets = subsets;
  glGenBuffers(1, &mesh.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &mesh.indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  CheckErrors("CreateMesh");
  const MeshId id = nextId_++;
  meshes_[id] = std::move(mesh);
  return id;
}

void GLDevice::DrawMeshSubset(MeshId mesh, uint32_t subset) {
  auto it = meshes_.find(mesh);
  if (it == meshes_.end() || subset >= it->second.subsets.size()) return;
  const MeshSubset& s = it->second.subsets[subset];
  if (s.indexCount == 0) return;
  MakeCurrent();
  Flush();
  Prepare(Pass::Mesh, false, want_);
  // Meshes carry no colour: unlit they are white.
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, it->second.vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, it->second.indexBuffer);
  glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, x)));
  glNormalPointer(GL_FLOAT, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, nx)));
  glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, u)));
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(s.firstIndex) * sizeof(uint32_t)));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void GLDevice::ReleaseMesh(MeshId mesh) {
  auto it = meshes_.find(mesh);
  if (it == meshes_.end()) return;
  MakeCurrent();
  glDeleteBuffers(1, &it->second.vertexBuffer);
  glDeleteBuffers(1, &it->second.indexBuffer);
  meshes_.erase(it);
}

TextureId GLDevice::AddTexture(const GLTexture& t) {
  const TextureId id = nextId_++;
  textures_[id] = t;
  return id;
}

TextureId GLDevice::CreateTexture(int width, int height, const uint8_t* rgba, bool mipmaps) {
  if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) return 0;
  MakeCurrent();
  std::vector<uint8_t> blank;
  if (!rgba) {
    blank.assign(static_cast<size_t>(width) * height * 4, 0);
    rgba = blank.data();
  }
  GLTexture t;
  t.width = width;
  t.height = height;
  glGenTextures(1, &t.name);
  BindTextureName(t.name);
  samplerDirty_ = true;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GLint levels = 0;
  if (mipmaps) {
    const auto chain = PointMipChain(width, height, rgba);
    int w = width, h = height;
    for (const auto& level : chain) {
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
      ++levels;
      glTexImage2D(GL_TEXTURE_2D, levels, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    }
  }
  // A texture without a chain stays complete under any mip filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
  CheckErrors("CreateTexture");
  return AddTexture(t);
}

TextureId GLDevice::CreateRenderTarget(int width, int height) {
  if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_) return 0;
  MakeCurrent();
  GLTexture t;
  t.width = width;
  t.height = height;
  t.renderTarget = true;
  glGenTextures(1, &t.name);
  BindTextureName(t.name);
  samplerDirty_ = true;
  // The back buffer's format: no alpha, so copies of the picture sample opaque.
  std::vector<uint8_t> black(static_cast<size_t>(width) * height * 4, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  CheckErrors("CreateRenderTarget");
  return AddTexture(t);
}

void GLDevice::ReleaseTexture(TextureId texture) {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  MakeCurrent();
  Flush();
  if (boundTexture_ == it->second.name) boundTexture_ = ~0u;
  glDeleteTextures(1, &it->second.name);
  textures_.erase(it);
}

bool GLDevice::TextureSize(TextureId texture, int& width, int& height) const {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return false;
  width = it->second.width;
  height = it->second.height;
  return true;
}

void GLDevice::FillTexture(TextureId texture, Color color) {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  MakeCurrent();
  Flush();
  const GLTexture& t = it->second;
  std::vector<uint8_t> px(static_cast<size_t>(t.width) * t.height * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(color >> 16);
    px[i + 1] = static_cast<uint8_t>(color >> 8);
    px[i + 2] = static_cast<uint8_t>(color);
    px[i + 3] = static_cast<uint8_t>(color >> 24);
  }
  BindTextureName(t.name);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  CheckErrors("FillTexture");
}

void GLDevice::CopyBackBuffer(const Rect& source, TextureId target, int dstX, int dstY) {
  auto it = textures_.find(target);
  if (it == textures_.end()) return;
  const GLTexture& t = it->second;
  // Clip to both the picture and the texture; what falls outside is not copied.
  int sx = source.left, sy = source.top, w = source.right - source.left, h = source.bottom - source.top;
  int dx = dstX, dy = dstY;
  auto clip = [](int& s, int& d, int sourceLimit, int destLimit, int& extent) {
    const int shift = std::max({0, -s, -d});
    s += shift;
    d += shift;
    extent = std::min({extent - shift, sourceLimit - s, destLimit - d});
  };
  clip(sx, dx, kWidth, t.width, w);
  clip(sy, dy, kHeight, t.height, h);
  if (w <= 0 || h <= 0) return;
  MakeCurrent();
  Flush();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  BindTextureName(t.name);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, sx, sy, w, h);
  CheckErrors("CopyBackBuffer");
}

void GLDevice::ReadBackBuffer(std::vector<uint8_t>& rgba) {
  MakeCurrent();
  Flush();
  rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  CheckErrors("ReadBackBuffer");
}

std::unique_ptr<Device> Finish(std::unique_ptr<GLDevice> device, std::string* error) {
  if (!device->Init(error)) return nullptr;
  return device;
}

// Starts SDL video for a device that never shows anything: SDL's offscreen
// driver (EGL, no display needed) unless the caller chose a driver or video is
// already running.
int InitOffscreenVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_getenv("SDL_VIDEODRIVER")) return SDL_InitSubSystem(SDL_INIT_VIDEO);
  const char* previous = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const std::string saved = previous ? previous : "";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  int result = SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, previous ? saved.c_str() : nullptr);
  if (result != 0) result = SDL_InitSubSystem(SDL_INIT_VIDEO);  // no offscreen driver in this SDL
  return result;
}

}  // namespace

std::unique_ptr<Device> CreateGLDevice(SDL_Window* window, std::string* error) {
  if (!window) {
    if (error) *error = "there is no window to draw into";
    return nullptr;
  }
  return Finish(std::make_unique<GLDevice>(window, false), error);
}

void LimitSoftwareRasteriserThreads() {
  if (getenv("LP_NUM_THREADS")) return;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

std::unique_ptr<Device> CreateOffscreenGLDevice(std::string* error, OffscreenPresent present) {
  LimitSoftwareRasteriserThreads();
  if (InitOffscreenVideo() != 0) {
    if (error) *error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_Window* window = SDL_CreateWindow("nimbrel offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                        kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    if (error) *error = std::string("cannot create a hidden OpenGL window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The device owns the window from here on and frees it on failure too.
  auto device = std::make_unique<GLDevice>(window, true);
  if (!device->Init(error)) return nullptr;
  if (present.width > 0 && present.height > 0 && !device->InitPresentTarget(present.width, present.height, error))
    return nullptr;
  return device;
}

PresentRect LetterboxRect(int drawableWidth, int drawableHeight) {
  int w = drawableWidth, h = drawableWidth * 3 / 4;
  if (h > drawableHeight) {
    h = drawableHeight;
    w = drawableHeight * 4 / 3;
  }
  return {(drawableWidth - w) / 2, (drawableHeight - h) / 2, w, h};
}

uint32_t GLDeviceErrorCount(const Device& device) {
  const auto* gl = dynamic_cast<const GLDevice*>(&device);
  return gl ? gl->ErrorCount() : 0;
}

}  // namespace nimbrel
