// The shared life of every polygon effect: delay, fade-in, hold, fade-out and
// freeing; full pools; the hit pause; the options that stop effects or frame
// copies; which pass draws what and the states a draw leaves behind.
#include <gtest/gtest.h>

#include "polyfx_fixture.h"

namespace nimbrel {
namespace {

using gfx::RenderState;
using gfx::TextureStageState;

using PolyLifetime = PolyFxTest;

// Spawns one ring per row into an empty pool, steps it to the row's age and compares state and
// fade. With 0/8/12 the fade-out starts at age 8 with the fade still 1, age 9 gives 1 - 1/12, and
// age 20, the total, frees the record.
TEST_F(PolyLifetime, FadeAndStateFollowTheAge) {
  struct Case {
    int fadeIn, hold, fadeOut;
    int age;
    int16_t state;
    float fade;
  };
  const Case cases[] = {
      // Straight to holding without a fade-in; the fade-out starts from full.
      {0, 8, 12, 1, PolyHolding, 1.0f},
      {0, 8, 12, 7, PolyHolding, 1.0f},
      {0, 8, 12, 8, PolyFadingOut, 1.0f},
      {0, 8, 12, 9, PolyFadingOut, 1.0f - 1.0f / 12.0f},
      {0, 8, 12, 10, PolyFadingOut, 1.0f - 2.0f / 12.0f},
      {0, 8, 12, 19, PolyFadingOut, 1.0f - 11.0f / 12.0f},
      {0, 8, 12, 20, PolyFree, 0.0f},
      // A fade-in rises by 1 / fadeIn a frame.
      {4, 2, 2, 1, PolyFadingIn, 0.25f},
      {4, 2, 2, 3, PolyFadingIn, 0.75f},
      {4, 2, 2, 4, PolyHolding, 1.0f},
      {4, 2, 2, 7, PolyFadingOut, 0.5f},
      {4, 2, 2, 8, PolyFree, 0.0f},
      // Without a fade-out the record is full until the frame it is freed.
      {0, 10, 0, 9, PolyHolding, 1.0f},
      {0, 10, 0, 10, PolyFree, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fadeIn << "/" << c.hold << "/" << c.fadeOut << " age " << c.age);
    // The checks read slot 0, so the ring left by the previous row has to go before the next one
    // spawns.
    ClearPolyEffects();
    RingParams p = PlainRing();
    p.fadeIn = c.fadeIn;
    p.hold = c.hold;
    p.fadeOut = c.fadeOut;
    SpawnRing(p);
    EXPECT_EQ(ringEffects[0].total, c.fadeIn + c.hold + c.fadeOut);
    Update(c.age);
    const RingEffect& r = ringEffects[0];
    EXPECT_EQ(r.state, c.state);
    if (c.state == PolyFree) {
      EXPECT_EQ(r.age, 0);  // cleared, not just marked
      EXPECT_TRUE(Pass(1).empty());
    } else {
      EXPECT_EQ(r.age, c.age);
      EXPECT_FLOAT_EQ(r.fade, c.fade);
    }
  }
}

// The drawn alpha is the colour's alpha scaled by the fade and truncated; a ring
// without a fade-out is drawn at full strength up to its last frame.
TEST_F(PolyLifetime, DrawnAlphaTruncatesTheFadedAlpha) {
  SpawnRing(PlainRing());
  RingParams abrupt = PlainRing();
  // Hold 10 without fades gives a total of 10: full at age 9 and freed by the tenth update, while
  // the first ring lives to 20.
  abrupt.hold = 10;
  abrupt.fadeOut = 0;
  SpawnRing(abrupt);
  Update(9);  // age 9: 1 - 1/12 for the first, full for the second
  std::vector<RecordedDraw> draws = Pass(1);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].vertices3D[0].color, 0xE9405060u);  // trunc(255 * 11 / 12) = 233
  EXPECT_EQ(draws[0].vertices3D[1].color, 0xE9102030u);
  EXPECT_EQ(draws[1].vertices3D[0].color, 0xFF405060u);
  Update(1);
  draws = Pass(1);
  ASSERT_EQ(draws.size(), 1u);  // the abrupt one is gone after its hold
  EXPECT_EQ(draws[0].vertices3D[0].color, 0xD4405060u);  // trunc(255 * 10 / 12) = 212
}

