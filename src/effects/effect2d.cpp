/*
 * Plays short keyframed 2D effects from constant tables and draws them as sprites. Looks and steps
 * are merged at compile time into one script array, and a live pool record holds its place in a
 * script plus the motion, scale and fade summed so far. Each frame needs UpdateEffects2D first,
 * which advances the records, then one DrawEffects2D per layer, which draws them and moves timed
 * steps on. A script of -1 marks a free slot, and spawning, clearing, searching and both passes
 * depend on it.
 */
#include "effects/effect2d.h"

#include <array>
#include <cstring>

#include "common/math.h"
#include "files/texts.h"
#include "effects/scene_link.h"
#include "render/texture.h"

namespace nimbrel {

namespace {

// What every step of a script shares: the picture and how it is blended.
struct ScriptLook {
  int16_t script;
  uint8_t texture;
  // Source rectangle of cell 0. DrawEffects2D shifts it by whole multiples of srcW and srcH to
  // reach a record's own cell.
  int16_t srcX, srcY, srcW, srcH;
  // Drawn size before scaling, independent of the source size: script 12 stretches a 31 by 31
  // patch to 640 by 48. Spawning and gliding halve it to centre the sprite.
  uint16_t width, height;
  uint32_t color;  // RGB with the pulse bits
  uint8_t blend;
  uint32_t layer;  // Step2DLayer0 / Step2DLayer3, or 0 for the blend's own layer
};

// Speed n turns the pulse 2n degrees per draw, and its strength is the absolute cosine, which
// repeats every 180 degrees. Speed 3 therefore beats once in 30 draws, speed 1 once in 90. Only
// the named channels dim, so white with a blue pulse swings to yellow, and with green and blue to
// red.
constexpr uint32_t kPulseB3 = PulseBlue | PulseSpeed(3);
constexpr uint32_t kPulseB8 = PulseBlue | PulseSpeed(8);
constexpr uint32_t kPulseGB1 = PulseGreen | PulseBlue | PulseSpeed(1);

// All steps of a script share one row, so a script stays in one layer for life. DrawEffects2D
// relies on this: it moves a record to its next step while drawing, and if that step belonged to a
// layer drawn later, the record would appear twice in one frame.
constexpr ScriptLook kLooks[] = {
    // script texture        srcX srcY srcW srcH width height colour                   blend layer
    { 3, TexInterface01,    0,  24,  24,  24,   24,   24, 0xFFFFFF | kPulseB3,       16, 0},
    { 4, TexInterface01,    0, 128,  64,  32,   64,   32, 0xFFFFFF,                  16, 0},
    { 5, TexEffect01,       0,  32,  96,  64,   96,   64, 0xFFFFFF,                  16, 0},
    { 6, TexEffect01,       0, 192,  24,  48,   24,   48, 0xFFFFFF,                  16, 0},
    { 7, TexEffect01,       0,  96,  32,  32,   32,   32, 0xFFFFFF,                  16, 0},
    { 8, TexEffect01,       0, 128, 128,  64,  128,   64, 0xFFFFFF,                  16, 0},
    { 9, TexEffect01,     128, 128, 128,  32,  128,   32, 0xFFFFFF,                  16, 0},
    {10, TexEffect03,       0,   0, 256, 256,  256,  256, 0xFFFFFF,                  16, 0},
    {11, TexEffect04,       0,   0, 256, 256,  256,  256, 0xFFFFFF,                  16, 0},
    {12, TexEffect01,       0,   0,  31,  31,  640,   48, 0xFFFFFF,                  16, 0},
    {13, TexEffect01,      96,  32,  64,  64,  192,  192, 0xFF8000,                   1, 0},
    {14, TexEffect01,      96,  32,  64,  64,  192,  192, 0xFF8000,                   1, 0},
    {15, TexEffect01,       0,   0,  31,  31,  640,    2, 0xFFFFFF,                  16, 0},
    {16, TexEffect01,       0,   0,  31,  31,  640,    2, 0xFFFFFF,                  16, 0},
    {17, TexEffect01,       0, 192,  24,  48,   24,   48, 0xFFFFFF,                  16, 0},
    {18, TexEffect01,     128, 160, 128,  32,  128,   32, 0xFFFFFF | kPulseB8,       16, 0},
    {19, TexEffect01,     224,   0,  31,  31,   32,   32, 0x00FF00,                  16, Step2DLayer0},
    {20, TexEffect01,     224,   0,  31,  31,   32,   32, 0xFFFF00,                  16, Step2DLayer0},
    {21, TexEffect01,       0, 192,  24,  48,   24,   48, 0xFFFFFF,                  16, 0},
    {22, TexEffect01,       0, 192,  24,  48,   24,   48, 0xFFFFFF,                  16, 0},
    {23, TexEffect05,       0,   0,  63,  63,   64,   64, 0xFFFFFF | kPulseGB1,      16, 0},
    {24, TexEffect05,      64,   0,  63,  63,   64,   64, 0xFFFFFF | kPulseGB1,      16, 0},
    {25, TexEffect05,     128,   0,  63,  63,   64,   64, 0xFFFFFF | kPulseGB1,      16, 0},
    {26, TexEffect05,     192,   0,  63,  63,   64,   64, 0xFFFFFF | kPulseGB1,      16, 0},
    {27, TexEffect05,      64,   0,  63,  63,   64,   64, 0xFFFFFF | kPulseGB1,      16, 0},
    {28, TexEffect05,       0,  64,  63,  63,   64,   64, 0xFFFFFF | kPulseGB1,      16, 0},
    {29, TexEffect05,      64,   0,  63,  63,   64,   64, 0xFFFFFF | kPulseGB1,      16, 0},
    {30, TexEffect01,       0,   0,  31,  31,   80,   80, 0x000000,                  16, Step2DLayer3},
    {31, TexEffect01,       0,   0,  31,  31,  640,   30, 0x000000,                  16, Step2DLayer3},
};

// One step of a script, besides its look.
struct StepRow {
  // Both are used directly as array indices while the table is built at compile time, so a script
  // above 31 or a step above 23 stops the build.
  int8_t script, step;
  uint8_t op;
  // px and py take their meaning from op. The others are amounts added on each update, not target
  // values; phaseStep is also what a glide hands to Approach.
  float px, py, phaseStep, fadeStep, scaleXStep, scaleYStep, rotationStep;
  uint8_t child, childCount, next;
  // Counted in updates. 0 and 1 both last one update, because the count is already 1 when the draw
  // first tests it. A step whose next is Stay ignores it.
  uint16_t duration;
  uint32_t flags;
};

constexpr float kKeep = kKeep2D;
constexpr uint8_t None = kNoChild2D;
constexpr uint8_t Next = kStep2DNext;
constexpr uint8_t Stay = kStep2DStay;
constexpr uint8_t End = kStep2DEnd;
constexpr uint32_t Instant = Step2DInstant;
constexpr uint32_t AtParent = Step2DChildAtParent;
constexpr uint32_t Cell = Step2DChildInheritsCell;

// Script 3 shows how rows add up. Step 0 turns scale 1, 1 into 0.6, 5 in one update; step 1 then
// adds 0.05 and -0.5 eight times, landing on 1, 1. Step 2 rises half a pixel for 90 updates, 45
// pixels in all. Step 3 keeps rising while fade grows by 10, so the record is cleared on its 26th
// update. Changing a duration means rebalancing the increments beside it. A script's last row must
// be Stay or End, as the steps after it are zeroed.
constexpr StepRow kSteps[] = {
    // s  st  op       px      py  phase fade scaleX scaleY     rotation child n next dur flags
    { 3,  0,  1,     -16,     -4,     0,    0,  -0.4f,      4,            0, None, 0, Next,   0, 0},
    { 3,  1,  0,       0,      0,     0,    0,  0.05f,  -0.5f,            0, None, 0, Next,   8, 0},
    { 3,  2,  2,       0,  -0.5f,     0,    0,      0,      0,            0, None, 0, Next,  90, 0},
    { 3,  3,  2,       0,  -0.5f,     0,   10,      0,      0,            0, None, 0, Stay,   0, 0},
    { 4,  0,  0,       0,      0,     0,    0,      4,  -0.4f,            0, None, 0, Next,   0, 0},
    { 4,  1,  0,       0,      0,     0,    0,  -0.5f,  0.05f,            0, None, 0, Next,   8, 0},
    { 4,  2,  2,       0,  -0.5f,     0,    0,      0,      0,            0, None, 0, Next,  90, 0},
    { 4,  3,  2,       0,  -0.5f,     0,   10,      0,      0,            0, None, 0, Stay,   0, 0},
    { 5,  0,  1,     640,    240,     0,    0,      0,      0,            0, None, 0, Next,   0, 0},
    { 5,  1, 10,     320,    240, 0.07f,    0,      0,      0,            0, None, 0, Next,  90, 0},
    { 5,  2,  6,   -0.5f,      0,     0,    0,      0,      0,            0, None, 0,  End,  60, 0},
    { 6,  0,  1,     670,    240,     0,    0,      0,      0,            0, None, 0, Next,   0, 0},
    { 6,  1, 10,     350,    240, 0.07f,    0,      0,      0,            0, None, 0, Next,  90, 0},
    { 6,  2,  6,   -0.5f,      0,     0,    0,      0,      0,            0, None, 0,  End,  60, 0},
    { 7,  0,  1,     320,    240,     0,  240,      0,      6,            0, None, 0, Next,   0, 0},
    { 7,  1,  0,       0,      0,     0,   -8,      0,  -0.2f,            0, None, 0, Next,  30, 0},
    { 7,  2,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Next,  60, 0},
    { 7,  3,  0,       0,      0,     0,   24,      1,  -0.2f,            0, None, 0, Stay,   0, 0},
    { 8,  0,  1,     320,    240,     0,  240,      5,      5,            0, None, 0, Next,   0, 0},
    { 8,  1,  0,       0,      0,     0,  -30,  -0.5f,  -0.5f,            0, None, 0, Next,   8, 0},
    { 8,  2,  0,       0,      0,     0,    0,   0.1f,   0.1f,            0, None, 0, Next,   3, 0},
    { 8,  3,  0,       0,      0,     0,    0,  -0.1f,  -0.1f,            0, None, 0, Next,   3, 0},
    { 8,  4,  0,       0,      0,     0,    0,   0.1f,   0.1f,            0, None, 0, Next,   3, 0},
    { 8,  5,  0,       0,      0,     0,    0,  -0.1f,  -0.1f,            0, None, 0, Next,   3, 0},
    { 8,  6,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Next,  40, 0},
    { 8,  7,  0,       0,      0,     0,   10,      0,      0,            0, None, 0, Stay,   0, 0},
    { 9,  0,  1,     706,    240,     0,  240,   0.5f,   0.5f,            0, None, 0, Next,   0, 0},
    { 9,  1, 10,     320,    240, 0.07f,   -8,      0,      0,            0, None, 0, Next,  90, 0},
    { 9,  2,  6,   -0.5f,      0,     0,    6,      0,      0,            0, None, 0,  End,  60, 0},
    {10,  0,  1,     174,    144,     0,  240,      0,      0,            0, None, 0, Next,   0, 0},
    {10,  1,  2,   -0.5f,      0,     0,   -4,      0,      0,            0, None, 0, Next,  60, 0},
    {10,  2,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Stay,   0, 0},
    {11,  0,  1,     466,    336,     0,  240,      0,      0,            0, None, 0, Next,   0, 0},
    {11,  1,  2,    0.5f,      0,     0,   -4,      0,      0,            0, None, 0, Next,  60, 0},
    {11,  2,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Stay,   0, 0},
    {12,  0,  1,     320,    240,     0,  250,      0,   0.4f,            0, None, 0, Next,   0, 0},
    {12,  1,  0,       0,      0,     0,   -6,      0, -0.02f,            0, None, 0, Next,  20, 0},
    {12,  2,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Next,  70, 0},
    {12,  3,  0,       0,      0,     0,    0,      0, -0.12f,            0, None, 0, Next,   8, 0},
    {12,  4,  0,       0,      0,     0,    6,      0,      0,            0, None, 0, Stay,   0, 0},
    {13,  0,  1,     320,    240,     0,    0,      0,      0,            0, None, 0, Next,   0, 0},
    {13,  1,  0,       0,      0,     0,    4, 0.002f, 0.002f,            0, None, 0, Stay,   0, 0},
    {14,  0,  1,     320,    240,     0,    0,  -0.5f,  -0.5f,            0, None, 0, Next,   0, 0},
    {14,  1,  0,       0,      0,     0,   24,   0.2f,   0.2f,            0, None, 0, Stay,   0, 0},
    {15,  0,  1,     960,    240,     0,  128,      0,      0,            0, None, 0, Next,   0, 0},
    {15,  1, 10,     320,  kKeep,  0.1f,    0,      0,      0,            0, None, 0, Next,  80, 0},
    {15,  2,  6,       0,  -0.1f,     0, 2.5f,      0,      0,            0, None, 0, Stay,   0, 0},
    {16,  0,  1,    -320,    240,     0,  128,      0,      0,            0, None, 0, Next,   0, 0},
    {16,  1, 10,     320,  kKeep,  0.1f,    0,      0,      0,            0, None, 0, Next,  80, 0},
    {16,  2,  6,       0,   0.1f,     0, 2.5f,      0,      0,            0, None, 0, Stay,   0, 0},
    {17,  0,  1,     690,    240,     0,    0,      0,      0,            0, None, 0, Next,   0, 0},
    {17,  1, 10,     370,    240, 0.07f,    0,      0,      0,            0, None, 0, Next,  90, 0},
    {17,  2,  6,   -0.5f,      0,     0,    0,      0,      0,            0, None, 0,  End,  60, 0},
    {18,  0,  1,     540,     96,     0,  240,   2.4f,      0,            0, None, 0, Next,   0, 0},
    {18,  1,  0,       0,      0,     0,  -30,  -0.3f,      0,            0, None, 0, Next,   8, 0},
    {18,  2,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Next, 120, 0},
    {18,  3,  0,       0,      0,     0,    8,      0,      0,            0, None, 0, Stay,  60, 0},
    {19,  0,  1,     556,    100,     0,  240,  -0.8f,     16,            0, None, 0, Next,   0, 0},
    {19,  1,  0,       0,      0,     0,  -60,   0.3f,     -2,            0, None, 0, Next,   7, 0},
    {19,  2,  0,       0,      0,     0,   10,      0,      0,            0, None, 0, Stay,   0, 0},
    {20,  0,  1,     556,    100,     0,    0,   1.4f,   1.4f,            0, None, 0, Next,   0, 0},
    {20,  1,  0,       0,      0,     0,    0,      3,  -0.3f,            0, None, 0, Stay,   7, 0},
    {21,  0,  1,     582,     94,     0,  240,      4,      4,         1.6f, None, 0, Next,   0, 0},
    {21,  1,  0,       0,      0,     0,  -30,  -0.5f,  -0.5f,        -0.2f, None, 0, Next,   8, 0},
    {21,  2,  0,       0,      0,     0,    0,      0,      0,            0,   22, 1, Next,   0, AtParent|Cell},
    {21,  3,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Next, 120, 0},
    {21,  4,  0,       0,      0,     0,    8,      0,      0,            0, None, 0, Stay,  60, 0},
    {22,  0,  0,       0,      0,     0,  128,      0,      0,            0, None, 0, Next,   0, 0},
    {22,  1,  0,       0,      0,     0,    2,  0.05f,  0.05f,            0, None, 0, Stay,   0, 0},
    {23,  0,  5,  -16.4f,      0,     0,    0,  0.25f,  0.25f,            0, None, 0, Next,   0, 0},
    {23,  1,  7, -0.785f,      0,     0,    0,      0,      0,            0, None, 0, Next,  20, 0},
    {23,  2,  7, -0.003f,      0,     0,    2,      0,      0,            0, None, 0, Stay,   0, 0},
    {24,  0,  5,  -12.2f,      0,     0,    0,  0.25f,  0.25f,            0, None, 0, Next,   0, 0},
    {24,  1,  7,  -0.59f,      0,     0,    0,      0,      0,            0, None, 0, Next,  20, 0},
    {24,  2,  7, -0.003f,      0,     0,    2,      0,      0,            0, None, 0, Stay,   0, 0},
    {25,  0,  5,      -6,      0,     0,    0,  0.25f,  0.25f,            0, None, 0, Next,   0, 0},
    {25,  1,  7, -0.295f,      0,     0,    0,      0,      0,            0, None, 0, Next,  20, 0},
    {25,  2,  7,       0,      0,     0,    2,      0,      0,            0, None, 0, Stay,   0, 0},
    {26,  0,  5,       0,      0,     0,    0,  0.25f,  0.25f,            0, None, 0, Next,   0, 0},
    {26,  1,  7,       0,      0,     0,    0,      0,      0,            0, None, 0, Next,  20, 0},
    {26,  2,  7,       0,      0,     0,    2,      0,      0,            0, None, 0, Stay,   0, 0},
    {27,  0,  5,       6,      0,     0,    0,  0.25f,  0.25f,            0, None, 0, Next,   0, 0},
    {27,  1,  7, -0.295f,      0,     0,    0,      0,      0,            0, None, 0, Next,  20, 0},
    {27,  2,  7,       0,      0,     0,    2,      0,      0,            0, None, 0, Stay,   0, 0},
    {28,  0,  5,   12.2f,      0,     0,    0,  0.25f,  0.25f,            0, None, 0, Next,   0, 0},
    {28,  1,  7,  -0.59f,      0,     0,    0,      0,      0,            0, None, 0, Next,  20, 0},
    {28,  2,  7, -0.003f,      0,     0,    2,      0,      0,            0, None, 0, Stay,   0, 0},
    {29,  0,  5,   16.4f,      0,     0,    0,  0.25f,  0.25f,            0, None, 0, Next,   0, 0},
    {29,  1,  7, -0.785f,      0,     0,    0,      0,      0,            0, None, 0, Next,  20, 0},
    {29,  2,  7, -0.003f,      0,     0,    2,      0,      0,            0, None, 0, Stay,   0, 0},
    {30,  0,  0,       0,      0,     0,  240,  -0.9f,  -0.9f,            0, None, 0, Next,   0, Instant},
    {30,  1,  0,       0,      0,     0,   -8,  0.03f,  0.03f,  0.10471976f, None, 0, Next,  30, 0},
    {30,  2,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Next,  60, 0},
    {30,  3,  0,       0,      0,     0,    0,      0,      0,            0, None, 0,  End,   0, 0},
    {31,  0,  0,       0,      0,     0,    0,      0,      0,            0, None, 0, Next,  32, 0},
    {31,  1,  0,       0,      0,     0,    0,      0, -0.03f,            0, None, 0, Stay,   0, 0},
};

// Joins each step row with its script's look. Row order is free, and a repeated script and step
// pair would overwrite the earlier one. Scripts 0 to 2 have no rows and stay all zero: a record
// running one keeps returning to step 0 with a sprite of size 0 until something clears it.
constexpr std::array<Effect2DScript, kEffect2DScriptCount> BuildScripts() {
  std::array<Effect2DScript, kEffect2DScriptCount> scripts{};
  for (const StepRow& row : kSteps) {
    Effect2DStep& s = scripts[row.script].steps[row.step];
    s.op = row.op;
    s.px = row.px;
    s.py = row.py;
    s.phaseStep = row.phaseStep;
    s.fadeStep = row.fadeStep;
    s.scaleXStep = row.scaleXStep;
    s.scaleYStep = row.scaleYStep;
    s.rotationStep = row.rotationStep;
    s.childScript = row.child;
    s.childCount = row.childCount;
    s.next = row.next;
    s.duration = row.duration;
    s.stepFlags = row.flags;
    for (const ScriptLook& look : kLooks) {
      if (look.script != row.script) continue;
      s.width = look.width;
      s.height = look.height;
      s.texture = look.texture;
      s.srcX = look.srcX;
      s.srcY = look.srcY;
      s.srcW = look.srcW;
      s.srcH = look.srcH;
      s.color = look.color;
      s.blend = look.blend;
      // Must come after stepFlags is assigned from the row, or the layer bit would be lost.
      s.stepFlags |= look.layer;
    }
  }
  return scripts;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// constexpr would otherwise be private to its own source file.
constexpr std::array<Effect2DScript, kEffect2DScriptCount> effect2DScripts = BuildScripts();
// Static storage starts zeroed, which reads as script 0 in every slot, a live record. The pool has
// no free slot until ClearEffects2D has set the scripts to -1.
Effect2D effects2D[kEffect2DCount];

namespace {

const Effect2DStep& CurrentStep(const Effect2D& e) { return effect2DScripts[e.script].steps[e.step]; }

bool Keep(float operand) { return operand >= kKeep2D; }

// The step that follows `step` through `next`, or -1 when the record ends.
int32_t FollowingStep(uint8_t step, uint8_t next) {
  // Stay has no case here. DrawEffects2D filters it out beforehand, while in an instant step it
  // comes back as 253, fails the caller's range check and clears the record. Next on step 23 gives
  // 24 and ends the same way.
  if (next == kStep2DEnd) return -1;
  if (next == kStep2DNext) return step + 1;
  return next;
}

void ApplyOp(Effect2D& e, const Effect2DStep& s) {
  switch (s.op) {
    case Op2DSetOffset:
      if (!Keep(s.px)) e.offsetX = s.px;
      if (!Keep(s.py)) e.offsetY = s.py;
      break;
    case Op2DAddOffset:
      // This operation runs on every update of its step, so the offset grows steadily, whereas
      // setting an offset just repeats the same value.
      e.offsetX += s.px;
      e.offsetY += s.py;
      break;
    case Op2DSetVelocity:
      e.velocityX = s.px;
      e.velocityY = s.py;
      break;
    case Op2DAddVelocity:
      // Acceleration: the new velocity is added to the offset in the same update. Script 5 adds
      // -0.5 for 60 updates, which carries the sprite 0.5 * (1 + 2 + ... + 60) = 915 pixels to the
      // left.
      e.velocityX += s.px;
      e.velocityY += s.py;
      break;
    case Op2DChangeSpeed:
      // Speeds up (or, with a negative operand, brakes) along the current heading;
      // an axis at rest stays at rest.
      if (e.velocityX > 0) e.velocityX += s.px;
      else if (e.velocityX < 0) e.velocityX -= s.px;
      // A braking step should finish before the speed crosses zero, since the sign then flips and
      // the next update pushes the other way. Script 29 starts at 16.4 and loses 0.785 twenty
      // times, leaving 0.7; its last step takes off 0.003 per update and fades out long before
      // reaching zero.
      if (e.velocityY > 0) e.velocityY += s.py;
      else if (e.velocityY < 0) e.velocityY -= s.py;
      break;
    case Op2DGlideTo:
      // Folds the offset into the base so that the base alone is the position being moved.
      // Otherwise the 640 that script 5 sets as its starting offset would stay on top of the
      // target.
      e.baseX += e.offsetX;
      e.baseY += e.offsetY;
      e.offsetX = 0;
      e.offsetY = 0;
      // The operand is the sprite's centre, the base its top-left corner: script 5 aims at 320 -
      // 96 / 2 = 272. The width is the one stored by the previous update, still 0 on a record's
      // first, so a glide belongs in step 1 or later.
      if (!Keep(s.px)) Approach(&e.baseX, s.px - static_cast<float>(e.width / 2), s.phaseStep);
      if (!Keep(s.py)) Approach(&e.baseY, s.py - static_cast<float>(e.height / 2), s.phaseStep);
      break;
    case Op2DOrbit:
      // stepFrames is 0 only on the first update of a step, so the centre of the orbit is fixed
      // once and not moved again by the offsets written below.
      if (e.stepFrames == 0) {
        e.baseX += e.offsetX;
        e.baseY += e.offsetY;
      }
      if (!Keep(s.px)) e.offsetX = SinDeg(e.phase) * s.px;
      if (!Keep(s.py)) e.offsetY = CosDeg(e.phase) * s.py;
      break;
    default:
      break;
  }
}

Effect2D* TakeFreeSlot() {
  for (int i = 0; i < kEffect2DCount; ++i) {
    // The lowest free slot wins, so slot order, which is also update and draw order, says nothing
    // about age. The slot still counts as free on return: the caller must set script before asking
    // for another, or it gets the same one again.
    if (effects2D[i].script == -1) {
      ClearEffect2D(&effects2D[i]);
      effects2D[i].slot = static_cast<int16_t>(i);
      return &effects2D[i];
    }
  }
  return nullptr;
}

bool ValidScript(int32_t script) { return script >= 0 && script < kEffect2DScriptCount; }

void UpdateRecord(Effect2D& e);

void StartChildren(Effect2D& parent, const Effect2DStep& s) {
  // Also turns away 255, the code for no child.
  if (!ValidScript(s.childScript)) return;
  for (int n = 0; n < s.childCount; ++n) {
    Effect2D* child = TakeFreeSlot();
    // With the pool full the remaining children are dropped and the parent carries on.
    if (!child) return;
    child->script = s.childScript;
    if (s.stepFlags & Step2DChildAtParent) {
      // Copies the parent's corner, not its centre, with no correction for size. Scripts 21 and 22
      // are both 24 by 48, so the child lies exactly over its parent.
      child->baseX = parent.baseX + parent.offsetX;
      child->baseY = parent.baseY + parent.offsetY;
    }
    if (s.stepFlags & Step2DChildInheritsCell) {
      child->cellColumn = parent.cellColumn;
      child->cellRow = parent.cellRow;
    }
    // The pass has already gone by a lower slot: give the child its first update now.
    if (child->slot < parent.slot) UpdateRecord(*child);
  }
}

void UpdateRecord(Effect2D& e) {
  for (;;) {
    // Delays 0 and 1 both start on the next update; delay n starts on the nth. The counter keeps
    // falling below zero afterwards, so only a test for above zero is meaningful.
    e.delay -= 1;
    if (e.delay > 0) return;
    const Effect2DStep& s = CurrentStep(e);
    // Phase moves before the operation, so an orbit already uses this update's angle.
    e.phase += s.phaseStep;
    ApplyOp(e, s);
    // Velocity applies whatever the operation is, and it survives a change of step until an
    // operation alters it.
    e.offsetX += e.velocityX;
    e.offsetY += e.velocityY;
    e.width = s.width;
    e.height = s.height;
    e.scaleX += s.scaleXStep;
    e.scaleY += s.scaleYStep;
    // Either axis reaching zero ends the record before it is drawn. Script 31 uses this as its
    // ending: its height shrinks by 0.03 per update until nothing is left.
    if (e.scaleX <= 0 || e.scaleY <= 0) {
      ClearEffect2D(&e);
      return;
    }
    e.rotation += s.rotationStep;
    StepFloat(&e.fade, 0, 255, s.fadeStep, 0);
    // Full fade is the usual way out of a Stay step. Script 22 goes from 128 up by 2 and is
    // cleared after 64 more updates.
    if (e.fade >= 255) {
      ClearEffect2D(&e);
      return;
    }
    // Runs on every update of the step, after the checks that may end the record. Script 21 gives
    // its child step duration 0, hence one update and one child.
    if (s.childScript != kNoChild2D) StartChildren(e, s);
    if (!(s.stepFlags & Step2DInstant)) {
      e.stepFrames += 1;
      return;
    }
    // An instant step hands over within the same frame.
    int32_t following = FollowingStep(e.step, s.next);
    // Script 30 uses an instant step to start at scale 0.1 and fade 240 without showing that state
    // as a frame of its own. A chain of instant steps must reach an ordinary step or end the
    // record, or this loop would not stop.
    if (following < 0 || following >= kEffect2DStepCount) {
      ClearEffect2D(&e);
      return;
    }
    e.step = static_cast<uint8_t>(following);
    e.stepFrames = 0;
  }
}

uint32_t PulsedColor(Effect2D& e, const Effect2DStep& s, bool advance) {
  // At most 15, so the phase grows by no more than 30 degrees per draw and one subtraction is
  // enough to wrap it.
  uint32_t speed = (s.color >> 24) & 15u;
  if (advance) {
    e.pulsePhase += static_cast<float>(2 * speed);
    if (e.pulsePhase >= 360) e.pulsePhase -= 360;
  }
  int32_t r = (s.color >> 16) & 0xFF, g = (s.color >> 8) & 0xFF, b = s.color & 0xFF;
  if (s.color & (PulseRed | PulseGreen | PulseBlue)) {
    float k = CosDeg(e.pulsePhase);
    if (k < 0) k = -k;
    if (s.color & PulseRed) r = static_cast<int32_t>(static_cast<float>(r) * k);
    if (s.color & PulseGreen) g = static_cast<int32_t>(static_cast<float>(g) * k);
    if (s.color & PulseBlue) b = static_cast<int32_t>(static_cast<float>(b) * k);
  }
  // Fade is inverted into alpha in the top byte, replacing the speed and pulse bits held there:
  // fade 240 gives alpha 15.
  uint32_t alpha = static_cast<uint32_t>(255 - static_cast<int32_t>(e.fade));
  return (alpha << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

}  // namespace

int32_t Effect2DLayer(const Effect2DStep& step) {
  // Layer flags outrank the blend, and layer 0 wins if both are set. A step with result -1 is
  // skipped by every draw, so its duration would not run out either.
  if (step.stepFlags & Step2DLayer0) return 0;
  if (step.stepFlags & Step2DLayer3) return 3;
  switch (step.blend) {
    case 0: case 8: case 16: return 1;
    case 1: case 2: case 4: case 5: case 6: return 2;
    default: return -1;
  }
}

void ClearEffect2D(Effect2D* record) {
  if (!record) return;
  std::memset(record, 0, sizeof(*record));
  // Zero is a real script number, so the free mark has to be written after the memset. Scale
  // starts at 1 because steps add to it and a scale of 0 ends a record.
  record->script = -1;
  record->scaleX = 1;
  record->scaleY = 1;
}

void ClearEffects2D() {
  for (Effect2D& e : effects2D) ClearEffect2D(&e);
}

// The result points into the pool and the slot is reused once the effect ends, so a kept pointer
// may later show another effect. The record needs an update before its first draw: drawing at once
// would end a step 0 of duration 0 before its starting values were applied. Delay 1 holds that
// draw back and still starts on the next update.
Effect2D* SpawnEffect2D(int16_t script, float x, float y, int32_t delay) {
  if (!ValidScript(script)) return nullptr;
  Effect2D* e = TakeFreeSlot();
  if (!e) return nullptr;
  const Effect2DStep& first = effect2DScripts[script].steps[0];
  e->script = script;
  // Script 3 is 24 by 24, so spawning at 100, 50 puts the base at 88, 38.
  e->baseX = x - static_cast<float>(first.width / 2);
  e->baseY = y - static_cast<float>(first.height / 2);
  e->delay = delay;
  return e;
}

Effect2D* SpawnEffect2DCell(int16_t script, float x, float y, float angle, uint8_t cellColumn, uint8_t cellRow,
                            int32_t delay) {
  Effect2D* e = SpawnEffect2D(script, x, y, delay);
  if (!e) return nullptr;
  // The angle is given in degrees and stored in radians; rotation steps add to it. Script 21 adds
  // 1.6 and then takes off 0.2 eight times, so it settles at the given angle.
  e->rotation = angle * 0.017453292f;
  e->cellColumn = cellColumn;
  e->cellRow = cellRow;
  return e;
}

Effect2D* FindEffect2D(int16_t script) {
  for (Effect2D& e : effects2D) {
    // Finds the lowest slot, including records still waiting on their delay. The test for -1 keeps
    // a search for that value from returning a free slot.
    if (e.script == script && script != -1) return &e;
  }
  return nullptr;
}

void RestartEffect2D(Effect2D* record, uint8_t step) {
  // Only step, fade and scale are reset. Position, velocity, rotation, phase and any remaining
  // delay carry over, so a step that relies on them must set them itself.
  if (!record || record->script == -1 || step >= kEffect2DStepCount) return;
  record->step = step;
  record->stepFrames = 0;
  record->fade = 0;
  record->scaleX = 1;
  record->scaleY = 1;
}

void ClearEffects2DByOwner(uint32_t owner) {
  for (Effect2D& e : effects2D) {
    // Records start with owner 0 and children do not copy their parent's tag. Clearing by a
    // non-zero tag leaves children running, and clearing by 0 removes every untagged effect.
    if (e.script != -1 && e.owner == owner) ClearEffect2D(&e);
  }
}

void ClearEffects2DByScript(int16_t script) {
  for (Effect2D& e : effects2D) {
    // Children run under their own script number: clearing 21 leaves a running 22 in place.
    if (e.script != -1 && e.script == script) ClearEffect2D(&e);
  }
}

void UpdateEffects2D() {
  for (Effect2D& e : effects2D) {
    // Children placed in a higher slot are reached later in this same pass; StartChildren updates
    // those in lower slots itself, so both kinds get one update in their first frame.
    if (e.script != -1) UpdateRecord(e);
  }
}

namespace {

// The game-over letters are scripts 23-29, seven cells of one word. In English
// the sheet of English words gives them "GA" "ME" "OV" "ER" either side of a
// blank middle (and blank ends): the Japanese word repeats a cell the English
// one cannot.
constexpr int16_t kFirstGameOverLetter = 23;
// Indexed by script minus 23 and holding pixel positions in the English sheet: script 27 takes
// entry 4, at 128, 0.
constexpr int kEnglishGameOverCells[7][2] = {
    {192, 64}, {0, 0}, {64, 0}, {192, 64}, {128, 0}, {192, 0}, {192, 64},
};

void EnglishGameOverLetter(int16_t script, const Texture** texture, int* sx, int* sy) {
  const Texture* english = effectImages[kEnglishWordsImage];
  // On any mismatch the outputs are left alone, so the caller keeps the script's own picture.
  if (!english || !EnglishShown() || script < kFirstGameOverLetter || script >= kFirstGameOverLetter + 7) return;
  *texture = english;
  *sx = kEnglishGameOverCells[script - kFirstGameOverLetter][0];
  *sy = kEnglishGameOverCells[script - kFirstGameOverLetter][1];
}

}  // namespace

// Call it once per layer after each update. A second call without an update in between can skip a
// step of duration 0: script 21 would pass its child step before the child had been started.
void DrawEffects2D(int32_t layer) {
  bool paused = GamePaused();
  for (Effect2D& e : effects2D) {
    if (e.script == -1 || e.delay > 0) continue;
    const Effect2DStep& s = CurrentStep(e);
    if (Effect2DLayer(s) != layer) continue;
    // Pausing freezes the pulse angle, but the record is still drawn.
    uint32_t color = PulsedColor(e, s, !paused);
    const Texture* texture = s.texture < kEffectImageSlots ? effectImages[s.texture] : nullptr;
    int sx = s.srcX + e.cellColumn * s.srcW, sy = s.srcY + e.cellRow * s.srcH;
    EnglishGameOverLetter(e.script, &texture, &sx, &sy);
    DrawSpriteRotated(static_cast<int>(e.baseX + e.offsetX), static_cast<int>(e.baseY + e.offsetY), e.width,
                      e.height, texture, sx, sy, s.srcW, s.srcH, static_cast<int32_t>(s.stepFlags & Step2DAnchorMask), e.scaleX, e.scaleY, e.rotation,
                      s.blend, color);
    // Timed steps end here, in the draw, so a step of duration n lasts n updates.
    if (paused || s.next == kStep2DStay || e.stepFrames < s.duration) continue;
    // The new step takes effect at the next update. This draw has already used the old one, so its
    // last update is still shown.
    int32_t following = FollowingStep(e.step, s.next);
    if (following < 0 || following >= kEffect2DStepCount) {
      ClearEffect2D(&e);
      continue;
    }
    e.step = static_cast<uint8_t>(following);
    e.stepFrames = 0;
  }
}

namespace {
// The pool starts empty with the process, before any scene clears it.
const bool poolStartsEmpty = (ClearEffects2D(), true);
}  // namespace

}  // namespace nimbrel
