// The device on OpenGL 3.3 core or OpenGL ES 3.0, with shaders generated per
// state combination. The picture is drawn into a framebuffer object of 640x480
// times the internal scale, whose row 0 is the top row of the screen: screen y
// goes straight to framebuffer y, so reads and copies into textures need no
// flipping and only Present turns the picture over. Screen coordinates put
// pixel centres on whole numbers, which is half a pixel off GL's centres; both
// projections below add that half pixel.
//
// Callers speak 640x480 throughout. Both projections end in clip space, so a
// larger framebuffer and viewport draw the same picture finer; back-buffer
// copies, render targets (stored at the same multiple of their size) and reads
// scale their rectangles here.
//
// The lighting, fog and texture-stage maths follow the classic fixed pipeline
// step by step (per-vertex lighting with a local viewer, specular added after
// texturing, fog last, then the alpha test), so pictures match the device this
// one replaced.
#include "platform/gl/gl_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/gl/cpu_present.h"
#include "platform/gl/gl_api.h"
#include "platform/platform.h"

namespace nimbrel {

namespace {

using namespace gfx;

constexpr int kWidth = kBackBufferWidth;
constexpr int kHeight = kBackBufferHeight;
constexpr int kMaxLights = 8;

// What kind of vertices a draw has.
enum class Pass : uint32_t { None, Screen, World, Mesh };

struct GLTexture {
  GLuint name = 0;
  int width = 0, height = 0;
  bool renderTarget = false;
  bool wantsMips = false;  // created with mipmaps: the chain is built when first sampled
  bool mipsBuilt = false;
  int scale = 1;  // stored at this multiple of its size: render targets follow the picture
};

struct GLMesh {
  GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
  GLuint instancedArray = 0;  // the same buffers plus the instance stream, made on first use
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

// Appends a primitive as a plain list. Each triangle keeps its winding (strips
// alternate), and the vertex that leads it in the caller's primitive (flat
// shading takes its colour) goes last, where GL takes the flat colour from on
// every context.
template <typename V, typename Convert>
void AppendAsList(std::vector<V>& out, Primitive type, uint32_t n, bool flat, Convert&& convert) {
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
    out.push_back(convert(b));
    out.push_back(convert(c));
    out.push_back(convert(a));
  };
  auto line = [&](uint32_t a, uint32_t b) {
    out.push_back(convert(flat ? b : a));
    out.push_back(convert(flat ? a : b));
  };
  switch (type) {
    case Primitive::TriangleStrip:
      for (uint32_t i = 0; i + 2 < n; ++i) triangle(i, i % 2 ? i + 2 : i + 1, i % 2 ? i + 1 : i + 2);
      break;
    case Primitive::TriangleFan:
      // The rim vertex leads, as it does in a drawn fan.
      for (uint32_t i = 1; i + 1 < n; ++i) triangle(i, i + 1, 0);
      break;
    case Primitive::TriangleList:
      for (uint32_t i = 0; i + 2 < n; i += 3) triangle(i, i + 1, i + 2);
      break;
    case Primitive::LineStrip:
      for (uint32_t i = 0; i + 1 < n; ++i) line(i, i + 1);
      break;
    case Primitive::LineList:
      for (uint32_t i = 0; i + 1 < n; i += 2) line(i, i + 1);
      break;
    case Primitive::PointList:
      for (uint32_t i = 0; i < n; ++i) out.push_back(convert(i));
      break;
  }
}

// At 640x480 a triangle covers the pixels whose centres it holds, so a quad from
// x = 10 to x = 20 shows pixels 10 to 19 whole. Drawn larger, the same quad
// would run from the middle of pixel 10 to the middle of pixel 20, and show half
// a texel of its neighbour in the texture. Moved up and left by half a pixel it
// covers pixels 10 to 19 whole again; its texture coordinates move back by the
// same half pixel, so every texel stays where it is drawn at 640x480.
void SnapTrianglesToPixels(ScreenVertex* v, size_t count) {
  for (size_t i = 0; i + 2 < count; i += 3) {
    ScreenVertex* t = v + i;
    float x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      x[k] = t[k].x / t[k].w;
      y[k] = t[k].y / t[k].w;
    }
    const float e1x = x[1] - x[0], e1y = y[1] - y[0], e2x = x[2] - x[0], e2y = y[2] - y[0];
    const float det = e1x * e2y - e2x * e1y;
    float du = 0.0f, dv = 0.0f;  // how much u and v change over the half-pixel step
    if (std::fabs(det) > 1e-6f) {
      auto step = [&](float a0, float a1, float a2) {
        const float d1 = a1 - a0, d2 = a2 - a0;
        const float ddx = (d1 * e2y - d2 * e1y) / det, ddy = (d2 * e1x - d1 * e2x) / det;
        return 0.5f * (ddx + ddy);
      };
      du = step(t[0].u, t[1].u, t[2].u);
      dv = step(t[0].v, t[1].v, t[2].v);
    }
    for (int k = 0; k < 3; ++k) {
      t[k].x = (x[k] - 0.5f) * t[k].w;
      t[k].y = (y[k] - 0.5f) * t[k].w;
      t[k].u -= du;
      t[k].v -= dv;
    }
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

GLenum AddressGL(uint32_t a) {
  switch (static_cast<TextureAddress>(a)) {
    case TextureAddress::Wrap: return GL_REPEAT;
    case TextureAddress::Mirror: return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp: return GL_CLAMP_TO_EDGE;
  }
  return GL_REPEAT;
}

GLuint NewRenderbuffer(GLenum format, int width, int height) {
  GLuint name = 0;
  glGenRenderbuffers(1, &name);
  glBindRenderbuffer(GL_RENDERBUFFER, name);
  glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
  return name;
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

// Turns a left-handed eye space (+z ahead) into GL's (-z ahead), so that the
// fog distance and the specular viewer work as in GL. Applied after the view
// and undone before the projection.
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

// ---- Shader variants -------------------------------------------------------

// Everything that changes the code of a draw's programs, packed in one word.
struct VariantKey {
  uint32_t pass = 0;         // Pass
  uint32_t lights = 0;       // lit: directional or other lights in use (0..8), 0 = unlit
  bool localLights = false;  // a point or spot light among them
  bool specular = false;
  uint32_t fog = 0;          // FogMode, 0 = none
  bool tableFog = false;
  bool textured = false;
  bool flat = false;
  uint32_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
  uint32_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
  uint32_t alphaFunc = 0;    // CompareFunc, 0 = no alpha test
  bool instanced = false;    // meshes: each instance brings its own transform and alpha

  uint64_t Pack() const {
    uint64_t k = 0;
    auto put = [&k](uint64_t v, int bits) { k = (k << bits) | (v & ((1ull << bits) - 1)); };
    put(instanced, 1);
    put(pass, 2);
    put(lights, 4);
    put(localLights, 1);
    put(specular, 1);
    put(fog, 2);
    put(tableFog, 1);
    put(textured, 1);
    put(flat, 1);
    put(colorOp, 3);
    put(colorArg1, 2);
    put(colorArg2, 2);
    put(alphaOp, 3);
    put(alphaArg1, 2);
    put(alphaArg2, 2);
    put(alphaFunc, 4);
    return k;
  }
};

// The uniform block every program shares (std140 layout).
struct FrameBlock {
  float worldView[16];     // world * view, eye space with -z ahead
  float invWorldView[16];  // its inverse: normals go to eye space as n * inverse
  float projection[16];    // the caller's projection with the clip correction
  float sceneAmbient[4];
  float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
  float fog[4];  // start, end, density, 1 / (end - start)
  float fogColor[4];
  float misc[4];  // shininess, alpha reference, point size
  float lightPos[kMaxLights][4];  // eye space; w = 0: the direction towards the light
  float lightDiffuse[kMaxLights][4];
  float lightSpecular[kMaxLights][4];
  float lightAmbient[kMaxLights][4];
  float lightAtten[kMaxLights][4];  // constant, linear, quadratic, range
  float lightSpot[kMaxLights][4];   // eye-space direction, cosine of the cut-off (-2: none)
  float lightSpotExp[kMaxLights][4];
};

constexpr const char* kCommonSource = R"(
layout(std140) uniform Frame {
  mat4 u_worldView;
  mat4 u_invWorldView;
  mat4 u_projection;
  vec4 u_sceneAmbient;
  vec4 u_matDiffuse, u_matAmbient, u_matSpecular, u_matEmissive;
  vec4 u_fog;
  vec4 u_fogColor;
  vec4 u_misc;
  vec4 u_lightPos[8];
  vec4 u_lightDiffuse[8];
  vec4 u_lightSpecular[8];
  vec4 u_lightAmbient[8];
  vec4 u_lightAtten[8];
  vec4 u_lightSpot[8];
  vec4 u_lightSpotExp[8];
};
float FogFactor(float d) {
#if FOG == 3
  return clamp((u_fog.y - d) * u_fog.w, 0.0, 1.0);
#elif FOG == 1
  return clamp(exp(-u_fog.z * d), 0.0, 1.0);
#elif FOG == 2
  float e = u_fog.z * d;
  return clamp(exp(-e * e), 0.0, 1.0);
#else
  return 1.0;
#endif
}
)";

constexpr const char* kVertexSource = R"(
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec3 a_normal;
#if INSTANCED
layout(location = 4) in mat4 a_worldView;
layout(location = 8) in mat4 a_invWorldView;
layout(location = 12) in float a_alpha;
#define WORLD_VIEW a_worldView
#define INV_WORLD_VIEW a_invWorldView
#else
#define WORLD_VIEW u_worldView
#define INV_WORLD_VIEW u_invWorldView
#endif
SHADE out vec4 v_color;
#if SPECULAR
SHADE out vec3 v_specular;
#endif
out vec2 v_uv;
#if FOG
out float v_fog;
#endif
void main() {
  v_uv = a_uv;
  gl_PointSize = u_misc.z;  // one pixel of the 640x480 picture
#if PASS == 1
  // Screen pixels (centres on whole numbers), depth 0..1, to clip space.
  gl_Position = vec4(a_position.x * (2.0 / 640.0) + a_position.w * (1.0 / 640.0 - 1.0),
                     a_position.y * (2.0 / 480.0) + a_position.w * (1.0 / 480.0 - 1.0),
                     a_position.z * 2.0 - a_position.w, a_position.w);
  v_color = a_color.bgra;
#else
  vec4 eye = WORLD_VIEW * vec4(a_position.xyz, 1.0);
  gl_Position = u_projection * eye;
#if PASS == 2
  vec4 vertexColor = a_color.bgra;
  vec3 normal = vec3(0.0);
#else
  vec4 vertexColor = vec4(1.0);
  vec3 normal = (vec4(a_normal, 0.0) * INV_WORLD_VIEW).xyz;
#endif
#if LIT
#if PASS == 2
  vec4 diffuse = vertexColor;  // lit coloured vertices: the colour is the diffuse material
#elif INSTANCED
  vec4 diffuse = vec4(u_matDiffuse.rgb, a_alpha);
#else
  vec4 diffuse = u_matDiffuse;
#endif
  vec3 lit = u_matEmissive.rgb + u_matAmbient.rgb * u_sceneAmbient.rgb;
  vec3 spec = vec3(0.0);
  vec3 toEye = normalize(-eye.xyz);
  for (int i = 0; i < LIGHTS; ++i) {
    vec3 l = u_lightPos[i].xyz;
    float att = 1.0;
#if LOCAL_LIGHTS
    if (u_lightPos[i].w != 0.0) {
      vec3 d = u_lightPos[i].xyz - eye.xyz;
      float dist = length(d);
      l = d;
      att = 1.0 / (u_lightAtten[i].x + u_lightAtten[i].y * dist + u_lightAtten[i].z * dist * dist);
      if (u_lightSpot[i].w > -1.5) {
        float c = dot(normalize(-d), normalize(u_lightSpot[i].xyz));
        att *= c >= u_lightSpot[i].w ? pow(max(c, 0.0), u_lightSpotExp[i].x) : 0.0;
      }
    }
#endif
    l = normalize(l);
    float nl = max(dot(normal, l), 0.0);
    lit += att * (u_matAmbient.rgb * u_lightAmbient[i].rgb + nl * diffuse.rgb * u_lightDiffuse[i].rgb);
#if SPECULAR
    if (nl > 0.0) {
      float nh = max(dot(normal, normalize(l + toEye)), 0.0);
      float f = u_misc.x == 0.0 ? 1.0 : pow(nh, u_misc.x);
      spec += att * f * u_matSpecular.rgb * u_lightSpecular[i].rgb;
    }
#endif
  }
  v_color = vec4(clamp(lit, 0.0, 1.0), clamp(diffuse.a, 0.0, 1.0));
#if SPECULAR
  v_specular = clamp(spec, 0.0, 1.0);
#endif
#else
  v_color = vertexColor;
#if SPECULAR
  v_specular = vec3(0.0);
#endif
#endif
#if FOG && !TABLE_FOG
  v_fog = FogFactor(abs(eye.z));
#elif FOG
  v_fog = abs(eye.z);
#endif
#endif
}
)";

constexpr const char* kFragmentSource = R"(
SHADE in vec4 v_color;
#if SPECULAR
SHADE in vec3 v_specular;
#endif
in vec2 v_uv;
#if FOG
in float v_fog;
#endif
uniform sampler2D u_texture;
layout(location = 0) out vec4 o_color;
vec4 Arg(int which, vec4 diffuse, vec4 texel) { return which == 2 ? texel : diffuse; }
vec4 Op(int op, vec4 a, vec4 b) {
  if (op == 3) return b;                        // select arg 2
  if (op == 4) return a * b;                    // modulate
  if (op == 5) return clamp(a * b * 2.0, 0.0, 1.0);
  if (op == 6) return clamp(a + b, 0.0, 1.0);   // add
  return a;                                     // select arg 1
}
void main() {
  vec4 diffuse = v_color;
#if TEXTURED
  vec4 texel = texture(u_texture, v_uv);
#else
  vec4 texel = vec4(1.0);  // no texture samples opaque white
#endif
#if COLOR_OP == 1
  vec4 color = diffuse;  // the stage is off: the diffuse colour passes, alpha too
#else
  vec4 color = vec4(Op(COLOR_OP, Arg(COLOR_ARG1, diffuse, texel), Arg(COLOR_ARG2, diffuse, texel)).rgb,
                    ALPHA_OP == 1 ? diffuse.a : Op(ALPHA_OP, Arg(ALPHA_ARG1, diffuse, texel), Arg(ALPHA_ARG2, diffuse, texel)).a);
#endif
#if SPECULAR
  color.rgb = clamp(color.rgb + v_specular, 0.0, 1.0);
#endif
#if FOG && TABLE_FOG
  color.rgb = mix(u_fogColor.rgb, color.rgb, FogFactor(v_fog));
#elif FOG
  color.rgb = mix(u_fogColor.rgb, color.rgb, v_fog);
#endif
#if ALPHA_FUNC
  float a = color.a, ref = u_misc.y;
#if ALPHA_FUNC == 1
  discard;
#elif ALPHA_FUNC == 2
  if (!(a < ref)) discard;
#elif ALPHA_FUNC == 3
  if (!(a == ref)) discard;
#elif ALPHA_FUNC == 4
  if (!(a <= ref)) discard;
#elif ALPHA_FUNC == 5
  if (!(a > ref)) discard;
#elif ALPHA_FUNC == 6
  if (!(a != ref)) discard;
#elif ALPHA_FUNC == 7
  if (!(a >= ref)) discard;
#endif
#endif
  o_color = color;
}
)";

// Copies one mip level from the level above: every second texel, as the chain
// built on the CPU would.
constexpr const char* kMipVertexSource = R"(
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
constexpr const char* kMipFragmentSource = R"(
uniform sampler2D u_texture;  // its base level is the level above the one drawn
layout(location = 0) out vec4 o_color;
void main() {
  ivec2 size = textureSize(u_texture, 0);
  ivec2 p = min(ivec2(gl_FragCoord.xy) * 2, size - 1);
  o_color = texelFetch(u_texture, p, 0);
}
)";

