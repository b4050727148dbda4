// A file open for reading, as the loaders take it: the file system opens one from
// disk or from an archive's entries, a test from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace nimbrel {

class InputFile {
 public:
  virtual ~InputFile() = default;
  virtual size_t Read(void* dst, size_t bytes) = 0;
  // whence: SEEK_SET, SEEK_CUR or SEEK_END. False (position unchanged) when the
  // target lies outside 0..Size().
  virtual bool Seek(int64_t offset, int whence) = 0;
  virtual int64_t Tell() const = 0;
  virtual int64_t Size() const = 0;
};

}  // namespace nimbrel