// The delay drops by one on each update, even once the ring is running. It reads 0 after 21
// updates with the ring still waiting; update 22 starts from 0 and makes the age 1. Two more
// updates leave the delay at -3 and the age at 3.
TEST_F(PolyLifetime, DelayedRecordWaitsUndrawnAndKeepsCounting) {
  RingParams p = PlainRing();
  p.delay = 21;
  SpawnRing(p);
  for (int frame = 1; frame <= 21; ++frame) {
    Update(1);
    ASSERT_EQ(ringEffects[0].state, PolyWaiting) << frame;
    ASSERT_TRUE(AllPasses().empty()) << frame;
  }
  EXPECT_EQ(ringEffects[0].delay, 0);
  Update(1);
  EXPECT_EQ(ringEffects[0].age, 1);
  EXPECT_EQ(Pass(1).size(), 1u);
  Update(2);
  EXPECT_EQ(ringEffects[0].delay, -3);
  EXPECT_EQ(ringEffects[0].age, 3);
}

// The held ring and trail stay at age 0 through two updates with hitStop at 3, while the unflagged
// ring and the lens reach age 2. Once hitStop is 0, one update takes the held ones to age 1, so
// the paused frames are not made up.
TEST_F(PolyLifetime, HitPauseHoldsOnlyRecordsThatAskForIt) {
  RingParams held = PlainRing();
  held.flags = PolyHoldOnHitStop;
  SpawnRing(held);
  SpawnRing(PlainRing());
  TrailParams trail{};
  trail.flags = PolyHoldOnHitStop;
  trail.blend = 1;
  trail.points = 4;
  trail.substeps = 1;
  trail.hold = 10;
  SpawnTrail(trail);
  LensParams lens = LensSetParams({0, 0, 0});
  lens.flags = PolyHoldOnHitStop;  // lenses never wait for the hit pause
  SpawnLens(lens);
  gameState.hitStop = 3;
  Update(2);
  EXPECT_EQ(ringEffects[0].age, 0);
  // Two counted updates would have left -2 here.
  EXPECT_EQ(ringEffects[0].delay, 0);  // the delay does not run either
  EXPECT_EQ(ringEffects[1].age, 2);
  EXPECT_EQ(trailEffects[0].age, 0);
  EXPECT_EQ(lensEffects[0].age, 2);
  gameState.hitStop = 0;
  Update(1);
  EXPECT_EQ(ringEffects[0].age, 1);
  EXPECT_EQ(trailEffects[0].age, 1);
}

TEST_F(PolyLifetime, FullPoolsDropNewEffectsAndFreedSlotsAreReused) {
  for (int i = 0; i < kRingSlots + 1; ++i) {
    RingParams p = PlainRing();
    // The segment count marks the spawn order. Slot i must hold i + 1, so the extra ring, marked
    // kRingSlots + 1, has not replaced an earlier one. The mark is a byte, so this works only
    // while the pool has fewer than 255 slots.
    p.segments = static_cast<uint8_t>(i + 1);
    SpawnRing(p);
  }
  for (int i = 0; i < kRingSlots; ++i) EXPECT_EQ(ringEffects[i].segments, i + 1);
  for (int i = 0; i < kLensSlots + 1; ++i) SpawnLens(LensSetParams({static_cast<float>(i), 0, 0}));
  // The extra lens has x equal to kLensSlots, so finding kLensSlots - 1 here shows that the last
  // slot was not overwritten.
  EXPECT_EQ(lensEffects[kLensSlots - 1].position.x, kLensSlots - 1);

  // A short ring in slot 3 runs out; the next spawn takes its slot.
  ClearPolyEffects();
  for (int i = 0; i < 5; ++i) {
    RingParams p = PlainRing();
    if (i == 3) {
      // A total of 0 + 1 + 0 = 1 frees this ring on the first update, while the other four have 20
      // frames to live.
      p.hold = 1;
      p.fadeOut = 0;
    }
    SpawnRing(p);
  }
  Update(1);
  EXPECT_EQ(ringEffects[3].state, PolyFree);
  RingParams late = PlainRing();
  late.segments = 33;
  SpawnRing(late);
  EXPECT_EQ(ringEffects[3].segments, 33);
  // The five rings filled slots 0 to 4, so an empty slot 5 shows that the late ring was not
  // appended behind them.
  EXPECT_EQ(ringEffects[5].state, PolyFree);
}

