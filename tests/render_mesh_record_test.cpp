// The X reader's record of hand-written samples, bit for bit, in the text,
// binary and compressed encodings: the digests are those of the library the
// game used to read meshes with, so the game draws what it always drew.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/mesh.h"

namespace nimbrel {

namespace {

using namespace std::string_literals;

// Text samples; every float is written with a point, so the binary form can
// tell floats from integers.
struct Sample {
  const char* name;
  // One value serves all six encodings of the body, so they must yield identical records. It is
  // tied to the body: an edit that reaches the record, even in one coordinate, makes it stale.
  uint64_t digest;
  // Holds no file header; the test puts one in front for text, and ToBinary writes its own.
  const char* body;
};

const Sample kSamples[] = {
    {"frames", 0x164fdb828f791323ull, R"(
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
Material Red { 1.0;0.0;0.0;0.5;; 8.0; 0.1;0.2;0.3;; 1.0;0.0;0.0;; TextureFilename { "tex\\\\Floor.PNG"; } }
Frame Outer {
  FrameTransformMatrix { 0.8,0.6,0.0,0.0, -0.6,0.8,0.0,0.0, 0.0,0.0,2.0,0.0, 10.5,-3.25,0.125,1.0;; }
  Frame Inner {
    FrameTransformMatrix { 0.0,0.0,-1.0,0.0, 0.0,1.0,0.0,0.0, 1.0,0.0,0.0,0.0, 0.3,0.7,0.1,1.0;; }
    Mesh Shape {
      5;
      0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;0.0;1.0;, 0.0;0.0;1.0;, 0.0;2.0;3.0;;
      2;
      4;0,3,2,1;,
      3;0,4,3;;
      MeshNormals { 2; 0.0;1.0;0.0;, 0.3;0.4;0.5;; 2; 4;0,0,1,0;, 3;1,0,0;; }
      MeshTextureCoords { 5; 0.1;0.3;, 1.0;0.7;, 1.0;0.25;, 0.0;0.25;, 0.5;0.75;; }
      MeshMaterialList {
        2; 2; 0, 1;;
        { Red }
        Material { 0.0;1.0;0.0;1.0;; 2.0; 0.0;0.0;0.0;; 0.5;0.5;0.5;; }
      }
    }
  }
}
)"},
    // A concave quad, a line and a point, comments, and objects the reader
    // does not know.
    {"shapes", 0x9452e766fcbeebeeull, R"(
# a comment
// another
Header { 1; 0; 1; }
Mesh Loose {
  7;
  0.0;0.0;0.0;, 2.0;0.0;0.0;, 0.5;0.5;0.0;, 0.0;2.0;0.0;, 3.0;3.0;0.0;, 4.0;3.0;0.0;, 3.5;4.0;0.0;;
  4;
  4;0,1,2,3;,
  3;4,5,6;,
  2;0,1;,
  1;2;;
  VertexDuplicationIndices { 7; 7; 0; 1; 2; 3; 4; 5; 6; }
}
)"},
    // Two top-level frames, an unnamed frame holding only a mesh, colours,
    // a second set of texture coordinates, a mesh
    // without materials, and exponents.
    {"roots", 0xb27ee2a3ccbd4803ull, R"(
Frame A {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.5e1,0.0,0.0,1.0;; }
  Frame {
    FrameTransformMatrix { 0.5,0.0,0.0,0.0, 0.0,0.5,0.0,0.0, 0.0,0.0,0.5,0.0, 0.0,1.0,0.0,1.0;; }
    Mesh {
      4;
      0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
      2;
      3;0,1,2;,
      3;0,2,3;;
      MeshVertexColors { 4; 0;1.0;0.0;0.0;1.0;;, 1;0.0;1.0;0.0;1.0;;, 2;0.0;0.0;1.0;1.0;;, 3;1.0;1.0;1.0;1.0;;; }
    }
  }
}
Frame B {
  Mesh Twice {
    6;
    0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
    2;
    3;0,1,2;,
    3;3,4,5;;
    MeshTextureCoords { 6; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }
    MeshTextureCoords { 6; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;, 0.5;0.0;, 1.0;0.0;, 0.0;1.0;; }
    MeshMaterialList { 1; 1; 0;; Material Blue { 0.0;0.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "a.png"; } TextureFilename { "a_spec.png"; } } }
  }
}
)"},
};

