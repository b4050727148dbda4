// Meshes built in code and written as text X files, with their textures: the ten
// effect meshes, the sun, the sky dome, the four stage sets and their invisible
// floors. Coordinates are left-handed (x right, y up, z away from the camera);
// a front face winds clockwise seen from the front, and texture v grows downward.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assetgen.h"
#include "draw.h"
#include "figures.h"

namespace nimbrel::assetgen {

namespace {

// Builds the game's 3D models and most of their textures as in-memory files. A MeshBuilder
// collects vertices, faces and materials from shape helpers and turns them into X-file text; a
// Canvas is painted and encoded as PNG. The four functions outside the anonymous namespaces return
// lists of such files, whose names are archive paths with backslashes, while the models refer to
// textures by a path relative to their own directory. Random placement uses fixed seeds, so a
// stage looks the same in each run. The pad table feeds both the visible leaves and the invisible
// floors, which keeps them in step.
struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// With x right, y up and z away, the cross product of a triangle's edges points at the viewer who
// sees it wind clockwise: up (0,1,0) crossed with right (1,0,0) gives (0,0,-1), towards the
// camera.
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector becomes straight up instead of a division by zero.
V3 Normalize(V3 a) {
  const double l = std::sqrt(Dot(a, a));
  return l > 0 ? a * (1.0 / l) : V3{0, 1, 0};
}

struct Material {
  Rgba diffuse;
  std::string texture;  // relative to the model's directory, or empty
  double power = 0;
};

// Vertices, faces and materials are only appended, so an index handed out stays valid for this
// builder and means nothing in another. A vertex has a single normal, and therefore a surface seen
// from both sides, or a sharp edge, needs its own vertices for each direction.
class MeshBuilder {
 public:
  // Equal materials are not merged. The order of these calls is the order in the file, which
  // matters where subsets are blended over each other.
  int AddMaterial(const Material& m) {
    materials_.push_back(m);
    return static_cast<int>(materials_.size()) - 1;
  }
  // The normal may have any length; it is normalised here.
  int Vertex(V3 p, V3 n, double u, double v) {
    verts_.push_back({p, Normalize(n), u, v});
    return static_cast<int>(verts_.size()) - 1;
  }
  // A triangle whose front is the side its vertex normals point to.
  void Tri(int a, int b, int c, int material) {
    const V3 n = Cross(verts_[b].p - verts_[a].p, verts_[c].p - verts_[a].p);
    const V3 want = verts_[a].n + verts_[b].n + verts_[c].n;
    // Callers need not care about winding: swapping two corners turns the face round when it
    // disagrees with its normals. The summed normals must therefore lean to the wanted side,
    // though they need not be exact. A dot product of zero keeps the given order.
    if (Dot(n, want) < 0) std::swap(b, c);
    faces_.push_back({a, b, c, material});
  }
  // Split along the diagonal from a to c. Each half picks its own winding, so the corners may run
  // either way round, but they must not be given crosswise.
  void Quad(int a, int b, int c, int d, int material) {  // a b c d around the edge
    Tri(a, b, c, material);
    Tri(a, c, d, material);
  }
  // A flat quad facing `normal`, seen from both sides when `twoSided`.
  void Panel(V3 origin, V3 right, V3 up, int material, bool twoSided, double u0 = 0, double v0 = 0, double u1 = 1,
             double v1 = 1) {
    // The origin is the lower left corner, and right and up are whole edges, not unit vectors. The
    // back gets four more vertices with the opposite normal and the same texture coordinates, so
    // its picture appears mirrored from behind.
    for (int side = 0; side < (twoSided ? 2 : 1); ++side) {
      const V3 n = Cross(up, right) * (side == 0 ? 1.0 : -1.0);
      const int a = Vertex(origin + up, n, u0, v0), b = Vertex(origin + up + right, n, u1, v0),
                c = Vertex(origin + right, n, u1, v1), d = Vertex(origin, n, u0, v1);
      Quad(a, b, c, d, material);
    }
  }
  // A UV sphere; inward normals make a dome seen from inside.
  void Sphere(V3 c, double r, int slices, int stacks, int material, bool inward, double uRepeat = 1) {
    const int base = static_cast<int>(verts_.size());
    // Rows run from the top pole (v 0) to the bottom pole (v 1). Each row has slices + 1 vertices:
    // the last repeats the first position with u at uRepeat, since sharing one vertex would
    // squeeze the whole texture backwards into the final slice.
    for (int j = 0; j <= stacks; ++j) {
      const double t = double(j) / stacks, phi = M_PI * t;
      for (int i = 0; i <= slices; ++i) {
        const double s = double(i) / slices, th = 2 * M_PI * s;
        const V3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
        // Only the normal is flipped for a dome; Tri then winds the faces to be seen from inside.
        Vertex(c + n * r, inward ? n * -1.0 : n, s * uRepeat, t);
      }
    }
    for (int j = 0; j < stacks; ++j) {
      for (int i = 0; i < slices; ++i) {
        const int a = base + j * (slices + 1) + i, b = a + 1, d = a + slices + 1, e = d + 1;
        // At the top pole a and b coincide, at the bottom pole d and e do, so one triangle of each
        // quad there would have no area and is left out. With 8 slices and 5 stacks this leaves 2
        // * 8 * 4 = 64 triangles.
        if (j > 0) Tri(a, b, e, material);
        if (j < stacks - 1) Tri(a, e, d, material);
      }
    }
  }
  // An upright cylinder (or cone when r1 = 0) from y0 to y1.
  void Cylinder(V3 base, double r0, double r1, double h, int slices, int material) {
    const int first = static_cast<int>(verts_.size());
    for (int i = 0; i <= slices; ++i) {
      const double th = 2 * M_PI * i / slices;
      // The y part tilts the normal square to the slanted side: the side runs (r1 - r0, h), and
      // its dot product with (1, (r0 - r1) / h) is zero. h must not be zero. The ends stay open,
      // so callers hide them inside something else or in the ground.
      const V3 n{std::cos(th), (r0 - r1) / h, std::sin(th)};
      Vertex(base + V3{r0 * std::cos(th), 0, r0 * std::sin(th)}, n, double(i) / slices, 1);
      Vertex(base + V3{r1 * std::cos(th), h, r1 * std::sin(th)}, n, double(i) / slices, 0);
    }
    for (int i = 0; i < slices; ++i) {
      // Vertices come in pairs, bottom then top, so the next pair round the rim starts two further
      // on.
      const int a = first + 2 * i;
      Quad(a, a + 1, a + 3, a + 2, material);
    }
  }

  // Taken before adding a strip by hand, this is the index of the strip's first vertex.
  size_t VertexCount() const { return verts_.size(); }

