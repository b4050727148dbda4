/*
 * Holds the data that drives the player: the frames of each move set and the attacks those frames
 * arm. The moves are written as readable rows, and BuildMoves turns them into a flat array with
 * kMoveSetFrames cells for each set, so that SetMove and SetMoveFrame find a frame by index alone.
 * On the way, sheet numbers and cancel targets change to their stored form; the other columns are
 * copied as they are. A frame's atk is an index into PlayerAttacks, and several sets may share one
 * attack, as 16, 17 and 20 share attack 6.
 */
#include "player/player_moves.h"

#include <cstddef>

namespace nimbrel {

namespace {

// Stands for nothing in the attack, cancel, effect and sound columns. It has to be negative
// because 0 is a real value in them: frame 1 of set 9 arms attack 0, and frame 1 of set 2 starts
// effect 0.
constexpr int32_t NO = -1;
// Goes on to frameIndex + 1. PlayerUpdate looks at the sign of next first and compares with this
// value after, so it must not be negative, nor equal a frame number that a row names with FR.
constexpr int32_t NEXT = kNextFrame;
// Names a frame of the same set, which is how a set loops. FR(0) closes the walk of set 2. FR(4)
// on frame 4 of set 19 starts that frame again every 8 updates, so its effect and sound repeat
// each time.
constexpr int32_t FR(int32_t frame) { return frame; }
// A set shares the next column with frame numbers by being negative; PlayerUpdate turns it back
// with SetMove(-next). SET(1) is therefore -1, which in this column means set 1 and not NO. Set 0
// cannot be named this way, since it would read as frame 0.
constexpr int32_t SET(int32_t set) { return -set; }

// One row of the move table as it is read: sheets 1 and 2, cancels as the target
// set numbers. Stored frames keep sheets from 0 and cancels as (set - 9).
struct MoveRow {
  // set and fr give the cell in the built array, so the order of the rows does not matter there. A
  // second row with the same pair would replace the first. sheet picks one of the two player
  // textures.
  int32_t set, fr, sheet;
  // u and v are the top-left corner of a sprite cell, in steps of 0.25 on a sheet of 4 x 4 cells.
  // vx, dy and dz are distances for each update, or for the first one alone under
  // MoveDisplaceOnce; a negative vx moves her against her facing. vy is a vertical speed that
  // gravity then wears down, while dy shifts her without touching the speed. rot is in degrees,
  // added or set depending on the flags.
  float u, v, vx, dy, dz, vy, rot;
  // n to back are the sets an attack press leads to with no direction, up, down, forward or back
  // held; in set 1 forward gives 11 and up gives 10. eff and snd start on a frame's first update.
  // dur is one less than the updates a frame lasts, and -1 holds it until something else switches,
  // in which case next is not read. Set 8 shows the count: frames 0 to 3 last 1 + 11 + 8 + 30 = 50
  // updates, so attack 4 is armed on the 51st.
  int32_t atk, n, up, down, forward, back, eff, snd, next, dur;
  // Multiplies the sprite's base size of 2.25, so 1.08 draws a square of 2.43. The bottom edge
  // stays at her position and the growth goes up and to the sides.
  float scale;
  // Flags belong to a frame and not to the whole set, so what she may do can change midway through
  // a move: the last frame of set 9 has none, while the four before it share one.
  int32_t flags;
};

// Within a set, fr runs from 0 without a gap, because NEXT steps to the following cell without
// checking that a row filled it. For the same reason the last row of a set must leave through SET
// or FR, or hold with dur -1 as set 1 does. fr has to stay below kMoveSetFrames, or the row would
// land in the next set's cells. Chains of attacks come from the cancel columns: up and attack in
// set 1 starts 10, whose frames 2 and 3 lead on to 18, 16, 13 or 12.
constexpr MoveRow kMoveRows[] = {
    // set  fr  sh      u      v      vx      dy  dz     vy   rot  atk   N   U   D   F   B  eff  snd    next  dur  scale    flags
    {  1,  0,  1,     0,     0,      0,      0,  0,     0,    0,  NO,  9, 10,  9, 11, 11,  NO,  NO,   NEXT,  -1,     1, 0x1000F},
    {  2,  0,  1, 0.25f,     0,      0,      0,  0,     0,    0,  NO,  9, 10,  9, 11, 11,  NO,  NO,   NEXT,   7,     1, 0x10007},
    {  2,  1,  1,  0.5f,     0,      0,      0,  0,     0,    0,  NO,  9, 10,  9, 11, 11,   0,   3,   NEXT,   7,     1,     0x7},
    {  2,  2,  1, 0.25f,     0,      0,      0,  0,     0,    0,  NO,  9, 10,  9, 11, 11,  NO,  NO,   NEXT,   7,     1,     0x7},
    {  2,  3,  1, 0.75f,     0,      0,      0,  0,     0,    0,  NO,  9, 10,  9, 11, 11,   0,   3,  FR(0),   7,     1,     0x7},
    {  3,  0,  1, 0.75f, 0.75f,      0,      0,  0, 0.15f,    0,  NO, 14, 15, 17, 14, 14,   2,   4,   NEXT,   0, 1.08f,  0x40A6},
    {  3,  1,  1, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, 14, 15, 17, 14, 14,  NO,  NO, SET(1),  -1, 1.08f,    0xA6},
    {  4,  0,  1, 0.75f, 0.75f,      0, -0.05f,  0,     0,    0,  NO, 14, 15, 17, 14, 14,   2,   4,   NEXT,   0, 1.08f,  0x40A6},
    {  4,  1,  1, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, 14, 15, 17, 14, 14,  NO,  NO, SET(1),  -1, 1.08f,    0xA6},
    {  5,  0,  1, 0.75f, 0.75f,      0,      0,  0, 0.15f,    0,  NO, 14, 15, 17, 14, 14,   3,   4,   NEXT,   0, 1.08f,  0x4086},
    {  5,  1,  1, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, 14, 15, 17, 14, 14,  NO,  NO, SET(1),  -1, 1.08f,    0x86},
    {  6,  0,  2, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1, 0x10000},
    {  6,  1,  2, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  11,   5,   NEXT,   0,     1, 0x10000},
    {  6,  2,  2, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  11,  NO, SET(1),   4,     1,    0x18},
    {  7,  0,  2, 0.75f,  0.5f,  0.16f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,   2,   5,   NEXT,   3, 0.95f, 0x10000},
    {  7,  1,  2, 0.75f,  0.5f,  0.04f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,   2,  NO,   NEXT,   3, 0.95f, 0x10000},
    {  7,  2,  2, 0.75f,  0.5f,  0.01f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,   2,  NO, SET(1),   7, 0.95f,     0x0},
    {  8,  0,  1, 0.75f, 0.75f,      0,      0,  0,  0.2f,    0,  NO, NO, NO, NO, NO, NO,   6,  22,   NEXT,   0, 1.08f, 0x14080},
    {  8,  1,  1, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,  10, 1.08f, 0x40080},
    {  8,  2,  2,  0.5f,     0,      0,      0,  0,     0,  -45,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   7,     1, 0x60080},
    {  8,  3,  2, 0.75f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,   4,  20,   NEXT,  29,     1, 0x48080},
    {  8,  4,  2, 0.75f,     0,      0,      0,  0,     0,    0,   4, NO, NO, NO, NO, NO,   5,  21,   NEXT,  29,     1,  0x8080},
    {  8,  5,  2, 0.75f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,  14,     1,  0x8480},
    {  8,  6,  2, 0.75f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),  -1,     1,   0x480},
    {  9,  0,  1,     0, 0.25f,   0.1f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   2,     1,    0x40},
    {  9,  1,  1, 0.25f, 0.25f,   0.1f,      0,  0,     0,    0,   0, NO, 10, NO, 11, NO,  NO,   9,   NEXT,   1,     1,    0x40},
    {  9,  2,  1,  0.5f, 0.25f,  0.35f,      0,  0,     0,    0,  NO, NO, 10, NO, 11, NO,  NO,  NO,   NEXT,   1,     1,    0x40},
    {  9,  3,  1, 0.75f, 0.25f,      0,      0,  0,     0,    0,  NO, NO, 10, NO, 11, NO,  NO,  NO,   NEXT,  10,     1,    0x40},
    {  9,  4,  1,     0,     0, -0.55f,      0,  0,     0,    0,  NO, NO, 10, NO, 11, NO,  NO,  NO, SET(1),   0,     1,     0x0},
    { 10,  0,  1,     0,  0.5f,   0.5f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   3,     1,    0x40},
    { 10,  1,  1, 0.25f,  0.5f,  0.04f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,   9,   NEXT,   2,     1,     0x0},
    { 10,  2,  1,  0.5f,  0.5f,  0.04f,      0,  0,     0,    0,   1, NO, 18, 16, 13, 12,  NO,  NO,   NEXT,   1,     1,     0x0},
    { 10,  3,  1, 0.75f,  0.5f,      0,      0,  0,     0,    0,  NO, NO, 18, 16, 13, 12,  NO,  NO,   NEXT,  19,     1,    0x60},
    { 10,  4,  1,     0,     0,  -0.7f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),   0,     1,     0x0},
    { 11,  0,  2,     0,     0,   0.4f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  10,   4,   NEXT,   0,     1,   0x140},
    { 11,  1,  2,     0,     0,   0.4f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,   1,  NO,   NEXT,   2,     1,   0x100},
    { 11,  2,  2, 0.25f,     0,   0.4f,      0,  0,     0,    0,   2, NO, 10, NO, NO, NO,   1,   9,   NEXT,   0,     1,   0x140},
    { 11,  3,  2, 0.25f,     0,   0.2f,      0,  0,     0,    0,  NO, NO, 10, NO, NO, NO,   1,  NO,   NEXT,   1,     1,   0x100},
    { 11,  4,  2, 0.25f,     0,      0,      0,  0,     0,    0,  NO, NO, 10, NO, NO, NO,  NO,  NO,   NEXT,  19,     1,     0x0},
    { 11,  5,  1,     0,     0,  -0.5f,      0,  0,     0,    0,  NO, NO, 10, NO, NO, NO,  NO,  NO, SET(1),   0,     1,     0x0},
    { 12,  0,  1, 0.75f, 0.75f,      0,      0,  0, 0.18f,    0,  NO, NO, NO, NO, NO, NO,   2,   4,   NEXT,   3, 1.08f, 0x10480},
    { 12,  1,  1, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   8, 1.08f,   0x480},
    { 12,  2,  1,     0, 0.75f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,   7,  NO,   NEXT,   2, 0.97f,   0x480},
    { 12,  3,  1,     0, 0.75f,      0,      0,  0,     0,  -20,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1, 0.97f, 0x20480},
    { 12,  4,  1, 0.25f, 0.75f,      0,      0,  0,     0,    0,   3, NO, NO, NO, NO, NO,  NO,  10,   NEXT,   0,     1, 0x10480},
    { 12,  5,  1, 0.25f, 0.75f,      0,      0,  0,     0,  -10,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1, 0x20480},
    { 12,  6,  1,  0.5f, 0.75f,      0,      0,  0,     0,  -30,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   2,     1, 0x20480},
    { 12,  7,  1, 0.25f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),  -1,     1, 0x10480},
    { 13,  0,  1, 0.75f, 0.75f,      0,      0,  0, 0.18f,    0,  NO, NO, NO, NO, NO, NO,   2,   4,   NEXT,   2, 1.08f,  0x4480},
    { 13,  1,  2,  0.5f,     0,      0,      0,  0,     0,   45,  NO, NO, NO, NO, NO, NO,  NO,  10,   NEXT,  12,     1, 0x20480},
    { 13,  2,  2,  0.5f, 0.75f,  0.25f,      0,  0,     0,    0,  10, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,  10,     1, 0x104C0},
    { 13,  3,  1, 0.75f, 0.75f,  -0.4f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),  -1, 1.08f,   0x4C0},
    { 14,  0,  2,  0.5f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1,   0x4C6},
    { 14,  1,  2,  0.5f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1,   0x4C6},
    { 14,  2,  2,  0.5f, 0.75f,   0.5f,      0,  0,     0,    0,  10, NO, NO, NO, NO, NO,  NO,   9,   NEXT,  10, 0.97f,   0x4C6},
    { 14,  3,  1, 0.75f, 0.75f,  -0.5f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),  -1,     1,   0x4C6},
    { 15,  0,  2,     0, 0.25f,      0,      0,  0, 0.16f,    0,  NO, NO, NO, NO, NO, NO,   3,   4,   NEXT,   3,     1,  0x4480},
    { 15,  1,  2,     0, 0.25f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   4,     1,   0x480},
    { 15,  2,  2, 0.25f, 0.25f,      0,   0.3f,  0,     0,    0,   5, NO, NO, NO, NO, NO,  NO,   9,   NEXT,   1,     1,   0x4C0},
    { 15,  3,  2,  0.5f, 0.25f,      0,      0,  0,     0,    0,  NO, 16, 18, 16, 13, 12,  NO,  NO,   NEXT,   0,     1,   0x480},
    { 15,  4,  2, 0.75f, 0.25f,      0,  -0.3f,  0,     0,    0,  NO, 16, 18, 16, 13, 12,  NO,  NO, SET(1),  -1,     1,   0x4C0},
    { 16,  0,  2, 0.75f,     0,      0,      0,  0, 0.18f,    0,  NO, NO, NO, NO, NO, NO,   3,   4,   NEXT,   7,     1,  0x4480},
    { 16,  1,  2,  0.5f,     0,      0,      0,  0,     0,   45,  NO, NO, NO, NO, NO, NO,  NO,  10,   NEXT,   5,     1, 0x20480},
    { 16,  2,  2,     0,  0.5f,      0,   0.4f,  0,     0,  190,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1, 0x20480},
    { 16,  3,  2,     0,  0.5f,      0,      0,  0,     0,   40,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1, 0x20480},
    { 16,  4,  2, 0.25f,  0.5f,      0,  -0.3f,  0,     0,    0,   6, NO, NO, NO, NO, NO,  13,  NO,   NEXT,   0,     1, 0x10480},
    { 16,  5,  2, 0.25f,  0.5f,      0,      0,  0,     0,   20,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1, 0x20480},
    { 16,  6,  2,  0.5f,  0.5f,      0,   0.2f,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1, 0x10480},
    { 16,  7,  2,  0.5f,  0.5f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),  -1,     1,   0x480},
    { 17,  0,  2,     0,  0.5f,      0,   0.4f,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   2,     1, 0x108C0},
    { 17,  1,  2,     0,  0.5f,      0,      0,  0,     0,   40,  NO, NO, NO, NO, NO, NO,  NO,   9,   NEXT,   1,     1, 0x20880},
    { 17,  2,  2, 0.25f,  0.5f,      0,  -0.4f,  0,     0, -110,   6, NO, NO, NO, NO, NO,  13,  NO,   NEXT,   0,     1, 0x20880},
    { 17,  3,  2, 0.25f,  0.5f,      0,      0,  0,     0,   40,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1, 0x20480},
    { 17,  4,  2,  0.5f,  0.5f,      0,   0.4f,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1, 0x10480},
    { 17,  5,  2,  0.5f,  0.5f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),  -1,     1,   0x480},
    { 18,  0,  2,  0.5f,     0,      0,      0,  0, 0.18f,    0,  NO, NO, NO, NO, NO, NO,   6,  22,   NEXT,   7,     1, 0x14480},
    { 18,  1,  2, 0.75f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   3,     1,   0x480},
    { 18,  2,  2,  0.5f,     0,      0,      0,  0,     0,  -45,  NO, NO, NO, NO, NO, NO,   7,  10,   NEXT,   5,     1, 0x20480},
    { 18,  3,  2,  0.5f,     0,      0,      0,  0,     0,  -45,   7, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1, 0x20480},
    { 18,  4,  2, 0.75f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,  14,     1,   0x480},
    { 18,  5,  1, 0.25f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, 20, 14, 14,  NO,  NO, SET(1),  -1,     1,   0x480},
    { 19,  0,  2,  0.5f,     0,  0.15f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,   4,   NEXT,   0,     1,   0x280},
    { 19,  1,  2,  0.5f,     0,  0.15f,      0,  0,  0.1f,    0,  NO, NO, NO, NO, NO, NO,   8,  22,   NEXT,   3,     1,  0x4280},
    { 19,  2,  2, 0.75f,     0,  0.15f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1,   0x280},
    { 19,  3,  2,  0.5f,     0,  0.15f,      0,  0,     0,   30,   8, NO, 22, 20, NO, 21,  NO,  NO,   NEXT,   0,     1, 0x20280},
    { 19,  4,  2,  0.5f,     0,  0.15f,      0,  0,     0,   30,  NO, NO, 22, 20, NO, 21,   9,   9,  FR(4),   7,     1, 0x20280},
    { 20,  0,  2,     0,  0.5f,      0,   0.5f,  0, 0.04f,    0,  NO, NO, NO, NO, NO, NO,  12,  NO,   NEXT,   0,     1, 0x14480},
    { 20,  1,  2,     0,  0.5f,      0,      0,  0,     0,   90,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1, 0x20480},
    { 20,  2,  2,     0,  0.5f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   8,     1,   0x480},
    { 20,  3,  2,     0,  0.5f,      0,      0,  0,     0,   40,  NO, NO, NO, NO, NO, NO,  NO,   9,   NEXT,   1,     1, 0x20480},
    { 20,  4,  2, 0.25f,  0.5f,      0,  -0.3f,  0,     0,    0,   6, NO, NO, NO, NO, NO,  13,  NO,   NEXT,   0,     1, 0x10480},
    { 20,  5,  2, 0.25f,  0.5f,      0,      0,  0,     0,   20,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1, 0x20480},
    { 20,  6,  2,  0.5f,  0.5f,      0,   0.2f,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1, 0x10480},
    { 20,  7,  2,  0.5f,  0.5f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),  -1,     1,   0x480},
    { 21,  0,  1, 0.75f, 0.75f,  0.04f,      0,  0, 0.18f,    0,  NO, NO, NO, NO, NO, NO,  12,   4,   NEXT,   0, 1.08f, 0x14280},
    { 21,  1,  1, 0.75f, 0.75f,  0.04f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,   2,  NO,   NEXT,   7, 1.08f,   0x280},
    { 21,  2,  1,     0, 0.75f,  0.04f,      0,  0,     0,  -40,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1, 0x20280},
    { 21,  3,  1, 0.25f, 0.75f,  0.04f,      0,  0,     0,    0,   9, NO, NO, NO, NO, NO,   7,  10,   NEXT,   2,     1, 0x10280},
    { 21,  4,  1,  0.5f, 0.75f,  0.04f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1,   0x280},
    { 21,  5,  1,  0.5f, 0.75f,  0.04f,      0,  0,     0,  -40,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   0,     1, 0x20280},
    { 21,  6,  1, 0.25f,     0,  0.04f,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO, SET(1),  -1,     1, 0x10280},
    { 22,  0,  1, 0.75f, 0.75f,      0,      0,  0, 0.18f,    0,  NO, NO, NO, NO, NO, NO,  12,  22,   NEXT,   0, 1.08f, 0x14480},
    { 22,  1,  1, 0.75f, 0.75f,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,   6,  NO,   NEXT,   6, 1.08f,   0x480},
    { 22,  2,  2, 0.75f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   3,     1,   0x480},
    { 22,  3,  2,  0.5f,     0,      0,      0,  0,     0,  -45,  NO, NO, NO, NO, NO, NO,   7,  10,   NEXT,   5,     1, 0x20480},
    { 22,  4,  2,  0.5f,     0,      0,      0,  0,     0,  -45,   7, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,   1,     1, 0x20480},
    { 22,  5,  2, 0.75f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, NO, NO, NO,  NO,  NO,   NEXT,  14,     1,   0x480},
    { 22,  6,  1, 0.25f,     0,      0,      0,  0,     0,    0,  NO, NO, NO, 20, 14, 14,  NO,  NO, SET(1),  -1,     1,   0x480},
};