// The binary encoding of a text sample: names and strings as tokens, numbers
// in counted lists (integers and floats apart), separators dropped.
std::string ToBinary(const std::string& text, bool doubles) {
  // The float width named here has to match the branch flush takes for floats, four bytes or
  // eight, or the reader would step through the lists wrongly.
  std::string out = doubles ? "xof 0303bin 0064" : "xof 0303bin 0032";
  auto word = [&](uint16_t w) { out.append({static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}); };
  auto dword = [&](uint32_t d) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((d >> (8 * i)) & 0xFF);
  };
  std::vector<std::string> numbers;
  // Kind of the run now waiting in numbers; it means nothing while that is empty.
  bool floats = false;
  // Called ahead of every brace, string, GUID and word, and at a change between integers and
  // floats, which keeps the numbers in their place among the tokens.
  auto flush = [&] {
    if (numbers.empty()) return;
    word(floats ? 7 : 6);
    dword(static_cast<uint32_t>(numbers.size()));
    for (const std::string& n : numbers) {
      if (!floats) {
        dword(static_cast<uint32_t>(std::stol(n)));
      } else if (doubles) {
        const double d = std::stod(n);
        out.append(reinterpret_cast<const char*>(&d), 8);
      } else {
        const float f = std::stof(n);
        out.append(reinterpret_cast<const char*>(&f), 4);
      }
    }
    numbers.clear();
  };
  // Words with a token code of their own. The template line in the first sample needs them:
  // "template" and "FLOAT" go out as bare codes, while "Vector" and "x" go out as names.
  const struct {
    const char* word;
    uint16_t code;
  } keywords[] = {{"template", 0x1f}, {"DWORD", 0x29}, {"FLOAT", 0x2a}, {"array", 0x34}, {"WORD", 0x28}};
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Skips to the newline, which the next pass drops as white space. A comment on a last line
    // without a newline sets i to npos and so ends the loop.
    if (c == '#' || (c == '/' && text[i + 1] == '/')) {
      i = text.find('\n', i);
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',') {
      ++i;
      continue;
    }
    if (c == '{' || c == '}' || c == '[' || c == ']') {
      flush();
      word(c == '{' ? 0x0a : c == '}' ? 0x0b : c == '[' ? 0x0e : 0x0f);
      ++i;
      continue;
    }
    // The token carries a fixed 16 bytes with no length in front, so exactly that many must follow
    // the code.
    if (c == '<') {  // a GUID: its bytes do not matter here
      flush();
      word(5);
      out.append(16, '\0');
      i = text.find('>', i) + 1;
      continue;
    }
    if (c == '"') {
      flush();
      const size_t end = text.find('"', i + 1);
      std::string s = text.substr(i + 1, end - i - 1);
      word(2);
      dword(static_cast<uint32_t>(s.size()));
      out += s;
      word(0x14);
      i = text.find(';', end) + 1;
      continue;
    }
    // A token runs up to white space, a separator or a bracket, so "Red" in "{ Red }" and the 3 in
    // "3;0,1,2" both come out bare.
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && std::strchr(";,{}[]", text[j]) == nullptr)
      ++j;
    const std::string tok = text.substr(i, j - i);
    i = j;
    // A leading digit or minus sign marks a number, so no name in a sample may start with either.
    if (std::isdigit(static_cast<unsigned char>(tok[0])) || tok[0] == '-') {
      const bool isFloat = tok.find_first_of(".eE") != std::string::npos;
      // The old run must be written before floats changes, or its values would be encoded as the
      // wrong kind.
      if (!numbers.empty() && isFloat != floats) flush();
      floats = isFloat;
      numbers.push_back(tok);
      continue;
    }
    flush();
    bool keyword = false;
    for (const auto& k : keywords) {
      if (tok == k.word) {
        word(k.code);
        keyword = true;
      }
    }
    if (!keyword) {
      word(1);
      dword(static_cast<uint32_t>(tok.size()));
      out += tok;
    }
  }
  // Writes numbers left at the very end of the text; after a closing brace there are none.
  flush();
  return out;
}

