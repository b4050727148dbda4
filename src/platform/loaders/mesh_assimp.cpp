// X files through Assimp. The bytes come through the file layer, so archive
// entries and loose files load alike.
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/mesh.h"

namespace nimbrel {

namespace {

// Longest a parse may take; hostile files can make the importer loop.
constexpr int kParseSeconds = 10;

// The AI_MATKEY_COLOR_ macros expand to key, type and index together, so the calls below show one
// argument where three arrive. A colour the material lacks comes back as four zeros.
gfx::ColorValue ColorOf(const aiMaterial* m, const char* key, unsigned type, unsigned index, bool withAlpha) {
  aiColor4D c(0, 0, 0, 0);
  if (m->Get(key, type, index, c) != AI_SUCCESS) return {0, 0, 0, 0};
  return {c.r, c.g, c.b, withAlpha ? c.a : 0.0f};
}

// The X file names one texture per material; the importer files it under a kind
// guessed from its name, so look through every kind.
std::string TextureOf(const aiMaterial* m) {
  // Kinds are tried in ascending order and the first hit wins: with textures under kinds 2 and 5,
  // the one under 2 is returned. An empty name means that no kind had one.
  for (int type = aiTextureType_DIFFUSE; type <= AI_TEXTURE_TYPE_MAX; ++type) {
    aiString name;
    if (m->GetTextureCount(static_cast<aiTextureType>(type)) > 0 &&
        m->GetTexture(static_cast<aiTextureType>(type), 0, &name) == AI_SUCCESS) {
      return std::string(name.C_Str());
    }
  }
  return {};
}

// Assimp's matrices transform column vectors; ours are row vectors.
struct Affine {
  float m[4][4];
};

// Transposes: Assimp's letters name rows and its digits columns, so a1, b1, c1, d1 become the
// first row here. The translation a4, b4, c4 lands in m[3][0] to m[3][2].
Affine ToRowMajor(const aiMatrix4x4& a) {
  return Affine{{{a.a1, a.b1, a.c1, a.d1}, {a.a2, a.b2, a.c2, a.d2}, {a.a3, a.b3, a.c3, a.d3}, {a.a4, a.b4, a.c4, a.d4}}};
}

struct Part {
  std::vector<gfx::MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

// Flattens the node tree into one Part per material. The parts must be sized to the material count
// before Visit runs, because Visit drops any mesh whose material index lies beyond them.
struct Collector {
  const aiScene* scene;
  std::vector<Part> parts;  // one per material
  // These speak for the whole file: one mesh with normals sets the flag, and vertices from meshes
  // without them keep zeros.
  bool hasNormals = false, hasTexCoords = false;

  void Visit(const aiNode* node, const aiMatrix4x4& parent, int depth) {
    if (depth > 256) return;  // a hostile hierarchy cannot blow the stack
    // With column vectors the right-hand matrix acts first, so a vertex passes through its own
    // node's transform and then its ancestors'.
    aiMatrix4x4 global = parent * node->mTransformation;
    Affine w = ToRowMajor(global);
    // Normals go through the inverse transpose of the upper 3x3.
    aiMatrix3x3 n3(global);
    // This keeps normals perpendicular under uneven scaling. With x doubled, the edge (1,-1,0)
    // becomes (2,-1,0) and its normal (1,1,0) becomes (0.5,1,0), whose dot product is still 0; the
    // plain matrix would give (2,1,0) and 3.
    n3.Inverse().Transpose();
    Affine wn = ToRowMajor(aiMatrix4x4(n3));
    // A mesh named by several nodes is copied once for each, under that node's transform.
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      if (node->mMeshes[i] >= scene->mNumMeshes) continue;
      const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
      if (mesh->mMaterialIndex >= parts.size()) continue;
      if (mesh->HasNormals()) hasNormals = true;
      if (mesh->HasTextureCoords(0)) hasTexCoords = true;
      Part& part = parts[mesh->mMaterialIndex];
      // Several meshes can share a part, so face indices shift by the vertices already there: with
      // 8 present, face 0,1,2 is stored as 8,9,10. It has to be taken before the loop below
      // appends.
      const uint32_t base = static_cast<uint32_t>(part.vertices.size());
      for (unsigned vi = 0; vi < mesh->mNumVertices; ++vi) {
        const aiVector3D& p = mesh->mVertices[vi];
        gfx::MeshVertex v{};
        // Row vector times matrix with an implied fourth component of 1, which is why row 3 is
        // added unscaled.
        v.x = p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0];
        v.y = p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1];
        v.z = p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + w.m[3][2];
        if (mesh->HasNormals()) {
          const aiVector3D& q = mesh->mNormals[vi];
          float nx = q.x * wn.m[0][0] + q.y * wn.m[1][0] + q.z * wn.m[2][0];
          float ny = q.x * wn.m[0][1] + q.y * wn.m[1][1] + q.z * wn.m[2][1];
          float nz = q.x * wn.m[0][2] + q.y * wn.m[1][2] + q.z * wn.m[2][2];
          float len = std::sqrt(nx * nx + ny * ny + nz * nz);
          // A zero normal, or one put through a matrix without an inverse, fails this test and
          // stays at the zeros from v{} instead of spreading NaN.
          if (len > 0.0f && std::isfinite(len)) {
            v.nx = nx / len;
            v.ny = ny / len;
            v.nz = nz / len;
          }
        }
        if (mesh->HasTextureCoords(0)) {
          v.u = mesh->mTextureCoords[0][vi].x;
          v.v = mesh->mTextureCoords[0][vi].y;
        }
        part.vertices.push_back(v);
      }
      for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3) continue;  // points and lines draw nothing
        // All three corners are checked before one is stored, so the index list stays a multiple
        // of three.
        if (face.mIndices[0] >= mesh->mNumVertices || face.mIndices[1] >= mesh->mNumVertices ||
            face.mIndices[2] >= mesh->mNumVertices) {
          continue;
        }
        for (unsigned k = 0; k < 3; ++k) part.indices.push_back(base + face.mIndices[k]);
      }
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) Visit(node->mChildren[c], global, depth + 1);
  }
};

