// The game's global records (the game state, the settings and the ranking, the
// options, the title's menu, the player, the enemies, the effects, the backends
// in `platform`, ...) copied when a test starts and put back byte for byte when
// it ends, so no test sees what another left behind.
//
// A test that changes one derives its fixture from GlobalRecordsTest (or keeps a
// GlobalRecords in its body). Every test of the program is watched besides: one
// that ends with a record other than it found fails, naming the record, and the
// record is put back for the tests after it.
//
// A texture or model a test leaves loaded in a slot it frees itself: the slot is
// put back like any record, and the sanitizer pass reports what it held as a leak.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace nimbrel {

class GlobalRecords {
 public:
  GlobalRecords();   // copies every record as it is now
  ~GlobalRecords();  // and puts them back
  GlobalRecords(const GlobalRecords&) = delete;
  GlobalRecords& operator=(const GlobalRecords&) = delete;

  void Restore() const;
  // The names of the records that differ from the copy.
  std::vector<std::string> Changed() const;
  // The name of every record kept, as the sources spell it.
  static std::vector<std::string> Names();

 private:
  std::vector<std::string> copies_;  // one per record, in the table's order
};

class GlobalRecordsTest : public ::testing::Test {
 private:
  // A member of the base: made before the derived fixture's set-up, and put back
  // after its tear-down and its members are gone.
  GlobalRecords records_;
};

}  // namespace nimbrel
