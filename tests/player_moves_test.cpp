// Checks of the heroine's move and attack tables that catch transcription slips:
// every reference leads somewhere real, the entry points agree with the cancels,
// and the stored layout (sheets from 0, cancels as set - 9, next codes) is right.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "player/player_moves.h"

namespace nimbrel {
namespace {

const MoveFrame& Frame(int set, int n) { return PlayerMoves[static_cast<size_t>(set * kMoveSetFrames + n)]; }

bool AllZero(const MoveFrame& f) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&f);
  for (size_t i = 0; i < sizeof(f); ++i)
    if (bytes[i] != 0) return false;
  return true;
}

TEST(PlayerMoveTable, ReferencesLeadToFramesThatExist) {
  EXPECT_EQ(MoveSetLength(0), 0);
  for (int set = 0; set < kPlayerMoveSets; ++set) {
    const int length = MoveSetLength(set);
    EXPECT_EQ(length > 0, set > 0) << "set " << set;
    for (int n = 0; n < kMoveSetFrames; ++n) {
      const MoveFrame& f = Frame(set, n);
      SCOPED_TRACE(testing::Message() << "set " << set << " frame " << n);
      if (n >= length) {
        EXPECT_TRUE(AllZero(f));
        continue;
      }
      const int32_t cancels[5] = {f.cancelNeutral, f.cancelUp, f.cancelDown, f.cancelForward, f.cancelBack};
      for (int32_t c : cancels) {
        EXPECT_GE(c, -1);
        if (c >= 0) {
          EXPECT_GT(MoveSetLength(c + kCancelBase), 0) << "cancel into " << c + kCancelBase;
        }
      }
      // A frame of no time limit never reads its next value.
      if (f.dur >= 0) {
        if (f.next == kNextFrame) {
          EXPECT_LT(n + 1, length) << "next frame past the set's end";
        } else if (f.next >= 0) {
          EXPECT_LT(f.next, length);
        } else {
          EXPECT_GT(MoveSetLength(-f.next), 0) << "next set " << -f.next;
        }
      }
      EXPECT_GE(f.atk, -1);
      EXPECT_LT(f.atk, kPlayerAttackCount);
      EXPECT_GE(f.eff, -1);
      EXPECT_LE(f.eff, 13);
      EXPECT_GE(f.snd, -1);
      EXPECT_LE(f.snd, 22);
      EXPECT_TRUE(f.sheet == 0 || f.sheet == 1);
      EXPECT_GE(f.dur, -1);
      EXPECT_GT(f.scale, 0.0f);
    }
  }
}

TEST(PlayerMoveTable, CancelsAgreeWithTheSetsTheyEnter) {
  enum Button { N, U, D, F, B };
  using Source = std::pair<int, int>;  // source set, button
  const std::map<int, std::set<Source>> enteredBy = {
      {9, {{1, N}, {1, D}, {2, N}, {2, D}}},
      {10, {{1, U}, {2, U}, {9, U}, {11, U}}},
      {11, {{1, F}, {1, B}, {2, F}, {2, B}, {9, F}}},
      {12, {{10, B}, {15, B}}},
      {13, {{10, F}, {15, F}}},
      {14, {{3, N}, {3, F}, {3, B}, {4, N}, {4, F}, {4, B}, {5, N}, {5, F}, {5, B}, {18, F}, {18, B}, {22, F}, {22, B}}},
      {15, {{3, U}, {4, U}, {5, U}}},
      {16, {{10, D}, {15, D}, {15, N}}},
      {17, {{3, D}, {4, D}, {5, D}}},
      {18, {{10, U}, {15, U}}},
      {20, {{18, D}, {19, D}, {22, D}}},
      {21, {{19, B}}},
      {22, {{19, U}}},
  };
  std::map<int, std::set<Source>> found;
  for (int set = 1; set < kPlayerMoveSets; ++set) {
    for (int n = 0; n < MoveSetLength(set); ++n) {
      const MoveFrame& f = Frame(set, n);
      const int32_t cancels[5] = {f.cancelNeutral, f.cancelUp, f.cancelDown, f.cancelForward, f.cancelBack};
      for (int b = N; b <= B; ++b)
        if (cancels[b] >= 0) found[cancels[b] + kCancelBase].insert({set, b});
    }
  }
  EXPECT_EQ(found, enteredBy);
}