  // Writes one frame with one mesh. Positions, normals and texture coordinates are parallel lists
  // in vertex order, so the normals' face list repeats the mesh's indices. The name prefixes the
  // frame, mesh and material names, and the material list at the end refers to the materials by
  // those names.
  std::string ToX(const std::string& name) const {
    std::string s = "xof 0303txt 0032\n\n";
    char buf[256];
    auto f = [&](double v) {
      // Values that round to zero are made exactly zero, because -0.0000004 would otherwise print
      // as "-0.000000".
      if (std::fabs(v) < 5e-7) v = 0;
      std::snprintf(buf, sizeof buf, "%.6f", v);
      return std::string(buf);
    };
    for (size_t i = 0; i < materials_.size(); ++i) {
      const Material& m = materials_[i];
      s += "Material " + name + "Mat" + std::to_string(i) + " {\n";
      s += "  " + f(m.diffuse.r) + ";" + f(m.diffuse.g) + ";" + f(m.diffuse.b) + ";" + f(m.diffuse.a) + ";;\n";
      s += "  " + f(m.power) + ";\n";
      // Specular colour, followed by the emissive colour; both are black.
      s += "  0.000000;0.000000;0.000000;;\n";
      s += "  0.000000;0.000000;0.000000;;\n";
      if (!m.texture.empty()) s += "  TextureFilename {\n    \"" + m.texture + "\";\n  }\n";
      s += "}\n\n";
    }
    // The identity matrix: vertices are already in model space.
    s += "Frame " + name + " {\n  FrameTransformMatrix {\n";
    s += "    1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
         "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n  }\n\n";
    s += "  Mesh " + name + "Mesh {\n    " + std::to_string(verts_.size()) + ";\n";
    for (size_t i = 0; i < verts_.size(); ++i) {
      const V3& p = verts_[i].p;
      // Each element ends with its own semicolon, followed by a comma between elements and a
      // second semicolon after the last. The lists below follow the same rule.
      s += "    " + f(p.x) + ";" + f(p.y) + ";" + f(p.z) + ";" + (i + 1 < verts_.size() ? "," : ";") + "\n";
    }
    s += "    " + std::to_string(faces_.size()) + ";\n";
    for (size_t i = 0; i < faces_.size(); ++i) {
      s += "    3;" + std::to_string(faces_[i][0]) + "," + std::to_string(faces_[i][1]) + "," +
           std::to_string(faces_[i][2]) + ";" + (i + 1 < faces_.size() ? "," : ";") + "\n";
    }
    s += "\n    MeshNormals {\n      " + std::to_string(verts_.size()) + ";\n";
    for (size_t i = 0; i < verts_.size(); ++i) {
      const V3& n = verts_[i].n;
      s += "      " + f(n.x) + ";" + f(n.y) + ";" + f(n.z) + ";" + (i + 1 < verts_.size() ? "," : ";") + "\n";
    }
    s += "      " + std::to_string(faces_.size()) + ";\n";
    for (size_t i = 0; i < faces_.size(); ++i) {
      s += "      3;" + std::to_string(faces_[i][0]) + "," + std::to_string(faces_[i][1]) + "," +
           std::to_string(faces_[i][2]) + ";" + (i + 1 < faces_.size() ? "," : ";") + "\n";
    }
    s += "    }\n\n    MeshTextureCoords {\n      " + std::to_string(verts_.size()) + ";\n";
    for (size_t i = 0; i < verts_.size(); ++i) {
      s += "      " + f(verts_[i].u) + ";" + f(verts_[i].v) + ";" + (i + 1 < verts_.size() ? "," : ";") + "\n";
    }
    s += "    }\n\n    MeshMaterialList {\n      " + std::to_string(materials_.size()) + ";\n      " +
         std::to_string(faces_.size()) + ";\n";
    for (size_t i = 0; i < faces_.size(); ++i) {
      // Plain numbers have no semicolon of their own, so here a comma separates them and a single
      // semicolon ends the list.
      s += "      " + std::to_string(faces_[i][3]) + (i + 1 < faces_.size() ? ",\n" : ";\n");
    }
    for (size_t i = 0; i < materials_.size(); ++i) s += "      {" + name + "Mat" + std::to_string(i) + "}\n";
    s += "    }\n  }\n}\n";
    return s;
  }

 private:
  struct Vert {
    V3 p, n;
    double u, v;
  };
  std::vector<Vert> verts_;
  // Three vertex indices in winding order, then the material index.
  std::vector<std::array<int, 4>> faces_;
  std::vector<Material> materials_;
};

// The entry is the archive path and the frame name is used inside the text. The bytes carry no
// terminating NUL.
AssetFile XFile(const std::string& entry, const std::string& frameName, const MeshBuilder& mesh) {
  const std::string text = mesh.ToX(frameName);
  return {entry, std::vector<uint8_t>(text.begin(), text.end())};
}

AssetFile Png(const std::string& name, Canvas& canvas) { return {name, canvas.Png()}; }

// Materials that must never count as self-lit: the loader treats a subset whose
// emissive red equals its diffuse red as a glow, so every stage colour keeps a
// red above zero (the emissive written is always black).
Material Solid(uint32_t rgb, const std::string& texture = "") {
  Rgba c = Hex(rgb);
  // Raises red only if it is below 0.02; a brighter red passes unchanged.
  c.r = std::max(c.r, 0.02);
  return {c, texture, 0};
}

// ---------------------------------------------------------------------------
// Effect textures.

void GlowTexture(Canvas& canvas, double core) {
  // A sphere wearing this glows evenly, brighter where the shells overlap.
  uint32_t* px = canvas.Pixels();
  const int stride = canvas.StridePixels();
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // A 64-pixel canvas spans 64 / 16 = 4 noise cells, matching the 4 passed as the period, so
      // the glow wraps round a sphere without a seam. A canvas of another size needs both numbers
      // changed.
      const double n = TileFbm(x / 16.0, y / 16.0, 4, 4, 3, 3);
      // For core 0.8 and noise 0.5 this gives 0.8 * (0.22 + 0.19) = 0.328, stored as 84 of 255.
      const double a = std::clamp(core * (0.22 + 0.38 * n), 0.0, 1.0);  // light, not a solid shell
      const uint32_t v = static_cast<uint32_t>(a * 255 + 0.5);
      // Cairo's ARGB32 holds colours multiplied by alpha, so white at alpha v has v in all four
      // bytes.
      px[y * stride + x] = (v << 24) | (v << 16) | (v << 8) | v;
    }
  }
  // Pixels written directly have to be announced before cairo uses the surface again.
  canvas.MarkDirty();
}

