// X-file loading: positions, texture coordinates and winding as the file gives
// them (left-handed, no flips), frames flattened, one subset per material, and the
// materials with their texture names, from text, binary and compressed files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "fs/file_system.h"
#include "platform/mesh.h"
#include "scratch_folder.h"

namespace nimbrel {
namespace {

// A quad (drawn as a fan 0-3-2, 0-2-1) and a triangle with a second material,
// under two frames: the inner turns local +X to -Z and +Z to +X, the outer moves
// everything by (10, 0, 0). Row vectors: world = local x inner x outer.
const char* const kBody = R"(
Material Red {
  1.0;0.0;0.0;0.5;;
  8.0;
  0.1;0.2;0.3;;
  1.0;0.0;0.0;;
  TextureFilename { "Floor.PNG"; }
}
Frame Outer {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 10.0,0.0,0.0,1.0;; }
  Frame Inner {
    FrameTransformMatrix { 0.0,0.0,-1.0,0.0, 0.0,1.0,0.0,0.0, 1.0,0.0,0.0,0.0, 0.0,0.0,0.0,1.0;; }
    Mesh Shape {
      5;
      0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;0.0;1.0;, 0.0;0.0;1.0;, 0.0;2.0;3.0;;
      2;
      4;0,3,2,1;,
      3;0,4,3;;
      MeshNormals { 1; 0.0;1.0;0.0;; 2; 4;0,0,0,0;, 3;0,0,0;; }
      MeshTextureCoords { 5; 0.0;0.0;, 1.0;0.0;, 1.0;0.25;, 0.0;0.25;, 0.5;0.75;; }
      MeshMaterialList {
        2; 2; 0, 1;;
        { Red }
        Material { 0.0;1.0;0.0;1.0;; 2.0; 0.0;0.0;0.0;; 0.5;0.5;0.5;; }
      }
    }
  }
}
)";

std::string TextX() { return std::string("xof 0303txt 0032\n") + kBody; }

// The same content in the binary encoding: tokens of a 16-bit code, names and
// strings with a 32-bit length, and numbers in counted lists.
class BinaryX {
 public:
  BinaryX() { bytes_ = "xof 0303bin 0032"; }
  BinaryX& Name(const std::string& s) { return Word(1).Dword(static_cast<uint32_t>(s.size())).Raw(s); }
  BinaryX& String(const std::string& s) { return Word(2).Dword(static_cast<uint32_t>(s.size())).Raw(s).Word(20); }
  BinaryX& Open() { return Word(10); }
  BinaryX& Close() { return Word(11); }
  BinaryX& Ints(std::initializer_list<uint32_t> v) {
    Word(6).Dword(static_cast<uint32_t>(v.size()));
    for (uint32_t x : v) Dword(x);
    return *this;
  }
  BinaryX& Floats(std::initializer_list<float> v) {
    Word(7).Dword(static_cast<uint32_t>(v.size()));
    for (float f : v) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      Dword(u);
    }
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  BinaryX& Word(uint16_t w) {
    bytes_ += static_cast<char>(w & 0xFF);
    bytes_ += static_cast<char>(w >> 8);
    return *this;
  }
  BinaryX& Dword(uint32_t d) {
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((d >> (8 * i)) & 0xFF);
    return *this;
  }
  BinaryX& Raw(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  std::string bytes_;
};

std::string BinaryFile() {
  BinaryX x;
  x.Name("Material").Name("Red").Open().Floats({1, 0, 0, 0.5f, 8, 0.1f, 0.2f, 0.3f, 1, 0, 0});
  x.Name("TextureFilename").Open().String("Floor.PNG").Close().Close();
  x.Name("Frame").Name("Outer").Open();
  x.Name("FrameTransformMatrix").Open().Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}).Close();
  x.Name("Frame").Name("Inner").Open();
  x.Name("FrameTransformMatrix").Open().Floats({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}).Close();
  x.Name("Mesh").Name("Shape").Open();
  x.Ints({5}).Floats({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 2, 3});
  x.Ints({2, 4, 0, 3, 2, 1, 3, 0, 4, 3});
  x.Name("MeshNormals").Open().Ints({1}).Floats({0, 1, 0}).Ints({2, 4, 0, 0, 0, 0, 3, 0, 0, 0}).Close();
  x.Name("MeshTextureCoords").Open().Ints({5}).Floats({0, 0, 1, 0, 1, 0.25f, 0, 0.25f, 0.5f, 0.75f}).Close();
  x.Name("MeshMaterialList").Open().Ints({2, 2, 0, 1});
  x.Open().Name("Red").Close();
  x.Name("Material").Open().Floats({0, 1, 0, 1, 2, 0, 0, 0, 0.5f, 0.5f, 0.5f}).Close();
  x.Close();                      // MeshMaterialList
  x.Close().Close().Close();      // Mesh, Inner, Outer
  return x.Bytes();
}

// The text body packed the way compressed X files are: a size, then blocks of
// raw deflate data behind a "CK" mark. One stored (uncompressed) deflate block is
// enough to exercise the path.
std::string CompressedFile() {
  const std::string body = kBody;
  std::string out = "xof 0303tzip0032";
  auto put16 = [&](uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  const uint32_t total = static_cast<uint32_t>(body.size() + 16);
  put16(total & 0xFFFF);
  put16(total >> 16);
  put16(static_cast<uint32_t>(body.size()));
  put16(static_cast<uint32_t>(body.size() + 5 + 2));
  out += "CK";
  out += '\x01';  // final block, stored
  put16(static_cast<uint32_t>(body.size()));
  put16(static_cast<uint32_t>(~body.size() & 0xFFFF));
  out += body;
  return out;
}

class MeshFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  const ScratchFolder dir_{"mesh"};
};

