// X files read in this process, in all three encodings: text, binary (tokens)
// and compressed (MSZIP blocks of deflate data). Only the standard library and
// zlib, so the web build uses the same reader.
//
// The record matches what the game has always drawn: every frame's meshes
// flattened into world space (row vectors, frames applied innermost first), one
// subset per material in the order materials first appear, corners joined where
// position, normal, texture coordinates and colours agree, texture v as the file
// gives it, faces in file order with the file's winding.
//
// Hostile files cost little: every count is checked against the bytes that are
// left before anything is reserved, and explicit limits bound the rest. A
// failure sets one reason and ends every read, so nothing loops on a bad file.
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/mesh.h"

namespace nimbrel {

namespace {

constexpr size_t kMaxUnpacked = 64u << 20;   // what a compressed file may unpack to
constexpr uint32_t kMaxVertices = 1u << 20;  // per mesh
constexpr uint32_t kMaxFaces = 1u << 20;     // per mesh
constexpr uint32_t kMaxFaceCorners = 1024;   // per face
constexpr size_t kMaxCorners = 2u << 20;     // all meshes of a file together
constexpr size_t kMaxMaterials = 4096;       // all materials of a file together
constexpr size_t kMaxFrames = 65536;
constexpr int kMaxDepth = 64;  // frames within frames, objects within objects
constexpr int kMaxSets = 8;    // texture coordinate or colour sets per mesh

struct V3 {
  float x = 0, y = 0, z = 0;
};
struct V2 {
  float x = 0, y = 0;
};
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// A 4x4 matrix stored by column vector convention (element [row][col]), as the
// transforms are composed; the file's row-vector matrix is its transpose.
struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// this * o, summed left to right.
Mat4 Mul(const Mat4& t, const Mat4& o) {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = o.m[0][j] * t.m[i][0] + o.m[1][j] * t.m[i][1] + o.m[2][j] * t.m[i][2] + o.m[3][j] * t.m[i][3];
    }
  }
  return r;
}

// The inverse transpose of the upper 3x3, for normals; NaN where it is singular.
Mat4 NormalMatrix(const Mat4& g) {
  const float a1 = g.m[0][0], a2 = g.m[0][1], a3 = g.m[0][2];
  const float b1 = g.m[1][0], b2 = g.m[1][1], b3 = g.m[1][2];
  const float c1 = g.m[2][0], c2 = g.m[2][1], c3 = g.m[2][2];
  const float det = a1 * b2 * c3 - a1 * b3 * c2 + a2 * b3 * c1 - a2 * b1 * c3 + a3 * b1 * c2 - a3 * b2 * c1;
  float r[3][3];
  if (det == 0.0f) {
    for (auto& row : r) std::fill(row, row + 3, std::nanf(""));
  } else {
    const float inv = 1.0f / det;
    r[0][0] = inv * (b2 * c3 - b3 * c2);
    r[0][1] = -inv * (a2 * c3 - a3 * c2);
    r[0][2] = inv * (a2 * b3 - a3 * b2);
    r[1][0] = -inv * (b1 * c3 - b3 * c1);
    r[1][1] = inv * (a1 * c3 - a3 * c1);
    r[1][2] = -inv * (a1 * b3 - a3 * b1);
    r[2][0] = inv * (b1 * c2 - b2 * c1);
    r[2][1] = -inv * (a1 * c2 - a2 * c1);
    r[2][2] = inv * (a1 * b2 - a2 * b1);
  }
  Mat4 out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out.m[i][j] = r[j][i];
  }
  return out;
}

struct Material {
  std::string name;
  bool reference = false;  // "{ Name }": one defined elsewhere
  Rgba diffuse;
  float power = 0;
  V3 specular, emissive;
  std::vector<std::pair<std::string, bool>> textures;  // name, is a normal map
  size_t sceneIndex = 0;
};

struct Mesh {
  std::vector<V3> positions;
  std::vector<uint32_t> faceStart{0};  // faces: faceIndex[faceStart[f] .. faceStart[f + 1])
  std::vector<uint32_t> faceIndex;
  std::vector<V3> normals;
  std::vector<uint32_t> normalStart{0};
  std::vector<uint32_t> normalIndex;
  std::vector<std::vector<V2>> uvSets;
  std::vector<std::vector<Rgba>> colorSets;
  bool hasMaterialList = false;
  std::vector<uint32_t> faceMaterials;
  std::vector<Material> materials;
  size_t FaceCount() const { return faceStart.size() - 1; }
};

struct Frame {
  std::string name;
  Mat4 transform;
  std::vector<size_t> meshes;    // into Scene::meshes
  std::vector<size_t> children;  // into Scene::frames
};

struct Scene {
  std::vector<Mesh> meshes;
  std::vector<Frame> frames;
  std::vector<size_t> roots;       // top-level frames
  std::vector<size_t> looseMeshes;  // meshes outside any frame
  std::vector<Material> materials;  // top-level ones
};

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Reads the body of one X file, text or binary, into a Scene.
class Parser {
 public:
  Parser(const uint8_t* begin, const uint8_t* end, bool binary, unsigned floatBytes)
      : p_(begin), end_(end), binary_(binary), floatBytes_(floatBytes) {}

  bool Run(Scene& scene, std::string& why) {
    scene_ = &scene;
    ParseTop();
    if (failed_) why = why_;
    return !failed_;
  }