// A compressed file: the body after the 16-byte header in deflate blocks of at
// most 32 KB, each allowed to refer back into the one before.
std::string Compress(const std::string& plain, size_t blockSize) {
  std::string out = plain.substr(0, 8) + (plain.compare(8, 3, "bin") == 0 ? "bzip" : "tzip") + plain.substr(12, 4);
  // Everything behind the 16 header bytes is packed. For text that includes the newline after the
  // float width.
  const std::string body = plain.substr(16);
  const uint32_t total = static_cast<uint32_t>(plain.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((total >> (8 * i)) & 0xFF);
  auto put16 = [&](size_t v) { out.append({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}); };
  // blockSize may not exceed 32768: deflate cannot refer back further than that, and both sizes of
  // a block are stored in 16 bits.
  for (size_t at = 0; at < body.size(); at += blockSize) {
    const size_t n = std::min(blockSize, body.size() - at);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The first block has nothing before it and so unpacks without a dictionary, which the
    // oversized file in the refusal test depends on.
    if (at > 0) {
      const size_t back = std::min(blockSize, at);
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - back), static_cast<uInt>(back));
    }
    std::vector<uint8_t> packed(deflateBound(&z, n) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // avail_out is what deflate left unused, so the difference is the packed length.
    const size_t size = packed.size() - z.avail_out;
    deflateEnd(&z);
    put16(n);
    // Two more than the deflate data, for the mark that follows the sizes.
    put16(size + 2);
    out += "CK";
    out.append(reinterpret_cast<const char*>(packed.data()), size);
  }
  return out;
}

// FNV-1a over the whole record.
uint64_t Digest(const MeshData& m) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    // Every byte is folded in before the multiplication, so the result depends on the order of the
    // bytes as well as their values.
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  // The arrays are hashed as they lie in memory, so adding, resizing or moving a field of these
  // structs changes every digest although the reader is the same. The order of the mix calls is
  // fixed for the same reason. An empty array leaves the hash as it was.
  mix(m.vertices.data(), m.vertices.size() * sizeof(gfx::MeshVertex));
  mix(m.indices.data(), m.indices.size() * sizeof(uint32_t));
  mix(m.subsets.data(), m.subsets.size() * sizeof(gfx::MeshSubset));
  // Materials go one at a time because each holds a std::string, whose own bytes include a pointer
  // that varies from run to run.
  for (const MeshMaterial& mm : m.materials) {
    mix(&mm.material, sizeof mm.material);
    // The terminator is hashed too, so an empty name still adds one byte and the end of each name
    // is marked: "a.png" counts as six bytes.
    mix(mm.textureFile.data(), mm.textureFile.size() + 1);
  }
  // Bit 0 is set for normals and bit 1 for texture coordinates, so a mesh with both gives 3.
  const uint8_t flags = (m.hasNormals ? 1 : 0) | (m.hasTexCoords ? 2 : 0);
  mix(&flags, 1);
  return h;
}

TEST(MeshReaderRecord, SamplesGiveTheFormerRecordInEveryEncoding) {
  for (const Sample& sample : kSamples) {
    const std::string text = std::string("xof 0303txt 0032\n") + sample.body;
    const std::string binary = ToBinary(sample.body, false);
    // The 64-bit form reaches the same digest only if each double narrows to the float the other
    // forms give. The blocks of 97 and 64 bytes cut through names and numbers and make later
    // blocks depend on earlier ones.
    const struct {
      const char* encoding;
      std::string bytes;
    } files[] = {
        {"text", text},
        {"binary", binary},
        {"binary, 64-bit floats", ToBinary(sample.body, true)},
        {"compressed text", Compress(text, 32768)},
        {"compressed text, small blocks", Compress(text, 97)},
        {"compressed binary", Compress(binary, 64)},
    };
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(sample.name) + ", " + f.encoding);
      MeshData m;
      std::string why;
      // A refusal ends the whole test, as there is no record to hash; a wrong digest is only noted
      // and the remaining encodings still run.
      ASSERT_TRUE(ParseXMesh(reinterpret_cast<const uint8_t*>(f.bytes.data()), f.bytes.size(), m, &why)) << why;
      EXPECT_EQ(Digest(m), sample.digest);
    }
  }
}

