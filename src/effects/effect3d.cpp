/*
 * Runs scripted mesh effects in a fixed pool of slots and draws them. A table is expanded at
 * compile time into scripts of numbered steps, and each live slot holds a script number, its
 * current step and its own placement, scale and alpha. Spawning fills free slots and at once runs
 * the first step; after that UpdateEffects3D advances each live slot once per call, and a step may
 * spawn further effects into the same pool. An instance ends when its alpha or one scale axis
 * reaches zero, or when a step leads to the end mark, and its slot is then free again. Meshes are
 * shared by all instances and loaded separately, so an effect whose mesh is absent still runs
 * unseen. Drawing happens in two passes, and the glow pass batches instances by mesh when the
 * lighting state and material modes allow it.
 */
#include "effects/effect3d.h"

#include <array>
#include <cstring>

#include "archive/pac_archive.h"
#include "effects/scene_link.h"
#include "render/device.h"
#include "render/model.h"
#include "render/texture.h"

namespace nimbrel {

namespace {

// One step of a script; every step of the table draws in material mode 2.
struct StepRow {
  // Both are used directly as indices into effect3DScripts, so the order of the rows does not
  // matter, but two rows with the same pair would silently leave only the later one.
  int8_t script, step;
  // What motion means depends on the flags: a change of velocity, a limit for a random velocity,
  // or a shift of position. spin is in radians per update, and with RandomRange it also gives the
  // other limit of the random velocity. grow is added to the scale, which starts at 1, so -0.9 in
  // a first step leaves 0.1.
  Vec3 motion, spin, grow;
  float fadeStep;
  // -1 means the step starts no children; 0 and up is a script number.
  int8_t childScript;
  // The children are started on every update the step runs, not once per step. Step 1 of script 27
  // has childCount 4 and duration 6, so it runs 7 times and asks for 28 children.
  uint8_t childMesh, childCount, next;
  // A step runs for duration + 1 updates, because UpdateInstance does the step's work before it
  // compares the frame count: 0 gives one update, 4 gives five.
  uint16_t duration;
  uint32_t flags;
};

constexpr uint8_t End = kStep3DEnd;
// UpdateInstance treats this as an ordinary duration and keeps counting frames against it. Each
// row that uses it therefore has a negative fadeStep or EndOnStamp, so that something ends the
// instance; a new row needs the same.
constexpr uint16_t Forever = kStep3DForever;
constexpr uint32_t TakesFrame = Step3DChildTakesFrame;
constexpr uint32_t RandomTurn = Step3DChildRandomTurn;
constexpr uint32_t HoldOnHitStop = Step3DHoldOnHitStop;
constexpr uint32_t EndOnStamp = Step3DEndOnStampChange;
constexpr uint32_t Gravity = Step3DGravity;
constexpr uint32_t Follow = Step3DFollow;
constexpr uint32_t Accelerate = Step3DAccelerate;
constexpr uint32_t Brake = Step3DBrake;
constexpr uint32_t RandomVel = Step3DRandomVelocity;
constexpr uint32_t RandomSigned = Step3DRandomVelocitySigned;
constexpr uint32_t RandomRange = Step3DRandomVelocityRange;
constexpr uint32_t DriftLocal = Step3DDriftLocal;
constexpr uint32_t VelocityLocal = Step3DVelocityLocal;
constexpr uint32_t NoDepth = Step3DNoDepthTest;
constexpr uint32_t Billboard = Step3DBillboard;

// Scripts 0, 37, 38 and 43 are never started and stay empty.
constexpr StepRow kSteps[] = {
    // s  st  motion                     spin                    grow                      fade   child   next duration flags
    { 1,  0, {},                         {},                     {1, 1, 0},                      0, -1, 0, 0,   1,       0, NoDepth|Billboard},
    { 1,  1, {},                         {},                     {},                        -0.25f, -1, 0, 0,   1, Forever, NoDepth|Billboard},
    { 2,  0, {-1, 0, 0},                 {1.5707964f, 0, 0},     {-0.9f, -0.8f, 0},          -0.5f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    { 2,  1, {0.4f, 0, 0},               {},                     {1.2f, -0.01f, 0},              0, -1, 0, 0,   2,       2, DriftLocal|NoDepth},
    { 2,  2, {},                         {},                     {0, -0.01f, 0},                 0, -1, 0, 0,   3,       2, DriftLocal|NoDepth},
    { 2,  3, {0.1f, 0, 0},               {},                     {-0.5f, -0.01f, 0},        -0.09f, -1, 0, 0,   3, Forever, DriftLocal|NoDepth},
    { 3,  0, {},                         {1.5707964f, 0, 0},     {-0.8f, -0.9f, -0.9f},      -0.5f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    { 3,  1, {0.4f, 0, 0},               {0.8f, 0, 0},           {},                             0, -1, 0, 0,   2,       0, RandomRange|VelocityLocal|NoDepth},
    { 3,  2, {-0.03f, 0, 0},             {},                     {0.1f, 0, 0},              -0.02f, -1, 0, 0,   3,       9, Brake|VelocityLocal|NoDepth},
    { 3,  3, {-0.03f, 0, 0},             {},                     {-0.1f, 0, 0},             -0.02f, -1, 0, 0,   3, Forever, Brake|VelocityLocal|NoDepth},
    { 4,  0, {},                         {1.5707964f, 0, 0},     {-0.7f, -0.9f, -0.9f},      -0.4f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    { 4,  1, {0.4f, 0, 0},               {0.8f, 0, 0},           {},                        -0.03f, -1, 0, 0,   2,       0, RandomRange|VelocityLocal|NoDepth},
    { 4,  2, {-0.03f, 0, 0},             {},                     {},                        -0.03f, -1, 0, 0,   2, Forever, Brake|VelocityLocal|NoDepth},
    { 5,  0, {},                         {1.5707964f, 0, 0},     {-0.8f, -0.9f, -0.9f},      -0.5f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    { 5,  1, {0.3f, 0, 0},               {0.6f, 0, 0},           {},                             0, -1, 0, 0,   2,       0, RandomRange|VelocityLocal|NoDepth},
    { 5,  2, {-0.03f, 0, 0},             {},                     {0.15f, 0, 0},             -0.02f, -1, 0, 0,   3,       9, Brake|VelocityLocal|NoDepth},
    { 5,  3, {-0.03f, 0, 0},             {},                     {-0.15f, 0, 0},            -0.02f, -1, 0, 0,   3, Forever, Brake|VelocityLocal|NoDepth},
    { 6,  0, {},                         {0, 0, 1.5707964f},     {},                         -0.6f, -1, 0, 0,   1,       0, NoDepth},
    { 6,  1, {},                         {},                     {0.8f, 0.8f, 0.8f},        -0.04f, -1, 0, 0,   2, Forever, NoDepth},
    { 7,  0, {},                         {1.5707964f, 0, 0},     {-0.7f, -0.9f, -0.9f},      -0.4f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    { 7,  1, {0.6f, 0, 0},               {1.2f, 0, 0},           {},                        -0.01f, -1, 0, 0,   2,       0, RandomRange|VelocityLocal|NoDepth},
    { 7,  2, {-0.02f, 0, 0},             {},                     {},                        -0.01f, -1, 0, 0,   2, Forever, Brake|VelocityLocal|NoDepth},
    { 8,  0, {0.05f, 0.025f, 0.05f},     {},                     {-0.4f, -0.4f, -0.4f},      -0.5f, -1, 0, 0,   1,       0, RandomSigned|NoDepth|Billboard},
    { 8,  1, {-0.001f, -0.0005f, -0.001f}, {0, 0, 0.04f},          {0.01f, 0.01f, 0.01f},     -0.01f, -1, 0, 0,   1, Forever, Brake|NoDepth|Billboard},
    { 9,  0, {-0.3f, 0, 0},              {0, 3.1415927f, 0},     {0, 4, 4},                  -0.5f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    { 9,  1, {},                         {},                     {0.1f, -0.8f, -0.8f},      -0.05f, -1, 0, 0,   2,       4, NoDepth},
    { 9,  2, {},                         {},                     {0.5f, -0.1f, -0.1f},      -0.05f, -1, 0, 0,   2, Forever, NoDepth},
    {10,  0, {-0.3f, 0, 0},              {0, 3.1415927f, 0},     {0, 1, 1},                  -0.5f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    {10,  1, {},                         {},                     {0.05f, 0.2f, 0.2f},       -0.05f, -1, 0, 0,   2,       4, NoDepth},
    {10,  2, {},                         {},                     {0.1f, 0.5f, 0.5f},        -0.05f, -1, 0, 0,   2, Forever, NoDepth},
    {11,  0, {},                         {1.5707964f, 0, 0},     {-0.6f, -0.8f, -0.8f},      -0.4f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    {11,  1, {0.4f, 0, 0},               {0.8f, 0, 0},           {},                        -0.03f, -1, 0, 0,   2,       0, RandomRange|VelocityLocal|NoDepth},
    {11,  2, {-0.03f, 0, 0},             {},                     {},                        -0.03f, -1, 0, 0,   2, Forever, Brake|VelocityLocal|NoDepth},
    {12,  0, {},                         {1.5707964f, 0, 0},     {},                         -0.8f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    {12,  1, {},                         {},                     {8, -0.1f, 0},             -0.01f, -1, 0, 0,   2,       3, NoDepth},
    {12,  2, {},                         {},                     {},                        -0.01f, -1, 0, 0,   2, Forever, NoDepth},
    {13,  0, {0.02f, 0.01f, 0.02f},      {},                     {-0.5f, -0.5f, -0.5f},      -0.5f, -1, 0, 0,   1,       0, RandomSigned|NoDepth|Billboard},
    {13,  1, {-0.001f, -0.0005f, -0.001f}, {0, 0, 0.04f},          {0.01f, 0.01f, 0.01f},     -0.01f, -1, 0, 0,   1, Forever, Brake|NoDepth|Billboard},
    {14,  0, {},                         {},                     {0, 1.4f, 0},                   0, -1, 0, 0,   1,       0, NoDepth|Billboard},
    {14,  1, {},                         {},                     {4, -0.4f, 0},                  0, -1, 0, 0,   2,       4, NoDepth|Billboard},
    {14,  2, {},                         {},                     {},                        -0.02f, -1, 0, 0,   2, Forever, NoDepth|Billboard},
    {15,  0, {},                         {1.5707964f, 0, 0},     {-0.9f, -0.9f, 0},              0, -1, 0, 0,   1,       0, 0},
    {15,  1, {},                         {},                     {0.1f, 0.1f, 0},           -0.02f, 16, 5, 1,   1, Forever, RandomTurn},
    {16,  0, {},                         {1.5707964f, 0, 0},     {1, 1, 1},                  -0.4f, -1, 0, 0,   1,       0, NoDepth|Billboard},
    {16,  1, {0.3f, 0.3f, 0.3f},         {},                     {},                             0, -1, 0, 0,   2,       0, RandomSigned|NoDepth|Billboard},
    {16,  2, {-0.01f, -0.01f, -0.01f},   {},                     {-0.2f, -0.2f, -0.2f},    -0.005f, -1, 0, 0,   3,       8, Brake|NoDepth|Billboard},
    {16,  3, {0, 0.005f, 0},             {},                     {},                       -0.005f, -1, 0, 0,   3, Forever, Accelerate|NoDepth|Billboard},
    {17,  0, {},                         {},                     {},                         -0.5f, -1, 0, 0,   1,       0, NoDepth},
    {17,  1, {},                         {},                     {0.6f, 0.8f, 0.6f},        -0.06f, -1, 0, 0,   2, Forever, NoDepth},
    {18,  0, {0.15f, 0.025f, 0.15f},     {},                     {-0.5f, -0.5f, -0.5f},          0, -1, 0, 0,   1,       0, RandomSigned|NoDepth|Billboard},
    {18,  1, {-0.003f, -0.0005f, -0.003f}, {0, 0, 0.04f},          {0.02f, 0.02f, 0.02f},     -0.02f, -1, 0, 0,   1, Forever, Brake|NoDepth|Billboard},
    {19,  0, {-0.3f, 0, 0},              {0, 3.1415927f, 0},     {0, 2, 2},                 -0.75f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    {19,  1, {},                         {},                     {0.05f, 0.2f, 0.2f},      -0.025f, -1, 0, 0,   2,       4, NoDepth},
    {19,  2, {},                         {},                     {0.1f, 1, 1},             -0.025f, -1, 0, 0,   2, Forever, NoDepth},
    {20,  0, {-0.3f, 0, 0},              {0, 3.1415927f, 0},     {0, -0.5f, -0.5f},         -0.75f, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    {20,  1, {},                         {},                     {0.5f, -0.02f, -0.02f},   -0.025f, -1, 0, 0,   2,       4, NoDepth},
    {20,  2, {},                         {},                     {0.2f, -0.02f, -0.02f},   -0.025f, -1, 0, 0,   2, Forever, NoDepth},
    {21,  0, {-0.15f, 0.01f, -0.15f},    {0.15f, 0.3f, 0.15f},   {-0.9f, -0.9f, -0.9f},          0, -1, 0, 0,   1,       0, RandomRange|Billboard},
    {21,  1, {},                         {},                     {},                       -0.015f, -1, 0, 0,   1, Forever, Gravity|Billboard},
    {22,  0, {},                         {0, 0, 1.5707964f},     {},                         -0.3f, -1, 0, 0,   1,       0, NoDepth},
    {22,  1, {},                         {},                     {},                             0, -1, 0, 0,   2,      19, NoDepth},
    {22,  2, {},                         {},                     {1.2f, 1.2f, 1.2f},        -0.04f, -1, 0, 0,   2, Forever, NoDepth},
    {23,  0, {},                         {},                     {-0.99f, -0.99f, -0.99f},       0, -1, 0, 0,   1,       0, 0},
    {23,  1, {},                         {},                     {0.07f, 0.07f, 0.07f},          0, -1, 0, 0,   2,       6, HoldOnHitStop|Follow},
    {23,  2, {},                         {},                     {},                             0, -1, 0, 0,   3,       4, HoldOnHitStop|Follow},
    {23,  3, {},                         {0, 0, 0.7853982f},     {},                             0, -1, 0, 0,   4,       0, HoldOnHitStop|Follow},
    {23,  4, {},                         {0, 0, -0.872f},        {},                             0, 24, 7, 1,   5,       7, TakesFrame|HoldOnHitStop|Follow},
    {23,  5, {},                         {0, 0, -0.08f},         {},                         -0.1f, -1, 0, 0,   6, Forever, HoldOnHitStop|Follow},
    {24,  0, {},                         {},                     {-0.55f, -0.55f, -0.55f},   -0.5f, -1, 0, 0,   1,       0, 0},
    {24,  1, {},                         {0, 0, -0.1f},          {0.02f, 0.02f, 0.02f},      -0.1f, -1, 0, 0,   1, Forever, HoldOnHitStop},
    {25,  0, {},                         {},                     {-0.99f, -0.99f, -0.99f},       0, -1, 0, 0,   1,       0, 0},
    {25,  1, {},                         {},                     {0.05f, 0.05f, 0.05f},          0, -1, 0, 0,   2,       6, HoldOnHitStop|Follow},
    {25,  2, {},                         {},                     {},                             0, -1, 0, 0,   3,       4, HoldOnHitStop|Follow},
    {25,  3, {},                         {0, 0, 0.7853982f},     {},                             0, -1, 0, 0,   4,       0, HoldOnHitStop|Follow},
    {25,  4, {},                         {0, 0, -0.872f},        {},                             0, -1, 0, 0,   5,       7, HoldOnHitStop|Follow},
    {25,  5, {},                         {0, 0, -0.04f},         {},                         -0.1f, -1, 0, 0,   6, Forever, HoldOnHitStop|Follow},
    {26,  0, {},                         {0, 0, 1.5707964f},     {},                         -0.5f, -1, 0, 0,   1,       0, NoDepth},
    {26,  1, {},                         {},                     {0.4f, 0.4f, 0.4f},             0, -1, 0, 0,   2,       4, NoDepth},
    {26,  2, {},                         {},                     {0.4f, 0.4f, 0.4f},        -0.08f, -1, 0, 0,   2, Forever, NoDepth},
    {27,  0, {},                         {},                     {0.5f, 0.5f, 0.5f},             0, -1, 0, 0,   1,       0, NoDepth|Billboard},
    {27,  1, {},                         {},                     {0.02f, 0.02f, 0.02f},          0, 28, 4, 1,   2,       6, Follow|NoDepth|Billboard},
    {27,  2, {},                         {},                     {0.02f, 0.02f, 0.02f},      -0.1f, 28, 4, 1,   2, Forever, Follow|NoDepth|Billboard},
    {28,  0, {},                         {1.5707964f, 0, 0},     {-0.9f, -0.9f, -0.9f},      -0.4f, -1, 0, 0,   1,       0, NoDepth|Billboard},
    {28,  1, {0.2f, 0.2f, 0.2f},         {},                     {},                        -0.02f, -1, 0, 0,   2,       0, RandomSigned|NoDepth|Billboard},
    {28,  2, {-0.003f, -0.003f, -0.003f}, {},                     {},                        -0.02f, -1, 0, 0,   2, Forever, Brake|NoDepth|Billboard},
    {29,  0, {},                         {},                     {-0.99f, -0.99f, -0.99f},       0, -1, 0, 0,   1,       0, 0},
    {29,  1, {},                         {},                     {0.1f, 0.1f, 0.1f},             0, -1, 0, 0,   2,       4, HoldOnHitStop|Follow},
    {29,  2, {},                         {0, 0, 0.5235988f},     {},                             0, -1, 0, 0,   3,       2, HoldOnHitStop|Follow},
    {29,  3, {},                         {0, 0, 0.5235988f},     {},                             0, -1, 0, 0,   4,       0, HoldOnHitStop|Follow},
    {29,  4, {},                         {0, 0, 0.5235988f},     {},                             0, 30, 7, 1, End, Forever, TakesFrame|HoldOnHitStop|EndOnStamp|Follow},
    {30,  0, {},                         {},                     {-0.55f, -0.55f, -0.55f},   -0.5f, -1, 0, 0,   1,       0, 0},
    {30,  1, {},                         {0, 0, 0.07f},          {0.02f, 0.02f, 0.02f},     -0.05f, -1, 0, 0,   1, Forever, HoldOnHitStop},
    {31,  0, {},                         {},                     {-0.99f, -0.99f, -0.99f},       0, -1, 0, 0,   1,       0, 0},
    {31,  1, {},                         {},                     {0.06f, 0.06f, 0.06f},          0, -1, 0, 0,   2,       4, HoldOnHitStop|Follow},
    {31,  2, {},                         {0, 0, 0.5235988f},     {},                             0, -1, 0, 0,   3,       2, HoldOnHitStop|Follow},
    {31,  3, {},                         {0, 0, 0.5235988f},     {},                             0, -1, 0, 0,   4,       0, HoldOnHitStop|Follow},
    {31,  4, {},                         {0, 0, 0.5235988f},     {},                             0, -1, 0, 0, End, Forever, HoldOnHitStop|EndOnStamp|Follow},
    {32,  0, {},                         {1.5707964f, 0, 0},     {-0.9f, -0.5f, 0},              0, -1, 0, 0,   1,       0, NoDepth},
    {32,  1, {},                         {},                     {0.2f, -0.04f, 0},              0, -1, 0, 0,   2,       2, NoDepth},
    {32,  2, {},                         {},                     {0.4f, -0.04f, 0},              0, -1, 0, 0,   3,       2, NoDepth},
    {32,  3, {},                         {},                     {1.6f, -0.01f, 0},          -0.1f, -1, 0, 0,   3, Forever, NoDepth},
    {33,  0, {},                         {},                     {2, 2, 0},                      0, -1, 0, 0,   1,       0, NoDepth|Billboard},
    {33,  1, {},                         {},                     {},                        -0.25f, -1, 0, 0,   1, Forever, NoDepth|Billboard},
    {34,  0, {},                         {1.5707964f, 0, 0},     {-0.8f, -0.9f, -0.9f},          0, -1, 0, 0,   1,       0, DriftLocal|NoDepth},
    {34,  1, {0.4f, 0, 0},               {0.6f, 0, 0},           {},                             0, -1, 0, 0,   2,       0, RandomRange|VelocityLocal|NoDepth},
    {34,  2, {-0.03f, 0, 0},             {},                     {0.15f, 0, 0},             -0.04f, -1, 0, 0,   3,       9, Brake|VelocityLocal|NoDepth},
    {34,  3, {-0.03f, 0, 0},             {},                     {-0.15f, 0, 0},            -0.04f, -1, 0, 0,   3, Forever, Brake|VelocityLocal|NoDepth},
    {35,  0, {},                         {1.5707964f, 0, 0},     {-0.9f, -0.9f, -0.9f},          0, -1, 0, 0,   1,       0, NoDepth|Billboard},
    {35,  1, {0.3f, 0.3f, 0.3f},         {},                     {},                        -0.02f, -1, 0, 0,   2,       0, RandomSigned|NoDepth|Billboard},
    {35,  2, {-0.002f, -0.002f, -0.002f}, {},                     {},                        -0.02f, -1, 0, 0,   2, Forever, Brake|NoDepth|Billboard},
    {36,  0, {},                         {},                     {},                             0, -1, 0, 0,   1,       0, 0},
    {36,  1, {},                         {},                     {0.3f, -0.05f, 0},         -0.15f, -1, 0, 0,   1, Forever, 0},
    {39,  0, {0.4f, 0.2f, 0},            {},                     {-0.25f, -0.25f, -0.25f},   -0.4f, -1, 0, 0,   1,       0, RandomVel|NoDepth|Billboard},
    {39,  1, {-0.02f, -0.01f, 0},        {0, 0, 0.04f},          {0.01f, 0.01f, 0.01f},     -0.04f, -1, 0, 0,   1, Forever, Brake|NoDepth|Billboard},
    {40,  0, {-0.4f, 0.2f, 0},           {},                     {-0.25f, -0.25f, -0.25f},   -0.4f, -1, 0, 0,   1,       0, RandomVel|NoDepth|Billboard},
    {40,  1, {-0.02f, -0.01f, 0},        {0, 0, 0.04f},          {0.01f, 0.01f, 0.01f},     -0.04f, -1, 0, 0,   1, Forever, Brake|NoDepth|Billboard},
    {41,  0, {0.1f, 0.025f, 0.05f},      {},                     {-0.4f, -0.4f, -0.4f},      -0.4f, -1, 0, 0,   1,       0, RandomSigned|NoDepth|Billboard},
    {41,  1, {-0.002f, -0.0005f, -0.001f}, {0, 0, 0.04f},          {0.01f, 0.01f, 0.01f},     -0.01f, -1, 0, 0,   1, Forever, Brake|NoDepth|Billboard},
    {42,  0, {},                         {1.5707964f, 0, 0},     {-0.75f, -0.75f, -0.75f},   -0.5f, -1, 0, 0,   1,       0, NoDepth|Billboard},
    {42,  1, {0.2f, 0.2f, 0},            {},                     {},                        -0.01f, -1, 0, 0,   2,       0, RandomSigned|NoDepth|Billboard},
    {42,  2, {-0.003f, -0.003f, 0},      {},                     {0.002f, -0.002f, -0.002f},  -0.01f, -1, 0, 0,   2, Forever, Brake|NoDepth|Billboard},
    {44,  0, {},                         {},                     {2, 2, 2},                      0, -1, 0, 0,   1,       0, 0},
    {44,  1, {},                         {},                     {},                        -0.03f, 45, 9, 1,   2,       0, RandomTurn},
    {44,  2, {},                         {},                     {},                        -0.03f, -1, 0, 0,   1,       1, 0},
    {45,  0, {0.8f, 0, 0},               {0, 0.15f, 0},          {},                             0, -1, 0, 0,   1,       0, DriftLocal},
    {45,  1, {0.8f, 0, 0},               {0, 0.15f, 0},          {},                        -0.04f, 46, 9, 1,   1, Forever, DriftLocal},
    {46,  0, {},                         {},                     {-0.5f, -0.5f, 0},          -0.5f, -1, 0, 0,   1,       0, NoDepth|Billboard},
    {46,  1, {0, 0.004f, 0},             {},                     {0.04f, 0.04f, 0},              0, -1, 0, 0,   2,      24, Accelerate|NoDepth|Billboard},
    {46,  2, {0, 0.004f, 0},             {},                     {-0.08f, -0.08f, 0},       -0.04f, -1, 0, 0,   2, Forever, Accelerate|NoDepth|Billboard},
    {47,  0, {},                         {0, 0, 1.5707964f},     {},                         -0.5f, -1, 0, 0,   1,       0, NoDepth},
    {47,  1, {},                         {},                     {0.4f, 0.4f, 0.4f},        -0.06f, -1, 0, 0,   1, Forever, NoDepth},
};

// Evaluated at compile time, so a row whose script or step lies outside the arrays stops the build
// instead of writing out of bounds at run time.
constexpr std::array<Effect3DScript, kEffect3DScriptCount> BuildScripts() {
  std::array<Effect3DScript, kEffect3DScriptCount> scripts{};
  for (auto& script : scripts) {
    // Steps without a row must hold -1 too, since that is the only value UpdateInstance takes as
    // "no children"; 0 would count as a script number.
    for (auto& step : script.steps) step.childScript = -1;
  }
  for (const StepRow& row : kSteps) {
    Effect3DStep& s = scripts[row.script].steps[row.step];
    s.motion = row.motion;
    s.spin = row.spin;
    s.grow = row.grow;
    s.childScript = row.childScript;
    s.childMesh = row.childMesh;
    s.childCount = row.childCount;
    s.next = row.next;
    s.duration = row.duration;
    s.fadeStep = row.fadeStep;
    // Mode 2 counts as glow in DrawEffect3D, so every step that has a row is drawn in pass 1 and
    // skipped in pass 0.
    s.materialMode = 2;
    s.stepFlags = row.flags;
  }
  return scripts;
}

}  // namespace

constexpr std::array<Effect3DScript, kEffect3DScriptCount> effect3DScripts = BuildScripts();
// Owns the loaded models; a null entry means no mesh. Instances refer to a model by its index
// here, never by pointer, so meshes can be freed or reloaded while effects are running.
Model* effectMeshes[kEffectMeshSlots];
// A slot is free exactly when its script is -1. Zeroed memory would read as a live instance of
// script 0, so slots have to go through ClearEffect3D before first use.
Effect3D effects3D[kEffect3DCount];

namespace {

int32_t ZeroAnimationId() { return 0; }
// Never null, because SetPlayerAnimationSource swaps null for ZeroAnimationId; UpdateInstance
// calls it without a check.
AnimationIdSource animationSource = ZeroAnimationId;

// The position in this list is the mesh number used by spawn calls and by the childMesh column:
// script 23 starts its children with mesh 7, WING.X, and script 45 with mesh 9, FIRE.X. Reordering
// the names changes what those rows draw.
constexpr const char* kEffectMeshFiles[kEffectMeshCount] = {
    "SONICWAVE.X", "SHOTHIT.X", "MISSILESMOKE.X", "SPHERE.X", "SPHERE2.X",
    "SPHERE3.X",   "SHINE.X",   "WING.X",         "SHADOW.X", "FIRE.X",
};

// Selects where a new instance's first matrix comes from and how Spawn reads its vector argument:
// as angles for Turned, as a direction for Facing, and not at all for Plain and Framed.
enum class SpawnForm { Plain, Turned, Facing, Framed };

// Declared ahead because the two call each other: Spawn runs a new instance's first step through
// UpdateInstance, and a step can start children through Spawn.
void UpdateInstance(Effect3D& e);

// Only for live instances: a script of -1 would index in front of the table.
const Effect3DStep& CurrentStep(const Effect3D& e) { return effect3DScripts[e.script].steps[e.step]; }

// Lets the per-axis loops treat x, y and z alike; an index other than 0 or 1 gives z.
float& Axis(Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
float Axis(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// Matrices here work on row vectors, so the translation sits in the fourth row.
void SetTranslation(Matrix& m, const Vec3& p) {
  m.m[3][0] = p.x;
  m.m[3][1] = p.y;
  m.m[3][2] = p.z;
}

// Starts count instances and returns the last one, or null when effects are suppressed, the script
// number is out of range, count is zero or less, or the pool fills up before all are started. A
// caller that gets null therefore cannot conclude that nothing was started.
Effect3D* Spawn(int32_t count, int32_t script, int32_t mesh, const Vec3* position, SpawnForm form,
                const Vec3& vector, const Matrix* matrix) {
  if (EffectsSuppressed()) return nullptr;
  if (script < 0 || script >= kEffect3DScriptCount) return nullptr;
  Effect3D* last = nullptr;
  int32_t started = 0;
  // Kept across the whole batch, so the search goes on from the previous slot instead of starting
  // over. A slot already passed is not looked at again, even if its instance ended during its
  // first update.
  int slot = 0;
  while (started < count) {
    while (slot < kEffect3DCount && effects3D[slot].script != -1) ++slot;
    // The pool ran out: what was started stays, but the caller gets none.
    if (slot == kEffect3DCount) return nullptr;
    Effect3D& e = effects3D[slot];
    // Must come before the fields are set: it wipes the slot and writes -1 into script, which
    // would free the slot again if done later.
    ClearEffect3D(&e);
    e.script = static_cast<int16_t>(script);
    e.mesh = mesh;
    // The caller's pointer is kept, not just the value. Steps with Follow read it on later
    // updates, so for those scripts the position must stay valid as long as the instance lives or
    // until it loses its target.
    e.target = position;
    if (position) e.position = *position;
    if (form == SpawnForm::Turned) {
      e.turn = vector;
      // Drawn per instance, in axis order.
      for (int i = 0; i < 3; ++i) {
        // Only components exactly equal to kRandomAngle are replaced, so a caller can fix one axis
        // and randomise another. UpdateInstance then adds the first step's spin on top before the
        // turn is applied.
        if (Axis(e.turn, i) == kRandomAngle) Axis(e.turn, i) = RandomFloat(0, 6.2831855f);
      }
    }
    // A mesh that failed to load still runs its script (the random draws stay in
    // step with a full asset set) but draws nothing.
    const Model* model = (mesh >= 0 && mesh < kEffectMeshSlots) ? effectMeshes[mesh] : nullptr;
    // A Framed spawn without a matrix, or a Facing spawn with a zero direction, falls through to
    // the mesh's own placement, just like Plain.
    if (form == SpawnForm::Framed && matrix) {
      e.world = *matrix;
    } else if (form == SpawnForm::Facing && !(vector.x == 0 && vector.y == 0 && vector.z == 0)) {
      MatrixIdentity(&e.world);
      BasisFromDirection(&e.world, 0, &vector);
    } else if (model) {
      // Relies on the drawing code putting the model's own matrix back after each draw; otherwise
      // new instances would inherit the placement of whichever one was drawn last.
      e.world = model->world;
    } else {
      MatrixIdentity(&e.world);
    }
    // The first step runs here, so the instance has its matrix, scale and any random velocity
    // before it is first drawn. Every first step in the table has duration 0 and next 1, so on
    // return the instance normally stands at step 1.
    UpdateInstance(e);
    last = &e;
    ++started;
    ++slot;
  }
  // Points into the pool and is not owned by the caller. Once the instance ends, the slot can be
  // given to another effect, so a kept pointer may come to refer to something else.
  return last;
}

// Applies the step's motion in exactly one way. The flags are tested in a fixed order and the
// first match wins, so a row that sets two of them gets only the earlier one. DriftLocal and the
// plain case move the position; the others change the velocity, which UpdateInstance applies right
// afterwards.
void ApplyMotion(Effect3D& e, const Effect3DStep& s) {
  uint32_t f = s.stepFlags;
  if (f & Step3DAccelerate) {
    // The new velocity already counts in this update. Step 1 of script 46 adds 0.004 to y over 25
    // updates from rest, which ends at a speed of 0.1 after a rise of about 1.3 units.
    Vec3Add(&e.velocity, &e.velocity, &s.motion);
  } else if (f & Step3DBrake) {
    // Toward rest along each axis, never past it.
    for (int i = 0; i < 3; ++i) {
      // motion has to be zero or negative here, as it is in all Brake rows, because it is the
      // amount taken off the speed. With -0.03, a velocity of 0.5 becomes 0.47 and one of -0.5
      // becomes -0.47; 0.02 would pass zero and is set to 0.
      float& v = Axis(e.velocity, i);
      float m = Axis(s.motion, i);
      if (v >= 0) {
        v += m;
        if (v < 0) v = 0;
      } else {
        v -= m;
        if (v > 0) v = 0;
      }
    }
  } else if (f & Step3DRandomVelocity) {
    for (int i = 0; i < 3; ++i) {
      float m = Axis(s.motion, i);
      // An axis with zero motion draws no random number and keeps its velocity, so changing a zero
      // in the table also shifts every later random draw.
      if (m != 0) Axis(e.velocity, i) = RandomFloat(0, m);
    }
  } else if (f & Step3DRandomVelocitySigned) {
    for (int i = 0; i < 3; ++i) {
      float m = Axis(s.motion, i);
      if (m != 0) Axis(e.velocity, i) = RandomFloat(-m, m);
    }
  } else if (f & Step3DRandomVelocityRange) {
    for (int i = 0; i < 3; ++i) {
      float m = Axis(s.motion, i);
      // Here spin supplies the second limit. Step 0 of script 21 draws x from -0.15 to 0.15 and y
      // from 0.01 to 0.3. UpdateInstance still adds the same spin to turn as it does for other
      // steps.
      if (m != 0) Axis(e.velocity, i) = RandomFloat(m, Axis(s.spin, i));
    }
  } else if (f & Step3DDriftLocal) {
    Vec3 drift;
    // Uses the matrix left by the previous update, including its scale. An axis scaled to 0.1
    // shortens a drift along it to a tenth.
    Vec3TransformNormal(&drift, &e.world, &s.motion);
    Vec3Add(&e.position, &e.position, &drift);
  } else {
    for (int i = 0; i < 3; ++i) {
      float m = Axis(s.motion, i);
      // A motion of exactly 32767 leaves that axis of the position untouched.
      if (m != 32767) Axis(e.position, i) += m;
    }
  }
}

// Brings the world matrix up to date with position, turn and scale. Billboards are rebuilt from
// the camera each time, while other instances keep turning the matrix they already have. In the
// table a script uses Billboard in all of its steps or in none; switching in between would apply
// the whole accumulated turn at once.
void BuildMatrix(Effect3D& e, const Effect3DStep& s) {
  Matrix& m = e.world;
  if (s.stepFlags & Step3DBillboard) {
    // Faces the camera; turn.z is kept as an absolute roll.
    m = GetInverseView();
    // The roll and the scale are multiplied in from the left afterwards. They carry no
    // translation, so the position set here survives both.
    SetTranslation(m, e.position);
    Matrix r;
    MatrixRotationZ(&r, e.turn.z);
    MatrixMultiply(&m, &r, &m);
    Matrix sc;
    // Applied on every update because the matrix was just replaced; the rescale flag plays no part
    // for billboards.
    MatrixScaling(&sc, e.scale.x, e.scale.y, e.scale.z);
    MatrixMultiply(&m, &sc, &m);
    return;
  }
  // turn holds only this frame's spin: it is spent once applied.
  if (e.turn.x != 0) {
    RotateLocalX(&m, e.turn.x);
    e.turn.x = 0;
  }
  if (e.turn.y != 0) {
    RotateLocalY(&m, e.turn.y);
    e.turn.y = 0;
  }
  if (e.turn.z != 0) {
    RotateLocalZ(&m, e.turn.z);
    e.turn.z = 0;
  }
  if (e.flags & kEffect3DRescale) {
    e.flags &= ~kEffect3DRescale;
    // The rows still contain the scale of an earlier update. Bringing them back to unit length
    // first makes e.scale the absolute size; without it each growing step would multiply onto the
    // last. It also removes any scale that came with the starting matrix.
    for (int row = 0; row < 3; ++row) {
      Vec3 axis{m.m[row][0], m.m[row][1], m.m[row][2]};
      Vec3Normalize(&axis, &axis);
      m.m[row][0] = axis.x;
      m.m[row][1] = axis.y;
      m.m[row][2] = axis.z;
    }
    Matrix sc;
    MatrixScaling(&sc, e.scale.x, e.scale.y, e.scale.z);
    MatrixMultiply(&m, &sc, &m);
  }
  // The position field decides where the instance is, so whatever translation came with a mesh's
  // own matrix or a parent's frame is overwritten here.
  SetTranslation(m, e.position);
}

// Called once per update of a step that has a child script. The results of Spawn are ignored, so a
// full pool just means fewer children.
void StartChildren(Effect3D& e, const Effect3DStep& s) {
  if (s.stepFlags & Step3DChildTakesFrame) {
    // The child takes over the parent's orientation but not its size: scripts 24 and 30, started
    // this way, shrink by 0.55 in their first step, which resets the rows and leaves a scale of
    // 0.45 however large the parent is.
    Spawn(s.childCount, s.childScript, s.childMesh, &e.position, SpawnForm::Framed, Vec3{}, &e.world);
  } else if (s.stepFlags & Step3DChildRandomTurn) {
    // Spawn replaces each kRandomAngle with a fresh draw, so every child gets its own three
    // angles.
    for (int n = 0; n < s.childCount; ++n) {
      Spawn(1, s.childScript, s.childMesh, &e.position, SpawnForm::Turned,
            Vec3{kRandomAngle, kRandomAngle, kRandomAngle}, nullptr);
    }
  } else {
    Spawn(s.childCount, s.childScript, s.childMesh, &e.position, SpawnForm::Plain, Vec3{}, nullptr);
  }
}

// Runs one update of an instance's current step: motion, velocity, spin, growth, fade, matrix,
// children, then the step counter. The order matters, because local movement uses the matrix of
// the previous update while children need the new one. The instance may be cleared along the way,
// so callers must not assume it is still live afterwards.
void UpdateInstance(Effect3D& e) {
  const Effect3DStep& s = CurrentStep(e);
  uint32_t f = s.stepFlags;
  // Leaves before anything changes, so movement, fading, children and the frame count all stand
  // still while the hit stop lasts.
  if ((f & Step3DHoldOnHitStop) && GameHitStop() > 0) return;
  ApplyMotion(e, s);
  // Local velocity is scaled along with the mesh. Script 3 shrinks x to 0.2 in its first step and
  // then draws a speed between 0.4 and 0.8, so that update moves it only 0.08 to 0.16 units.
  // Otherwise velocity is in world axes, and Follow ignores it altogether.
  if (f & Step3DVelocityLocal) {
    Vec3 v;
    Vec3TransformNormal(&v, &e.world, &e.velocity);
    Vec3Add(&e.position, &e.position, &v);
  } else if (!(f & Step3DFollow)) {
    Vec3Add(&e.position, &e.position, &e.velocity);
  } else if (e.target) {
    // Left behind by a jump of more than one unit: stays put from now on.
    if (Vec3Distance(&e.position, e.target) > 1) e.target = nullptr;
    else e.position = *e.target;
  }
  // Comes after the move, so the pull first shows in the position on the next update.
  if (f & Step3DGravity) e.velocity.y -= 0.01f;
  Vec3Add(&e.turn, &e.turn, &s.spin);
  // Without growth the flag stays clear, and BuildMatrix leaves the scale already held in the
  // matrix alone.
  if (s.grow.x != 0 || s.grow.y != 0 || s.grow.z != 0) {
    e.flags |= kEffect3DRescale;
    Vec3Add(&e.scale, &e.scale, &s.grow);
    // One axis at or below zero is enough to end the instance, since going on would flatten or
    // mirror the mesh. Script 9 comes nowhere near this in step 1: y starts at 5 and loses 0.8 in
    // each of five updates, which leaves 1.
    if (e.scale.x <= 0 || e.scale.y <= 0 || e.scale.z <= 0) {
      ClearEffect3D(&e);
      return;
    }
  }
  StepFloat(&e.alpha, 0, 1, s.fadeStep, 0);
  // Tested before the matrix and the children, so an instance that has just faded out starts no
  // more effects in its final update.
  if (e.alpha <= 0) {
    ClearEffect3D(&e);
    return;
  }
  BuildMatrix(e, s);
  // Done after BuildMatrix so that children which take the frame get this update's placement. The
  // parent is still live at this point, so none of its children can be given its slot.
  if (s.childScript != -1) StartChildren(e, s);
  int32_t duration = s.duration;
  // Pretends the duration is up, so the step moves on in this same update, after its children for
  // this update have been started. ClearEffect3D leaves stamp at 0, which matches what
  // ZeroAnimationId returns, so with that source an unstamped instance is not cut short.
  if ((f & Step3DEndOnStampChange) && animationSource() != e.stamp) e.stepFrames = duration;
  if (e.stepFrames < duration) {
    e.stepFrames += 1;
    return;
  }
  // A next beyond the last step ends the instance as well, which keeps CurrentStep inside the
  // table.
  if (s.next == kStep3DEnd || s.next >= kEffect3DStepCount) {
    ClearEffect3D(&e);
    return;
  }
  // The new step does its first work on the next update. Steps may loop: script 44 goes 1, 2, 1,
  // with one update in step 1 and two in step 2, so it sends out nine children every third update.
  e.step = s.next;
  e.stepFrames = 0;
}

}  // namespace

// Passing null goes back to the source that returns 0, so the pointer can be called at any time.
void SetPlayerAnimationSource(AnimationIdSource source) { animationSource = source ? source : ZeroAnimationId; }

void LoadEffectMeshes() {
  // Releases the models of an earlier load first; overwriting the pointers would leak them.
  FreeEffectMeshes();
  PacArchive archive("DATA/Image.pac");
  // The files have to be extracted before the loop below, which reads the models by name from the
  // folder.
  archive.Extract("\\3DEffect\\*.*");
  archive.Extract("\\3DEffect\\texture\\*.*");
  for (int i = 0; i < kEffectMeshCount; ++i) {
    // A null result is tolerated: Spawn falls back to an identity matrix and the draw functions
    // skip the instance.
    effectMeshes[i] = LoadModel("DATA/IMAGE/3DEFFECT\\", kEffectMeshFiles[i]);
  }
  archive.Close();
}

void FreeEffectMeshes() {
  // Covers all slots rather than just the named files, so a model placed in a higher slot is
  // released too. Setting each entry to null makes a second call harmless.
  for (int i = 0; i < kEffectMeshSlots; ++i) {
    if (effectMeshes[i]) FreeModel(effectMeshes[i]);
    effectMeshes[i] = nullptr;
  }
}

// Frees a slot and also gives a new instance its starting values: full alpha, unit scale, and no
// target, velocity or turn. Null is ignored.
void ClearEffect3D(Effect3D* instance) {
  if (!instance) return;
  // Works only while Effect3D stays a plain struct; a member with its own constructor or owned
  // memory must not be wiped like this.
  std::memset(instance, 0, sizeof(*instance));
  instance->script = -1;
  instance->alpha = 1;
  Vec3Set(&instance->scale, 1, 1, 1);
}

// Empties the pool but leaves the meshes loaded. Pointers returned by earlier spawns then refer to
// free slots.
void ClearEffects3D() {
  for (Effect3D& e : effects3D) ClearEffect3D(&e);
}

Effect3D* SpawnEffect3D(int32_t count, int32_t script, int32_t mesh, const Vec3* position) {
  return Spawn(count, script, mesh, position, SpawnForm::Plain, Vec3{}, nullptr);
}

// Angles are in radians, and any component may be kRandomAngle to get a random one for each
// instance. The turn is applied to the mesh's own matrix during the first update; a billboard
// script uses only z.
Effect3D* SpawnEffect3DTurned(int32_t count, int32_t script, int32_t mesh, const Vec3* position, Vec3 angles) {
  return Spawn(count, script, mesh, position, SpawnForm::Turned, angles, nullptr);
}

Effect3D* SpawnEffect3DFacing(int32_t count, int32_t script, int32_t mesh, const Vec3* position, Vec3 direction) {
  return Spawn(count, script, mesh, position, SpawnForm::Facing, direction, nullptr);
}

// The matrix is copied into each instance, so it need not outlive the call. Its translation is
// replaced by the position.
Effect3D* SpawnEffect3DFramed(int32_t count, int32_t script, int32_t mesh, const Vec3* position,
                              const Matrix* matrix) {
  return Spawn(count, script, mesh, position, SpawnForm::Framed, Vec3{}, matrix);
}

// Slots are visited in order, so a child that lands in a later slot than its parent is updated
// again in this same pass, while one in an earlier slot waits for the next call.
void UpdateEffects3D() {
  for (Effect3D& e : effects3D) {
    if (e.script != -1) UpdateInstance(e);
  }
}

// Draws one instance if it belongs to the given pass, 0 for solid modes and 1 for glow modes, and
// returns true only if it was actually drawn. Depth test and culling are put back at the end,
// while the depth write setting stays as the pass left it.
bool DrawEffect3D(Effect3D* instance, int32_t pass) {
  if (!instance || instance->script == -1) return false;
  if (instance->mesh < 0 || instance->mesh >= kEffectMeshSlots) return false;
  Model* model = effectMeshes[instance->mesh];
  gfx::Device* device = GetDevice();
  if (!model || !device) return false;
  const Effect3DStep& s = CurrentStep(*instance);
  bool glow = s.materialMode == 2 || s.materialMode == 3;
  if (pass == 0) {
    if (glow) return false;
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
  } else if (pass == 1) {
    if (!glow) return false;
    // Glow is still tested against the depth buffer unless the step says otherwise, but does not
    // write to it, so overlapping glows do not hide each other.
    device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
  } else {
    return false;
  }
  device->SetRenderState(gfx::RenderState::ZEnable, (s.stepFlags & Step3DNoDepthTest) ? 0 : 1);
  device->SetRenderState(gfx::RenderState::CullMode, static_cast<uint32_t>(gfx::CullMode::None));
  // The mesh is shared by every instance: lend it this instance's placement, then
  // give back its own, which new instances start from.
  Matrix own = model->world;
  model->world = instance->world;
  DrawModel(model, s.materialMode, instance->alpha);
  model->world = own;
  device->SetRenderState(gfx::RenderState::CullMode, static_cast<uint32_t>(gfx::CullMode::CounterClockwise));
  device->SetRenderState(gfx::RenderState::ZEnable, 1);
  return true;
}

// Draws the live instances of one pass, either one at a time through DrawEffect3D or, for glow,
// grouped into one call per mesh and depth setting. Both routes must leave the same picture and
// device state, so a change to DrawEffect3D usually needs its counterpart here.
void DrawEffects3D(int32_t pass) {
  gfx::Device* device = GetDevice();
  if (device == nullptr) return;
  // Glow draws (additive, no depth writes, no fog) add up the same in any order,
  // so those of one mesh can go to the device together. Drawn one by one, the
  // first draw takes the lighting as it comes and every later one has it on.
  bool gather = pass == 1 && device->GetRenderState(gfx::RenderState::Lighting) == 1;
  for (const Effect3D& e : effects3D) {
    // A single live instance in another material mode sends the whole pass down the one-by-one
    // route, since the grouped route has no other way to draw it.
    if (gather && e.script != -1 && CurrentStep(e).materialMode != ModelDrawGlow) gather = false;
  }
  if (!gather) {
    for (Effect3D& e : effects3D) {
      if (e.script != -1) DrawEffect3D(&e, pass);
    }
    return;
  }
  // Instances by mesh and depth test, each list in slot order.
  static std::vector<gfx::MeshInstance> placements[kEffectMeshSlots][2];
  // The last drawable instance in slot order, which is not necessarily the last one in the grouped
  // drawing below, because that goes mesh by mesh.
  const Effect3D* last = nullptr;
  float lastAlpha[kEffectMeshSlots] = {};
  for (const Effect3D& e : effects3D) {
    // The same conditions under which DrawEffect3D would refuse the instance, so both routes skip
    // the same ones.
    if (e.script == -1 || e.mesh < 0 || e.mesh >= kEffectMeshSlots || effectMeshes[e.mesh] == nullptr) continue;
    // The flag doubles as the list index and, in the loop below, as the value for ZEnable: 0 is
    // without depth test, 1 with it.
    const bool depthTest = (CurrentStep(e).stepFlags & Step3DNoDepthTest) == 0;
    placements[e.mesh][depthTest].push_back({e.world, e.alpha});
    // Overwritten by each later instance, so it ends up as the alpha of the last one in slot order
    // for that mesh.
    lastAlpha[e.mesh] = e.alpha;
    last = &e;
  }
  // Nothing was collected, so the lists are empty and the device state stays untouched.
  if (last == nullptr) return;
  for (int mesh = 0; mesh < kEffectMeshSlots; ++mesh) {
    Model* model = effectMeshes[mesh];
    for (int depthTest = 0; depthTest < 2; ++depthTest) {
      std::vector<gfx::MeshInstance>& list = placements[mesh][depthTest];
      if (list.empty()) continue;
      device->SetRenderState(gfx::RenderState::ZWriteEnable, 0);
      device->SetRenderState(gfx::RenderState::ZEnable, depthTest);
      device->SetRenderState(gfx::RenderState::CullMode, static_cast<uint32_t>(gfx::CullMode::None));
      DrawModelGlows(model, list.data(), static_cast<uint32_t>(list.size()));
      device->SetRenderState(gfx::RenderState::CullMode, static_cast<uint32_t>(gfx::CullMode::CounterClockwise));
      device->SetRenderState(gfx::RenderState::ZEnable, 1);
    }
  }
  // Left as drawing them one by one leaves them: each material's alpha that of
  // the last instance of its mesh, and the last instance's world, material and
  // texture set.
  for (int mesh = 0; mesh < kEffectMeshSlots; ++mesh) {
    if (placements[mesh][0].empty() && placements[mesh][1].empty()) continue;
    for (gfx::Material& m : effectMeshes[mesh]->materials) {
      // The materials belong to the shared model, so these values outlast the call and are what
      // later code finds there.
      m.diffuse.a = lastAlpha[mesh];
      m.ambient.a = lastAlpha[mesh];
    }
    // The lists are static and must be emptied here, or the next call would draw these instances
    // again. Clearing keeps their memory, so a steady number of effects needs no new allocation.
    placements[mesh][0].clear();
    placements[mesh][1].clear();
  }
  // Cannot be null, because last is set only for instances whose mesh passed the check above.
  const Model* model = effectMeshes[last->mesh];
  device->SetTransform(gfx::Transform::World, last->world);
  if (model->materialCount > 0) {
    // Uses the highest material index to match the end of a one-by-one pass. A model without
    // materials has no such entry, hence the test.
    device->SetMaterial(model->materials[model->materialCount - 1]);
    BindTexture(model->textures[model->materialCount - 1]);
  }
}

namespace {
// The pool starts empty with the process, before any scene clears it.
const bool poolStartsEmpty = (ClearEffects3D(), true);
}  // namespace

}  // namespace nimbrel