 private:
  void Fail(const std::string& why) {
    if (!failed_) {
      failed_ = true;
      why_ = binary_ ? why : why + " (line " + std::to_string(line_) + ")";
    }
    p_ = end_;
  }
  size_t Left() const { return static_cast<size_t>(end_ - p_); }

  // --- tokens ---
  uint32_t Word() {
    if (Left() < 2) {
      p_ = end_;
      return 0;
    }
    uint32_t w = p_[0] | (p_[1] << 8);
    p_ += 2;
    return w;
  }
  uint32_t Dword() {
    if (Left() < 4) {
      p_ = end_;
      return 0;
    }
    uint32_t d = p_[0] | (p_[1] << 8) | (p_[2] << 16) | (static_cast<uint32_t>(p_[3]) << 24);
    p_ += 4;
    return d;
  }
  void Skip(uint64_t n) { p_ += std::min<uint64_t>(n, Left()); }

  void SkipSpace() {
    while (p_ < end_) {
      if (IsSpace(*p_)) {
        if (*p_ == '\n') ++line_;
        ++p_;
      } else if (*p_ == '#' || (*p_ == '/' && Left() > 1 && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
        if (p_ < end_) {
          ++p_;
          ++line_;
        }
      } else {
        break;
      }
    }
  }

  // The next name or punctuation; empty at the end. Binary number lists, GUIDs
  // and strings are skipped over and stand for themselves by a marker.
  std::string Token() {
    if (failed_) return {};
    if (binary_) {
      if (Left() < 2) return {};
      const uint32_t kind = Word();
      switch (kind) {
        case 1:
        case 2: {
          if (Left() < 4) return {};
          const uint32_t len = Dword();
          if (len > Left()) return {};
          std::string s(reinterpret_cast<const char*>(p_), len);
          p_ += len;
          if (kind == 2) Skip(2);  // the string's own terminator
          return s;
        }
        case 3: Skip(4); return "<integer>";
        case 5: Skip(16); return "<guid>";
        case 6:
          if (Left() < 4) return {};
          Skip(uint64_t{Dword()} * 4);
          return "<int_list>";
        case 7:
          if (Left() < 4) return {};
          Skip(uint64_t{Dword()} * floatBytes_);
          return "<flt_list>";
        case 0x0a: return "{";
        case 0x0b: return "}";
        case 0x0c: return "(";
        case 0x0d: return ")";
        case 0x0e: return "[";
        case 0x0f: return "]";
        case 0x10: return "<";
        case 0x11: return ">";
        case 0x12: return ".";
        case 0x13: return ",";
        case 0x14: return ";";
        case 0x1f: return "template";
        case 0x28: return "WORD";
        case 0x29: return "DWORD";
        case 0x2a: return "FLOAT";
        case 0x2b: return "DOUBLE";
        case 0x2c: return "CHAR";
        case 0x2d: return "UCHAR";
        case 0x2e: return "SWORD";
        case 0x2f: return "SDWORD";
        case 0x30: return "void";
        case 0x31: return "string";
        case 0x32: return "unicode";
        case 0x33: return "cstring";
        case 0x34: return "array";
        default: return {};  // an unknown token ends the file
      }
    }
    SkipSpace();
    std::string s;
    while (p_ < end_ && !IsSpace(*p_)) {
      const uint8_t c = *p_;
      if (c == ';' || c == '}' || c == '{' || c == ',') {
        if (s.empty()) {
          s += static_cast<char>(c);
          ++p_;
        }
        break;
      }
      s += static_cast<char>(c);
      ++p_;
    }
    return s;
  }

  void Expect(const char* what) {
    if (Token() != what) Fail(std::string("expected \"") + what + "\"");
  }
  void Separator() {  // a ',' or ';' that must follow a number in text
    if (binary_) return;
    const std::string t = Token();
    if (t != "," && t != ";") Fail("expected a separator after a number");
  }
  void OptionalSeparator() {
    if (binary_) return;
    SkipSpace();
    if (p_ < end_ && (*p_ == ';' || *p_ == ',')) ++p_;
  }
  void Semicolon() {
    if (!binary_) Expect(";");
  }

  // Binary numbers come in counted lists; a lone number counts as a list of one.
  void NextListEntry(uint32_t listCode) {
    if (pending_ == 0 && Left() >= 2) {
      const uint32_t code = Word();
      pending_ = (code == listCode && Left() >= 4) ? Dword() : 1;
    }
    if (pending_ > 0) --pending_;
  }

  uint32_t Int() {
    if (failed_) return 0;
    if (binary_) {
      NextListEntry(6);
      if (Left() < 4) {
        p_ = end_;
        return 0;
      }
      return Dword();
    }
    SkipSpace();
    bool negative = false;
    if (p_ < end_ && *p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ >= end_ || !IsDigit(*p_)) {
      Fail("expected a number");
      return 0;
    }
    uint32_t n = 0;
    while (p_ < end_ && IsDigit(*p_)) n = n * 10u + static_cast<uint32_t>(*p_++ - '0');
    Separator();
    return negative ? 0u - n : n;
  }

  bool Match(const char* word) {
    const size_t n = std::strlen(word);
    if (Left() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(p_[i]) != word[i]) return false;
    }
    return true;
  }

