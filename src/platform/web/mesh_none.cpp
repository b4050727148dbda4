// Stands in for the mesh decoder in the browser build, which has no Assimp: every
// model slot stays empty (the game draws nothing for an empty slot) until the
// game reads X files itself.
#include "platform/mesh.h"

namespace nimbrel {

bool DecodeMesh(const std::vector<uint8_t>&, MeshData&, std::string* error) {
  if (error) *error = "meshes are not read in the browser build yet";
  return false;
}

}  // namespace nimbrel
