// X files through Assimp. The bytes come through the file layer, so archive
// entries and loose files load alike.
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>


#include <cmath>

#include "platform/mesh.h"

namespace nimbrel {

namespace {

gfx::ColorValue ColorOf(const aiMaterial* m, const char* key, unsigned type, unsigned index, bool withAlpha) {
  aiColor4D c(0, 0, 0, 0);
  if (m->Get(key, type, index, c) != AI_SUCCESS) return {0, 0, 0, 0};
  return {c.r, c.g, c.b, withAlpha ? c.a : 0.0f};
}

// The X file names one texture per material; the importer files it under a kind
// guessed from its name, so look through every kind.
std::string TextureOf(const aiMaterial* m) {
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

Affine ToRowMajor(const aiMatrix4x4& a) {
  return Affine{{{a.a1, a.b1, a.c1, a.d1}, {a.a2, a.b2, a.c2, a.d2}, {a.a3, a.b3, a.c3, a.d3}, {a.a4, a.b4, a.c4, a.d4}}};
}

struct Part {
  std::vector<gfx::MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

struct Collector {
  const aiScene* scene;
  std::vector<Part> parts;  // one per material
  bool hasNormals = false, hasTexCoords = false;

  void Visit(const aiNode* node, const aiMatrix4x4& parent, int depth) {
    if (depth > 256) return;  // a hostile hierarchy cannot blow the stack
    aiMatrix4x4 global = parent * node->mTransformation;
    Affine w = ToRowMajor(global);
    // Normals go through the inverse transpose of the upper 3x3.
    aiMatrix3x3 n3(global);
    n3.Inverse().Transpose();
    Affine wn = ToRowMajor(aiMatrix4x4(n3));
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      if (node->mMeshes[i] >= scene->mNumMeshes) continue;
      const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
      if (mesh->mMaterialIndex >= parts.size()) continue;
      if (mesh->HasNormals()) hasNormals = true;
      if (mesh->HasTextureCoords(0)) hasTexCoords = true;
      Part& part = parts[mesh->mMaterialIndex];
      const uint32_t base = static_cast<uint32_t>(part.vertices.size());
      for (unsigned vi = 0; vi < mesh->mNumVertices; ++vi) {
        const aiVector3D& p = mesh->mVertices[vi];
        gfx::MeshVertex v{};
        v.x = p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0];
        v.y = p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1];
        v.z = p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + w.m[3][2];
        if (mesh->HasNormals()) {
          const aiVector3D& q = mesh->mNormals[vi];
          float nx = q.x * wn.m[0][0] + q.y * wn.m[1][0] + q.z * wn.m[2][0];
          float ny = q.x * wn.m[0][1] + q.y * wn.m[1][1] + q.z * wn.m[2][1];
          float nz = q.x * wn.m[0][2] + q.y * wn.m[1][2] + q.z * wn.m[2][2];
          float len = std::sqrt(nx * nx + ny * ny + nz * nz);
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
  Assimp::Importer importer;
  // The X reader turns the file's left-handed data right-handed (mirrored z,
  // flipped v, reversed winding); converting back to left-handed undoes all three.
  const unsigned steps = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                         aiProcess_ValidateDataStructure;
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
    out.subsets.push_back({static_cast<uint32_t>(out.indices.size()), static_cast<uint32_t>(part.indices.size())});
    out.vertices.insert(out.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (uint32_t index : part.indices) out.indices.push_back(base + index);
  }
  out.hasNormals = collector.hasNormals;
  out.hasTexCoords = collector.hasTexCoords;
  if (out.indices.empty()) return Fail(error, "no triangles");
  return true;
}

}  // namespace

// The library's reading of X bytes, kept while the own reader is compared with it.
bool ReferenceParseXMesh(const std::vector<uint8_t>& bytes, MeshData& out, std::string* error) {
  return ParseMesh(bytes, out, error);
}

}  // namespace nimbrel