TEST(PlayerMoveTable, FlagRulesMatchTheSetsTheyDescribe) {
  for (int set = 1; set < kPlayerMoveSets; ++set) {
    for (int n = 0; n < MoveSetLength(set); ++n) {
      const int32_t flags = Frame(set, n).flags;
      SCOPED_TRACE(testing::Message() << "set " << set << " frame " << n);
      // Only the dash strike falls into the glide.
      if (flags & MoveFallsToGlide) {
        EXPECT_EQ(set, 11);
      }
      // The bomber is airborne throughout, so touching ground ends it.
      if (set == 8) {
        EXPECT_TRUE(flags & MoveAirborne);
      }
      // The glide lands sliding.
      if (set == 19) {
        EXPECT_TRUE(flags & MoveLandsSliding);
      }
    }
  }
}

TEST(PlayerMoveTable, StoredLayoutOfSampleRows) {
  // Rows written with sheets 1/2 and cancel targets as set numbers.
  const MoveFrame& idle = Frame(1, 0);
  EXPECT_EQ(idle.sheet, 0);
  EXPECT_EQ(idle.cancelNeutral, 0);  // set 9
  EXPECT_EQ(idle.cancelUp, 1);       // set 10
  EXPECT_EQ(idle.cancelForward, 2);  // set 11
  EXPECT_EQ(idle.next, kNextFrame);
  EXPECT_EQ(idle.dur, -1);
  EXPECT_EQ(idle.flags, 0x1000F);
  EXPECT_EQ(Frame(2, 3).next, 0);    // walk loops on its first frame
  EXPECT_EQ(Frame(19, 4).next, 4);   // the glide loops on frame 4
  EXPECT_EQ(Frame(6, 2).next, -1);   // back to idle
  const MoveFrame& charge = Frame(8, 4);
  EXPECT_EQ(charge.sheet, 1);
  EXPECT_EQ(charge.atk, 4);
  EXPECT_EQ(charge.eff, 5);
  EXPECT_EQ(charge.snd, 21);
  EXPECT_EQ(charge.dur, 29);
  EXPECT_EQ(charge.flags, 0x8080);
  const MoveFrame& spin = Frame(17, 2);
  EXPECT_FLOAT_EQ(spin.dy, -0.4f);
  EXPECT_FLOAT_EQ(spin.rot, -110.0f);
  EXPECT_FLOAT_EQ(spin.u, 0.25f);
  EXPECT_FLOAT_EQ(spin.v, 0.5f);
  EXPECT_FLOAT_EQ(Frame(13, 0).scale, 1.08f);
  EXPECT_EQ(Frame(19, 3).cancelBack, 21 - kCancelBase);
  EXPECT_EQ(Frame(19, 3).cancelForward, -1);

  const AttackDef& blast = PlayerAttacks[4];
  EXPECT_FLOAT_EQ(blast.radius, 15.0f);
  EXPECT_EQ(blast.damage, 100);
  EXPECT_EQ(blast.hitEffect, -1);
  EXPECT_EQ(blast.flags, AttackKnocksBack | AttackHitPause | AttackMultiHit);
  EXPECT_EQ(PlayerAttacks[8].active, -1);
  EXPECT_FLOAT_EQ(PlayerAttacks[6].offset.y, 0.5f);
  EXPECT_FLOAT_EQ(PlayerAttacks[10].push.x, 6.0f);
}

}  // namespace
}  // namespace nimbrel