// Shows the picture in the target: one quad over the picture's rectangle
// (u_rect: its left, top, right and bottom in clip space), row 0 of the
// picture at the top. On a software rasteriser a sampled quad costs less than
// a framebuffer blit, which converts formats and scales in a general path.
constexpr const char* kPresentVertexSource = R"(
uniform vec4 u_rect;
out vec2 v_uv;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  v_uv = c;
  gl_Position = vec4(mix(u_rect.xy, u_rect.zw, c), 0.0, 1.0);
}
)";
constexpr const char* kPresentFragmentSource = R"(
uniform sampler2D u_texture;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(texture(u_texture, v_uv).rgb, 1.0); }
)";

// ---- The device ------------------------------------------------------------

class GLDevice final : public Device {
 public:
  GLDevice(SDL_Window* window, bool ownsWindow) : window_(window), ownsWindow_(ownsWindow) {}
  ~GLDevice() override;

  bool Init(GLApi api, int presentWidth, int presentHeight, GLPresentPath path, std::string* error);
  GLPresentPath PresentPath() const { return cpuPresent_ ? GLPresentPath::Cpu : GLPresentPath::OpenGL; }
  uint32_t ErrorCount() const { return errorCount_; }
  const GLContextInfo& Context() const { return context_info_; }
  bool ReadPresent(std::vector<uint8_t>& rgba, int& width, int& height);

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
  void SetTexture(TextureId texture) override {
    if (want_.texture != texture) ++counters_.stateChanges;
    want_.texture = texture;
  }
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
  void DrawMeshInstances(MeshId mesh, uint32_t subset, const Material& material, const MeshInstance* instances,
                         uint32_t count) override;
  void ReleaseMesh(MeshId mesh) override;
  TextureId CreateTexture(int width, int height, const uint8_t* rgba, bool mipmaps) override;
  TextureId CreateRenderTarget(int width, int height) override;
  void ReleaseTexture(TextureId texture) override;
  bool TextureSize(TextureId texture, int& width, int& height) const override;
  void FillTexture(TextureId texture, Color color) override;
  void CopyBackBuffer(const Rect& source, TextureId target, int dstX, int dstY) override;
  void ReadBackBuffer(std::vector<uint8_t>& rgba) override;
  void ReadPicture(std::vector<uint8_t>& rgba, int& width, int& height) override;
  void SetPresentSettings(const PresentSettings& s) override;
  PresentSettings GetPresentSettings() const override { return present_; }
  FrameCounters Counters() const override { return counters_; }

 private:
  struct Program {
    GLuint name = 0;
  };

  uint32_t RS(const Snapshot& s, RenderState r) const { return s.rs[static_cast<size_t>(r)]; }
  uint32_t TS(const Snapshot& s, TextureStageState t) const { return s.ts[static_cast<size_t>(t)]; }
  void MakeCurrent();
  void CheckErrors(const char* where);
  void ClearDepth(float z);
  GLuint Compile(GLenum type, const std::string& defines, const char* body, std::string* log);
  GLuint Link(const std::string& defines, const char* vertex, const char* fragment, std::string* log);
  VariantKey KeyFor(Pass pass, const Snapshot& s) const;
  const Program* ProgramFor(const VariantKey& key);
  void WarmPrograms();
  void WarmInstancedTwin(const VariantKey& key);
  bool WantsPipelineWarmUp() const;
  void WarmPipelines();
  void StreamInstances(GLMesh& mesh, const MeshInstance* instances, uint32_t count);
  void ApplyFixedState(const Snapshot& s);
  void ApplySampler(const Snapshot& s);
  void UpdateBlock(Pass pass, const Snapshot& s);
  void Prepare(Pass pass, const Snapshot& s);
  void Flush();
  void FlushWorld() {
    if (batch_.pass == Pass::World) Flush();
  }
  void BindTexture(TextureId texture, const Snapshot& s);
  void BuildMips(GLTexture& t);
  void DrawArrays(GLenum mode, GLuint vertexArray, GLuint buffer, const void* data, size_t bytes, size_t stride,
                  size_t& offset, GLsizei count);
  TextureId AddTexture(const GLTexture& t);
  void PresentInto(GLuint framebuffer, int w, int h);
  bool ChooseCpuPresent(GLPresentPath path);
  bool PresentThroughCpu(SDL_Surface* target);
  int TargetScale(int width, int height) const;
  void FillTarget(const GLTexture& t, Color color);
  bool MakeScene(int scale);
  void Rescale(int scale);
  void ScaleTarget(GLTexture& t);

  SDL_Window* window_ = nullptr;
  bool ownsWindow_ = false;
  SDL_GLContext context_ = nullptr;
  bool es_ = false;
  GLContextInfo context_info_;
  GLuint framebuffer_ = 0, colorTexture_ = 0, depthBuffer_ = 0;
  GLuint copyFramebuffer_ = 0;  // a texture attached for back-buffer copies and mip levels
  GLuint scratchFramebuffer_ = 0;  // a render target read while it moves to a new scale
  GLuint readFramebuffer_ = 0, readColor_ = 0;  // 640x480, for reads of a larger picture
  int scale_ = 1;  // the picture is drawn at 640x480 times this
  GLint maxRenderbufferSize_ = 2048;
  float maxLineWidth_ = 1.0f;
  GLuint presentFramebuffer_ = 0, presentColor_ = 0;  // the offscreen present target
  int presentWidth_ = 0, presentHeight_ = 0;
  bool cpuPresent_ = false;  // the picture is shown through the CPU
  CpuPresenter cpu_;
  SDL_Surface* presentSurface_ = nullptr;  // the offscreen present target, when shown through the CPU
  GLuint sampler_ = 0;
  GLuint uniformBuffer_ = 0;
  GLuint screenArray_ = 0, screenBuffer_ = 0, worldArray_ = 0, worldBuffer_ = 0, emptyArray_ = 0;
  size_t screenOffset_ = 0, worldOffset_ = 0;
  GLuint instanceBuffer_ = 0;  // per-instance transforms and alphas, streamed like the vertices
  size_t instanceOffset_ = 0, instanceCapacity_ = 0;
  std::vector<float> instanceData_;
  size_t uniformOffset_ = 0, uniformAlign_ = 256;
  GLuint mipProgram_ = 0;
  GLuint presentProgram_ = 0;
  GLint presentRect_ = -1;
  GLuint presentNearest_ = 0, presentLinear_ = 0;  // samplers for the sharp and the smooth filter
  GLint maxTextureSize_ = 2048;
  uint32_t errorCount_ = 0;
  PresentSettings present_;
  FrameCounters counters_;
  bool presented_ = false;