// Paints the textures that the effect meshes name as "texture/...". The file names here must match
// those in the materials. They are mostly white, so the tint comes from the material's diffuse
// colour.
AssetList EffectTextures() {
  AssetList out;
  const std::string dir = "\\3DEffect\\texture\\";
  {
    Canvas c(64, 64);
    GlowTexture(c, 0.8);
    out.push_back(Png(dir + "GLOW.PNG", c));
  }
  {
    Canvas c(64, 64);
    GlowTexture(c, 0.9);
    out.push_back(Png(dir + "CORE.PNG", c));
  }
  {
    // RING: u runs around, v from the inner edge (0) to the outer (1).
    Canvas c(64, 64);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 64);
    // Transparent at both edges, so the ring shows no hard rim, and brightest at 0.85, close to
    // the outer side.
    cairo_pattern_add_color_stop_rgba(g, 0.0, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(g, 0.55, 1, 1, 1, 0.5);
    cairo_pattern_add_color_stop_rgba(g, 0.85, 1, 1, 1, 1.0);
    cairo_pattern_add_color_stop_rgba(g, 1.0, 1, 1, 1, 0.0);
    cairo_set_source(c.cr(), g);
    cairo_paint(c.cr());
    cairo_pattern_destroy(g);
    out.push_back(Png(dir + "RING.PNG", c));
  }
  {
    // BURST: rays running along v, bright at the apex (v 0).
    Canvas c(64, 64);
    // Each ray takes an 8-pixel cell and is 7 wide at its base, the first from 0.5 to 7.5. None
    // touches the side edges, so the texture can repeat round the burst. The rays form one path,
    // filled once by the gradient below.
    for (int i = 0; i < 8; ++i) {
      const double x = 8.0 * i + 4;
      cairo_move_to(c.cr(), x - 3.5, 64);
      cairo_line_to(c.cr(), x, 0);
      cairo_line_to(c.cr(), x + 3.5, 64);
      cairo_close_path(c.cr());
    }
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 64);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
    cairo_set_source(c.cr(), g);
    cairo_fill(c.cr());
    cairo_pattern_destroy(g);
    out.push_back(Png(dir + "BURST.PNG", c));
  }
  {
    Canvas c(64, 64);
    // A fixed seed gives the same puffs in each run. Centres lie at most 12 from the middle and
    // radii stay below 19, 31 together, so the smoke fades out before the edge at 32.
    Rng rng(17);
    for (int i = 0; i < 9; ++i) {
      const double a = rng.Range(0, 2 * M_PI), r = rng.Range(4, 12);
      RadialGlow(c.cr(), 32 + r * std::cos(a), 32 + r * std::sin(a), rng.Range(12, 19), Hex(0xF4F0EC, 0.5), 0.5);
    }
    out.push_back(Png(dir + "SMOKE.PNG", c));
  }
  {
    Canvas c(64, 64);
    RadialGlow(c.cr(), 32, 32, 20, Hex(0xFFFFFF, 0.8), 1.0);
    StarPath(c.cr(), 32, 32, 31, 4, 4, 0);
    SetColor(c.cr(), Hex(0xFFFFFF, 0.95));
    cairo_fill(c.cr());
    // The smaller, fainter star is turned by 45 degrees, which puts its points between those of
    // the first.
    StarPath(c.cr(), 32, 32, 16, 3, 4, M_PI / 4);
    SetColor(c.cr(), Hex(0xFFFFFF, 0.6));
    cairo_fill(c.cr());
    out.push_back(Png(dir + "SHINE.PNG", c));
  }
  {
    // WINGFX: u along the sweep (bright at the leading end), v across (outer edge 0).
    Canvas c(128, 32);
    uint32_t* px = c.Pixels();
    const int stride = c.StridePixels();
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 128; ++x) {
        const double along = x / 127.0, across = y / 31.0;
        // Six ripples along the sweep vary the light between 0.5 and 1.0; the term with across
        // slants them like feathers.
        const double feather = 0.75 + 0.25 * std::sin(along * 2 * M_PI * 6 + across * 3);
        // Zero at the trailing end (along 0) and at the inner edge (across 1), so the wing fades
        // out on both. At the leading outer corner the feather is 0.75 and the result 0.9.
        const double a = std::clamp(std::pow(along, 0.7) * std::pow(1 - across, 1.5) * feather * 1.2, 0.0, 1.0);
        const uint32_t v = static_cast<uint32_t>(a * 255 + 0.5);
        px[y * stride + x] = (v << 24) | (v << 16) | (v << 8) | v;
      }
    }
    c.MarkDirty();
    out.push_back(Png(dir + "WINGFX.PNG", c));
  }
  {
    Canvas c(64, 64);
    Rng rng(29);
    for (int i = 0; i < 14; ++i) {
      // The width is drawn before x, because x is limited to 64 - w to keep the whole streak
      // inside the picture.
      const double y = rng.Range(4, 60), w = rng.Range(20, 60), x = rng.Range(0, 64 - w);
      cairo_pattern_t* g = cairo_pattern_create_linear(x, 0, x + w, 0);
      cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0);
      cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 0.8);
      cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
      cairo_set_source(c.cr(), g);
      cairo_rectangle(c.cr(), x, y, w, rng.Range(1.5, 3.5));
      cairo_fill(c.cr());
      cairo_pattern_destroy(g);
    }
    out.push_back(Png(dir + "SPEED.PNG", c));
  }
  {
    Canvas c(64, 64);
    cairo_t* cr = c.cr();
    cairo_move_to(cr, 32, 2);
    cairo_curve_to(cr, 44, 20, 58, 34, 52, 48);
    cairo_curve_to(cr, 48, 60, 16, 60, 12, 48);
    cairo_curve_to(cr, 6, 34, 22, 22, 32, 2);
    cairo_close_path(cr);
    // The gradient starts low in the flame, round (32, 46), so the hot core sits near the base,
    // and it reaches zero alpha at its outer circle.
    cairo_pattern_t* g = cairo_pattern_create_radial(32, 46, 2, 32, 40, 34);
    cairo_pattern_add_color_stop_rgba(g, 0, 1.0, 0.98, 0.8, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.4, 1.0, 0.75, 0.2, 0.9);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.9, 0.2, 0.05, 0.0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    out.push_back(Png(dir + "FIRE.PNG", c));
  }
  return out;
}

// Nested shells, dimmer outward: drawn additively they read as a soft ball of
// light from any side, without the hard rim a single sphere would show.
MeshBuilder GlowBall(double radius, uint32_t outer, uint32_t inner) {
  MeshBuilder m;
  // Radius and brightness from the outermost shell to the core.
  const double radii[4] = {1.0, 0.78, 0.56, 0.34}, light[4] = {0.2, 0.38, 0.62, 1.0};
  for (int k = 0; k < 4; ++k) {
    const Rgba base = Mix(Hex(outer), Hex(inner), k / 3.0);
    // The dimming goes into the colour and alpha stays 1. Each shell differs in brightness and so
    // needs a material of its own.
    const Rgba c{base.r * light[k], base.g * light[k], base.b * light[k], 1.0};
    const int mat = m.AddMaterial({c, k == 3 ? "texture/CORE.PNG" : "texture/GLOW.PNG", 0});
    // Eight slices and five stacks per shell make 4 * 64 = 256 triangles for a ball.
    m.Sphere({0, 0, 0}, radius * radii[k], 8, 5, mat, false);
  }
  return m;
}

}  // namespace

