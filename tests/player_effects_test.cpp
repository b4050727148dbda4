// The heroine's effect kinds: what each one starts in the 3D effect and polygon
// effect pools, where, and the wings that end when her animation changes.
#include <gtest/gtest.h>

#include <map>

#include "effects/effect3d.h"
#include "files/settings.h"
#include "global_records.h"
#include "player/player.h"
#include "player/player_moves.h"
#include "polyfx/polyfx.h"

namespace nimbrel {
namespace {

// Starts the heroine's effects by kind number and inspects the global effect pools they land in.
// Live counts the slots of a polygon effect pool whose state is not PolyFree, and ScriptCounts
// tallies the 3D effects by script number. Since both look at whole pools, leftovers would be
// counted too, so the fixture empties the pools around each test and the table test does so again
// before each kind.
template <typename T, size_t N>
int Live(const T (&pool)[N]) {
  int n = 0;
  for (const T& r : pool) n += r.state != PolyFree ? 1 : 0;
  return n;
}

// A script of -1 marks an unused slot. Scripts with no running effect get no key at all, so
// comparing the whole map also catches a script that was not expected.
std::map<int, int> ScriptCounts() {
  std::map<int, int> counts;
  for (const Effect3D& e : effects3D)
    if (e.script != -1) ++counts[e.script];
  return counts;
}

class PlayerEffectsTest : public GlobalRecordsTest {
 protected:
  // The option flags are zeroed because FlagNoEffects would keep every kind from starting. The
  // position is set after PlayerInit and is what the placement checks expect.
  void SetUp() override {
    settings.configFlags = 0;
    PlayerInit();
    player.position = Vec3{1.5f, 2.0f, 0.0f};
    ClearEffects3D();
    ClearPolyEffects();
  }
  void TearDown() override {
    ClearEffects3D();
    ClearPolyEffects();
    PlayerFree();
  }
};

TEST_F(PlayerEffectsTest, EachKindStartsItsEffects) {
  const struct {
    int kind;
    int rings, discs, trails, lenses;
    std::map<int, int> scripts;
  } cases[] = {
      {0, 0, 0, 0, 0, {{13, 1}}},
      {1, 0, 0, 0, 0, {{8, 2}}},
      {2, 0, 0, 0, 0, {{8, 4}}},
      {3, 1, 0, 0, 0, {}},
      {4, 1, 2, 16, 1, {}},
      {5, 6, 3, 5, 0, {{14, 1}, {15, 2}, {22, 3}, {44, 1}}},
      {6, 1, 0, 0, 0, {{27, 1}, {23, 1}, {25, 1}}},
      {7, 0, 0, 1, 0, {}},
      {8, 2, 0, 0, 0, {{27, 1}, {29, 1}, {31, 1}}},
      {9, 0, 0, 1, 0, {}},
      {10, 0, 0, 0, 0, {{36, 1}, {40, 6}, {39, 6}}},
      {11, 1, 0, 0, 0, {{41, 4}}},
      {12, 1, 1, 0, 0, {{42, 8}}},
      {13, 2, 0, 0, 0, {}},
      {-1, 0, 0, 0, 0, {}},
      {14, 0, 0, 0, 0, {}},
  };
  // Kinds -1 and 14 lie just outside the range 0 to 13 and must start nothing.
  for (const auto& c : cases) {
    ClearEffects3D();
    ClearPolyEffects();
    StartPlayerEffect(c.kind);
    EXPECT_EQ(Live(ringEffects), c.rings) << "kind " << c.kind;
    EXPECT_EQ(Live(discEffects), c.discs) << "kind " << c.kind;
    EXPECT_EQ(Live(trailEffects), c.trails) << "kind " << c.kind;
    EXPECT_EQ(Live(lensEffects), c.lenses) << "kind " << c.kind;
    EXPECT_EQ(ScriptCounts(), c.scripts) << "kind " << c.kind;
  }
}

TEST_F(PlayerEffectsTest, ShockRingIsTheRefractingRingAroundHer) {
  StartPlayerEffect(3);
  // Slot 0 can be read directly because the pools were emptied in SetUp and this is the first ring
  // started.
  const RingEffect& ring = ringEffects[0];
  ASSERT_NE(ring.state, PolyFree);
  EXPECT_EQ(ring.flags, PolyRefract);
  EXPECT_EQ(ring.blend, 1);
  EXPECT_EQ(ring.segments, 24);
  EXPECT_FLOAT_EQ(ring.position.x, 1.5f);
  EXPECT_FLOAT_EQ(ring.position.y, 2.0f);
  EXPECT_FLOAT_EQ(ring.innerRadius0, 0.5f);
  EXPECT_FLOAT_EQ(ring.outerRadius1, 1.2f);
  EXPECT_EQ(ring.total, 20);
  // The bomber charge's lens floats one unit above her.
  StartPlayerEffect(4);
  ASSERT_NE(lensEffects[0].state, PolyFree);
  EXPECT_FLOAT_EQ(lensEffects[0].position.y, 3.0f);
}

TEST_F(PlayerEffectsTest, GlideWingsEndWhenHerAnimationChanges) {
  // The move has to be set before the effect starts, since the wings are expected to carry its
  // number, 19, as their stamp.
  SetMove(19);
  StartPlayerEffect(8);
  int wings = 0;
  for (const Effect3D& e : effects3D) {
    // Kind 8 also starts one effect of script 27, which is not a wing and is passed over.
    if (e.script != 29 && e.script != 31) continue;
    ++wings;
    EXPECT_EQ(e.stamp, 19);
    EXPECT_EQ(e.target, &player.position);  // they follow her
  }
  ASSERT_EQ(wings, 2);
  // Past their opening steps the wings hold while the animation stays.
  for (int i = 0; i < 20; ++i) UpdateEffects3D();
  EXPECT_EQ(ScriptCounts().count(29), 1u);
  EXPECT_EQ(ScriptCounts().count(31), 1u);
  // Set 7 no longer matches the stamp of 19, and a single update after the change must be enough
  // to end both wings.
  SetMove(7);
  UpdateEffects3D();
  EXPECT_EQ(ScriptCounts().count(29), 0u);
  EXPECT_EQ(ScriptCounts().count(31), 0u);
}

TEST_F(PlayerEffectsTest, NoEffectsOptionStartsNothing) {
  settings.configFlags = FlagNoEffects;
  // The pools are not cleared between kinds, so an effect started by an earlier kind and still
  // running would show in the totals below.
  for (int kind = 0; kind <= 13; ++kind) StartPlayerEffect(kind);
  EXPECT_TRUE(ScriptCounts().empty());
  EXPECT_EQ(Live(ringEffects) + Live(discEffects) + Live(trailEffects) + Live(lensEffects), 0);
}

}  // namespace
}  // namespace nimbrel