  // Text numbers: the integer part and up to fifteen fraction digits are summed
  // as the game's files have always been read, so values round the same way.
  float Float() {
    if (failed_) return 0;
    if (binary_) {
      NextListEntry(7);
      if (Left() < floatBytes_) {
        p_ = end_;
        return 0;
      }
      float f;
      if (floatBytes_ == 8) {
        double d;
        std::memcpy(&d, p_, 8);
        f = static_cast<float>(d);
      } else {
        std::memcpy(&f, p_, 4);
      }
      p_ += floatBytes_;
      return f;
    }
    SkipSpace();
    for (const char* odd : {"-1.#IND00", "1.#IND00"}) {
      if (Left() >= std::strlen(odd) && std::memcmp(p_, odd, std::strlen(odd)) == 0) {
        Skip(9);  // both forms take nine characters with what follows
        Separator();
        return 0;
      }
    }
    if (Left() >= 8 && std::memcmp(p_, "1.#QNAN0", 8) == 0) {
      Skip(8);
      Separator();
      return 0;
    }
    const bool negative = p_ < end_ && *p_ == '-';
    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
    float f = 0;
    if (Match("nan")) {
      Skip(3);
      f = std::numeric_limits<float>::quiet_NaN();
      Separator();
      return f;
    }
    if (Match("inf")) {
      Skip(3);
      if (Match("inity")) Skip(5);
      f = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
      Separator();
      return f;
    }
    const bool digit = p_ < end_ && IsDigit(*p_);
    const bool point = p_ < end_ && *p_ == '.' && Left() > 1 && IsDigit(p_[1]);
    if (!digit && !point) {
      Fail("expected a number");
      return 0;
    }
    if (digit) {
      uint64_t whole = 0;
      int digits = 0;
      while (p_ < end_ && IsDigit(*p_)) {
        if (++digits > 19) {
          Fail("a number with too many digits");
          return 0;
        }
        whole = whole * 10 + static_cast<uint64_t>(*p_++ - '0');
      }
      f = static_cast<float>(whole);
    }
    if (p_ < end_ && *p_ == '.' && Left() > 1 && IsDigit(p_[1])) {
      ++p_;
      static const double kScale[16] = {0.0,    0.1,    0.01,   0.001,  1e-4,   1e-5,   1e-6,   1e-7,
                                        1e-8,   1e-9,   1e-10,  1e-11,  1e-12,  1e-13,  1e-14,  1e-15};
      uint64_t frac = 0;
      unsigned digits = 0;
      while (p_ < end_ && IsDigit(*p_)) {
        if (digits < 15) {
          frac = frac * 10 + static_cast<uint64_t>(*p_ - '0');
          ++digits;
        }
        ++p_;
      }
      f += static_cast<float>(static_cast<double>(frac) * kScale[digits]);
    } else if (p_ < end_ && *p_ == '.') {
      ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      const bool negExp = p_ < end_ && *p_ == '-';
      if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
      if (p_ >= end_ || !IsDigit(*p_)) {
        Fail("expected an exponent");
        return 0;
      }
      uint64_t e = 0;
      while (p_ < end_ && IsDigit(*p_)) {
        e = std::min<uint64_t>(e * 10 + static_cast<uint64_t>(*p_++ - '0'), 100000);
      }
      float exp = static_cast<float>(e);
      if (negExp) exp = -exp;
      f *= std::pow(10.0f, exp);
    }
    if (negative) f = -f;
    Separator();
    return f;
  }

  V2 Vec2() {
    V2 v;
    v.x = Float();
    v.y = Float();
    OptionalSeparator();
    return v;
  }
  V3 Vec3() {
    V3 v;
    v.x = Float();
    v.y = Float();
    v.z = Float();
    OptionalSeparator();
    return v;
  }
  Rgba Color4() {
    Rgba c;
    c.r = Float();
    c.g = Float();
    c.b = Float();
    c.a = Float();
    OptionalSeparator();
    return c;
  }

  std::string QuotedString() {
    if (binary_) return Token();
    SkipSpace();
    if (p_ >= end_ || *p_ != '"') {
      Fail("expected a quoted string");
      return {};
    }
    ++p_;
    const uint8_t* start = p_;
    while (p_ < end_ && *p_ != '"') ++p_;
    if (Left() < 2 || p_[1] != ';') {
      Fail("a string must end in a quote and a semicolon");
      return {};
    }
    std::string s(reinterpret_cast<const char*>(start), static_cast<size_t>(p_ - start));
    p_ += 2;
    return s;
  }

  // "[name] {": the name when there is one.
  std::string Head() {
    std::string t = Token();
    if (t == "{") return {};
    if (Token() != "{") Fail("expected \"{\"");
    return t;
  }

  // Items of a count that must still fit in the bytes left: every item takes at
  // least `minBytes` bytes in either encoding.
  bool Fits(uint64_t count, uint64_t minBytes, uint64_t limit, const char* what) {
    if (count > limit) {
      Fail(std::string("too many ") + what + " (" + std::to_string(count) + ")");
      return false;
    }
    if (count * minBytes > Left()) {
      Fail(std::string("the file is shorter than its count of ") + what);
      return false;
    }
    return true;
  }
  uint64_t ItemBytes(unsigned numbers) const { return binary_ ? 4ull * numbers : 2ull * numbers; }

