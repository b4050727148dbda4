// The digests of the game's records: what replays check and the headless tool
// reports. Every record is hashed field by field in a fixed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nimbrel {

// FNV-1a, 64 bits.
class StateHasher {
 public:
  void AddBytes(const void* data, size_t size);
  // Plain records only: a record holding pointers or handles is added field by
  // field, or the digest would change from run to run.
  template <typename T>
  void Add(const T& record) {
    AddBytes(&record, sizeof record);
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The game's records hashed in a fixed order.
uint64_t StateDigest();
// The part of the digest that only the game's own frames change: everything but
// the camera, the pause panel and the scene code.
uint64_t GameDigest();
// 16 lower-case hex digits.
std::string DigestHex(uint64_t digest);

}  // namespace nimbrel