// Textures first, then the models that use them. The curved shapes below are strips of vertex
// pairs built twice with opposite normals, so they can be seen from either side; the last pair
// repeats the first position where a strip closes into a circle.
AssetList MakeEffectMeshes() {
  AssetList out = EffectTextures();
  const std::string dir = "\\3DEffect\\";
  {
    // SONICWAVE: a flat shock ring lying in the XZ plane.
    MeshBuilder m;
    const int mat = m.AddMaterial({Hex(0xDDF4FF), "texture/RING.PNG", 0});
    const int n = 32;
    for (int side = 0; side < 2; ++side) {
      const V3 normal{0, side == 0 ? 1.0 : -1.0, 0};
      const int base = static_cast<int>(m.VertexCount());
      for (int i = 0; i <= n; ++i) {
        const double th = 2 * M_PI * i / n;
        // u runs from 0 to 2, so the texture goes round twice. With v 0 at radius 0.28 and v 1 at
        // 0.5, the bright line at v 0.85 lies at about 0.47.
        m.Vertex({0.28 * std::cos(th), 0, 0.28 * std::sin(th)}, normal, 2.0 * i / n, 0);
        m.Vertex({0.5 * std::cos(th), 0, 0.5 * std::sin(th)}, normal, 2.0 * i / n, 1);
      }
      for (int i = 0; i < n; ++i) m.Quad(base + 2 * i, base + 2 * i + 1, base + 2 * i + 3, base + 2 * i + 2, mat);
    }
    out.push_back(XFile(dir + "SONICWAVE.X", "SonicWave", m));
  }
  {
    // SHOTHIT: a burst of rays opening along +x from its apex.
    MeshBuilder m;
    const int mat = m.AddMaterial({Hex(0xFFF4D0), "texture/BURST.PNG", 0});
    const int n = 16;
    for (int side = 0; side < 2; ++side) {
      const int base = static_cast<int>(m.VertexCount());
      for (int i = 0; i <= n; ++i) {
        const double th = 2 * M_PI * i / n;
        // Scaled by 0.4 below, the rim is a circle of radius 0.4 lying 0.24 along x from the apex.
        const V3 spoke{0.6, std::cos(th), std::sin(th)};
        const V3 normal = V3{-0.8, std::cos(th), std::sin(th)} * (side == 0 ? 1.0 : -1.0);
        // The apex is repeated for each spoke so that it can carry that spoke's u and normal. One
        // triangle of each quad therefore has no area, and the other forms the ray surface.
        m.Vertex({0, 0, 0}, normal, 2.0 * i / n, 0);
        m.Vertex(spoke * 0.4, normal, 2.0 * i / n, 1);
      }
      for (int i = 0; i < n; ++i) m.Quad(base + 2 * i, base + 2 * i + 1, base + 2 * i + 3, base + 2 * i + 2, mat);
    }
    out.push_back(XFile(dir + "SHOTHIT.X", "ShotHit", m));
  }
  {
    MeshBuilder m;
    const int mat = m.AddMaterial({Hex(0xFFFFFF), "texture/SMOKE.PNG", 0});
    // A unit square centred on the origin, seen from both sides; the shine below uses the same
    // one.
    m.Panel({-0.5, -0.5, 0}, {1, 0, 0}, {0, 1, 0}, mat, true);
    out.push_back(XFile(dir + "MISSILESMOKE.X", "MissileSmoke", m));
  }
  out.push_back(XFile(dir + "SPHERE.X", "Sphere", GlowBall(1.0, 0xB8E8FF, 0xFFFFFF)));
  out.push_back(XFile(dir + "SPHERE2.X", "Sphere2", GlowBall(0.5, 0xFFC060, 0xFFF4C0)));
  out.push_back(XFile(dir + "SPHERE3.X", "Sphere3", GlowBall(0.5, 0x9AD4FF, 0xFFFFFF)));
  {
    MeshBuilder m;
    const int mat = m.AddMaterial({Hex(0xFFFFE0), "texture/SHINE.PNG", 0});
    m.Panel({-0.5, -0.5, 0}, {1, 0, 0}, {0, 1, 0}, mat, true);
    out.push_back(XFile(dir + "SHINE.X", "Shine", m));
  }
  {
    // WING: a feathered crescent in the screen plane around the origin, leading
    // edge at +x; turning it about z sweeps it round the heroine.
    MeshBuilder m;
    const int mat = m.AddMaterial({Hex(0xCFF0FF), "texture/WINGFX.PNG", 0});
    const int n = 20;
    for (int side = 0; side < 2; ++side) {
      const V3 normal{0, 0, side == 0 ? -1.0 : 1.0};
      const int base = static_cast<int>(m.VertexCount());
      for (int i = 0; i <= n; ++i) {
        // The arc runs from -70 to 40 degrees. u equals t, so the bright end of the texture falls
        // on the leading end at 40 degrees.
        const double t = double(i) / n, th = (-70 + 110 * t) * M_PI / 180;
        // The inner radius is 2.4 at both ends and 3.6 halfway, so the band is 2.6 wide at its
        // ends and 1.4 in the middle.
        const double inner = 2.4 + 1.2 * std::sin(t * M_PI);
        m.Vertex({5.0 * std::cos(th), 5.0 * std::sin(th), 0}, normal, t, 0);
        m.Vertex({inner * std::cos(th), inner * std::sin(th), 0}, normal, t, 1);
      }
      for (int i = 0; i < n; ++i) m.Quad(base + 2 * i, base + 2 * i + 1, base + 2 * i + 3, base + 2 * i + 2, mat);
    }
    out.push_back(XFile(dir + "WING.X", "Wing", m));
  }
  {
    // SHADOW: the after-image streak of a dash, body high and centred.
    MeshBuilder m;
    const int mat = m.AddMaterial({Hex(0xC8E0FF), "texture/SPEED.PNG", 0});
    // Reaches from x -1 to 1 and from y 0 to 2, so the origin lies at the middle of the lower
    // edge.
    m.Panel({-1, 0, 0}, {2, 0, 0}, {0, 2, 0}, mat, true);
    out.push_back(XFile(dir + "SHADOW.X", "Shadow", m));
  }
  {
    MeshBuilder m;
    const int mat = m.AddMaterial({Hex(0xFFFFFF), "texture/FIRE.PNG", 0});
    m.Panel({-0.5, -0.5, 0}, {1, 0, 0}, {0, 1, 0}, mat, true);
    // A second panel at right angles to the first, so the flame does not vanish when seen edge-on.
    m.Panel({0, -0.5, -0.5}, {0, 0, 1}, {0, 1, 0}, mat, true);
    out.push_back(XFile(dir + "FIRE.X", "Fire", m));
  }
  return out;
}

AssetList MakeSunMesh() {
  MeshBuilder m;
  const int mat = m.AddMaterial({Hex(0xFFFFFF), "texture/SUN.PNG", 0});
  // A square of side 6 centred on the origin.
  m.Panel({-3, -3, 0}, {6, 0, 0}, {0, 6, 0}, mat, true);
  AssetList out;
  out.push_back(XFile("\\Stage\\00\\SUN.X", "Sun", m));
  return out;
}

// ---------------------------------------------------------------------------
// The stage. The game draws each stage model three times, turned about the x
// axis by 120, 240 and 0 (taken as radians: about 0, 35 and 71 degrees). Every
// piece is therefore kept below the line y = 0.7 z, so the turned copies sink
// under the meadow, except the plants rooted on the characters' line (z near 0):
// their copies lean back behind them like more leaves and blooms of one plant.
// The meadow ends at z = 0 in a grassy bank facing the camera, whose copies stay
// below the ground line.

