// Feeds arbitrary bytes to the X-mesh loader as an archive entry, then checks
// that whatever it accepts is a consistent mesh.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fs/file_system.h"
#include "platform/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nimbrel;
  static const std::string path = "/nimbrel-fuzz/MESH/INPUT.X";
  RemoveOverlayFile(path);
  AddOverlayFile(path, std::make_shared<const std::vector<uint8_t>>(data, data + size));
  MeshData mesh;
  if (LoadMeshFile(path, mesh)) {
    if (mesh.subsets.size() != mesh.materials.size()) std::abort();
    if (mesh.indices.size() % 3 != 0) std::abort();
    for (uint32_t index : mesh.indices) {
      if (index >= mesh.vertices.size()) std::abort();
    }
    size_t covered = 0;
    for (const gfx::MeshSubset& s : mesh.subsets) {
      if (s.firstIndex != covered || s.indexCount % 3 != 0) std::abort();
      covered += s.indexCount;
    }
    if (covered != mesh.indices.size()) std::abort();
  }
  RemoveOverlayFile(path);
  return 0;
}
