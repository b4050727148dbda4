#include "files/file_layer.h"
#include "platform/mesh.h"

namespace nimbrel {

bool LoadMeshFile(const std::string& path, MeshData& out, std::string* error) {
  out = MeshData{};
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::string why;
  if (!DecodeMesh(bytes, out, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace nimbrel
