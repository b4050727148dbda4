// Scripted 2D screen effects: captions, title cards, digits, flashes and glows.
// Each record runs one of 32 constant scripts of up to 24 steps; the records live
// in one fixed pool of 128 and are drawn in four layers around the HUD.
#pragma once

#include <array>
#include <cstdint>

namespace nimbrel {

constexpr int kEffect2DCount = 128;
constexpr int kEffect2DScriptCount = 32;
constexpr int kEffect2DStepCount = 24;

struct Effect2D {
  uint32_t flags;      // reserved, always 0
  int16_t script;      // 0..31; -1 marks a free slot
  int16_t slot;        // own index in the pool
  uint8_t step;        // current step 0..23
  int32_t stepFrames;  // updates spent in the current step
  int32_t delay;       // frames before the record starts; counts down
  float offsetX, offsetY;
  float velocityX, velocityY;
  float baseX, baseY;  // the sprite's top-left corner is drawn at base + offset
  float phase;         // degrees, advanced by the step's phaseStep
  uint16_t width, height;
  float rotation;      // radians
  float scaleX, scaleY;
  float fade;          // 0 opaque .. 255 invisible
  float pulsePhase;    // degrees, drives the colour pulse
  uint8_t cellColumn, cellRow;
  uint32_t owner;      // caller's tag (an index, never a pointer: it is hashed into state digests)
};

// Motion operations of a step.
enum Effect2DOp : uint8_t {
  Op2DNone = 0,
  Op2DSetOffset = 1,
  Op2DAddOffset = 2,
  Op2DSetVelocity = 5,
  Op2DAddVelocity = 6,
  Op2DChangeSpeed = 7,
  Op2DGlideTo = 10,
  Op2DOrbit = 11,
};

// Values of Effect2DStep::next besides a step index.
constexpr uint8_t kStep2DEnd = 255;
constexpr uint8_t kStep2DNext = 254;
constexpr uint8_t kStep2DStay = 253;
constexpr uint8_t kNoChild2D = 255;
// An operand of this size or more leaves its axis unchanged (ops 1, 10, 11).
constexpr float kKeep2D = 10000.0f;

// Bits of Effect2DStep::stepFlags; the low byte is the sprite anchor code.
enum Effect2DStepFlag : uint32_t {
  Step2DAnchorMask = 0xFF,
  Step2DInstant = 0x100,
  Step2DChildAtParent = 0x200,
  Step2DChildInheritsCell = 0x2000,
  Step2DLayer0 = 0x10000,
  Step2DLayer3 = 0x20000,
};

// Colour word: bits 0-23 RGB, 24-27 pulse speed, 28/29/30 pulse red/green/blue.
enum Effect2DColorBit : uint32_t {
  PulseRed = 0x10000000,
  PulseGreen = 0x20000000,
  PulseBlue = 0x40000000,
};
constexpr uint32_t PulseSpeed(uint32_t s) { return (s & 15u) << 24; }

// Indices into the 2D effect texture set.
enum Effect2DTexture : uint8_t {
  TexEffect01 = 0,
  TexEffect02 = 1,
  TexEffect03 = 2,
  TexEffect04 = 3,
  TexEffect05 = 4,
  TexInterface01 = 5,
};

struct Effect2DStep {
  uint8_t op;
  float px, py;
  float phaseStep;
  float fadeStep;
  float scaleXStep, scaleYStep;
  float rotationStep;
  uint8_t childScript;  // 255 none
  uint8_t childCount;
  uint8_t next;         // 255 end, 254 next step, 253 stay, else a step index
  uint16_t duration;
  uint16_t width, height;
  uint8_t texture;
  int16_t srcX, srcY, srcW, srcH;
  uint32_t color;
  uint8_t blend;
  uint32_t stepFlags;
};

struct Effect2DScript {
  Effect2DStep steps[kEffect2DStepCount];
};

extern const std::array<Effect2DScript, kEffect2DScriptCount> effect2DScripts;

// The pool.
extern Effect2D effects2D[kEffect2DCount];

void ClearEffects2D();
void ClearEffect2D(Effect2D* record);
// (x, y) is the centre of the first step's sprite. None when the pool is full.
Effect2D* SpawnEffect2D(int16_t script, float x, float y, int32_t delay);
Effect2D* SpawnEffect2DCell(int16_t script, float x, float y, float angle, uint8_t cellColumn, uint8_t cellRow,
                            int32_t delay);
Effect2D* FindEffect2D(int16_t script);
void RestartEffect2D(Effect2D* record, uint8_t step);
void ClearEffects2DByOwner(uint32_t owner);
void ClearEffects2DByScript(int16_t script);
// One logic frame of every live record, in slot order.
void UpdateEffects2D();
// Draws the live records of one layer 0..3; also ends timed steps (not while paused).
void DrawEffects2D(int32_t layer);
// The layer a step is drawn in, or -1 when its blend is never drawn.
int32_t Effect2DLayer(const Effect2DStep& step);

}  // namespace nimbrel