// CancelIntoAttack adds kCancelBase back, so a target of 11 comes out as set 11 again. A target
// below kCancelBase would be stored as a negative number and read as no cancel; the lowest one
// used in the table is 9.
constexpr int32_t ActionCancel(int32_t target) { return target < 0 ? NO : target - kCancelBase; }

constexpr std::array<MoveFrame, kPlayerMoveSets * kMoveSetFrames> BuildMoves() {
  // Cells that no row fills keep this initial value, and nothing marks them as empty. That is why
  // MoveSetLength counts the rows and not the cells.
  std::array<MoveFrame, kPlayerMoveSets * kMoveSetFrames> moves{};
  for (const MoveRow& r : kMoveRows) {
    // The values follow the member order of MoveFrame, which differs from the columns: motion
    // comes before sheet, u and v. A column added to MoveRow needs its place here too. The sheet
    // loses one because player.textures starts at 0.
    moves[static_cast<size_t>(r.set * kMoveSetFrames + r.fr)] = MoveFrame{
        r.vx,        r.dy,       r.dz,         r.vy,          r.rot,         r.sheet - 1,        r.u,
        r.v,         r.atk,      ActionCancel(r.n),  ActionCancel(r.up),  ActionCancel(r.down), ActionCancel(r.forward), ActionCancel(r.back),
        r.eff,       r.snd,      r.next,       r.dur,         r.scale,       r.flags};
  }
  return moves;
}

}  // namespace

