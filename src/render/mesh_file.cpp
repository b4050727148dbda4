#include "fs/file_system.h"
#include "platform/mesh.h"

namespace nimbrel {

bool LoadMeshFile(const std::string& path, MeshData& out, std::string* error) {
  out = MeshData{};
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (error) *error = "it cannot be read";
    return false;
  }
  // The reason alone: callers name the file.
  return DecodeMesh(bytes, out, error);
}

}  // namespace nimbrel