bool Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Parses X-file bytes in this process.
bool ParseMesh(const std::vector<uint8_t>& bytes, MeshData& out, std::string* error) {
  out = MeshData{};
  if (bytes.empty()) return Fail(error, "empty file");
  // The importer owns the scene and frees it on return, so everything kept must be copied into
  // out.
  Assimp::Importer importer;
  // The X reader turns the file's left-handed data right-handed (mirrored z,
  // flipped v, reversed winding); converting back to left-handed undoes all three.
  const unsigned steps = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                         aiProcess_ValidateDataStructure;
  // Bytes in memory have no file extension, so the "x" hint tells Assimp which reader to pick.
  const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), steps, "x");
  if (scene == nullptr || scene->mRootNode == nullptr) return Fail(error, importer.GetErrorString());

  Collector collector{scene, {}};
  collector.parts.resize(scene->mNumMaterials);
  collector.Visit(scene->mRootNode, aiMatrix4x4(), 0);

  out.materials.resize(scene->mNumMaterials);
  for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
    const aiMaterial* m = scene->mMaterials[i];
    MeshMaterial& mm = out.materials[i];
    mm.material.diffuse = ColorOf(m, AI_MATKEY_COLOR_DIFFUSE, true);
    mm.material.specular = ColorOf(m, AI_MATKEY_COLOR_SPECULAR, false);
    mm.material.emissive = ColorOf(m, AI_MATKEY_COLOR_EMISSIVE, false);
    float power = 0.0f;
    if (m->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) mm.material.power = power;
    mm.textureFile = TextureOf(m);
  }

  for (const Part& part : collector.parts) {
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    // A subset is a start and a count in the index list, so it is recorded before the part's
    // indices go in: parts of 6 and 3 indices give {0,6} and {6,3}. A part without faces still
    // gets its empty subset, which keeps subset i matched to material i.
    out.subsets.push_back({static_cast<uint32_t>(out.indices.size()), static_cast<uint32_t>(part.indices.size())});
    out.vertices.insert(out.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (uint32_t index : part.indices) out.indices.push_back(base + index);
  }
  out.hasNormals = collector.hasNormals;
  out.hasTexCoords = collector.hasTexCoords;
  // By now out is filled, so callers must go by the return value and not by whether out is empty.
  if (out.indices.empty()) return Fail(error, "no triangles");
  return true;
}

// The parsed mesh as bytes, for the trip from the parsing child to its parent.
class Writer {
 public:
  void U32(uint32_t v) { Raw(&v, 4); }
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  std::vector<uint8_t> bytes;
};