TEST_F(PolyLifetime, NoEffectsOptionStartsNothing) {
  settings.configFlags = FlagNoEffects;
  SpawnRing(PlainRing());
  SpawnDiscSet(kD1, {0, 0, 0});
  SpawnTrailSet(kT4, {0, 0, 0}, 0.0f);
  SpawnLensSet({0, 0, 0});
  // Spawns take the lowest free slot, so an empty slot 0 shows that nothing started in that pool.
  EXPECT_EQ(ringEffects[0].state, PolyFree);
  EXPECT_EQ(discEffects[0].state, PolyFree);
  EXPECT_EQ(trailEffects[0].state, PolyFree);
  EXPECT_EQ(lensEffects[0].state, PolyFree);
}

TEST_F(PolyLifetime, WithoutFrameCopiesRingsDrawPlainAndNoLensStarts) {
  settings.configFlags = FlagNoFrameBuffer;
  SpawnRingSet(kR1, {0, 0, 0});
  SpawnDiscSet(kD1, {0, 0, 0});
  SpawnLensSet({0, 0, 0});
  // The option takes effect at spawn time: the stored flags are already 0 before the first update.
  EXPECT_EQ(ringEffects[0].flags, 0u);
  EXPECT_EQ(discEffects[0].flags, 0u);
  EXPECT_EQ(lensEffects[0].state, PolyFree);
  Update(1);
  for (const RecordedDraw& d : AllPasses()) {
    EXPECT_EQ(d.texture, 0u);
    EXPECT_EQ(d.Stage(TextureStageState::AddressU), static_cast<uint32_t>(gfx::TextureAddress::Wrap));
  }
  // The ring keeps its colours.
  const std::vector<RecordedDraw> rings = Pass(1);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].vertices3D[0].color, 0xFFFFFFFFu);
  // Inner points with alpha 0 are still sent, unlike those of a trail, because the strip needs
  // both edges of the ring.
  EXPECT_EQ(rings[0].vertices3D[1].color, 0x00FF8040u);
}

// Without PolyAfterCopy, blend 16 draws in pass 0, blend 1 in pass 1 and the other values tried
// here in none. With it the record goes to pass 2 whatever its blend, so blend 2 is drawn there
// although it is not drawn otherwise.
TEST_F(PolyLifetime, PassDependsOnBlendAndAfterCopy) {
  struct Case {
    uint32_t flags;
    uint8_t blend;
    int pass;  // -1: never drawn
  };
  const Case cases[] = {
      {0, 16, 0}, {0, 1, 1}, {0, 0, -1}, {0, 2, -1}, {0, 17, -1},
      {PolyAfterCopy, 16, 2}, {PolyAfterCopy, 1, 2}, {PolyAfterCopy, 2, 2},
  };
  for (const Case& c : cases) {
    // The braces turn the uint8_t into an int, so the trace prints a number instead of a
    // character.
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " blend " << int{c.blend});
    ClearPolyEffects();
    RingParams ring = PlainRing();
    ring.flags = c.flags;
    ring.blend = c.blend;
    SpawnRing(ring);
    DiscParams disc = DiscSetParams(kD6, {0, 0, 0});
    disc.flags = c.flags;
    disc.blend = c.blend;
    SpawnDisc(disc);
    Update(1);
    for (int32_t pass = 0; pass < 3; ++pass) {
      // Two draws are one ring and one disc. A pass of -1 matches no loop value, so those rows
      // expect 0 each time.
      EXPECT_EQ(Pass(pass).size(), pass == c.pass ? 2u : 0u) << "pass " << pass;
    }
    EXPECT_EQ(ringEffects[0].age, 1);  // undrawn records still run
  }
}