// player.frame points straight into this array, and the index is the same set * kMoveSetFrames +
// frame that BuildMoves writes to, so both sides must change together.
const std::array<MoveFrame, kPlayerMoveSets * kMoveSetFrames> PlayerMoves = BuildMoves();

// Hit sounds: 11 SLASH1, 12 SLASH2, 13 SLASH3, 14 SLASH4, 15 BLOW1.
const std::array<AttackDef, kPlayerAttackCount> PlayerAttacks = {{
    //  offset           radius damage active hitEffect hitSound push            flags
    {{0.4f, 1, 0},    0.8f,  10,     6,     0,       11,     {3, 3, 0},       0x1},    // 0
    {{0.4f, 1, 0},    0.8f,  15,     6,     0,       13,     {0, -5, 0},      0x4},    // 1
    {{0.4f, 1, 0},    0.8f,  10,     6,     0,       12,     {6, 0.5f, 0},    0x0},    // 2
    {{0.5f, 1, 0},    0.8f,  30,     4,     1,       15,     {-2, 0.5f, 0},   0x3C8},  // 3
    {{0, 1, 0},       15,    100,    1,     -1,      15,     {0, 0, 0},       0x501},  // 4: the bomber's blast
    {{0, 1.2f, 0},    1.2f,  15,     6,     0,       13,     {0, -5, 0},      0x4},    // 5
    {{0.2f, 0.5f, 0}, 1.4f,  30,     4,     1,       15,     {0, 4, 0},       0x310},  // 6
    {{0, 1, 0},       1.5f,  30,     6,     4,       14,     {0, -5, 0},      0x120},  // 7
    {{0, 1, 0},       1.5f,  30,     -1,    5,       14,     {0, 0, 0},       0x2},    // 8: until the set changes
    {{0, 1, 0},       1.5f,  30,     4,     1,       15,     {-2, 0.5f, 0},   0x3C8},  // 9
    {{0.5f, 1, 0},    0.8f,  30,     4,     6,       15,     {6, 0.5f, 0},    0x101},  // 10
}};

// Gives the number of frames in a set as its highest frame number plus one: 7 for set 8, whose
// rows run from 0 to 6, and 1 for set 1. A set number outside the table's range, or 0, gives 0.
int32_t MoveSetLength(int32_t set) {
  if (set <= 0 || set >= kPlayerMoveSets) return 0;
  int32_t length = 0;
  for (const MoveRow& r : kMoveRows) {
    // Taking the highest number, not counting matches, keeps the result right if rows are
    // reordered.
    if (r.set == set && r.fr + 1 > length) length = r.fr + 1;
  }
  return length;
}

}  // namespace nimbrel