namespace {

// The span in x and the height of a raised floor. Depth is not stored: the leaf and the floor each
// use their own.
struct Pad {
  double x0, x1, y;
};

// The invisible floors and the leaf pads the stage shows for them.
const std::vector<Pad>& FloorPads(int set) {
  // Indexed by stage set, 0 to 3, without a check. Set 0 has just the ground. StageSet and
  // FloorSet both read this table, so moving a pad here moves the leaf and the surface stood on
  // together.
  static const std::vector<Pad> kPads[4] = {
      {},
      {{-5.6, -3.0, 2.0}, {3.0, 5.6, 2.0}},
      {{-6.2, -3.8, 1.8}, {3.8, 6.2, 1.8}, {-2.6, -1.0, 3.4}, {1.0, 2.6, 3.4}},
      {{-6.4, -4.4, 1.5}, {4.4, 6.4, 1.5}, {-3.7, -1.8, 3.0}, {1.8, 3.7, 3.0}, {-0.9, 0.9, 3.9}},
  };
  return kPads[set];
}

// Height of the meadow. The rise starts from zero at z = 22, so there is no step where the flat
// part ends, and it stops growing at 16, reached near z = 67.7. At z = 42 the rise is 7, and noise
// of 0.5 gives 7 * 0.75 = 5.25.
double Terrain(double x, double z, uint32_t seed) {
  if (z < 22) return 0;
  const double rise = std::min((z - 22) * 0.35, 16.0);
  // The offset of 50 keeps the noise coordinate positive: x = -90 becomes 46.25.
  const double n = TileFbm(x / 24.0 + 50, z / 24.0, 64, 64, seed, 3);
  return rise * (0.25 + n);
}

// The trunk ends at 0.55 h, inside the main crown ball, which reaches from 0.33 h to 0.97 h. The
// open end is hidden and the tree stays just under its nominal height.
void AddTree(MeshBuilder& m, V3 base, double h, int crownMat, int trunkMat) {
  m.Cylinder(base, h * 0.06, h * 0.04, h * 0.55, 5, trunkMat);
  m.Sphere(base + V3{0, h * 0.65, 0}, h * 0.32, 7, 5, crownMat, false);
  m.Sphere(base + V3{h * 0.18, h * 0.52, -h * 0.05}, h * 0.22, 6, 4, crownMat, false);
  m.Sphere(base + V3{-h * 0.2, h * 0.55, h * 0.05}, h * 0.24, 6, 4, crownMat, false);
}

// The balls reach 0.1 h below the base, so no gap shows at the ground; the larger one tops out at
// exactly h.
void AddBush(MeshBuilder& m, V3 base, double h, int mat) {
  m.Sphere(base + V3{0, h * 0.45, 0}, h * 0.55, 7, 4, mat, false);
  m.Sphere(base + V3{h * 0.5, h * 0.3, 0.1}, h * 0.4, 6, 4, mat, false);
}

// A low meadow flower: a stalk and a flat star of petals facing the camera. Only
// its face is built: the camera never sees one from behind, and the turned copies
// of the stage lie under the meadow.
void AddBloom(MeshBuilder& m, V3 base, double h, double r, int stemMat, int petalMat, int heartMat) {
  m.Cylinder(base, 0.03, 0.02, h, 4, stemMat);
  // Set slightly towards the camera, in front of the stalk.
  const V3 c = base + V3{0, h, -0.02};
  const int petals = 6;
  for (int side = 0; side < 1; ++side) {
    const V3 n{0, 0, side == 0 ? -1.0 : 1.0};
    const int centre = m.Vertex(c, n, 0.5, 0.5);
    for (int i = 0; i < petals; ++i) {
      // Six petals take 60 degrees each. The tip lies at 27 and the far corner at 54, which leaves
      // a gap of 6 degrees before the next petal.
      const double a0 = 2 * M_PI * i / petals, a1 = a0 + M_PI / petals * 0.9, a2 = a0 + 2 * M_PI / petals * 0.9;
      const int p0 = m.Vertex(c + V3{r * 0.3 * std::cos(a0), r * 0.3 * std::sin(a0), 0}, n, 0, 0);
      const int p1 = m.Vertex(c + V3{r * std::cos(a1), r * std::sin(a1), 0}, n, 0, 0);
      const int p2 = m.Vertex(c + V3{r * 0.3 * std::cos(a2), r * 0.3 * std::sin(a2), 0}, n, 0, 0);
      m.Tri(centre, p0, p1, petalMat);
      m.Tri(centre, p1, p2, petalMat);
    }
    // The heart lies 0.01 in front of the petals; in the same plane the two would flicker through
    // each other.
    const V3 hc = c + V3{0, 0, side == 0 ? -0.01 : 0.01};
    const int hcv = m.Vertex(hc, n, 0, 0);
    for (int i = 0; i < 6; ++i) {
      const double a0 = 2 * M_PI * i / 6, a1 = 2 * M_PI * (i + 1) / 6;
      m.Tri(hcv, m.Vertex(hc + V3{r * 0.3 * std::cos(a0), r * 0.3 * std::sin(a0), 0}, n, 0, 0),
            m.Vertex(hc + V3{r * 0.3 * std::cos(a1), r * 0.3 * std::sin(a1), 0}, n, 0, 0), heartMat);
    }
  }
}

// The guarded flower: rooted just behind the line where the heroine fights.
void AddGuardedFlower(MeshBuilder& m, int stemMat, int leafMat, int petalMat, int innerMat, int heartMat) {
  const V3 root{0, 0, 0.7};
  const double h = 2.7;
  m.Cylinder(root, 0.09, 0.06, h, 8, stemMat);
  for (int side = -1; side <= 1; side += 2) {
    // The left leaf sits lower than the right one, so the plant is not symmetrical.
    const double ly = side < 0 ? 0.8 : 1.3;
    const V3 o = root + V3{0, ly, 0};
    for (int face = 0; face < 2; ++face) {
      // The normal merely has to lean to the front or the back for the leaf to be wound that way.
      const V3 n{0, 0.3, face == 0 ? -1.0 : 1.0};
      const int a = m.Vertex(o, n, 0, 0), b = m.Vertex(o + V3{side * 0.5, 0.35, -0.05}, n, 0, 0),
                c = m.Vertex(o + V3{side * 1.1, 0.2, -0.1}, n, 0, 0), d = m.Vertex(o + V3{side * 0.55, -0.1, -0.05}, n, 0, 0);
      m.Quad(a, b, c, d, leafMat);
    }
  }
  const V3 c = root + V3{0, h, -0.12};
  // The outer ring has 12 long petals; the inner has 9 shorter ones, 0.03 nearer the camera so
  // that they cover the outer ones.
  for (int ring = 0; ring < 2; ++ring) {
    const int petals = ring == 0 ? 12 : 9;
    const double r = ring == 0 ? 0.85 : 0.55, z = ring == 0 ? 0.0 : -0.03;
    const int mat = ring == 0 ? petalMat : innerMat;
    for (int side = 0; side < 2; ++side) {
      const V3 n{0, 0, side == 0 ? -1.0 : 1.0};
      for (int i = 0; i < petals; ++i) {
        // w is half a petal's angle: 12.75 degrees in the outer ring, so a petal fills 25.5 of its
        // 30. The inner ring is turned by half a step.
        const double a = 2 * M_PI * (i + 0.5 * ring) / petals, w = M_PI / petals * 0.85;
        const V3 base = c + V3{0, 0, z};
        const int p0 = m.Vertex(base + V3{0.15 * std::cos(a - w), 0.15 * std::sin(a - w), 0}, n, 0, 0);
        const int p1 = m.Vertex(base + V3{r * 0.75 * std::cos(a - w * 0.8), r * 0.75 * std::sin(a - w * 0.8), 0.02}, n, 0, 0);
        // The tip lies 0.04 further back than the base, so the petals bend away from the camera.
        const int p2 = m.Vertex(base + V3{r * std::cos(a), r * std::sin(a), 0.04}, n, 0, 0);
        const int p3 = m.Vertex(base + V3{r * 0.75 * std::cos(a + w * 0.8), r * 0.75 * std::sin(a + w * 0.8), 0.02}, n, 0, 0);
        const int p4 = m.Vertex(base + V3{0.15 * std::cos(a + w), 0.15 * std::sin(a + w), 0}, n, 0, 0);
        // A fan from p0 covers the five-cornered petal.
        m.Tri(p0, p1, p2, mat);
        m.Tri(p0, p2, p3, mat);
        m.Tri(p0, p3, p4, mat);
      }
    }
  }
  // Its radius of 0.22 hides the inner petal ends, which start 0.15 from the centre.
  m.Sphere(c + V3{0, 0, -0.06}, 0.22, 10, 6, heartMat, false);
}

// A giant leaf on a stalk: its flat top is the raised floor at height y.
void AddLeafPad(MeshBuilder& m, const Pad& pad, int stemMat, int leafMat) {
  // The leaf reaches 0.25 past the floor on each side, so a character at the very edge still
  // stands on it. The pad from 3.0 to 5.6 gives a centre of 4.3 and a half width of 1.55.
  const double xc = (pad.x0 + pad.x1) / 2, hw = (pad.x1 - pad.x0) / 2 + 0.25;
  // A pad over the flower (root z 0.7) is rooted behind it, at the back of the
  // leaf, so its stalk never stands in front of the flower's head.
  const double stalkZ = std::fabs(xc) < 1.2 ? 0.95 : 0.35;
  // The stalk ends 0.05 below the top, inside the leaf's thickness of 0.14, which hides its open
  // end.
  m.Cylinder({xc, 0, stalkZ}, 0.11, 0.08, pad.y - 0.05, 6, stemMat);
  const int n = 20;
  const double depth = 0.9, thick = 0.14;
  for (int face = 0; face < 2; ++face) {
    const double y = face == 0 ? pad.y : pad.y - thick;
    const V3 normal{0, face == 0 ? 1.0 : -1.0, 0};
    const int centre = m.Vertex({xc, y, 0.1}, normal, 0.5, 0.5);
    for (int i = 0; i < n; ++i) {
      const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
      // The rim maps to the circle inscribed in the texture, so the veins painted from its middle
      // spread from the leaf's centre.
      const int p0 = m.Vertex({xc + hw * std::cos(a0), y, 0.1 + depth * std::sin(a0)}, normal,
                              0.5 + 0.5 * std::cos(a0), 0.5 + 0.5 * std::sin(a0));
      const int p1 = m.Vertex({xc + hw * std::cos(a1), y, 0.1 + depth * std::sin(a1)}, normal,
                              0.5 + 0.5 * std::cos(a1), 0.5 + 0.5 * std::sin(a1));
      m.Tri(centre, p0, p1, leafMat);
    }
  }
  // the rim
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
    // The rim needs vertices of its own, because its normals point outwards while those of the two
    // faces point up and down.
    const V3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    const V3 q0{xc + hw * n0.x, pad.y, 0.1 + depth * n0.z}, q1{xc + hw * n1.x, pad.y, 0.1 + depth * n1.z};
    const int a = m.Vertex(q0, n0, 0, 0), b = m.Vertex(q1, n1, 1, 0), c = m.Vertex(q1 + V3{0, -thick, 0}, n1, 1, 1),
              d = m.Vertex(q0 + V3{0, -thick, 0}, n0, 0, 1);
    m.Quad(a, b, c, d, stemMat);
  }
}