// The depth-testing, refracting ring is spawned first, so the plain ring drawn after it shows that
// texture, clamping and depth test do not carry over from one record to the next.
TEST_F(PolyLifetime, DrawSetsDepthTestPerRecordAndRestoresTheBaseline) {
  RingParams depth = PlainRing();
  depth.flags = PolyDepthTest | PolyRefract;
  depth.texture = &screen;
  depth.repeat = 2;
  SpawnRing(depth);
  SpawnRing(PlainRing());
  Update(1);
  const std::vector<RecordedDraw> draws = Pass(1);
  ASSERT_EQ(draws.size(), 3u);  // repeat 2, then the plain ring
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(draws[i].State(RenderState::ZEnable), 1u);
    EXPECT_EQ(draws[i].texture, screen.texture);
    EXPECT_EQ(draws[i].Stage(TextureStageState::AddressU), static_cast<uint32_t>(gfx::TextureAddress::Clamp));
    EXPECT_EQ(draws[i].Stage(TextureStageState::AddressV), static_cast<uint32_t>(gfx::TextureAddress::Clamp));
  }
  EXPECT_EQ(draws[2].State(RenderState::ZEnable), 0u);
  EXPECT_EQ(draws[2].texture, 0u);
  EXPECT_EQ(draws[2].Stage(TextureStageState::AddressU), static_cast<uint32_t>(gfx::TextureAddress::Wrap));
  for (const RecordedDraw& d : draws) {
    EXPECT_EQ(d.State(RenderState::Lighting), 0u);
    EXPECT_EQ(d.State(RenderState::FogEnable), 0u);
    EXPECT_EQ(d.State(RenderState::CullMode), static_cast<uint32_t>(gfx::CullMode::None));
    EXPECT_EQ(d.SrcBlend(), gfx::BlendFactor::SrcAlpha);
    EXPECT_EQ(d.DestBlend(), gfx::BlendFactor::One);
  }
  // These read the device itself after the pass, not a recorded draw. The last ring was drawn with
  // the depth test off, so a 1 here means that DrawEffects set it back at the end.
  EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 1u);
  EXPECT_EQ(device.GetRenderState(RenderState::FogEnable), 1u);
  EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 1u);
  EXPECT_EQ(device.GetRenderState(RenderState::CullMode), static_cast<uint32_t>(gfx::CullMode::CounterClockwise));
  EXPECT_EQ(device.GetTextureStageState(TextureStageState::AddressU),
            static_cast<uint32_t>(gfx::TextureAddress::Wrap));
}

TEST_F(PolyLifetime, ClearFreesEveryPool) {
  SpawnRing(PlainRing());
  SpawnDiscSet(kD1, {0, 0, 0});
  SpawnTrailSet(kT4, {0, 0, 0}, 0.0f);
  SpawnLensSet({0, 0, 0});
  // One update takes the ring to age 1, so the age of 0 after the clear shows that the record was
  // wiped.
  Update(1);
  ClearPolyEffects();
  EXPECT_EQ(ringEffects[0].state, PolyFree);
  EXPECT_EQ(discEffects[0].state, PolyFree);
  EXPECT_EQ(trailEffects[0].state, PolyFree);
  EXPECT_EQ(lensEffects[0].state, PolyFree);
  EXPECT_EQ(ringEffects[0].age, 0);
  EXPECT_TRUE(AllPasses().empty());
}

}  // namespace
}  // namespace nimbrel