  Snapshot want_{};     // as the caller last set them
  Snapshot applied_{};  // the fixed GL state last set (blend, depth, cull)
  bool appliedValid_ = false;
  Matrix transforms_[3]{};
  Material material_{};
  std::map<uint32_t, Light> lights_;
  std::map<uint32_t, bool> lightOn_;

  FrameBlock block_{};
  bool blockDirty_ = true;
  bool matricesDirty_ = true;
  bool lightsDirty_ = true;
  uint32_t activeLights_ = 0;
  bool localLights_ = false;
  uint64_t boundProgramKey_ = ~0ull;
  GLuint boundProgram_ = 0;
  GLuint boundTexture_ = ~0u;
  bool samplerValid_ = false;
  uint32_t samplerState_[5] = {};
  bool blockValid_ = false;  // false: every cached value below is stale
  uint32_t blockAlphaRef_ = ~0u;
  uint32_t blockFog_[4] = {~0u, ~0u, ~0u, ~0u};
  uint32_t blockAmbient_ = ~0u;

  std::unordered_map<uint64_t, Program> programs_;
  uint32_t nextId_ = 1;
  std::map<TextureId, GLTexture> textures_;
  std::map<MeshId, GLMesh> meshes_;
  Batch batch_;
};

constexpr size_t kStreamBytes = size_t{4} << 20;
constexpr size_t kUniformRingBytes = size_t{1} << 20;

GLDevice::~GLDevice() {
  if (context_) {
    MakeCurrent();
    for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
    for (auto& [id, m] : meshes_) {
      glDeleteVertexArrays(1, &m.vertexArray);
      if (m.instancedArray) glDeleteVertexArrays(1, &m.instancedArray);
      glDeleteBuffers(1, &m.vertexBuffer);
      glDeleteBuffers(1, &m.indexBuffer);
    }
    for (auto& [key, p] : programs_) glDeleteProgram(p.name);
    if (mipProgram_) glDeleteProgram(mipProgram_);
    if (presentProgram_) glDeleteProgram(presentProgram_);
    const GLuint samplers[] = {sampler_, presentNearest_, presentLinear_};
    glDeleteSamplers(3, samplers);
    glDeleteTextures(1, &colorTexture_);
    const GLuint arrays[] = {screenArray_, worldArray_, emptyArray_};
    glDeleteVertexArrays(3, arrays);
    const GLuint buffers[] = {screenBuffer_, worldBuffer_, uniformBuffer_, instanceBuffer_};
    glDeleteBuffers(4, buffers);
    const GLuint framebuffers[] = {framebuffer_, copyFramebuffer_, scratchFramebuffer_, presentFramebuffer_,
                                   readFramebuffer_};
    glDeleteFramebuffers(5, framebuffers);
    const GLuint renderbuffers[] = {depthBuffer_, presentColor_, readColor_};
    glDeleteRenderbuffers(3, renderbuffers);
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (presentSurface_) SDL_FreeSurface(presentSurface_);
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

GLuint GLDevice::Compile(GLenum type, const std::string& defines, const char* body, std::string* log) {
  const std::string head = es_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                               : "#version 330 core\n";
  const std::string source = head + defines + kCommonSource + body;
  const char* text = source.c_str();
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetShaderInfoLog(shader, sizeof info - 1, nullptr, info);
    if (log) *log = info;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint GLDevice::Link(const std::string& defines, const char* vertex, const char* fragment, std::string* log) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, defines, vertex, log);
  const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, defines, fragment, log) : 0;
  if (!fs) {
    if (vs) glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[2048] = {};
    glGetProgramInfoLog(program, sizeof info - 1, nullptr, info);
    if (log) *log = info;
    glDeleteProgram(program);
    return 0;
  }
  const GLuint block = glGetUniformBlockIndex(program, "Frame");
  if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, 0);
  glUseProgram(program);
  const GLint sampler = glGetUniformLocation(program, "u_texture");
  if (sampler >= 0) glUniform1i(sampler, 0);
  boundProgram_ = program;
  boundProgramKey_ = ~0ull;
  return program;
}

// Stage operations as the shader numbers them; a select of an unknown argument
// reads the diffuse colour.
uint32_t OpCode(uint32_t op) {
  switch (static_cast<TextureOp>(op)) {
    case TextureOp::Disable: return 1;
    case TextureOp::SelectArg1: return 2;
    case TextureOp::SelectArg2: return 3;
    case TextureOp::Modulate: return 4;
    case TextureOp::Modulate2x: return 5;
    case TextureOp::Add: return 6;
  }
  return 1;
}

VariantKey GLDevice::KeyFor(Pass pass, const Snapshot& s) const {
  VariantKey k;
  k.pass = static_cast<uint32_t>(pass);
  const bool world = pass != Pass::Screen;
  const bool lit = world && RS(s, RenderState::Lighting) != 0;
  // Lit without a light (15) still takes the lit colour: ambient and emissive.
  k.lights = lit ? (activeLights_ ? activeLights_ : 15) : 0;
  k.localLights = lit && localLights_;
  k.specular = lit && activeLights_ > 0 && RS(s, RenderState::SpecularEnable) != 0;
  if (world && RS(s, RenderState::FogEnable)) {
    uint32_t mode = RS(s, RenderState::FogTableMode);
    k.tableFog = mode != static_cast<uint32_t>(FogMode::None);
    if (!k.tableFog) mode = RS(s, RenderState::FogVertexMode);
    k.fog = mode <= static_cast<uint32_t>(FogMode::Linear) ? mode : 0;
    if (!k.fog) k.tableFog = false;
  }
  k.textured = textures_.count(s.texture) != 0;
  k.flat = static_cast<ShadeMode>(RS(s, RenderState::ShadeMode)) == ShadeMode::Flat;
  k.colorOp = OpCode(TS(s, TextureStageState::ColorOp));
  if (k.colorOp != 1) {
    k.colorArg1 = TS(s, TextureStageState::ColorArg1) == 2 ? 2 : 0;
    k.colorArg2 = TS(s, TextureStageState::ColorArg2) == 2 ? 2 : 0;
    k.alphaOp = OpCode(TS(s, TextureStageState::AlphaOp));
    if (k.alphaOp != 1) {
      k.alphaArg1 = TS(s, TextureStageState::AlphaArg1) == 2 ? 2 : 0;
      k.alphaArg2 = TS(s, TextureStageState::AlphaArg2) == 2 ? 2 : 0;
    }
  } else {
    k.alphaOp = 1;
  }
  // Operations that read no texture need none.
  auto reads = [](uint32_t op, uint32_t a1, uint32_t a2) {
    return (op == 2 && a1 == 2) || (op == 3 && a2 == 2) || (op >= 4 && (a1 == 2 || a2 == 2));
  };
  if (!reads(k.colorOp, k.colorArg1, k.colorArg2) && !reads(k.alphaOp, k.alphaArg1, k.alphaArg2)) k.textured = false;
  if (RS(s, RenderState::AlphaTestEnable)) {
    const uint32_t f = RS(s, RenderState::AlphaFunc);
    k.alphaFunc = f >= 1 && f <= 7 ? f : 0;  // Always (or unknown) tests nothing
  }
  return k;
}

const GLDevice::Program* GLDevice::ProgramFor(const VariantKey& key) {
  const uint64_t packed = key.Pack();
  auto it = programs_.find(packed);
  if (it != programs_.end()) return &it->second;
  char defines[512];
  std::snprintf(defines, sizeof defines,
                "#define PASS %u\n#define LIT %d\n#define LIGHTS %u\n#define LOCAL_LIGHTS %d\n#define SPECULAR %d\n#define FOG %u\n"
                "#define TABLE_FOG %d\n#define TEXTURED %d\n#define SHADE %s\n#define COLOR_OP %u\n"
                "#define COLOR_ARG1 %u\n#define COLOR_ARG2 %u\n#define ALPHA_OP %u\n#define ALPHA_ARG1 %u\n"
                "#define ALPHA_ARG2 %u\n#define ALPHA_FUNC %u\n#define INSTANCED %d\n",
                key.pass, key.lights != 0, key.lights == 15 ? 0u : key.lights, key.localLights, key.specular, key.fog, key.tableFog,
                key.textured, key.flat ? "flat" : "smooth", key.colorOp, key.colorArg1, key.colorArg2, key.alphaOp,
                key.alphaArg1, key.alphaArg2, key.alphaFunc, key.instanced);
  // The warm-up at start is meant to cover every variant the game draws with.
  if (presented_) DebugOutput("a shader variant was built during a frame: " + std::to_string(packed));
  std::string log;
  Program p;
  p.name = Link(defines, kVertexSource, kFragmentSource, &log);
  if (!p.name) {
    ++errorCount_;
    DebugOutput("cannot build a shader variant: " + log);
  }
  const Program* made = &programs_.emplace(packed, p).first->second;
  WarmInstancedTwin(key);
  return made;
}