  struct Depth {
    explicit Depth(Parser& p) : parser(p) {
      if (++parser.depth_ > kMaxDepth) parser.Fail("objects nested too deep");
    }
    ~Depth() { --parser.depth_; }
    Parser& parser;
  };

  void SkipObject() {
    Depth d(*this);
    for (;;) {
      const std::string t = Token();
      if (t.empty()) return Fail("the file ends inside an object");
      if (t == "{") break;
    }
    for (size_t open = 1; open > 0;) {
      const std::string t = Token();
      if (t.empty()) return Fail("the file ends inside an object");
      if (t == "{") ++open;
      if (t == "}") --open;
    }
  }

  void ParseTop() {
    while (!failed_) {
      const std::string t = Token();
      if (t.empty()) break;
      if (t == "template") {
        Head();
        Token();  // its GUID
        for (;;) {
          const std::string m = Token();
          if (m == "}") break;
          if (m.empty()) return Fail("the file ends inside a template");
        }
      } else if (t == "Frame") {
        ParseFrame(SIZE_MAX);
      } else if (t == "Mesh") {
        scene_->looseMeshes.push_back(ParseMesh());
      } else if (t == "Material") {
        Material m;
        ParseMaterial(m);
        AddMaterials(1);
        scene_->materials.push_back(std::move(m));
      } else if (t != "}") {
        SkipObject();
      }
    }
  }

  void AddMaterials(size_t n) {
    materialCount_ += n;
    if (materialCount_ > kMaxMaterials) Fail("too many materials");
  }

  void ParseFrame(size_t parent) {
    Depth d(*this);
    if (scene_->frames.size() >= kMaxFrames) return Fail("too many frames");
    const size_t self = scene_->frames.size();
    scene_->frames.emplace_back();
    scene_->frames[self].name = Head();
    if (parent == SIZE_MAX) {
      scene_->roots.push_back(self);
    } else {
      scene_->frames[parent].children.push_back(self);
    }
    while (!failed_) {
      const std::string t = Token();
      if (t.empty()) return Fail("the file ends inside a frame");
      if (t == "}") break;
      if (t == "Frame") {
        ParseFrame(self);
      } else if (t == "FrameTransformMatrix") {
        Head();
        Mat4 m;
        for (int k = 0; k < 16; ++k) m.m[k % 4][k / 4] = Float();
        Semicolon();
        Expect("}");
        scene_->frames[self].transform = m;
      } else if (t == "Mesh") {
        const size_t mesh = ParseMesh();
        if (!failed_) scene_->frames[self].meshes.push_back(mesh);
      } else {
        SkipObject();
      }
    }
  }

  // Face lists: a count, then per face a count and its indices. Indices must
  // name one of `limit` entries.
  void ParseFaces(uint32_t count, uint32_t limit, std::vector<uint32_t>& start, std::vector<uint32_t>& index,
                  const char* what) {
    if (!Fits(count, ItemBytes(1), kMaxFaces, what)) return;
    start.assign(1, 0);
    index.clear();
    start.reserve(size_t{count} + 1);
    for (uint32_t f = 0; f < count && !failed_; ++f) {
      const uint32_t n = Int();
      if (!Fits(n, ItemBytes(1), kMaxFaceCorners, "corners in a face")) return;
      corners_ += n;
      if (corners_ > kMaxCorners) return Fail("too many face corners");
      for (uint32_t k = 0; k < n && !failed_; ++k) {
        const uint32_t i = Int();
        if (i >= limit) return Fail(std::string(what) + " index " + std::to_string(i) + " beyond the list");
        index.push_back(i);
      }
      start.push_back(static_cast<uint32_t>(index.size()));
      OptionalSeparator();
    }
  }

  size_t ParseMesh() {
    Depth d(*this);
    const size_t self = scene_->meshes.size();
    scene_->meshes.emplace_back();
    Mesh& m = scene_->meshes.back();  // no other mesh is added while this one is read
    Head();
    const uint32_t nv = Int();
    if (!Fits(nv, ItemBytes(3), kMaxVertices, "vertices")) return self;
    m.positions.resize(nv);
    for (V3& p : m.positions) p = Vec3();
    ParseFaces(Int(), nv, m.faceStart, m.faceIndex, "face");
    while (!failed_) {
      const std::string t = Token();
      if (t.empty()) {
        Fail("the file ends inside a mesh");
      } else if (t == "}") {
        break;
      } else if (t == "MeshNormals") {
        Head();
        const uint32_t n = Int();
        if (!Fits(n, ItemBytes(3), kMaxVertices, "normals")) break;
        m.normals.resize(n);
        for (V3& v : m.normals) v = Vec3();
        const uint32_t faces = Int();
        if (faces != m.FaceCount()) {
          Fail("the normals' face count differs from the mesh's");
          break;
        }
        ParseFaces(faces, n, m.normalStart, m.normalIndex, "normal");
        Expect("}");
      } else if (t == "MeshTextureCoords" || t == "MeshVertexColors") {
        const bool uv = t == "MeshTextureCoords";
        Head();
        if ((uv ? m.uvSets.size() : m.colorSets.size()) >= kMaxSets) {
          Fail(uv ? "too many texture coordinate sets" : "too many colour sets");
          break;
        }
        const uint32_t n = Int();
        if (n != m.positions.size()) {
          Fail(uv ? "the texture coordinates do not match the vertices" : "the colours do not match the vertices");
          break;
        }
        if (!Fits(n, ItemBytes(uv ? 2 : 5), kMaxVertices, uv ? "texture coordinates" : "colours")) break;
        if (uv) {
          m.uvSets.emplace_back(n);
          for (V2& v : m.uvSets.back()) v = Vec2();
        } else {
          m.colorSets.emplace_back(n, Rgba{0, 0, 0, 1});
          for (uint32_t k = 0; k < n && !failed_; ++k) {
            const uint32_t i = Int();
            if (i >= n) {
              Fail("a vertex colour for no vertex");
              break;
            }
            m.colorSets.back()[i] = Color4();
            OptionalSeparator();
          }
        }
        Expect("}");
      } else if (t == "MeshMaterialList") {
        ParseMaterialList(m);
      } else {
        SkipObject();
      }
    }
    return self;
  }