// Puts one stage together, from the skyline to the flower in front. Materials are all added first,
// and their order decides what is drawn over what; the order in which shapes are added below does
// not change the material list.
MeshBuilder StageSet(int set) {
  MeshBuilder m;
  // Subsets are drawn in order: far to near, so the blended edges of the
  // backdrop never hide what stands in front of them.
  const int skyline = m.AddMaterial(Solid(0xFFFFFF, "texture/FOREST.PNG"));
  const int grass = m.AddMaterial(Solid(0xFFFFFF, "texture/GRASS.PNG"));
  const int crown = m.AddMaterial(Solid(0xFFFFFF, "texture/FOLIAGE.PNG"));
  const int trunk = m.AddMaterial(Solid(0x9A6A44));
  const int bank = m.AddMaterial(Solid(0xFFFFFF, "texture/BANK.PNG"));
  const int stem = m.AddMaterial(Solid(0x5CB84A));
  const int leaf = m.AddMaterial(Solid(0xFFFFFF, "texture/LEAF.PNG"));
  static const uint32_t kPetal[4] = {0xFF7FB2, 0xFFD84A, 0xB890FF, 0xFFFFFF};
  // Neighbouring sets share one flower colour: set 0 uses the first and second, set 3 the fourth
  // and, wrapping round, the first.
  const int petalA = m.AddMaterial(Solid(kPetal[set % 4]));
  const int petalB = m.AddMaterial(Solid(kPetal[(set + 1) % 4]));
  const int heart = m.AddMaterial(Solid(0xFFC830));
  const int bigPetal = m.AddMaterial(Solid(0xFF6FA8));
  const int bigInner = m.AddMaterial(Solid(0xFFC0DC));
  // Drives both the hills and the planting, so the four sets differ from each other but not from
  // run to run.
  const uint32_t seed = 1000 + set;

  // the far skyline: a forest band on an arc, well inside the fog's reach
  {
    const int n = 24;
    // The band stands from y -1 to 23. At the ends of the arc z is 62 * cos(58 degrees) = 32.9,
    // where the line y = 0.7 z is at about 23.0, so there is no room for a higher band or a wider
    // arc.
    const double r = 62, top = 24;
    for (int i = 0; i < n; ++i) {
      const double a0 = (-58 + 116.0 * i / n) * M_PI / 180, a1 = (-58 + 116.0 * (i + 1) / n) * M_PI / 180;
      const V3 p0{r * std::sin(a0), -1, r * std::cos(a0)}, p1{r * std::sin(a1), -1, r * std::cos(a1)};
      const V3 n0 = V3{-std::sin(a0), 0, -std::cos(a0)}, n1 = V3{-std::sin(a1), 0, -std::cos(a1)};
      // The tileable forest repeats three times along the arc.
      const double u0 = 3.0 * i / n, u1 = 3.0 * (i + 1) / n;
      const int a = m.Vertex(p0 + V3{0, top, 0}, n0, u0, 0.05), b = m.Vertex(p1 + V3{0, top, 0}, n1, u1, 0.05),
                c = m.Vertex(p1, n1, u1, 1), d = m.Vertex(p0, n0, u0, 1);
      m.Quad(a, b, c, d, skyline);
    }
  }
  // the meadow: flat near the line, rolling hills further back
  {
    const int nx = 24, nz = 16;
    const double x0 = -90, x1 = 90, z1 = 70;
    // The power packs the rows near the camera: the first lies at about z 0.8, the middle one at
    // 23 and the last step is almost 7 deep.
    auto zAt = [&](int j) { return z1 * std::pow(double(j) / nz, 1.6); };
    // The skyline's vertices are already in the builder, so the grid's indices need this offset.
    const int base = static_cast<int>(m.VertexCount());
    for (int j = 0; j <= nz; ++j) {
      for (int i = 0; i <= nx; ++i) {
        const double x = x0 + (x1 - x0) * i / nx, z = zAt(j);
        const double y = Terrain(x, z, seed);
        // Height differences over one unit in x and z give the slope; (-dx, 1, -dz) is square to
        // it. On the flat part this is straight up.
        const double dx = Terrain(x + 0.5, z, seed) - Terrain(x - 0.5, z, seed);
        const double dz = Terrain(x, z + 0.5, seed) - Terrain(x, z - 0.5, seed);
        m.Vertex({x, y, z}, {-dx, 1, -dz}, x / 3.0, z / 3.0);
      }
    }
    for (int j = 0; j < nz; ++j) {
      for (int i = 0; i < nx; ++i) {
        // A row holds nx + 1 = 25 vertices, so the one behind a is a + 25 and its neighbour a +
        // 26.
        const int a = base + j * (nx + 1) + i;
        m.Quad(a, a + 1, a + nx + 2, a + nx + 1, grass);
      }
    }
  }
  // trees in loose groves, bushes nearer; heights keep under the 0.7 z line
  {
    Rng rng(seed);
    // groves to the sides and far back; the middle stays open behind the fight
    for (int i = 0; i < 20; ++i) {
      const double z = rng.Range(18, 50), x = rng.Range(-50, 50);
      // A skipped tree draws no height from the generator, so changing this test also moves the
      // trees, bushes and flowers that follow.
      if (std::fabs(x) < 12 && z < 34) continue;
      // Half of z keeps the plant under the 0.7 z line. From z = 18 the limit is at least 9, above
      // the tallest draw of 8.5, so it takes effect only if these ranges change.
      const double h = std::min(rng.Range(4.5, 8.5), 0.5 * z);
      // Sunk by 0.2 so that the trunk's base does not show on a slope.
      AddTree(m, {x, Terrain(x, z, seed) - 0.2, z}, h, crown, trunk);
    }
    for (int i = 0; i < 16; ++i) {
      const double z = rng.Range(5, 14), x = rng.Range(-22, 22);
      AddBush(m, {x, 0, z}, std::min(rng.Range(0.9, 2.0), 0.5 * z), crown);
    }
    for (int i = 0; i < 60; ++i) {
      const double z = rng.Range(1.2, 9), x = rng.Range(-16, 16);
      // The tightest case is z = 1.2: a stalk of 0.6 with petals of 0.22 reaches 0.82, just under
      // 0.7 * 1.2 = 0.84.
      const double h = std::min(rng.Range(0.25, 0.6), 0.5 * z);
      AddBloom(m, {x, 0, z}, h, rng.Range(0.12, 0.22), stem, rng.Unit() < 0.5 ? petalA : petalB, heart);
    }
  }
  // the bank under the characters' line
  {
    const int n = 24;
    for (int i = 0; i < n; ++i) {
      const double xa = -90 + 180.0 * i / n, xb = -90 + 180.0 * (i + 1) / n;
      const V3 nrm{0, 0, -1};
      // The top edge stands 0.02 above the meadow and covers its front edge. One texture spans 6
      // units across and, with v 1.5 over 9 units, about 6 down, so it is not stretched.
      const int a = m.Vertex({xa, 0.02, 0.0}, nrm, xa / 6.0, 0), b = m.Vertex({xb, 0.02, 0.0}, nrm, xb / 6.0, 0),
                c = m.Vertex({xb, -9, 0.0}, nrm, xb / 6.0, 1.5), d = m.Vertex({xa, -9, 0.0}, nrm, xa / 6.0, 1.5);
      m.Quad(a, b, c, d, bank);
    }
  }
  for (const Pad& pad : FloorPads(set)) AddLeafPad(m, pad, stem, leaf);
  AddGuardedFlower(m, stem, leaf, bigPetal, bigInner, heart);
  return m;
}