// The variants the game draws with, built before the first frame so that no
// frame waits for a compiler: sprites and text (blended, alpha-tested, with and
// without a texture), the lit and fogged stage and models.
void GLDevice::WarmPrograms() {
  Snapshot s = want_;
  s.texture = 0;
  auto set = [&s](RenderState r, uint32_t v) { s.rs[static_cast<size_t>(r)] = v; };
  auto stage = [&s](TextureStageState t, uint32_t v) { s.ts[static_cast<size_t>(t)] = v; };
  stage(TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
  set(RenderState::AlphaTestEnable, 1);
  set(RenderState::AlphaFunc, static_cast<uint32_t>(CompareFunc::NotEqual));
  const uint32_t savedLights = activeLights_;
  for (uint32_t lights : {0u, 1u, 2u})
    for (uint32_t specular : {0u, 1u})
      for (uint32_t fog : {0u, 1u})
        for (Pass pass : {Pass::Screen, Pass::World, Pass::Mesh})
          for (uint32_t lighting : {0u, 1u}) {
            activeLights_ = lights;
            set(RenderState::SpecularEnable, specular);
            set(RenderState::FogEnable, fog);
            set(RenderState::FogVertexMode, static_cast<uint32_t>(FogMode::Linear));
            set(RenderState::Lighting, lighting);
            for (bool textured : {false, true}) {
              VariantKey k = KeyFor(pass, s);
              k.textured = textured;
              ProgramFor(k);
            }
          }
  activeLights_ = savedLights;
}

// ---- Pipeline warm-up ------------------------------------------------------

// A software rasteriser that generates code per pipeline (llvmpipe) builds it
// on the first draw with each new combination of program, blending, depth
// test and write, texture format and sampler: 25-250 ms each on a cold shader
// cache, 2-6 ms each on a warm one, and all of it on the frames where a scene
// or an effect first appears. These are the combinations the game draws with
// (on top of its baseline: modulated texture stages, the alpha test passing
// non-zero alpha, linear filters); drawing each once into a small target at
// start moves that cost out of play. A combination missing here still draws
// right, it only pays for its code on its first frame.
enum class WarmTexture : uint8_t { None, Image, Target };  // RGBA8 picture, RGB8 render target
constexpr uint32_t kWarmLitNoLight = 15;  // lit without a light: ambient and emissive only

struct WarmDraw {
  Pass pass;
  WarmTexture texture;
  uint32_t lights;  // 0: unlit; kWarmLitNoLight; else that many directional lights
  bool specular, fog;
  BlendFactor src, dest;
  bool zEnable, zWrite;
  TextureAddress address;
  bool instanced = false;  // a mesh drawn once for many placements
};

constexpr BlendFactor kSrcAlpha = BlendFactor::SrcAlpha, kInvSrcAlpha = BlendFactor::InvSrcAlpha,
                      kOne = BlendFactor::One;
constexpr TextureAddress kWrap = TextureAddress::Wrap, kClamp = TextureAddress::Clamp;
constexpr WarmDraw kWarmDraws[] = {
    // Sprites, text and rectangles: alpha-blended, additive, inverting; copies of the picture.
    {Pass::Screen, WarmTexture::Image, 0, false, false, kSrcAlpha, kInvSrcAlpha, false, true, kWrap},
    {Pass::Screen, WarmTexture::Image, 0, false, false, kSrcAlpha, kOne, false, true, kWrap},
    {Pass::Screen, WarmTexture::Image, 0, false, false, BlendFactor::DestColor, BlendFactor::InvDestColor, false, true,
     kWrap},
    {Pass::Screen, WarmTexture::Target, 0, false, false, kSrcAlpha, kInvSrcAlpha, false, true, kWrap},
    {Pass::Screen, WarmTexture::None, 0, false, false, kSrcAlpha, kInvSrcAlpha, true, true, kWrap},
    {Pass::Screen, WarmTexture::None, 0, false, false, kSrcAlpha, kOne, true, true, kWrap},
    // The stage and the models: lit without a light, fogged or not, opaque or additive.
    {Pass::Mesh, WarmTexture::Image, kWarmLitNoLight, false, false, kSrcAlpha, kInvSrcAlpha, true, true, kWrap},
    {Pass::Mesh, WarmTexture::Image, kWarmLitNoLight, false, false, kSrcAlpha, kOne, true, false, kWrap},
    {Pass::Mesh, WarmTexture::Image, kWarmLitNoLight, false, true, kSrcAlpha, kInvSrcAlpha, true, true, kWrap},
    {Pass::Mesh, WarmTexture::None, kWarmLitNoLight, false, true, kSrcAlpha, kInvSrcAlpha, true, true, kWrap},
    // Models under two lights with specular, additive, with and without the depth
    // test, one by one and instanced.
    {Pass::Mesh, WarmTexture::Image, 2, true, false, kSrcAlpha, kOne, false, false, kWrap},
    {Pass::Mesh, WarmTexture::Image, 2, true, false, kSrcAlpha, kOne, true, false, kWrap},
    {Pass::Mesh, WarmTexture::Image, 2, true, false, kSrcAlpha, kOne, false, false, kWrap, true},
    {Pass::Mesh, WarmTexture::Image, 2, true, false, kSrcAlpha, kOne, true, false, kWrap, true},
    // Quads in the scene, among them copies of the picture drawn back into it.
    {Pass::World, WarmTexture::Image, 0, false, true, kSrcAlpha, kInvSrcAlpha, true, true, kWrap},
    {Pass::World, WarmTexture::Image, 0, false, false, kSrcAlpha, kOne, false, false, kWrap},
    {Pass::World, WarmTexture::Target, 0, false, false, kSrcAlpha, kOne, false, false, kClamp},
    {Pass::World, WarmTexture::Target, 0, false, false, kSrcAlpha, kOne, true, false, kClamp},
    {Pass::World, WarmTexture::Target, 0, false, false, kSrcAlpha, kInvSrcAlpha, false, true, kClamp},
    {Pass::World, WarmTexture::None, 0, false, false, kSrcAlpha, kOne, false, false, kWrap},
    {Pass::World, WarmTexture::None, 0, false, false, kSrcAlpha, kOne, true, false, kWrap},
    {Pass::World, WarmTexture::None, 0, false, false, kSrcAlpha, kInvSrcAlpha, false, true, kWrap},
};

// Whether the current context's renderer string names `driver` (Mesa's
// software rasterisers say "llvmpipe" or "softpipe" there).
bool RendererIs(const char* driver) {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return renderer && std::strstr(renderer, driver);
}

// On llvmpipe, where it was measured, only. NIMBREL_GL_WARM_UP=0 or 1 turns it
// off or on for any driver.
bool GLDevice::WantsPipelineWarmUp() const {
  if (const char* env = getenv("NIMBREL_GL_WARM_UP"); env && *env) return std::strcmp(env, "0") != 0;
  return RendererIs("llvmpipe");
}

// Draws each combination once into a target of the picture's formats (the
// formats are part of what the rasteriser builds for), through the same path
// as the game's draws. Everything it touches is put back or marked stale, so
// the first real frame sets its states as on a device that never warmed up.
void GLDevice::WarmPipelines() {
  constexpr int kSize = 8;
  GLuint color = 0, framebuffer = 0;
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kSize, kSize, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  const GLuint depth = NewRenderbuffer(GL_DEPTH_COMPONENT16, kSize, kSize);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

  // Textures and a mesh of their own, under ids the game never gets.
  const uint32_t firstId = nextId_;
  const Snapshot saved = want_;
  const uint32_t savedLights = activeLights_;
  const bool savedLocal = localLights_, savedLightsDirty = lightsDirty_;
  const Matrix savedWorld = transforms_[0];
  const Material savedMaterial = material_;
  const TextureId image = CreateTexture(kSize, kSize, nullptr, false);
  const TextureId target = CreateRenderTarget(kSize, kSize);
  const std::vector<MeshVertex> corners = {{-1, -1, 0.5f, 0, 0, -1, 0, 0}, {3, -1, 0.5f, 0, 0, -1, 1, 0},
                                           {-1, 3, 0.5f, 0, 0, -1, 0, 1}};
  const MeshId mesh = CreateMesh(corners, {0, 1, 2}, {{0, 3}});
  const Vertex2D screen[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {640, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                              {0, 480, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  MeshInstance placements[2];
  for (MeshInstance& p : placements) {
    MatrixIdentity(&p.world);
    p.alpha = 1.0f;
  }
  Vertex3D world[3];
  for (int i = 0; i < 3; ++i) world[i] = {corners[i].x, corners[i].y, corners[i].z, 0xFFFFFFFF, corners[i].u, corners[i].v};

  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);  // making the render target bound the picture's again
  glViewport(0, 0, kSize, kSize);
  auto set = [this](RenderState r, uint32_t v) { want_.rs[static_cast<size_t>(r)] = v; };
  auto stage = [this](TextureStageState t, uint32_t v) { want_.ts[static_cast<size_t>(t)] = v; };
  lightsDirty_ = false;
  localLights_ = false;
  for (const WarmDraw& w : kWarmDraws) {
    want_ = saved;
    stage(TextureStageState::ColorOp, static_cast<uint32_t>(TextureOp::Modulate));
    stage(TextureStageState::AlphaOp, static_cast<uint32_t>(TextureOp::Modulate));
    stage(TextureStageState::MinFilter, static_cast<uint32_t>(TextureFilter::Linear));
    stage(TextureStageState::MagFilter, static_cast<uint32_t>(TextureFilter::Linear));
    stage(TextureStageState::MipFilter, static_cast<uint32_t>(TextureFilter::None));
    stage(TextureStageState::AddressU, static_cast<uint32_t>(w.address));
    stage(TextureStageState::AddressV, static_cast<uint32_t>(w.address));
    set(RenderState::AlphaTestEnable, 1);
    set(RenderState::AlphaFunc, static_cast<uint32_t>(CompareFunc::NotEqual));
    set(RenderState::CullMode, static_cast<uint32_t>(CullMode::None));
    set(RenderState::AlphaBlendEnable, 1);
    set(RenderState::SrcBlend, static_cast<uint32_t>(w.src));
    set(RenderState::DestBlend, static_cast<uint32_t>(w.dest));
    set(RenderState::ZEnable, w.zEnable);
    set(RenderState::ZWriteEnable, w.zWrite);
    set(RenderState::Lighting, w.lights != 0);
    set(RenderState::SpecularEnable, w.specular);
    set(RenderState::FogEnable, w.fog);
    set(RenderState::FogTableMode, static_cast<uint32_t>(FogMode::None));
    set(RenderState::FogVertexMode, static_cast<uint32_t>(FogMode::Linear));
    activeLights_ = w.lights == kWarmLitNoLight ? 0 : w.lights;
    want_.texture = w.texture == WarmTexture::Image ? image : w.texture == WarmTexture::Target ? target : 0;
    if (w.pass == Pass::Screen) DrawPrimitive2D(Primitive::TriangleList, 1, screen);
    if (w.pass == Pass::World) DrawPrimitive3D(Primitive::TriangleList, 1, world);
    if (w.pass == Pass::Mesh && !w.instanced) DrawMeshSubset(mesh, 0);
    if (w.pass == Pass::Mesh && w.instanced) DrawMeshInstances(mesh, 0, material_, placements, 2);
    Flush();
  }

  ReleaseMesh(mesh);
  ReleaseTexture(target);
  ReleaseTexture(image);
  nextId_ = firstId;
  want_ = saved;
  activeLights_ = savedLights;
  localLights_ = savedLocal;
  lightsDirty_ = savedLightsDirty;
  transforms_[0] = savedWorld;
  material_ = savedMaterial;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, kWidth * scale_, kHeight * scale_);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &color);
  glDeleteRenderbuffers(1, &depth);
  // Whatever the warm-up left bound or uploaded is stale for the first real draw.
  glBindTexture(GL_TEXTURE_2D, 0);
  boundTexture_ = ~0u;
  boundProgramKey_ = ~0ull;
  appliedValid_ = false;
  samplerValid_ = false;
  blockValid_ = false;
  blockDirty_ = true;
  matricesDirty_ = true;
  blockAlphaRef_ = ~0u;
  counters_ = {};
  CheckErrors("WarmPipelines");
}

bool GLDevice::Init(GLApi api, int presentWidth, int presentHeight, GLPresentPath path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Desktop 3.3 core first, then ES 3.0 (unless one was asked for).
  std::string reasons;
  for (GLApi attempt : {GLApi::Desktop, GLApi::ES}) {
    if (api != GLApi::Auto && api != attempt) continue;
    const bool es = attempt == GLApi::ES;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, es ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    context_ = SDL_GL_CreateContext(window_);
    if (context_) {
      es_ = es;
      break;
    }
    reasons += std::string(reasons.empty() ? "" : "; ") + (es ? "OpenGL ES 3.0: " : "OpenGL 3.3 core: ") +
               SDL_GetError();
  }
  if (!context_) return fail("cannot create an OpenGL context (" + reasons + ")");
  if (SDL_GL_MakeCurrent(window_, context_) != 0)
    return fail(std::string("cannot use the OpenGL context: ") + SDL_GetError());
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  context_info_ = {es_ ? "gl" : "gl", es_ ? "es" : "core", version ? version : ""};
  if (es_) context_info_.api = "gles";
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  if (major < 3) return fail("OpenGL 3.3 or OpenGL ES 3.0 is needed (found " + context_info_.version + ")");
  while (glGetError() != GL_NO_ERROR) {
  }

  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbufferSize_);
  GLint viewport[2] = {maxRenderbufferSize_, maxRenderbufferSize_};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // The picture's colour is a texture, its depth a renderbuffer.
  maxRenderbufferSize_ = std::min({maxRenderbufferSize_, maxTextureSize_, viewport[0], viewport[1]});
  // The core profile draws lines one pixel wide only; OpenGL ES may go wider.
  if (es_) {
    GLfloat lineWidths[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, lineWidths);
    maxLineWidth_ = std::max(1.0f, lineWidths[1]);
  }
  if (!MakeScene(1)) return fail("the 640x480 offscreen picture with a 16-bit depth buffer is not supported");
  glGenFramebuffers(1, &copyFramebuffer_);
  glGenFramebuffers(1, &scratchFramebuffer_);
  cpuPresent_ = ChooseCpuPresent(path);
  if (presentWidth > 0 && presentHeight > 0) {
    if (presentWidth > 8192 || presentHeight > 8192) return fail("the present target is larger than 8192x8192");
    presentWidth_ = presentWidth;
    presentHeight_ = presentHeight;
  }
  if (presentWidth_ > 0 && cpuPresent_) {
    presentSurface_ = SDL_CreateRGBSurfaceWithFormat(0, presentWidth, presentHeight, 32, SDL_PIXELFORMAT_RGB888);
    if (!presentSurface_) return fail(std::string("cannot make the offscreen present target: ") + SDL_GetError());
    SDL_FillRect(presentSurface_, nullptr, 0);
  } else if (presentWidth_ > 0) {
    presentColor_ = NewRenderbuffer(GL_RGBA8, presentWidth, presentHeight);
    glGenFramebuffers(1, &presentFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, presentFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, presentColor_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      return fail("the offscreen present target is not supported");
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  }

  glGenSamplers(1, &sampler_);
  glBindSampler(0, sampler_);
  glActiveTexture(GL_TEXTURE0);

  GLint align = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
  uniformAlign_ = static_cast<size_t>(std::max(align, 16));
  glGenBuffers(1, &uniformBuffer_);
  glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
  glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(kUniformRingBytes), nullptr, GL_STREAM_DRAW);

  // One vertex array per format, each over its own streamed buffer.
  auto stream = [](GLuint& array, GLuint& buffer, GLint positionSize, size_t stride, size_t color, size_t uv) {
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStreamBytes), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(color));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), reinterpret_cast<const void*>(uv));
  };
  stream(screenArray_, screenBuffer_, 4, sizeof(ScreenVertex), offsetof(ScreenVertex, color),
         offsetof(ScreenVertex, u));
  stream(worldArray_, worldBuffer_, 3, sizeof(Vertex3D), offsetof(Vertex3D, color), offsetof(Vertex3D, u));
  glGenVertexArrays(1, &emptyArray_);
  glBindVertexArray(0);

  std::string log;
  mipProgram_ = Link("#define FOG 0\n", kMipVertexSource, kMipFragmentSource, &log);
  if (!mipProgram_) return fail("cannot build the device's shaders: " + log);
  presentProgram_ = Link("#define FOG 0\n", kPresentVertexSource, kPresentFragmentSource, &log);
  if (!presentProgram_) return fail("cannot build the device's shaders: " + log);
  presentRect_ = glGetUniformLocation(presentProgram_, "u_rect");
  for (GLuint* sampler : {&presentNearest_, &presentLinear_}) {
    glGenSamplers(1, sampler);
    const GLint filter = sampler == &presentLinear_ ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(*sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(*sampler, GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DITHER);
  glFrontFace(GL_CCW);
  glDepthFunc(GL_LEQUAL);
#if !defined(__EMSCRIPTEN__)
  if (!es_) glEnable(GL_PROGRAM_POINT_SIZE);  // ES always takes the shader's point size
#endif

  for (size_t i = 0; i < kRenderStateCount; ++i) want_.rs[i] = DefaultRenderState(static_cast<RenderState>(i));
  for (size_t i = 0; i < kTextureStageStateCount; ++i)
    want_.ts[i] = DefaultTextureStageState(static_cast<TextureStageState>(i));
  for (Matrix& m : transforms_) MatrixIdentity(&m);
  block_.misc[2] = 1.0f;
  ApplyFixedState(want_);
  WarmPrograms();
  if (errorCount_) return fail("cannot build the device's shaders (see the debug output)");
  if (WantsPipelineWarmUp()) WarmPipelines();

  if (window_ && !ownsWindow_) SDL_GL_SetSwapInterval(present_.vsync ? 1 : 0);

  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glClearColor(0, 0, 0, 1);
  ClearDepth(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GLenum e = glGetError();
  if (e != GL_NO_ERROR) return fail("OpenGL set-up failed (error " + std::to_string(e) + ")");
  return true;
}

// Desktop 3.3 has only the double form, OpenGL ES only the float one.
void GLDevice::ClearDepth(float z) {
#if !defined(__EMSCRIPTEN__)
  if (!es_) {
    glClearDepth(z);
    return;
  }
#endif
  glClearDepthf(z);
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
    ClearDepth(std::clamp(z, 0.0f, 1.0f));
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (!mask) return;
  // Clearing ignores the depth-write state.
  glDepthMask(GL_TRUE);
  glClear(mask);
  glDepthMask(appliedValid_ && RS(applied_, RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
}

PresentRect PresentRectForImpl(PresentFilter filter, int w, int h) {
  if (filter == PresentFilter::SharpInteger) {
    const int n = std::max(1, std::min(w / kWidth, h / kHeight));
    return {(w - kWidth * n) / 2, (h - kHeight * n) / 2, kWidth * n, kHeight * n};
  }
  return LetterboxRect(w, h);
}

// One quad of the picture into the target (turned over: framebuffer row 0 is
// the top, the target's row 0 the bottom), nearest for the sharp filters and
// wherever the picture keeps its size; only the bars around it are cleared.
// Bindings the draws rely on are put back.
void GLDevice::PresentInto(GLuint target, int w, int h) {
  const PresentRect r = PresentRectForImpl(present_.filter, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  if (r.width != w || r.height != h) {
    glClearColor(0, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    auto bar = [](int x, int y, int bw, int bh) {
      if (bw <= 0 || bh <= 0) return;
      glScissor(x, y, bw, bh);
      glClear(GL_COLOR_BUFFER_BIT);
    };
    bar(0, 0, r.x, h);
    bar(r.x + r.width, 0, w - r.x - r.width, h);
    bar(r.x, 0, r.width, h - r.y - r.height);
    bar(r.x, h - r.y, r.width, r.y);
    glDisable(GL_SCISSOR_TEST);
  }
  const bool sharp =
      present_.filter != PresentFilter::Smooth || (r.width == kWidth * scale_ && r.height == kHeight * scale_);
  glViewport(0, 0, w, h);
  // Only what is on goes off; the record of the fixed state follows, so the
  // next draw sets again only what it needs.
  Snapshot fixed = applied_;
  auto turnOff = [&](RenderState state, uint32_t off, auto&& apply) {
    if (appliedValid_ && RS(fixed, state) == off) return;
    apply();
    fixed.rs[static_cast<size_t>(state)] = off;
  };
  turnOff(RenderState::ZEnable, 0, [] { glDisable(GL_DEPTH_TEST); });
  turnOff(RenderState::AlphaBlendEnable, 0, [] { glDisable(GL_BLEND); });
  turnOff(RenderState::CullMode, static_cast<uint32_t>(CullMode::None), [] { glDisable(GL_CULL_FACE); });
#if !defined(__EMSCRIPTEN__)
  if (!es_) turnOff(RenderState::FillMode, static_cast<uint32_t>(FillMode::Solid), [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); });
#endif
  glUseProgram(presentProgram_);
  // Clip space of the picture's edges; the target's rows count from the bottom.
  const auto clipX = [w](int x) { return 2.0f * static_cast<float>(x) / static_cast<float>(w) - 1.0f; };
  const auto clipY = [h](int y) { return 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(h); };
  glUniform4f(presentRect_, clipX(r.x), clipY(r.y), clipX(r.x + r.width), clipY(r.y + r.height));
  glBindTexture(GL_TEXTURE_2D, colorTexture_);
  glBindSampler(0, sharp ? presentNearest_ : presentLinear_);
  glBindVertexArray(emptyArray_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindSampler(0, sampler_);
  glUseProgram(boundProgram_);
  glBindTexture(GL_TEXTURE_2D, boundTexture_ == ~0u ? 0 : boundTexture_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, kWidth * scale_, kHeight * scale_);
  if (appliedValid_) applied_ = fixed;
}

// Whether the picture is shown through the CPU: asked for, or on a software
// rasteriser (Mesa's llvmpipe and softpipe) unless OpenGL is asked for. A
// window also needs a surface of its own that the window system shows without
// OpenGL: X11's, whose pixels go to the server as the swap's would. Desktop
// OpenGL only, which reads the picture in the surface's byte order.
bool GLDevice::ChooseCpuPresent(GLPresentPath path) {
#if defined(__EMSCRIPTEN__)
  (void)path;
  return false;
#else
  if (path == GLPresentPath::OpenGL || es_) return false;
  if (path == GLPresentPath::Auto && !RendererIs("llvmpipe") && !RendererIs("softpipe")) return false;
  if (ownsWindow_ || !window_) return true;
  const char* video = SDL_GetCurrentVideoDriver();
  if (!video || std::strcmp(video, "x11") != 0) return false;
  // The surface must be the window system's own, not a texture that SDL would
  // draw with a second context on the same window.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  bool bgra = false;
  if (!surface || !CpuPresenter::ReadOrderFor(*surface, &bgra)) {
    DebugOutput(std::string("the window has no surface to show the picture in; OpenGL shows it") +
                (surface ? "" : std::string(" (") + SDL_GetError() + ")"));
    return false;
  }
  return true;
#endif
}

// Reads the picture and stretches it into `target`, letterboxed as PresentInto
// shows it. False when the target cannot take it.
bool GLDevice::PresentThroughCpu(SDL_Surface* target) {
#if defined(__EMSCRIPTEN__)
  (void)target;
  return false;
#else
  bool bgra = false;
  if (!target || !CpuPresenter::ReadOrderFor(*target, &bgra)) return false;
  const PresentRect r = PresentRectForImpl(present_.filter, target->w, target->h);
  const int w = kWidth * scale_, h = kHeight * scale_;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glReadPixels(0, 0, w, h, bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, cpu_.Picture(w, h));
  const bool linear = present_.filter == PresentFilter::Smooth && (r.width != w || r.height != h);
  return cpu_.Show(target, r.x, r.y, r.width, r.height, linear);
#endif
}

bool GLDevice::Present() {
  MakeCurrent();
  Flush();
  bool lost = false;
  if (!ownsWindow_ && window_) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    bool shown = false;
    if (cpuPresent_ && w > 0 && h > 0) {
      shown = PresentThroughCpu(SDL_GetWindowSurface(window_)) && SDL_UpdateWindowSurface(window_) == 0;
      if (!shown) {
        DebugOutput(std::string("the picture cannot be shown through the window's surface; OpenGL shows it (") +
                    SDL_GetError() + ")");
        cpuPresent_ = false;
      }
    }
    if (!shown && w > 0 && h > 0) {
      PresentInto(0, w, h);
      SDL_GL_SwapWindow(window_);
    }
  } else if (presentSurface_) {
    PresentThroughCpu(presentSurface_);
  } else {
    if (presentFramebuffer_) PresentInto(presentFramebuffer_, presentWidth_, presentHeight_);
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
  counters_ = {};
  presented_ = true;
  return !lost;
}

bool GLDevice::ReadPresent(std::vector<uint8_t>& rgba, int& width, int& height) {
  if (presentSurface_) {
    width = presentSurface_->w;
    height = presentSurface_->h;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(presentSurface_->pixels) +
                                                          static_cast<size_t>(y) * presentSurface_->pitch);
      for (int x = 0; x < width; ++x, out += 4) {
        out[0] = static_cast<uint8_t>(row[x] >> 16);
        out[1] = static_cast<uint8_t>(row[x] >> 8);
        out[2] = static_cast<uint8_t>(row[x]);
        out[3] = 255;
      }
    }
    return true;
  }
  if (!presentFramebuffer_) return false;
  MakeCurrent();
  width = presentWidth_;
  height = presentHeight_;
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, presentFramebuffer_);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  rgba.resize(rows.size());
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(rgba.data() + static_cast<size_t>(y) * stride,
                rows.data() + static_cast<size_t>(height - 1 - y) * stride, stride);
  CheckErrors("ReadPresentTarget");
  return true;
}

void GLDevice::SetPresentSettings(const PresentSettings& s) {
  PresentSettings next = s;
  // No larger than the driver can draw into.
  int scale = std::clamp(s.internalScale, 1, 4);
  while (scale > 1 && (kWidth * scale > maxRenderbufferSize_ || kHeight * scale > maxRenderbufferSize_)) --scale;
  if (scale != scale_ && context_) {
    MakeCurrent();
    Flush();
    Rescale(scale);
  }
  next.internalScale = scale_;
  if (next.filter != PresentFilter::SharpFit && next.filter != PresentFilter::SharpInteger)
    next.filter = PresentFilter::Smooth;
  const bool vsyncChanged = next.vsync != present_.vsync;
  present_ = next;
  if (vsyncChanged && window_ && !ownsWindow_ && context_) {
    MakeCurrent();
    SDL_GL_SetSwapInterval(present_.vsync ? 1 : 0);
  }
}

// A GL context keeps its objects across a failed present; the next frame simply
// draws again.
bool GLDevice::Reset() {
  MakeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return true;
}

void GLDevice::SetRenderState(RenderState state, uint32_t value) {
  if (state >= RenderState::Count) return;
  uint32_t& slot = want_.rs[static_cast<size_t>(state)];
  if (slot != value) ++counters_.stateChanges;
  slot = value;
}

uint32_t GLDevice::GetRenderState(RenderState state) const {
  return state < RenderState::Count ? want_.rs[static_cast<size_t>(state)] : 0;
}

void GLDevice::SetTextureStageState(TextureStageState state, uint32_t value) {
  if (state >= TextureStageState::Count) return;
  uint32_t& slot = want_.ts[static_cast<size_t>(state)];
  if (slot != value) ++counters_.stateChanges;
  slot = value;
}

uint32_t GLDevice::GetTextureStageState(TextureStageState state) const {
  return state < TextureStageState::Count ? want_.ts[static_cast<size_t>(state)] : 0;
}

// The states GL itself holds: depth, blending, culling, fill.
void GLDevice::ApplyFixedState(const Snapshot& s) {
  const bool all = !appliedValid_;
  auto changed = [&](RenderState r) { return all || RS(applied_, r) != RS(s, r); };
  auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  if (changed(RenderState::ZEnable)) enable(GL_DEPTH_TEST, RS(s, RenderState::ZEnable) != 0);
  if (changed(RenderState::ZWriteEnable)) glDepthMask(RS(s, RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
  if (changed(RenderState::AlphaBlendEnable)) enable(GL_BLEND, RS(s, RenderState::AlphaBlendEnable) != 0);
  if (changed(RenderState::SrcBlend) || changed(RenderState::DestBlend)) {
    bool okSrc, okDest;
    const GLenum src = BlendFactorGL(RS(s, RenderState::SrcBlend), okSrc);
    const GLenum dest = BlendFactorGL(RS(s, RenderState::DestBlend), okDest);
    if (okSrc && okDest) glBlendFunc(src, dest);
  }
  if (changed(RenderState::CullMode)) {
    // Screen y runs down while GL's window y runs up, so a triangle that winds
    // counter-clockwise on screen winds clockwise for GL.
    switch (static_cast<CullMode>(RS(s, RenderState::CullMode))) {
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
  }
#if !defined(__EMSCRIPTEN__)
  // OpenGL ES has no point or line fill: polygons are always filled there.
  if (changed(RenderState::FillMode) && !es_) {
    switch (static_cast<FillMode>(RS(s, RenderState::FillMode))) {
      case FillMode::Point: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
      case FillMode::Wireframe: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
      default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
  }
#endif
  applied_ = s;
  appliedValid_ = true;
}

void GLDevice::ApplySampler(const Snapshot& s) {
  const uint32_t state[5] = {TS(s, TextureStageState::MinFilter), TS(s, TextureStageState::MagFilter),
                             TS(s, TextureStageState::MipFilter), TS(s, TextureStageState::AddressU),
                             TS(s, TextureStageState::AddressV)};
  if (samplerValid_ && std::memcmp(state, samplerState_, sizeof state) == 0) return;
  std::memcpy(samplerState_, state, sizeof state);
  samplerValid_ = true;
  const bool linearMin = static_cast<TextureFilter>(state[0]) == TextureFilter::Linear;
  const bool linearMag = static_cast<TextureFilter>(state[1]) == TextureFilter::Linear;
  GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  switch (static_cast<TextureFilter>(state[2])) {
    case TextureFilter::Point: minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case TextureFilter::Linear: minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    case TextureFilter::None: break;
  }
  glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressGL(state[3])));
  glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressGL(state[4])));
}

void SetMatrix(float out[16], const Matrix& m) { std::memcpy(out, &m.m[0][0], sizeof(float) * 16); }

// Brings the uniform block up to date for a draw; uploads it only when
// something in it changed.
void GLDevice::UpdateBlock(Pass pass, const Snapshot& s) {
  const bool all = !blockValid_;
  if (pass != Pass::Screen) {
    if (matricesDirty_) {
      const Matrix view = Multiply(transforms_[1], FlipZ());
      const Matrix worldView = Multiply(transforms_[0], view);
      Matrix inverse;
      MatrixInverse(&inverse, &worldView);
      SetMatrix(block_.worldView, worldView);
      SetMatrix(block_.invWorldView, inverse);
      SetMatrix(block_.projection, Multiply(Multiply(FlipZ(), transforms_[2]), ClipCorrection()));
      matricesDirty_ = false;
      blockDirty_ = true;
    }
    const uint32_t fog[4] = {RS(s, RenderState::FogColor), RS(s, RenderState::FogStart), RS(s, RenderState::FogEnd),
                             RS(s, RenderState::FogDensity)};
    if (all || std::memcmp(fog, blockFog_, sizeof fog) != 0) {
      std::memcpy(blockFog_, fog, sizeof fog);
      ColorFloats(fog[0], block_.fogColor);
      const float start = BitsFloat(fog[1]), end = BitsFloat(fog[2]);
      block_.fog[0] = start;
      block_.fog[1] = end;
      block_.fog[2] = BitsFloat(fog[3]);
      block_.fog[3] = end != start ? 1.0f / (end - start) : 0.0f;
      blockDirty_ = true;
    }
    if (all || RS(s, RenderState::Ambient) != blockAmbient_) {
      blockAmbient_ = RS(s, RenderState::Ambient);
      ColorFloats(blockAmbient_, block_.sceneAmbient);
      blockDirty_ = true;
    }
    // The material as the shaders take it: no specular colour while specular is off.
    const float specular = RS(s, RenderState::SpecularEnable) ? 1.0f : 0.0f;
    const ColorValue spec{material_.specular.r * specular, material_.specular.g * specular,
                          material_.specular.b * specular, material_.specular.a * specular};
    float next[17];
    ValueFloats(material_.diffuse, next);
    ValueFloats(material_.ambient, next + 4);
    ValueFloats(spec, next + 8);
    ValueFloats(material_.emissive, next + 12);
    next[16] = std::clamp(material_.power, 0.0f, 128.0f);
    if (all || std::memcmp(next, block_.matDiffuse, 16 * sizeof(float)) != 0 || next[16] != block_.misc[0]) {
      std::memcpy(block_.matDiffuse, next, 16);
      std::memcpy(block_.matAmbient, next + 4, 16);
      std::memcpy(block_.matSpecular, next + 8, 16);
      std::memcpy(block_.matEmissive, next + 12, 16);
      block_.misc[0] = next[16];
      blockDirty_ = true;
    }
    blockValid_ = true;
  }
  if (RS(s, RenderState::AlphaRef) != blockAlphaRef_) {  // starts at ~0u, which no draw uses
    blockAlphaRef_ = RS(s, RenderState::AlphaRef);
    block_.misc[1] = static_cast<float>(std::min<uint32_t>(blockAlphaRef_, 255)) / 255.0f;
    blockDirty_ = true;
  }
  if (blockDirty_) {
    // Each version of the block goes to a new range of a ring, bound there;
    // the ring is orphaned when full.
    const size_t size = sizeof block_;
    uniformOffset_ = (uniformOffset_ + uniformAlign_ - 1) / uniformAlign_ * uniformAlign_;
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    if (uniformOffset_ + size > kUniformRingBytes) {
      glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(kUniformRingBytes), nullptr, GL_STREAM_DRAW);
      uniformOffset_ = 0;
    }
#if defined(__EMSCRIPTEN__)
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(uniformOffset_), static_cast<GLsizeiptr>(size), &block_);
#else
    void* at = glMapBufferRange(GL_UNIFORM_BUFFER, static_cast<GLintptr>(uniformOffset_), static_cast<GLsizeiptr>(size),
                                GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (at) {
      std::memcpy(at, &block_, size);
      glUnmapBuffer(GL_UNIFORM_BUFFER);
    }
#endif
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, uniformBuffer_, static_cast<GLintptr>(uniformOffset_),
                      static_cast<GLsizeiptr>(size));
    uniformOffset_ += size;
    blockDirty_ = false;
  }
}

void GLDevice::Prepare(Pass pass, const Snapshot& s) {
  if (lightsDirty_) {
    // Lights go to eye space with the view of the time they are used.
    const Matrix view = Multiply(transforms_[1], FlipZ());
    uint32_t slot = 0;
    localLights_ = false;
    for (const auto& [index, on] : lightOn_) {
      if (!on || slot >= kMaxLights) continue;
      auto it = lights_.find(index);
      const Light light = it == lights_.end() ? Light{} : it->second;  // never set: white, along +z
      ValueFloats(light.diffuse, block_.lightDiffuse[slot]);
      ValueFloats(light.specular, block_.lightSpecular[slot]);
      ValueFloats(light.ambient, block_.lightAmbient[slot]);
      float* pos = block_.lightPos[slot];
      if (light.type == LightType::Directional) {
        Vec3 towards{-light.direction.x, -light.direction.y, -light.direction.z}, eye;
        Vec3TransformNormal(&eye, &view, &towards);
        pos[0] = eye.x;
        pos[1] = eye.y;
        pos[2] = eye.z;
        pos[3] = 0.0f;
        block_.lightSpot[slot][3] = -2.0f;
      } else {
        localLights_ = true;
        Vec3 eye;
        Vec3TransformPoint(&eye, &view, &light.position);
        pos[0] = eye.x;
        pos[1] = eye.y;
        pos[2] = eye.z;
        pos[3] = 1.0f;
        const bool none = light.attenuation0 == 0 && light.attenuation1 == 0 && light.attenuation2 == 0;
        block_.lightAtten[slot][0] = none ? 1.0f : light.attenuation0;
        block_.lightAtten[slot][1] = light.attenuation1;
        block_.lightAtten[slot][2] = light.attenuation2;
        if (light.type == LightType::Spot) {
          Vec3 dir;
          Vec3TransformNormal(&dir, &view, &light.direction);
          block_.lightSpot[slot][0] = dir.x;
          block_.lightSpot[slot][1] = dir.y;
          block_.lightSpot[slot][2] = dir.z;
          block_.lightSpot[slot][3] = std::cos(std::clamp(light.phi * 0.5f, 0.0f, 1.5707964f));
          block_.lightSpotExp[slot][0] = std::clamp(light.falloff, 0.0f, 128.0f);
        } else {
          block_.lightSpot[slot][3] = -2.0f;
        }
      }
      ++slot;
    }
    activeLights_ = slot;
    lightsDirty_ = false;
    blockDirty_ = true;
  }
  ApplyFixedState(s);
  UpdateBlock(pass, s);
  const VariantKey key = KeyFor(pass, s);
  const uint64_t packed = key.Pack();
  if (packed != boundProgramKey_) {
    const Program* p = ProgramFor(key);
    if (p->name != boundProgram_) glUseProgram(p->name);
    boundProgram_ = p->name;
    boundProgramKey_ = packed;
  }
  if (key.textured) BindTexture(s.texture, s);
}

void GLDevice::BuildMips(GLTexture& t) {
  // Level by level, each drawn from the one above with every second texel.
  int levels = 0;
  for (int w = t.width, h = t.height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2)) ++levels;
  glBindTexture(GL_TEXTURE_2D, t.name);
  int w = t.width, h = t.height;
  for (int level = 1; level <= levels; ++level) {
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  glBindSampler(0, 0);
  glUseProgram(mipProgram_);
  glBindVertexArray(emptyArray_);
  glBindFramebuffer(GL_FRAMEBUFFER, copyFramebuffer_);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  w = t.width;
  h = t.height;
  for (int level = 1; level <= levels; ++level) {
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
    // Only the level above is readable while this one is drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, level - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, level);
    glViewport(0, 0, w, h);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, kWidth * scale_, kHeight * scale_);
  glBindSampler(0, sampler_);
  glUseProgram(boundProgram_);
  appliedValid_ = false;  // blending, depth and culling are set again by the next draw
  t.mipsBuilt = true;
  CheckErrors("BuildMips");
}

void GLDevice::BindTexture(TextureId texture, const Snapshot& s) {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  GLTexture& t = it->second;
  if (t.wantsMips && !t.mipsBuilt &&
      static_cast<TextureFilter>(TS(s, TextureStageState::MipFilter)) != TextureFilter::None) {
    BuildMips(t);
    ApplyFixedState(s);
    boundTexture_ = t.name;
  }
  if (t.name != boundTexture_) {
    glBindTexture(GL_TEXTURE_2D, t.name);
    boundTexture_ = t.name;
  }
  ApplySampler(s);
}

// Streams vertices into a buffer that is orphaned when full, so the driver
// never waits for a draw still reading the old data.
void GLDevice::DrawArrays(GLenum mode, GLuint vertexArray, GLuint buffer, const void* data, size_t bytes,
                          size_t stride, size_t& offset, GLsizei count) {
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (bytes > kStreamBytes) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
    glDrawArrays(mode, 0, count);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStreamBytes), nullptr, GL_STREAM_DRAW);
    offset = 0;
  } else {
    offset = (offset + stride - 1) / stride * stride;
    if (offset + bytes > kStreamBytes) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kStreamBytes), nullptr, GL_STREAM_DRAW);
      offset = 0;
    }