  void ParseMaterialList(Mesh& m) {
    Depth d(*this);
    Head();
    if (m.hasMaterialList) return Fail("a mesh with two material lists");
    m.hasMaterialList = true;
    Int();  // the material count; the list itself says how many follow
    const uint32_t n = Int();
    if (n != m.FaceCount() && n != 1) return Fail("the material list does not cover the faces");
    if (!Fits(n, ItemBytes(1), kMaxFaces, "face materials")) return;
    m.faceMaterials.resize(n);
    for (uint32_t& i : m.faceMaterials) i = Int();
    if (!binary_ && p_ < end_ && *p_ == ';') ++p_;
    if (n == 1) {
      const uint32_t only = m.faceMaterials[0];
      m.faceMaterials.assign(m.FaceCount(), only);
    }
    while (!failed_) {
      const std::string t = Token();
      if (t.empty()) return Fail("the file ends inside a material list");
      if (t == "}") break;
      if (t == "{") {
        Material ref;
        ref.reference = true;
        ref.name = Token();
        Expect("}");
        m.materials.push_back(std::move(ref));
      } else if (t == "Material") {
        AddMaterials(1);
        m.materials.emplace_back();
        ParseMaterial(m.materials.back());
      } else if (t != ";") {
        SkipObject();
      }
    }
  }