// The surfaces to stand on, as plain upward-facing rectangles: the ground and one for each pad.
// They use the pad's exact span, without the leaf's overhang, and reach 2 to either side of z = 0.
MeshBuilder FloorSet(int set) {
  MeshBuilder m;
  const int mat = m.AddMaterial(Solid(0x808080));
  auto flat = [&](double x0, double x1, double y, double z0, double z1) {
    const V3 up{0, 1, 0};
    const int a = m.Vertex({x0, y, z0}, up, 0, 0), b = m.Vertex({x0, y, z1}, up, 0, 1),
              c = m.Vertex({x1, y, z1}, up, 1, 1), d = m.Vertex({x1, y, z0}, up, 1, 0);
    m.Quad(a, b, c, d, mat);
  };
  flat(-40, 40, 0, -4, 4);
  for (const Pad& pad : FloorPads(set)) flat(pad.x0, pad.x1, pad.y, -2, 2);
  return m;
}

}  // namespace

AssetList MakeStageModels() {
  AssetList out;
  const std::string dir = "\\Stage\\01\\";
  {
    MeshBuilder sky;
    const int mat = sky.AddMaterial(Solid(0xFFFFFF, "texture/SKY.PNG"));
    // Seen from inside. The sky picture goes round twice, and its middle row, the painted horizon,
    // falls at the height of the dome's centre.
    sky.Sphere({0, 0, 0}, 600, 24, 12, mat, true, 2);
    out.push_back(XFile(dir + "SPHERE.X", "SkyDome", sky));
  }
  for (int set = 0; set < 4; ++set) {
    // Sets count from 0 and file names from 1, so STAGE1 and FLOOR1 both come from set 0 and
    // belong together.
    out.push_back(XFile(dir + "STAGE" + std::to_string(set + 1) + ".X", "Stage" + std::to_string(set + 1), StageSet(set)));
    out.push_back(XFile(dir + "FLOOR" + std::to_string(set + 1) + ".X", "Floor" + std::to_string(set + 1), FloorSet(set)));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Stage textures, authored bright and neutral: the day's tint colours them.

AssetList MakeStageTextures() {
  AssetList out;
  const std::string dir = "\\Stage\\01\\texture\\";
  {
    // FOREST: a tileable band of woodland; the title scrolls it, the stage
    // stands it on the skyline.
    Canvas c(512, 512);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, 512, 512);
    FillVertical(cr, 0, 512, Hex(0x78C0FF), Hex(0xE0F4FF));
    // Fills from a noisy edge down to the bottom, so layers drawn later and lower cover the
    // earlier ones. y grows downward, hence the subtractions: base 300, amplitude 120 with noise
    // 0.5 and a full bump of 14 put the edge at 226.
    auto treeline = [&](double baseY, double amp, double bump, Rgba col, uint32_t seed) {
      cairo_new_path(cr);
      cairo_move_to(cr, 0, 512);
      for (int x = 0; x <= 512; x += 2) {
        // 512 / 64 = 8 cells match the period of 8, so both sides of the band meet. The seed also
        // picks another row of the noise for each layer.
        const double n = TileFbm(x / 64.0, seed * 0.37, 8, 4, seed, 3);
        double y = baseY - amp * n;
        // round crowns: bumps tiling across the width
        y -= bump * std::fabs(std::sin(M_PI * x / (512.0 / 16)));
        cairo_line_to(cr, x, y);
      }
      cairo_line_to(cr, 512, 512);
      cairo_close_path(cr);
      SetColor(cr, col);
      cairo_fill(cr);
    };
    treeline(300, 120, 14, Hex(0x88D4B0), 3);
    treeline(360, 110, 18, Hex(0x52C07A), 5);
    treeline(430, 90, 22, Hex(0x2EA052), 7);
    // trunks of the nearest row
    for (int i = 0; i < 16; ++i) {
      // Crowns peak at 16, 48 and so on; a trunk from 12 to 18 stands under the first peak.
      const double x = 512.0 / 16 * i + 12;
      cairo_rectangle(cr, x, 420, 6, 92);
      SetColor(cr, Hex(0x4A3A2A, 0.85));
      cairo_fill(cr);
    }
    // Covers the trunks' feet, leaving them visible from 420 to 470.
    cairo_rectangle(cr, 0, 470, 512, 42);
    FillVertical(cr, 470, 512, Hex(0x4E9A4A), Hex(0x3A7A3A));
    out.push_back(Png(dir + "FOREST.PNG", c));
  }
  {
    Canvas c(256, 256);
    uint32_t* px = c.Pixels();
    const int stride = c.StridePixels();
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const double n = TileFbm(x / 32.0, y / 32.0, 8, 8, 41, 4);
        // Cells 2 pixels wide and 6 high stretch the noise into upright blades.
        const double blades = TileNoise(x / 2.0, y / 6.0, 128, 43, 43);
        const double t = std::clamp(0.55 * n + 0.45 * blades, 0.0, 1.0);
        const Rgba col = Mix(Hex(0x5CB044), Hex(0xA8E070), t);
        const auto to8 = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
        px[y * stride + x] = 0xFF000000u | (to8(col.r) << 16) | (to8(col.g) << 8) | to8(col.b);
      }
    }
    // Needed before the daisies, which cairo draws over these pixels.
    c.MarkDirty();
    Rng rng(5);
    for (int i = 0; i < 40; ++i) {
      // Centres stay 8 pixels inside the border, so flowers are kept clear of the edge where the
      // texture repeats.
      const double x = rng.Range(8, 248), y = rng.Range(8, 248);
      DrawDaisy(c.cr(), x, y, rng.Range(2.5, 4.5), rng.Int(0, 5));
    }
    out.push_back(Png(dir + "GRASS.PNG", c));
  }
  {
    // BANK: the meadow's edge: hanging grass over warm earth with roots and pebbles.
    Canvas c(256, 256);
    cairo_t* cr = c.cr();
    uint32_t* px = c.Pixels();
    const int stride = c.StridePixels();
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const double n = TileFbm(x / 32.0, y / 32.0, 8, 8, 61, 4);
        // Adds up to about 0.5 towards the bottom, so the earth darkens with depth.
        const double t = std::clamp(n + y / 512.0, 0.0, 1.0);
        const Rgba col = Mix(Hex(0xC89A64), Hex(0x8A6040), t);
        const auto to8 = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
        px[y * stride + x] = 0xFF000000u | (to8(col.r) << 16) | (to8(col.g) << 8) | to8(col.b);
      }
    }
    c.MarkDirty();
    Rng rng(8);
    for (int i = 0; i < 26; ++i) {
      Ellipse(cr, rng.Range(0, 256), rng.Range(60, 250), rng.Range(3, 8), rng.Range(2, 5));
      SetColor(cr, Hex(0xE8D2B0, 0.8));
      cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    // The grass hangs in eight scallops between 34 and 46. The edge is at 34 on both sides, so it
    // joins when the bank repeats; the pebbles start below it.
    for (int x = 0; x <= 256; x += 4) cairo_line_to(cr, x, 34 + 12 * std::fabs(std::sin(x * M_PI / 32.0)));
    cairo_line_to(cr, 256, 0);
    cairo_close_path(cr);
    FillVertical(cr, 0, 46, Hex(0x7CC85A), Hex(0x4E9A3E));
    for (int i = 0; i < 14; ++i) DrawDaisy(cr, rng.Range(4, 252), rng.Range(8, 36), rng.Range(3, 5), rng.Int(0, 5));
    out.push_back(Png(dir + "BANK.PNG", c));
  }
  {
    // SKY: pole (v 0) to pole (v 1); the horizon sits at v 0.5, haze below it.
    Canvas c(256, 256);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, 256, 256);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 256);
    cairo_pattern_add_color_stop_rgb(g, 0.0, 0.45, 0.66, 0.98);
    // The palest stop at 0.5 is the horizon; the greenish ones after it are the haze below.
    cairo_pattern_add_color_stop_rgb(g, 0.35, 0.66, 0.82, 1.0);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.92, 0.96, 1.0);
    cairo_pattern_add_color_stop_rgb(g, 0.56, 0.78, 0.88, 0.84);
    cairo_pattern_add_color_stop_rgb(g, 1.0, 0.55, 0.72, 0.58);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    Rng rng(12);
    for (int i = 0; i < 10; ++i) {
      // Even the lowest puff, at 112 + 3 with radius 13, ends at 128, the horizon row, so no cloud
      // hangs in the haze. The ten clouds are spaced 25.6 apart to fill the width.
      const double x = 25.6 * i + rng.Range(0, 10), y = rng.Range(70, 112);
      for (int k = 0; k < 5; ++k) {
        RadialGlow(cr, x + k * 7 - 14, y + rng.Range(-3, 3), rng.Range(8, 13), Hex(0xFFFFFF, 0.7), 0.3);
      }
    }
    out.push_back(Png(dir + "SKY.PNG", c));
  }
  {
    Canvas c(128, 128);
    uint32_t* px = c.Pixels();
    const int stride = c.StridePixels();
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) {
        const double n = TileFbm(x / 16.0, y / 16.0, 8, 8, 71, 3);
        const double clumps = 0.5 + 0.5 * std::sin(x * 0.4) * std::sin(y * 0.4);
        // The weights add up to 1: noise gives the fine leaves and the sine product the rounder
        // clumps.
        const double t = std::clamp(0.7 * n + 0.3 * clumps, 0.0, 1.0);
        const Rgba col = Mix(Hex(0x3E9A4A), Hex(0x9ADA6A), t);
        const auto to8 = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
        px[y * stride + x] = 0xFF000000u | (to8(col.r) << 16) | (to8(col.g) << 8) | to8(col.b);
      }
    }
    c.MarkDirty();
    out.push_back(Png(dir + "FOLIAGE.PNG", c));
  }
  {
    // LEAF: a round leaf pad seen from above, veins from its middle.
    Canvas c(128, 128);
    cairo_t* cr = c.cr();
    cairo_rectangle(cr, 0, 0, 128, 128);
    // A radius of 90 almost reaches the corners, which are 64 * sqrt(2) = 90.5 from the middle.
    cairo_pattern_t* g = cairo_pattern_create_radial(64, 64, 4, 64, 64, 90);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.62, 0.88, 0.40);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.30, 0.62, 0.26);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    for (int i = 0; i < 9; ++i) {
      const double a = i * 2 * M_PI / 9;
      cairo_move_to(cr, 64, 64);
      // 70 goes past the circle of radius 64 that the leaf pad shows, so the veins run right to
      // its rim.
      cairo_line_to(cr, 64 + 70 * std::cos(a), 64 + 70 * std::sin(a));
    }
    SetColor(cr, Hex(0xD8F4A0, 0.8));
    cairo_set_line_width(cr, 2.5);
    // The nine veins are stroked as one path, so their translucent colour does not build up where
    // they cross in the middle.
    cairo_stroke(cr);
    out.push_back(Png(dir + "LEAF.PNG", c));
  }
  return out;
}

}  // namespace nimbrel::assetgen