#if defined(__EMSCRIPTEN__)
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
#else
    // Unsynchronised: this range is new since the buffer was last orphaned, so
    // no queued draw reads it, and the driver need not finish those draws first.
    void* at = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                                GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (at) {
      std::memcpy(at, data, bytes);
      glUnmapBuffer(GL_ARRAY_BUFFER);
    }
#endif
    glDrawArrays(mode, static_cast<GLint>(offset / stride), count);
    offset += bytes;
  }
  ++counters_.drawCalls;
}

void GLDevice::Flush() {
  if (batch_.pass == Pass::None) return;
  const GLenum mode =
      batch_.shape == Shape::Triangles ? GL_TRIANGLES : batch_.shape == Shape::Lines ? GL_LINES : GL_POINTS;
  Prepare(batch_.pass, batch_.state);
  if (batch_.pass == Pass::Screen) {
    DrawArrays(mode, screenArray_, screenBuffer_, batch_.screen.data(), batch_.screen.size() * sizeof(ScreenVertex),
               sizeof(ScreenVertex), screenOffset_, static_cast<GLsizei>(batch_.screen.size()));
  } else {
    DrawArrays(mode, worldArray_, worldBuffer_, batch_.world.data(), batch_.world.size() * sizeof(Vertex3D),
               sizeof(Vertex3D), worldOffset_, static_cast<GLsizei>(batch_.world.size()));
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
  const bool flat = static_cast<ShadeMode>(RS(want_, RenderState::ShadeMode)) == ShadeMode::Flat;
  const size_t first = batch_.screen.size();
  AppendAsList(batch_.screen, type, n, flat, [vertices](uint32_t i) {
    const Vertex2D& v = vertices[i];
    const float w = (v.rhw > 0.0f && std::isfinite(v.rhw)) ? 1.0f / v.rhw : 1.0f;
    // Pre-transformed depth is used as given, never clipped.
    const float z = std::clamp(v.z, 0.0f, 1.0f);
    return ScreenVertex{v.x * w, v.y * w, z * w, w, v.color, v.u, v.v};
  });
  if (scale_ > 1 && shape == Shape::Triangles)
    SnapTrianglesToPixels(batch_.screen.data() + first, batch_.screen.size() - first);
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
  const bool flat = static_cast<ShadeMode>(RS(want_, RenderState::ShadeMode)) == ShadeMode::Flat;
  AppendAsList(batch_.world, type, n, flat, [vertices](uint32_t i) { return vertices[i]; });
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
  glGenVertexArrays(1, &mesh.vertexArray);
  glBindVertexArray(mesh.vertexArray);
  glGenBuffers(1, &mesh.vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &mesh.indexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, x)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, nx)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offsetof(MeshVertex, u)));
  glBindVertexArray(0);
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
  Prepare(Pass::Mesh, want_);
  glBindVertexArray(it->second.vertexArray);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<uintptr_t>(s.firstIndex) * sizeof(uint32_t)));
  ++counters_.drawCalls;
}