  void ParseMaterial(Material& mat) {
    Depth d(*this);
    mat.name = Head();
    mat.diffuse = Color4();
    mat.power = Float();
    mat.specular = Vec3();
    mat.emissive = Vec3();
    while (!failed_) {
      const std::string t = Token();
      if (t.empty()) return Fail("the file ends inside a material");
      if (t == "}") break;
      const bool texture = t == "TextureFilename" || t == "TextureFileName";
      const bool normals = t == "NormalmapFilename" || t == "NormalmapFileName";
      if (texture || normals) {
        Head();
        std::string name = QuotedString();
        Expect("}");
        for (size_t at; (at = name.find("\\\\")) != std::string::npos;) name.replace(at, 2, "\\");
        mat.textures.emplace_back(std::move(name), normals);
      } else {
        SkipObject();
      }
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  bool binary_;
  unsigned floatBytes_;
  Scene* scene_ = nullptr;
  bool failed_ = false;
  std::string why_;
  unsigned line_ = 1;
  uint32_t pending_ = 0;  // binary list entries still to come
  int depth_ = 0;
  size_t corners_ = 0;
  size_t materialCount_ = 0;
};

// Compressed files: after the header, the unpacked size, then blocks of an
// unpacked size, a packed size (counting the "CK" mark), the mark and a raw
// deflate stream that may refer back into the block before it.
bool Unpack(const uint8_t* p, const uint8_t* end, std::vector<uint8_t>& out, std::string& why) {
  if (end - p < 4) {
    why = "a compressed file without its size";
    return false;
  }
  p += 4;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    why = "no memory to unpack the file";
    return false;
  }
  bool ok = true;
  size_t previous = 0;  // where the block before this one starts in `out`
  while (ok && end - p >= 6) {
    const uint32_t packed = p[2] | (p[3] << 8);
    if (p[4] != 'C' || p[5] != 'K' || packed < 2) {
      why = "a compressed block without its mark";
      ok = false;
      break;
    }
    p += 6;
    const uint32_t data = packed - 2;
    if (static_cast<size_t>(end - p) < data) {
      why = "the file ends inside a compressed block";
      ok = false;
      break;
    }
    const size_t at = out.size();
    if (at + 32768 > kMaxUnpacked) {
      why = "the file unpacks to more than " + std::to_string(kMaxUnpacked >> 20) + " MB";
      ok = false;
      break;
    }
    out.resize(at + 32768);
    inflateReset(&z);
    if (at > previous) inflateSetDictionary(&z, out.data() + previous, static_cast<uInt>(at - previous));
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = data;
    z.next_out = out.data() + at;
    z.avail_out = 32768;
    const int r = inflate(&z, Z_SYNC_FLUSH);
    if (r != Z_OK && r != Z_STREAM_END) {
      why = "a compressed block is damaged";
      ok = false;
      break;
    }
    out.resize(at + (32768 - z.avail_out));
    previous = at;
    p += data;
  }
  inflateEnd(&z);
  return ok;
}

// The corners of one mesh's faces of one material, joined where they agree.
struct Corner {
  V3 position, normal;
  V2 uv;
};

constexpr float kJoinEpsilon2 = 1e-5f * 1e-5f;

float Distance2(const V3& a, const V3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

V2 FlippedUv(const V2& t) { return {t.x, 1.0f - (1.0f - t.y)}; }

bool SameUv(const V2& a, const V2& b) {
  const float x = a.x - b.x, y = a.y - b.y;
  return !(x * x + y * y > kJoinEpsilon2);
}

// Corners join on position, normal and first texture coordinates; colours and
// further coordinate sets play no part (the game draws neither).
bool SameCorner(const Corner& a, const Corner& b) {
  return !(Distance2(a.position, b.position) > kJoinEpsilon2) && !(Distance2(a.normal, b.normal) > kJoinEpsilon2) &&
         SameUv(a.uv, b.uv);
}

uint32_t PositionHash(const V3& v) {
  uint32_t b[3];
  const float c[3] = {v.x + 0.0f, v.y + 0.0f, v.z + 0.0f};  // -0 and +0 alike
  std::memcpy(b, c, sizeof b);
  return (b[0] * 0x9E3779B1u) ^ (b[1] * 0x85EBCA77u) ^ (b[2] * 0xC2B2AE3Du);
}
bool SamePosition(const V3& a, const V3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Corners by position: a chain per bucket through `next`, four bytes a corner.
struct CornerIndex {
  explicit CornerIndex(size_t corners) {
    size_t n = 16;
    while (n < 2 * corners) n *= 2;
    head.assign(n, UINT32_MAX);
    next.reserve(corners);
  }
  std::vector<uint32_t> head, next;
  uint32_t& Bucket(const V3& p) { return head[PositionHash(p) & (head.size() - 1)]; }
};

float Length(const V3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
V3 Unit(V3 v) {
  const float l = Length(v);
  if (l == 0) return v;
  const float inv = 1.0f / Length(v);
  return {v.x * inv, v.y * inv, v.z * inv};
}
V3 Minus(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A quad is cut along the diagonal from its concave corner, if it has one.
unsigned QuadStart(const Corner* c) {
  for (unsigned i = 0; i < 4; ++i) {
    const V3& v = c[i].position;
    const V3 left = Unit(Minus(c[(i + 3) % 4].position, v));
    const V3 diag = Unit(Minus(c[(i + 2) % 4].position, v));
    const V3 right = Unit(Minus(c[(i + 1) % 4].position, v));
    const float angle = std::acos(Dot(left, diag)) + std::acos(Dot(right, diag));
    if (angle > 3.1415926538f) return i;
  }
  return 0;
}

struct Part {
  std::vector<gfx::MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

class Builder {
 public:
  Builder(Scene& scene, MeshData& out) : scene_(scene), out_(out) {}

  bool Run(std::string& why) {
    // Materials in the order they are first met: the top-level ones, then each
    // mesh's own, frame by frame, then those of meshes outside any frame.
    AddMaterials(scene_.materials, nullptr);
    std::vector<size_t> order;
    for (size_t root : scene_.roots) CollectMeshes(root, order);
    for (size_t m : scene_.looseMeshes) order.push_back(m);
    for (size_t m : order) {
      if (!AddMaterials(scene_.meshes[m].materials, &why)) return false;
    }
    if (materials_.empty()) {
      MeshMaterial grey;
      grey.material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
      grey.material.power = 1.0f;
      materials_.push_back(grey);
    }
    parts_.resize(materials_.size());

    // Several top-level frames hang under one root; meshes outside any frame
    // belong to the root.
    Mat4 identity;
    if (scene_.roots.size() == 1) {
      const Frame& root = scene_.frames[scene_.roots[0]];
      Visit(root, identity, scene_.looseMeshes);
    } else {
      Frame top;
      top.children = scene_.roots;
      Visit(top, identity, scene_.looseMeshes);
    }
    if (!why_.empty()) {
      why = why_;
      return false;
    }

    for (const Part& part : parts_) {
      const uint32_t base = static_cast<uint32_t>(out_.vertices.size());
      out_.subsets.push_back(
          {static_cast<uint32_t>(out_.indices.size()), static_cast<uint32_t>(part.indices.size())});
      out_.vertices.insert(out_.vertices.end(), part.vertices.begin(), part.vertices.end());
      for (uint32_t index : part.indices) out_.indices.push_back(base + index);
    }
    out_.materials = std::move(materials_);
    if (out_.indices.empty()) {
      why = "no triangles";
      return false;
    }
    return true;
  }

 private:
  void CollectMeshes(size_t frame, std::vector<size_t>& order) {
    const Frame& f = scene_.frames[frame];
    order.insert(order.end(), f.meshes.begin(), f.meshes.end());
    for (size_t c : f.children) CollectMeshes(c, order);
  }

  bool AddMaterials(std::vector<Material>& list, std::string* why) {
    for (Material& m : list) {
      if (m.reference) {
        m.sceneIndex = 0;
        for (size_t i = 0; i < names_.size(); ++i) {
          if (names_[i] == m.name) {
            m.sceneIndex = i;
            break;
          }
        }
        continue;
      }
      MeshMaterial mm;
      mm.material.diffuse = {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a};
      mm.material.specular = {m.specular.x, m.specular.y, m.specular.z, 0};
      mm.material.emissive = {m.emissive.x, m.emissive.y, m.emissive.z, 0};
      mm.material.power = m.power;
      mm.textureFile = TextureOf(m);
      m.sceneIndex = materials_.size();
      materials_.push_back(std::move(mm));
      names_.push_back(m.name);
    }
    return true;
  }

  // One texture is the diffuse one (or a normal map, which the game does not
  // use); of several, the first whose name does not say it is something else.
  static std::string TextureOf(const Material& m) { return Clip(PickTexture(m)); }
  // Names stop at a NUL and at 1023 bytes.
  static std::string Clip(std::string s) {
    s.resize(std::min(std::strlen(s.c_str()), size_t{1023}));
    return s;
  }
  static std::string PickTexture(const Material& m) {
    if (m.textures.size() == 1) return m.textures[0].first;
    std::string best;
    int bestKind = 99;
    for (const auto& [name, normalMap] : m.textures) {
      if (name.empty()) continue;
      std::string low = name;
      const size_t dot = low.find_last_of('.');
      if (dot != std::string::npos) low.resize(dot);
      for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      size_t from = low.find_last_of("\\/");
      if (from == std::string::npos) from = 0;
      auto has = [&](const char* w) { return low.find(w, from) != std::string::npos; };
      int kind;  // in the order the game looks for one
      if (has("bump") || has("height")) {
        kind = 5;
      } else if (normalMap || has("normal") || has("nm")) {
        kind = 6;
      } else if (has("spec") || has("glanz")) {
        kind = 2;
      } else if (has("ambi") || has("env")) {
        kind = 3;
      } else if (has("emissive") || has("self")) {
        kind = 4;
      } else {
        kind = 1;
      }
      if (kind < bestKind) {
        bestKind = kind;
        best = name;
      }
    }
    return best;
  }

  void Visit(const Frame& frame, const Mat4& parent, const std::vector<size_t>& extra) {
    const Mat4 global = Mul(parent, frame.transform);
    const Mat4 normal = NormalMatrix(global);
    for (size_t m : frame.meshes) AddMesh(scene_.meshes[m], global, normal);
    for (size_t m : extra) AddMesh(scene_.meshes[m], global, normal);
    for (size_t c : frame.children) Visit(scene_.frames[c], global, {});
  }

  void AddMesh(const Mesh& mesh, const Mat4& g, const Mat4& n) {
    if (!why_.empty()) return;
    if (mesh.hasMaterialList && mesh.materials.empty() && mesh.FaceCount() > 0) {
      why_ = "a material list that names no materials";
      return;
    }
    const size_t lists = mesh.hasMaterialList ? mesh.materials.size() : 1;
    for (size_t b = 0; b < lists; ++b) {
      std::vector<uint32_t> faces;
      size_t corners = 0;
      for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
        if (!mesh.hasMaterialList || mesh.faceMaterials[f] == b) {
          faces.push_back(f);
          corners += mesh.faceStart[f + 1] - mesh.faceStart[f];
        }
      }
      if (corners == 0) continue;
      const size_t material = mesh.hasMaterialList ? mesh.materials[b].sceneIndex : 0;
      AddSubmesh(mesh, faces, parts_[material], g, n);
    }
  }

  void AddSubmesh(const Mesh& mesh, const std::vector<uint32_t>& faces, Part& part, const Mat4& g, const Mat4& n) {
    const bool hasNormals = !mesh.normals.empty();
    if (hasNormals) out_.hasNormals = true;
    if (!mesh.uvSets.empty()) out_.hasTexCoords = true;
    // Corners joined on the fly: an index per corner into `unique`.
    std::vector<Corner> unique;
    size_t cornerCount = 0;
    for (uint32_t f : faces) cornerCount += mesh.faceStart[f + 1] - mesh.faceStart[f];
    CornerIndex byPosition(cornerCount);
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> faceCorners;
    for (uint32_t f : faces) {
      faceCorners.clear();
      Corner corners[4];
      const uint32_t first = mesh.faceStart[f], count = mesh.faceStart[f + 1] - first;
      for (uint32_t d = 0; d < count; ++d) {
        const uint32_t pi = mesh.faceIndex[first + d];
        Corner c{};
        c.position = mesh.positions[pi];
        if (hasNormals && mesh.normalStart[f + 1] - mesh.normalStart[f] > d) {
          c.normal = mesh.normals[mesh.normalIndex[mesh.normalStart[f] + d]];
        }
        if (!mesh.uvSets.empty()) c.uv = FlippedUv(mesh.uvSets[0][pi]);
        if (count == 4) corners[d] = c;
        faceCorners.push_back(Join(c, unique, byPosition));
      }
      if (count == 3) {
        triangles.insert(triangles.end(), faceCorners.begin(), faceCorners.end());
      } else if (count == 4) {
        const unsigned s = QuadStart(corners);
        for (unsigned k : {0u, 1u, 2u, 0u, 2u, 3u}) triangles.push_back(faceCorners[(s + k) % 4]);
      } else if (count > 4) {
        for (uint32_t k = 1; k + 1 < count; ++k) {
          triangles.insert(triangles.end(), {faceCorners[0], faceCorners[k], faceCorners[k + 1]});
        }
      }
    }
    const uint32_t base = static_cast<uint32_t>(part.vertices.size());
    for (const Corner& c : unique) part.vertices.push_back(Transform(c, hasNormals, !mesh.uvSets.empty(), g, n));
    for (uint32_t i : triangles) part.indices.push_back(base + i);
  }

  // The first earlier corner that agrees with c, or c as a new one. Corners at
  // one position are few in real meshes; a hostile file piling thousands on one
  // point (or on one bucket) is cut short, so joining stays linear.
  uint32_t Join(const Corner& c, std::vector<Corner>& unique, CornerIndex& byPosition) {
    uint32_t& bucket = byPosition.Bucket(c.position);
    uint32_t best = UINT32_MAX;
    int looked = 0, steps = 0;
    for (uint32_t i = bucket; i != UINT32_MAX && looked < 64 && steps < 256; i = byPosition.next[i], ++steps) {
      if (!SamePosition(unique[i].position, c.position)) continue;
      ++looked;
      if (i < best && SameCorner(c, unique[i])) best = i;
    }
    if (best != UINT32_MAX) return best;
    const uint32_t index = static_cast<uint32_t>(unique.size());
    unique.push_back(c);
    byPosition.next.push_back(bucket);
    bucket = index;
    return index;
  }

  static gfx::MeshVertex Transform(const Corner& c, bool hasNormals, bool hasUv, const Mat4& g, const Mat4& nm) {
    // The transforms act on row vectors: w[i][j] is g[j][i].
    auto w = [&](int i, int j) { return g.m[j][i]; };
    auto wn = [&](int i, int j) { return nm.m[j][i]; };
    const V3& p = c.position;
    gfx::MeshVertex v{};
    v.x = p.x * w(0, 0) + p.y * w(1, 0) + p.z * w(2, 0) + w(3, 0);
    v.y = p.x * w(0, 1) + p.y * w(1, 1) + p.z * w(2, 1) + w(3, 1);
    v.z = p.x * w(0, 2) + p.y * w(1, 2) + p.z * w(2, 2) + w(3, 2);
    if (hasNormals) {
      const V3& q = c.normal;
      const float nx = q.x * wn(0, 0) + q.y * wn(1, 0) + q.z * wn(2, 0);
      const float ny = q.x * wn(0, 1) + q.y * wn(1, 1) + q.z * wn(2, 1);
      const float nz = q.x * wn(0, 2) + q.y * wn(1, 2) + q.z * wn(2, 2);
      const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (len > 0.0f && std::isfinite(len)) {
        v.nx = nx / len;
        v.ny = ny / len;
        v.nz = nz / len;
      }
    }
    if (hasUv) {
      v.u = c.uv.x;
      v.v = c.uv.y;
    }
    return v;
  }

  Scene& scene_;
  MeshData& out_;
  std::vector<MeshMaterial> materials_;
  std::vector<std::string> names_;
  std::vector<Part> parts_;
  std::string why_;
};

// An unnamed frame that is the only child of a frame without meshes of its own
// only holds meshes: it merges into its parent.
void MergeMeshOnlyFrames(Scene& scene, size_t index) {
  Frame& f = scene.frames[index];
  if (f.children.size() == 1 && f.meshes.empty()) {
    Frame& child = scene.frames[f.children[0]];
    if (child.name.empty() && !child.meshes.empty()) {
      f.meshes = std::move(child.meshes);
      f.transform = Mul(f.transform, child.transform);
      f.children = std::move(child.children);
    }
  }
  for (size_t c : scene.frames[index].children) MergeMeshOnlyFrames(scene, c);
}

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

bool ParseXMesh(const uint8_t* data, size_t size, MeshData& out, std::string* error) {
  out = MeshData{};
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
  if (end - p < 16 || std::memcmp(p, "xof ", 4) != 0) return Fail(error, "not an X file (no \"xof\" header)");
  const std::string format(reinterpret_cast<const char*>(p + 8), 4);
  const std::string floats(reinterpret_cast<const char*>(p + 12), 4);
  if (format != "txt " && format != "bin " && format != "tzip" && format != "bzip") {
    return Fail(error, "an X encoding this reader does not know (\"" + format + "\")");
  }
  if (floats != "0032" && floats != "0064") return Fail(error, "an X float size of neither 32 nor 64 bits");
  const bool binary = format[0] == 'b';
  const unsigned floatBytes = floats == "0064" ? 8 : 4;
  p += 16;
  std::vector<uint8_t> unpacked;
  std::string why;
  if (format == "tzip" || format == "bzip") {
    if (!Unpack(p, end, unpacked, why)) return Fail(error, why);
    p = unpacked.data();
    end = p + unpacked.size();
  } else if (!binary) {
    while (p < end && *p != '\n' && *p != '\r') ++p;  // the rest of the header line
    if (p < end) ++p;
  }
  Scene scene;
  Parser parser(p, end, binary, floatBytes);
  if (!parser.Run(scene, why)) return Fail(error, why);
  if (scene.roots.empty() && scene.looseMeshes.empty()) return Fail(error, "no frame and no mesh");
  for (size_t root : scene.roots) MergeMeshOnlyFrames(scene, root);
  MeshData mesh;
  if (!Builder(scene, mesh).Run(why)) return Fail(error, why);
  out = std::move(mesh);
  return true;
}

bool DecodeMesh(const std::vector<uint8_t>& bytes, MeshData& out, std::string* error) {
  std::string why;
  if (ParseXMesh(bytes.data(), bytes.size(), out, &why)) return true;
  return Fail(error, "no mesh: " + why);
}

}  // namespace nimbrel