// Reads back what Writer wrote, in the same order. It holds only a reference, so the bytes must
// outlive it.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& b) : bytes_(b) {}
  bool U32(uint32_t* v) { return Raw(v, 4); }
  bool Raw(void* p, size_t n) {
    // Since pos_ never passes the size, this subtraction cannot wrap, whereas pos_ + n could for a
    // huge n.
    if (n > bytes_.size() - pos_) return false;
    if (n != 0) std::memcpy(p, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool Str(std::string* s) {
    uint32_t n;
    if (!U32(&n) || n > bytes_.size() - pos_) return false;
    s->assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return true;
  }
  template <typename T>
  bool Array(std::vector<T>* v) {
    uint32_t n;
    // Checked by division before the resize, so a garbled count cannot demand memory the answer
    // does not back: 100 bytes left allow at most 25 four-byte items. T must be plain data, as its
    // bytes are copied straight in.
    if (!U32(&n) || n > (bytes_.size() - pos_) / sizeof(T)) return false;
    v->resize(n);
    return Raw(v->data(), static_cast<size_t>(n) * sizeof(T));
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

// The order of fields here must match Decode exactly. Raw structs can cross because a forked child
// shares its parent's layout; materials go one by one because a string's characters live outside
// the struct.
std::vector<uint8_t> Encode(bool ok, const MeshData& m, const std::string& error) {
  Writer w;
  w.U32(ok ? 1 : 0);
  if (!ok) {
    w.Str(error);
    // A member of a local is not moved implicitly on return; without std::move the whole buffer
    // would be copied.
    return std::move(w.bytes);
  }
  w.U32(static_cast<uint32_t>(m.vertices.size()));
  w.Raw(m.vertices.data(), m.vertices.size() * sizeof(gfx::MeshVertex));
  w.U32(static_cast<uint32_t>(m.indices.size()));
  w.Raw(m.indices.data(), m.indices.size() * sizeof(uint32_t));
  w.U32(static_cast<uint32_t>(m.subsets.size()));
  w.Raw(m.subsets.data(), m.subsets.size() * sizeof(gfx::MeshSubset));
  w.U32(static_cast<uint32_t>(m.materials.size()));
  for (const MeshMaterial& mm : m.materials) {
    w.Raw(&mm.material, sizeof mm.material);
    w.Str(mm.textureFile);
  }
  w.U32((m.hasNormals ? 1u : 0u) | (m.hasTexCoords ? 2u : 0u));
  return std::move(w.bytes);
}

bool Decode(const std::vector<uint8_t>& bytes, MeshData& m, std::string* error) {
  Reader r(bytes);
  uint32_t ok = 0;
  if (!r.U32(&ok)) return Fail(error, "the mesh parser stopped without an answer");
  if (ok != 1) {
    std::string why;
    r.Str(&why);
    return Fail(error, why.empty() ? "not a readable X file" : why);
  }
  uint32_t materialCount = 0, flags = 0;
  // The reads run left to right and stop at the first failure. Every material takes more than one
  // byte, so a count above the answer's size must be wrong and is refused before the resize.
  if (!r.Array(&m.vertices) || !r.Array(&m.indices) || !r.Array(&m.subsets) || !r.U32(&materialCount) ||
      materialCount > bytes.size()) {
    return Fail(error, "garbled answer from the mesh parser");
  }
  m.materials.resize(materialCount);
  for (MeshMaterial& mm : m.materials) {
    if (!r.Raw(&mm.material, sizeof mm.material) || !r.Str(&mm.textureFile)) {
      return Fail(error, "garbled answer from the mesh parser");
    }
  }
  if (!r.U32(&flags) || !r.AtEnd()) return Fail(error, "garbled answer from the mesh parser");
  m.hasNormals = (flags & 1) != 0;
  m.hasTexCoords = (flags & 2) != 0;
  return true;
}

// A write to a pipe may take only part of the data or be interrupted by a signal, so this resumes
// from what has gone out.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Malformed X files can crash or hang the importer itself (a material list
// without materials is enough), so the parse runs in a child process: whatever
// happens to it, the game gets an answer or a failure. The file was read here,
// so the child touches neither the file layer nor any lock another thread holds.
bool ParseMeshIsolated(const std::vector<uint8_t>& bytes, MeshData& out, std::string* error) {
  int fds[2];
  // Without a pipe or a child, the parse runs in this process, with no time limit.
  if (::pipe2(fds, O_CLOEXEC) != 0) return ParseMesh(bytes, out, error);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return ParseMesh(bytes, out, error);
  }
  if (child == 0) {
    ::close(fds[0]);
    // A crash here ends only this child, quietly: no handler reports it and no
    // core file is left behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
    MeshData mesh;
    std::string why;
    bool ok = false;
    // An exception must not leave this block, or the child would unwind into its copy of the
    // game's callers.
    try {
      ok = ParseMesh(bytes, mesh, &why);
    } catch (...) {
      why = "the X file could not be parsed";
    }
    ::_exit(WriteAll(fds[1], Encode(ok, mesh, why)) ? 0 : 1);
  }
  ::close(fds[1]);
  // The answer is drained before waitpid: a pipe holds little, so a child with a large mesh would
  // block in write and never exit. The parent's own write end is closed first, since read reports
  // the end only once no writer is left.
  std::vector<uint8_t> answer;
  bool timedOut = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kParseSeconds);
  uint8_t chunk[65536];
  for (;;) {
    // Recomputed each round, so the limit covers the whole parse: after 3 seconds poll may wait
    // 7000 ms at most, however often data trickles in.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;  // the deadline check ends the wait
    if (ready < 0) break;
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.insert(answer.end(), chunk, chunk + n);
  }
  ::close(fds[0]);
  // Must come before waitpid, which would otherwise wait on a hung child.
  if (timedOut) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Tested first because a killed child has not exited normally and would be reported as malformed
  // below.
  if (timedOut) return Fail(error, "the X file took too long to parse");
  // A parse that fails in an orderly way still exits with 0 and sends its reason through Decode;
  // this catches a child ended by a signal or unable to write its answer.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Fail(error, "the X file is malformed (the parser failed on it)");
  }
  return Decode(answer, out, error);
}

}  // namespace

bool DecodeMesh(const std::vector<uint8_t>& bytes, MeshData& out, std::string* error) {
  out = MeshData{};
  // Filled apart from out, so a failed decode leaves out empty and never half filled.
  MeshData mesh;
  if (!ParseMeshIsolated(bytes, mesh, error)) return false;
  out = std::move(mesh);
  return true;
}

}  // namespace nimbrel