// Per instance: world * view, its inverse (as the uniform block holds them for
// a single draw) and the material alpha.
constexpr size_t kInstanceFloats = 33;
constexpr size_t kInstanceStride = kInstanceFloats * sizeof(float);
constexpr size_t kInstanceRingBytes = size_t{1} << 20;

// Mesh variants without fog may be drawn instanced (additive glows are): their
// instanced twins are built with them, so that warming one warms both.
void GLDevice::WarmInstancedTwin(const VariantKey& key) {
  if (key.pass != static_cast<uint32_t>(Pass::Mesh) || key.instanced || key.fog != 0 || key.lights == 0) return;
  VariantKey twin = key;
  twin.instanced = true;
  if (programs_.count(twin.Pack()) == 0) ProgramFor(twin);
}

// Writes the instances' matrices into the instance stream and points the mesh's
// instanced vertex array at them.
void GLDevice::StreamInstances(GLMesh& mesh, const MeshInstance* instances, uint32_t count) {
  const Matrix view = Multiply(transforms_[1], FlipZ());
  instanceData_.resize(count * kInstanceFloats);
  for (uint32_t i = 0; i < count; ++i) {
    float* out = &instanceData_[i * kInstanceFloats];
    const Matrix worldView = Multiply(instances[i].world, view);
    Matrix inverse;
    MatrixInverse(&inverse, &worldView);
    SetMatrix(out, worldView);
    SetMatrix(out + 16, inverse);
    out[32] = instances[i].alpha;
  }
  const size_t bytes = count * kInstanceStride;
  if (!instanceBuffer_) glGenBuffers(1, &instanceBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  size_t offset = (instanceOffset_ + 15) / 16 * 16;
  if (offset + bytes > instanceCapacity_) {
    // Orphaned when full, so that no draw still reading it is waited for.
    instanceCapacity_ = std::max({instanceCapacity_, kInstanceRingBytes, bytes});
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    offset = 0;
  }
#if defined(__EMSCRIPTEN__)
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), instanceData_.data());
#else
  void* at = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes),
                              GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
  if (at) {
    std::memcpy(at, instanceData_.data(), bytes);
    glUnmapBuffer(GL_ARRAY_BUFFER);
  }