// Files built to cost memory or time, or to reach past the data: each is
// refused with its reason, without reserving what its counts claim.
TEST(MeshReaderRecord, HostileFilesAreRefusedWithTheirReason) {
  const std::string head = "xof 0303txt 0032\n";
  // A valid start of a mesh, three vertices and one triangle, left open so that a case can append
  // a faulty part. The refusal then comes from that part.
  const std::string tri = "3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; ";
  std::string deep = head;
  // The frames are never closed, so the nesting limit has to be reported before the parser meets
  // the end of the data.
  for (int i = 0; i < 200; ++i) deep += "Frame F {\n";
  // 2,100 blocks of 32 KB of zeros from a few dozen bytes each: 66 MB unpacked.
  std::string zeros(32768, '\0');
  std::string bomb = Compress("xof 0303txt 0032" + zeros, 32768);
  // Drops the 16 header bytes and the 4-byte size, leaving one whole block with its sizes and
  // mark.
  const std::string block = bomb.substr(20);
  // With the block already there this makes 2,101, or 68,845,568 bytes unpacked. The size in the
  // header still says 32,784, so it gives no hint of the real amount.
  for (int i = 0; i < 2100; ++i) bomb += block;
  std::string unknownToken = "xof 0303bin 0032";
  // The s suffix keeps the zero byte; as a plain C string the literal would end before it.
  unknownToken += "\x99\x00"s;
  // Each reason is a fragment that must occur in the message, so a file refused on other grounds
  // fails too. The index cases use the first value out of range: with three vertices the valid
  // indices are 0 to 2, and the bad face names 3.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"not an X file", "hello, this is not a mesh at all", "not an X file"},
      {"unknown encoding", "xof 0303zzz 0032\n", "encoding"},
      {"odd float size", "xof 0303txt 0016\n", "float size"},
      {"four billion vertices", head + "Mesh M { 4000000000; 0.0;0.0;0.0;; }", "too many vertices"},
      {"more vertices than bytes", head + "Mesh M { 100000; 0.0;0.0;0.0;; 1; 3;0,0,0;; }", "shorter than its count"},
      {"binary list longer than the file",
       "xof 0303bin 0032"s + "\x01\x00\x04\x00\x00\x00Mesh\x0a\x00\x06\x00\x01\x00\x00\x00\xa0\x86\x01\x00"s,
       "shorter than its count"},
      {"a face of 5000 corners", head + "Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 5000;0,1,2;; }",
       "too many corners"},
      {"index past the vertices", head + "Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,3;; }",
       "face index 3"},
      {"normal index past the normals", head + "Mesh M { " + tri + "MeshNormals { 1; 0.0;1.0;0.0;; 1; 3;0,0,1;; } }",
       "normal index 1"},
      {"material list naming no materials", head + "Mesh M { " + tri + "MeshMaterialList { 1; 1; 0;; } }",
       "names no materials"},
      {"material list short of the faces",
       head + "Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 3; 3;0,1,2;, 3;0,1,2;, 3;0,1,2;; "
              "MeshMaterialList { 1; 2; 0, 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }",
       "does not cover"},
      {"frames nested 200 deep", deep, "nested too deep"},
      {"cut inside a mesh", head + "Mesh M { 3; 0.0;0.0;0.0;, 1.0;0.0;", "expected a number"},
      {"only lines", head + "Mesh M { 2; 0.0;0.0;0.0;, 1.0;0.0;0.0;; 1; 2;0,1;; }", "no triangles"},
      {"an unknown binary token", unknownToken, "no frame and no mesh"},
      {"a compressed file unpacking to 66 MB", bomb, "unpacks to more than"},
      {"a damaged compressed block", "xof 0303tzip0032\x10\x00\x00\x00\x05\x00\x07\x00" "CK\xff\xff\xff\xff\xff"s,
       "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData m;
    // A leftover from an earlier load. The check for empty indices below then shows that a refusal
    // clears the output and does not merely leave it alone.
    m.indices.push_back(1);
    std::string why;
    EXPECT_FALSE(ParseXMesh(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), m, &why));
    // On a mismatch the full message is printed, which tells which check refused the file instead.
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_TRUE(m.indices.empty());
  }
}

}  // namespace
}  // namespace nimbrel
