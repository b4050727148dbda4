// Meshes from X files (text, binary or compressed), read through the file system so
// archive entries and loose files both work. Coordinates stay as the file gives
// them: left-handed, texture v growing downwards, clockwise front faces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx.h"

namespace nimbrel {

struct MeshMaterial {
  gfx::Material material;   // diffuse with alpha, specular, emissive and power from the file; ambient 0
  std::string textureFile;  // as the file names it; empty without a texture
};

// Every frame of the file flattened into one triangle list: subset i holds the
// faces of material i, in file order.
struct MeshData {
  std::vector<gfx::MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three per face
  std::vector<gfx::MeshSubset> subsets;
  std::vector<MeshMaterial> materials;  // one per subset
  bool hasNormals = false;
  bool hasTexCoords = false;
};

// An X file's bytes to a mesh, in text, binary or compressed form. False (with
// "no mesh: " and the reason in *error when given) when they are not a readable
// X file or hold no triangles. Memory and time stay in proportion to the bytes.
bool DecodeMesh(const std::vector<uint8_t>& bytes, MeshData& out, std::string* error = nullptr);

// The same for a file read through the file system (src/render/mesh_file.cpp);
// also false when the file is missing.
bool LoadMeshFile(const std::string& path, MeshData& out, std::string* error = nullptr);

// DecodeMesh on bytes anywhere in memory; the reason comes without the prefix.
bool ParseXMesh(const uint8_t* data, size_t size, MeshData& out, std::string* error = nullptr);

}  // namespace nimbrel