#endif
  instanceOffset_ = offset + bytes;
  if (!mesh.instancedArray) {
    glGenVertexArrays(1, &mesh.instancedArray);
    glBindVertexArray(mesh.instancedArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexBuffer);
    const struct {
      GLuint location;
      GLint size;
      size_t offset;
    } perVertex[] = {{0, 3, offsetof(MeshVertex, x)}, {3, 3, offsetof(MeshVertex, nx)}, {2, 2, offsetof(MeshVertex, u)}};
    for (const auto& a : perVertex) {
      glEnableVertexAttribArray(a.location);
      glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<const void*>(a.offset));
    }
    for (GLuint a = 4; a <= 12; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  }
  glBindVertexArray(mesh.instancedArray);
  for (GLuint column = 0; column < 8; ++column) {
    glVertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(kInstanceStride),
                          reinterpret_cast<const void*>(offset + column * 4 * sizeof(float)));
  }
  glVertexAttribPointer(12, 1, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(kInstanceStride),
                        reinterpret_cast<const void*>(offset + 32 * sizeof(float)));
}

void GLDevice::DrawMeshInstances(MeshId mesh, uint32_t subset, const Material& material,
                                 const MeshInstance* instances, uint32_t count) {
  auto it = meshes_.find(mesh);
  const bool drawable = it != meshes_.end() && subset < it->second.subsets.size() &&
                        it->second.subsets[subset].indexCount != 0;
  if (count < 2 || !instances || !drawable || RS(want_, RenderState::Lighting) == 0) {
    Device::DrawMeshInstances(mesh, subset, material, instances, count);
    return;
  }
  MakeCurrent();
  Flush();
  // The block takes the material's colours; each instance brings its own
  // transform and alpha.
  SetMaterial(material);
  Prepare(Pass::Mesh, want_);
  VariantKey key = KeyFor(Pass::Mesh, want_);
  key.instanced = true;
  const Program* program = ProgramFor(key);
  if (program->name != boundProgram_) glUseProgram(program->name);
  boundProgram_ = program->name;
  boundProgramKey_ = key.Pack();
  StreamInstances(it->second, instances, count);
  const MeshSubset& s = it->second.subsets[subset];
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(s.indexCount), GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(s.firstIndex) * sizeof(uint32_t)),
                          static_cast<GLsizei>(count));
  ++counters_.drawCalls;
  // What drawing them one by one leaves set.
  Material last = material;
  last.diffuse.a = instances[count - 1].alpha;
  last.ambient.a = instances[count - 1].alpha;
  SetTransform(Transform::World, instances[count - 1].world);
  SetMaterial(last);
}