struct Corner {
  float x, y, z, u, v;
};

// The triangles of one subset, corner by corner, in index order.
std::vector<std::vector<Corner>> Triangles(const MeshData& m, size_t subset) {
  std::vector<std::vector<Corner>> out;
  const gfx::MeshSubset& s = m.subsets[subset];
  for (uint32_t i = s.firstIndex; i + 3 <= s.firstIndex + s.indexCount; i += 3) {
    std::vector<Corner> tri;
    for (uint32_t k = 0; k < 3; ++k) {
      const gfx::MeshVertex& v = m.vertices[m.indices[i + k]];
      tri.push_back({v.x, v.y, v.z, v.u, v.v});
    }
    out.push_back(tri);
  }
  return out;
}

void ExpectFixture(const MeshData& m) {
  ASSERT_EQ(m.subsets.size(), 2u);
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_TRUE(m.hasNormals);
  EXPECT_TRUE(m.hasTexCoords);
  // Positions as the frames place them, z not mirrored; v as written, not flipped;
  // corners in the file's order, so front faces stay clockwise.
  const std::vector<std::vector<Corner>> quad = {
      {{10, 0, 0, 0, 0}, {11, 0, 0, 0, 0.25f}, {11, 0, -1, 1, 0.25f}},
      {{10, 0, 0, 0, 0}, {11, 0, -1, 1, 0.25f}, {10, 0, -1, 1, 0}},
  };
  const std::vector<std::vector<Corner>> tri = {{{10, 0, 0, 0, 0}, {13, 2, 0, 0.5f, 0.75f}, {11, 0, 0, 0, 0.25f}}};
  for (size_t s = 0; s < 2; ++s) {
    auto got = Triangles(m, s);
    const auto& want = s == 0 ? quad : tri;
    ASSERT_EQ(got.size(), want.size()) << "subset " << s;
    for (size_t t = 0; t < want.size(); ++t) {
      for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(testing::Message() << "subset " << s << " triangle " << t << " corner " << k);
        EXPECT_NEAR(got[t][k].x, want[t][k].x, 1e-5f);
        EXPECT_NEAR(got[t][k].y, want[t][k].y, 1e-5f);
        EXPECT_NEAR(got[t][k].z, want[t][k].z, 1e-5f);
        EXPECT_NEAR(got[t][k].u, want[t][k].u, 1e-5f);
        EXPECT_NEAR(got[t][k].v, want[t][k].v, 1e-5f);
      }
    }
  }
  // The shared normal goes through the frames' rotation unchanged (it is +Y).
  for (const gfx::MeshVertex& v : m.vertices) {
    EXPECT_NEAR(v.ny, 1.0f, 1e-5f);
  }
  const gfx::Material& red = m.materials[0].material;
  EXPECT_FLOAT_EQ(red.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(red.diffuse.a, 0.5f);
  EXPECT_FLOAT_EQ(red.power, 8.0f);
  EXPECT_NEAR(red.specular.g, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(red.emissive.r, 1.0f);
  EXPECT_EQ(m.materials[0].textureFile, "Floor.PNG");
  const gfx::Material& green = m.materials[1].material;
  EXPECT_FLOAT_EQ(green.diffuse.g, 1.0f);
  EXPECT_FLOAT_EQ(green.emissive.b, 0.5f);
  EXPECT_EQ(m.materials[1].textureFile, "");
}

TEST_F(MeshFiles, EveryEncodingKeepsTheFilesOwnGeometry) {
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"text.x", TextX()}, {"binary.x", BinaryFile()}, {"packed.x", CompressedFile()}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    MeshData m;
    std::string error;
    ASSERT_TRUE(LoadMeshFile(Write(f.name, f.bytes), m, &error)) << error;
    ExpectFixture(m);
  }
}

TEST_F(MeshFiles, ReadsArchiveEntriesAndNamesInAnyCase) {
  const std::string path = (dir_ / "Stage" / "FLOOR1.X").string();
  const std::string text = TextX();
  ASSERT_TRUE(AddOverlayFile(path, std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end())));
  MeshData m;
  std::string error;
  EXPECT_TRUE(LoadMeshFile((dir_ / "stage" / "floor1.x").string(), m, &error)) << error;
  RemoveOverlayFile(path);
  ExpectFixture(m);
}

TEST_F(MeshFiles, MissingOrBrokenFilesGiveNone) {
  const std::string text = TextX();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.x", ""},
      {"header_only.x", "xof 0303txt 0032\n"},
      {"cut.x", text.substr(0, text.size() / 2)},
      {"not_x.x", "hello, this is not a mesh"},
      {"bad_index.x", "xof 0303txt 0032\nMesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n"},
      {"cut_binary.x", BinaryFile().substr(0, 120)},
      // A material list naming no materials brings the importer itself down.
      {"list_without_materials.x",
       "xof 0303txt 0032\nMesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; } }\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData m;
    m.indices.push_back(1);
    EXPECT_FALSE(LoadMeshFile(Write(c.name, c.bytes), m));
    EXPECT_TRUE(m.indices.empty());
  }
  MeshData m;
  std::string error;
  EXPECT_FALSE(LoadMeshFile((dir_ / "absent.x").string(), m, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace nimbrel
