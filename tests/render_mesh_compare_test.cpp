// The own X reader against the library it replaces: the same record, bit for
// bit, for every mesh of the generated set and for hand-written samples in the
// text, binary and compressed encodings.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/pac_archive.h"
#include "files/file_layer.h"
#include "platform/mesh.h"

namespace nimbrel {

// Stands outside the unnamed namespace on purpose: declared inside it, this would name a separate
// function with internal linkage and the link would fail. The signature is written out by hand, so
// it has to follow any change to the definition.
bool ReferenceParseXMesh(const std::vector<uint8_t>& bytes, MeshData& out, std::string* error);

namespace {

// Copies by iterator range, so zero bytes inside the binary and compressed samples are kept.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Text samples; every float is written with a point, so the binary form can
// tell floats from integers.
const char* const kSamples[][2] = {
    {"frames", R"(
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
    {"shapes", R"(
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
    {"roots", R"(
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
  // The header is exactly 16 characters, and its last four give the float width in bits, which
  // must agree with what flush writes. Compress relies on the same offsets: encoding at 8, float
  // width at 12.
  std::string out = doubles ? "xof 0303bin 0064" : "xof 0303bin 0032";
  // Both helpers write the low byte first, whatever the host's order: word(0x0a) appends 0A 00.
  auto word = [&](uint16_t w) { out.append({static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}); };
  auto dword = [&](uint32_t d) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((d >> (8 * i)) & 0xFF);
  };
  // Numbers wait here as text until their run ends, because a list is written with its count in
  // front.
  std::vector<std::string> numbers;
  bool floats = false;
  // Writes the waiting run as one list: kind, 32-bit count, values. It has to run before any other
  // token is written, or the numbers would land behind a brace or name that follows them in the
  // text. With nothing waiting it writes nothing, so adjacent braces give no empty lists.
  auto flush = [&] {
    if (numbers.empty()) return;
    word(floats ? 7 : 6);
    dword(static_cast<uint32_t>(numbers.size()));
    for (const std::string& n : numbers) {
      // Integers stay 32 bits wide even in the 64-bit form; only floats change width.
      if (!floats) {
        dword(static_cast<uint32_t>(std::stol(n)));
      } else if (doubles) {
        // Parsed straight to double, so 0.1 carries full double precision and the reader has to
        // narrow it to the float the text form gives.
        const double d = std::stod(n);
        out.append(reinterpret_cast<const char*>(&d), 8);
      } else {
        const float f = std::stof(n);
        out.append(reinterpret_cast<const char*>(&f), 4);
      }
    }
    numbers.clear();
  };
  const struct {
    const char* word;
    uint16_t code;
  } keywords[] = {{"template", 0x1f}, {"DWORD", 0x29}, {"FLOAT", 0x2a}, {"array", 0x34}, {"WORD", 0x28}};
  // No step in the loop header: each branch moves i past what it consumed.
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '#' || (c == '/' && text[i + 1] == '/')) {
      i = text.find('\n', i);
      continue;
    }
    // Separators do not end a run. In the first sample the face count and both faces, "2;
    // 4;0,3,2,1;, 3;0,4,3;;", become a single list of ten integers.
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
    if (c == '<') {  // a GUID: its bytes do not matter here
      flush();
      word(5);
      out.append(16, '\0');
      i = text.find('>', i) + 1;
      continue;
    }
    // The characters between the quotes are taken as they stand, with backslashes not unescaped.
    // The semicolon behind the string is written as its own token, 0x14, and the scan resumes
    // after it, so every string in a sample needs one.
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
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && std::strchr(";,{}[]", text[j]) == nullptr)
      ++j;
    const std::string tok = text.substr(i, j - i);
    i = j;
    if (std::isdigit(static_cast<unsigned char>(tok[0])) || tok[0] == '-') {
      // The spelling decides the kind: "5" is an integer, "0.5" and "1.5e1" are floats.
      const bool isFloat = tok.find_first_of(".eE") != std::string::npos;
      // Flush comes before floats is updated, since it writes the waiting run under the old kind.
      // "5; 0.0;0.0;0.0;" gives an integer list of one, then a float list of three.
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
    // Words without a code of their own, such as Mesh or Red, go out as a name: length, then
    // characters without a terminator.
    if (!keyword) {
      word(1);
      dword(static_cast<uint32_t>(tok.size()));
      out += tok;
    }
  }
  flush();
  return out;
}

// A compressed file: the body after the 16-byte header in deflate blocks of at
// most 32 KB, each allowed to refer back into the one before.
std::string Compress(const std::string& plain, size_t blockSize) {
  // Only the four characters at offset 8 change, "txt " to "tzip" and "bin " to "bzip"; version
  // and float width are kept. The input must hold at least the 16 header bytes.
  std::string out = plain.substr(0, 8) + (plain.compare(8, 3, "bin") == 0 ? "bzip" : "tzip") + plain.substr(12, 4);
  const std::string body = plain.substr(16);
  // The stored size counts the header too, so it is taken from plain and not from body.
  const uint32_t total = static_cast<uint32_t>(plain.size());
  for (int i = 0; i < 4; ++i) out += static_cast<char>((total >> (8 * i)) & 0xFF);
  auto put16 = [&](size_t v) { out.append({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}); };
  // Each pass makes a complete deflate stream of its own. A body of 200 bytes with blockSize 97
  // gives blocks of 97, 97 and 6 bytes.
  for (size_t at = 0; at < body.size(); at += blockSize) {
    const size_t n = std::min(blockSize, body.size() - at);
    z_stream z{};
    // Negative window bits ask zlib for raw deflate, without its header and checksum.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The plain bytes of the previous block become the dictionary, so a reader must keep them to
    // unpack this one. It has to be set before the first deflate call. As at is a multiple of
    // blockSize, back is a whole block here.
    if (at > 0) {
      const size_t back = std::min(blockSize, at);
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - back), static_cast<uInt>(back));
    }
    // deflateBound gives room for the worst case, which lets a single Z_FINISH call complete the
    // stream.
    std::vector<uint8_t> packed(deflateBound(&z, n) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const size_t size = packed.size() - z.avail_out;
    deflateEnd(&z);
    put16(n);
    // The packed size includes the two bytes of the "CK" mark: 50 bytes of deflate data are
    // recorded as 52.
    put16(size + 2);
    out += "CK";
    out.append(reinterpret_cast<const char*>(packed.data()), size);
  }
  return out;
}

// A failed ASSERT leaves only this function, so the callers' loops go on to the next encoding or
// mesh.
void ExpectSameRecord(const std::vector<uint8_t>& bytes, const std::string& what) {
  SCOPED_TRACE(what);
  MeshData ours, theirs;
  std::string whyOurs, whyTheirs;
  const bool okOurs = ParseXMesh(bytes.data(), bytes.size(), ours, &whyOurs);
  const bool okTheirs = ReferenceParseXMesh(bytes, theirs, &whyTheirs);
  // Both readers refusing the same bytes counts as agreement. Their reasons are printed on a
  // mismatch but never compared.
  ASSERT_EQ(okOurs, okTheirs) << "ours: " << whyOurs << " / library: " << whyTheirs;
  if (!okOurs) return;
  ASSERT_EQ(ours.vertices.size(), theirs.vertices.size());
  for (size_t i = 0; i < ours.vertices.size(); ++i) {
    const gfx::MeshVertex& a = ours.vertices[i];
    const gfx::MeshVertex& b = theirs.vertices[i];
    // Compared as bytes, which is stricter than ==: 0.0 and -0.0 are equal as floats but fail
    // here.
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
        << "vertex " << i << ": " << a.x << " " << a.y << " " << a.z << " n " << a.nx << " " << a.ny << " " << a.nz
        << " uv " << a.u << " " << a.v << " vs " << b.x << " " << b.y << " " << b.z << " n " << b.nx << " " << b.ny
        << " " << b.nz << " uv " << b.u << " " << b.v;
  }
  EXPECT_EQ(ours.indices, theirs.indices);
  ASSERT_EQ(ours.subsets.size(), theirs.subsets.size());
  for (size_t i = 0; i < ours.subsets.size(); ++i) {
    EXPECT_EQ(ours.subsets[i].firstIndex, theirs.subsets[i].firstIndex) << "subset " << i;
    EXPECT_EQ(ours.subsets[i].indexCount, theirs.subsets[i].indexCount) << "subset " << i;
  }
  ASSERT_EQ(ours.materials.size(), theirs.materials.size());
  for (size_t i = 0; i < ours.materials.size(); ++i) {
    // The plain material is compared as bytes, the texture name apart from it, because a
    // std::string's own bytes hold pointers that differ between equal strings.
    EXPECT_EQ(std::memcmp(&ours.materials[i].material, &theirs.materials[i].material, sizeof(gfx::Material)), 0)
        << "material " << i;
    EXPECT_EQ(ours.materials[i].textureFile, theirs.materials[i].textureFile) << "material " << i;
  }
  EXPECT_EQ(ours.hasNormals, theirs.hasNormals);
  EXPECT_EQ(ours.hasTexCoords, theirs.hasTexCoords);
}

TEST(MeshReaderCompare, SamplesGiveTheLibrarysRecordInEveryEncoding) {
  for (const auto& sample : kSamples) {
    const std::string text = std::string("xof 0303txt 0032\n") + sample[1];
    const std::string binary = ToBinary(sample[1], false);
    // At 32768 a sample fits into one block and no dictionary is used. At 97 and 64 the cuts fall
    // anywhere, even inside a number or name, so the blocks must be joined before parsing.
    const struct {
      const char* encoding;
      std::string bytes;
    } files[] = {
        {"text", text},
        {"binary", binary},
        {"binary, 64-bit floats", ToBinary(sample[1], true)},
        {"compressed text", Compress(text, 32768)},
        {"compressed text, small blocks", Compress(text, 97)},
        {"compressed binary", Compress(binary, 64)},
    };
    for (const auto& f : files) ExpectSameRecord(Bytes(f.bytes), std::string(sample[0]) + ", " + f.encoding);
  }
}

TEST(MeshReaderCompare, EveryGeneratedMeshGivesTheLibrarysRecord) {
  const std::filesystem::path root = NIMBREL_BINARY_DIR;
  // Without the generated archive the test is reported as skipped, not failed.
  if (!std::filesystem::exists(root / "DATA" / "Image.pac")) GTEST_SKIP() << "no generated DATA";
  const std::string archive = (root / "DATA" / "Image.pac").string();
  PacArchive pac(archive);
  ASSERT_TRUE(pac.IsOpen());
  // Asks for the whole folder of each entry, "Stage\*.*" for one in Stage, and "\*.*" for an entry
  // without a folder. This pass comes first because the next one reads the files at extractedPath.
  for (const PacEntry& e : pac.Entries()) {
    const size_t sep = PacLastSeparator(e.name);
    pac.Extract((sep == std::string::npos ? std::string() : e.name.substr(0, sep)) + "\\*.*");
  }
  int meshes = 0;
  for (const PacEntry& e : pac.Entries()) {
    const size_t dot = PacLastDot(e.name);
    // The npos check must stay in front, since substr(npos) would throw.
    if (dot == std::string::npos || (e.name.substr(dot) != ".X" && e.name.substr(dot) != ".x")) continue;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(e.extractedPath, bytes)) << e.name;
    ExpectSameRecord(bytes, e.name);
    ++meshes;
  }
  // An archive without a single X file would otherwise pass with nothing compared.
  EXPECT_GT(meshes, 0);
}

}  // namespace
}  // namespace nimbrel