void GLDevice::ReleaseMesh(MeshId mesh) {
  auto it = meshes_.find(mesh);
  if (it == meshes_.end()) return;
  MakeCurrent();
  glDeleteVertexArrays(1, &it->second.vertexArray);
  if (it->second.instancedArray) glDeleteVertexArrays(1, &it->second.instancedArray);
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
  t.wantsMips = mipmaps && (width > 1 || height > 1);
  glGenTextures(1, &t.name);
  glBindTexture(GL_TEXTURE_2D, t.name);
  boundTexture_ = t.name;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Until a draw samples its chain, the texture is complete under any filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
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
  t.scale = TargetScale(width, height);
  glGenTextures(1, &t.name);
  glBindTexture(GL_TEXTURE_2D, t.name);
  boundTexture_ = t.name;
  // The back buffer's format: no alpha, so copies of the picture sample opaque.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width * t.scale, height * t.scale, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  FillTarget(t, 0);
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
  boundProgramKey_ = ~0ull;  // a variant may have counted on the texture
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
  GLTexture& t = it->second;
  t.mipsBuilt = false;
  if (t.renderTarget) {
    FillTarget(t, color);
    CheckErrors("FillTexture");
    return;
  }
  std::vector<uint8_t> px(static_cast<size_t>(t.width) * t.height * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(color >> 16);
    px[i + 1] = static_cast<uint8_t>(color >> 8);
    px[i + 2] = static_cast<uint8_t>(color);
    px[i + 3] = static_cast<uint8_t>(color >> 24);
  }
  glBindTexture(GL_TEXTURE_2D, t.name);
  boundTexture_ = t.name;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  CheckErrors("FillTexture");
}

void GLDevice::CopyBackBuffer(const Rect& source, TextureId target, int dstX, int dstY) {
  auto it = textures_.find(target);
  if (it == textures_.end()) return;
  GLTexture& t = it->second;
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
  // A blit converts between the picture's format and the texture's on every
  // context (a plain copy may not add the alpha channel on OpenGL ES), and
  // between the picture's scale and the texture's.
  const int s = scale_, ts = t.scale;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
  glBlitFramebuffer(sx * s, sy * s, (sx + w) * s, (sy + h) * s, dx * ts, dy * ts, (dx + w) * ts, (dy + h) * ts,
                    GL_COLOR_BUFFER_BIT, s == ts ? GL_NEAREST : GL_LINEAR);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  t.mipsBuilt = false;
  CheckErrors("CopyBackBuffer");
}

void GLDevice::ReadBackBuffer(std::vector<uint8_t>& rgba) {
  MakeCurrent();
  Flush();
  rgba.resize(static_cast<size_t>(kWidth) * kHeight * 4);
  GLuint from = framebuffer_;
  if (scale_ > 1) {
    // A larger picture is filtered down into a 640x480 buffer and read from there.
    if (!readFramebuffer_) {
      readColor_ = NewRenderbuffer(GL_RGB8, kWidth, kHeight);
      glGenFramebuffers(1, &readFramebuffer_);
      glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, readColor_);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFramebuffer_);
    glBlitFramebuffer(0, 0, kWidth * scale_, kHeight * scale_, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    from = readFramebuffer_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, from);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  CheckErrors("ReadBackBuffer");
}

void GLDevice::ReadPicture(std::vector<uint8_t>& rgba, int& width, int& height) {
  MakeCurrent();
  Flush();
  width = kWidth * scale_;
  height = kHeight * scale_;
  rgba.resize(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  CheckErrors("ReadPicture");
}

// The largest scale up to the picture's at which a render target of that size
// still fits in a texture.
int GLDevice::TargetScale(int width, int height) const {
  int s = scale_;
  while (s > 1 && (width * s > maxTextureSize_ || height * s > maxTextureSize_)) --s;
  return s;
}

void GLDevice::FillTarget(const GLTexture& t, Color color) {
  float c[4];
  ColorFloats(color, c);
  glBindFramebuffer(GL_FRAMEBUFFER, copyFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
  glClearColor(c[0], c[1], c[2], c[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

// The picture's colour and depth at 640x480 times `scale`, taking over what
// the old picture showed (a frame left out as a repeat still shows it). The
// old picture stays when the new one cannot be had.
bool GLDevice::MakeScene(int scale) {
  CheckErrors("a call before the picture was resized");  // so that what follows sees only its own
  const int w = kWidth * scale, h = kHeight * scale;
  // No alpha channel, like a display-format back buffer: destination alpha and
  // copies taken from it read as opaque. A texture, so that Present samples it.
  GLuint color = 0;
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, boundTexture_ == ~0u ? 0 : boundTexture_);
  const GLuint depth = NewRenderbuffer(GL_DEPTH_COMPONENT16, w, h);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  const bool complete = glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete && framebuffer_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(0, 0, kWidth * scale_, kHeight * scale_, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  GLuint gone = framebuffer, goneColor = color, goneDepth = depth;
  if (complete) {
    gone = framebuffer_;
    goneColor = colorTexture_;
    goneDepth = depthBuffer_;
    framebuffer_ = framebuffer;
    colorTexture_ = color;
    depthBuffer_ = depth;
    scale_ = scale;
  }
  glDeleteFramebuffers(1, &gone);
  glDeleteTextures(1, &goneColor);
  glDeleteRenderbuffers(1, &goneDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, kWidth * scale_, kHeight * scale_);
  return complete;
}

// Moves the picture and every render target to a new scale.
void GLDevice::Rescale(int scale) {
  if (!MakeScene(scale)) {
    DebugOutput("cannot draw the picture at " + std::to_string(scale) + " times 640x480; it stays at " +
                std::to_string(scale_));
    return;
  }
  for (auto& [id, t] : textures_)
    if (t.renderTarget) ScaleTarget(t);
  boundTexture_ = ~0u;
  block_.misc[2] = static_cast<float>(scale_);
  blockDirty_ = true;
  if (maxLineWidth_ > 1.0f) glLineWidth(std::min(maxLineWidth_, static_cast<float>(scale_)));
  CheckErrors("SetPresentSettings");
}

// A render target stored anew at the scale it now takes, its contents scaled along.
void GLDevice::ScaleTarget(GLTexture& t) {
  const int s = TargetScale(t.width, t.height);
  if (s == t.scale) return;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, t.width * s, t.height * s, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, scratchFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
  glBlitFramebuffer(0, 0, t.width * t.scale, t.height * t.scale, 0, 0, t.width * s, t.height * s, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glDeleteTextures(1, &t.name);
  t.name = name;
  t.scale = s;
}

void GLDevice::SetTransform(Transform which, const Matrix& m) {
  const uint32_t i = static_cast<uint32_t>(which);
  if (i >= 3 || std::memcmp(&transforms_[i], &m, sizeof m) == 0) return;
  MakeCurrent();
  FlushWorld();
  ++counters_.stateChanges;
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
  ++counters_.stateChanges;
  lights_[index] = light;
  lightsDirty_ = true;
}

void GLDevice::LightEnable(uint32_t index, bool enable) {
  MakeCurrent();
  FlushWorld();
  ++counters_.stateChanges;
  lightOn_[index] = enable;
  lightsDirty_ = true;
}

void GLDevice::SetMaterial(const Material& material) {
  if (std::memcmp(&material_, &material, sizeof material) == 0) return;
  MakeCurrent();
  FlushWorld();
  ++counters_.stateChanges;
  material_ = material;
}

// NIMBREL_GL_API=gl or gles picks the context where the caller left the choice
// open (the test suite runs its pixel tests once on each).
GLApi ChosenApi(GLApi api) {
  if (api != GLApi::Auto) return api;
  const char* env = getenv("NIMBREL_GL_API");
  if (env && std::strcmp(env, "gl") == 0) return GLApi::Desktop;
  if (env && std::strcmp(env, "gles") == 0) return GLApi::ES;
  return api;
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

std::unique_ptr<Device> Finish(std::unique_ptr<GLDevice> device, GLApi api, int presentWidth, int presentHeight,
                               GLPresentPath path, std::string* error) {
  api = ChosenApi(api);
  if (!device->Init(api, presentWidth, presentHeight, path, error)) return nullptr;
  return device;
}

}  // namespace

std::unique_ptr<Device> CreateGLDevice(SDL_Window* window, std::string* error, GLApi api, GLPresentPath path) {
  if (!window) {
    if (error) *error = "there is no window to draw into";
    return nullptr;
  }
  return Finish(std::make_unique<GLDevice>(window, false), api, 0, 0, path, error);
}

void LimitSoftwareRasteriserThreads() {
  if (getenv("LP_NUM_THREADS")) return;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

std::unique_ptr<Device> CreateOffscreenGLDevice(std::string* error, GLApi api, int presentWidth, int presentHeight,
                                                GLPresentPath path) {
  LimitSoftwareRasteriserThreads();
  if (InitOffscreenVideo() != 0) {
    if (error) *error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  // The window's configuration is chosen for the context it will get.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      ChosenApi(api) == GLApi::ES ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("nimbrel offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth,
                                        kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    if (error) *error = std::string("cannot create a hidden OpenGL window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The device owns the window from here on and frees it on failure too.
  return Finish(std::make_unique<GLDevice>(window, true), api, presentWidth, presentHeight, path, error);
}

PresentRect LetterboxRect(int drawableWidth, int drawableHeight) {
  int w = drawableWidth, h = drawableWidth * 3 / 4;
  if (h > drawableHeight) {
    h = drawableHeight;
    w = drawableHeight * 4 / 3;
  }
  return {(drawableWidth - w) / 2, (drawableHeight - h) / 2, w, h};
}

PresentRect PresentRectFor(PresentFilter filter, int drawableWidth, int drawableHeight) {
  return PresentRectForImpl(filter, drawableWidth, drawableHeight);
}

uint32_t GLDeviceErrorCount(const Device& device) {
  const auto* gl = dynamic_cast<const GLDevice*>(&device);
  return gl ? gl->ErrorCount() : 0;
}

bool GLDeviceContext(const Device& device, GLContextInfo* info) {
  const auto* gl = dynamic_cast<const GLDevice*>(&device);
  if (!gl) return false;
  if (info) *info = gl->Context();
  return true;
}

bool ParsePresentPath(const std::string& text, GLPresentPath* path) {
  for (GLPresentPath p : {GLPresentPath::Auto, GLPresentPath::OpenGL, GLPresentPath::Cpu})
    if (text == PresentPathName(p)) {
      *path = p;
      return true;
    }
  return false;
}

const char* PresentPathName(GLPresentPath path) {
  return path == GLPresentPath::OpenGL ? "gl" : path == GLPresentPath::Cpu ? "cpu" : "auto";
}

bool GLDevicePresentPath(const Device& device, GLPresentPath* path) {
  const auto* gl = dynamic_cast<const GLDevice*>(&device);
  if (!gl) return false;
  if (path) *path = gl->PresentPath();
  return true;
}

bool ReadPresentTarget(Device& device, std::vector<uint8_t>& rgba, int& width, int& height) {
  auto* gl = dynamic_cast<GLDevice*>(&device);
  return gl && gl->ReadPresent(rgba, width, height);
}

}  // namespace nimbrel
