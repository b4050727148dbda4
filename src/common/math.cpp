/*
 * Holds three pieces of program-wide state beside otherwise stateless arithmetic: the random
 * state, the sine table, and the view and projection pair used for screen positions.
 * BuildSineTable has to run before SinDeg or CosDeg give useful values, and WorldToScreen answers
 * for the matrices last stored. None of this state is locked, so threads must not change it while
 * others use it. Functions that combine vectors or matrices finish computing before they store,
 * which lets an output be one of the inputs; the local rotations depend on that.
 */
#include "common/math.h"

#include <cmath>
#include <cstring>

namespace nimbrel {

namespace {
uint32_t randomState = 1;
// Identity until SetScreenProjection is first called, so WorldToScreen has defined matrices from
// the start.
Matrix screenView{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
Matrix screenProjection{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// A linear congruential step that wraps modulo 2^32. Only the upper 16 bits are returned, as the
// low bits of such a generator repeat quickly. From state 1 the new state is 2745024 and the
// result 41.
inline uint32_t NextRandom() {
  randomState = randomState * 214013u + 2531011u;
  return randomState >> 16;
}
}  // namespace

float SineTable[kSineTableSize];

// Seed 0 is replaced by 1, so both seeds give the same sequence.
void SeedRandom(uint32_t seed) { randomState = seed == 0 ? 1 : seed; }
uint32_t RandomState() { return randomState; }
// Stores the state unchanged, zero included, so a value saved from RandomState resumes the
// sequence exactly.
void SetRandomState(uint32_t state) { randomState = state; }

// Scales a 16-bit draw to the span, so `hi` itself is not returned: for 10 and 20 the largest draw
// gives (10 * 65535) >> 16 = 9, hence 19. The product fits 32 bits only for spans up to 65537. One
// draw is used even when lo equals hi, which keeps the sequence in step.
int32_t RandomInt(int32_t lo, int32_t hi) {
  uint32_t r = NextRandom();
  uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
  return static_cast<int32_t>(static_cast<uint32_t>(lo) + ((span * r) >> 16));
}

float RandomFloat(float lo, float hi) {
  uint32_t r = NextRandom();
  // The constant is 1/65536, which brings the draw into 0 up to just under 1.
  return lo + (hi - lo) * static_cast<float>(r) * 1.52587890625e-05f;
}

void Vec3Zero(Vec3* v) { v->x = v->y = v->z = 0.0f; }
Vec3* Vec3Set(Vec3* v, float x, float y, float z) {
  v->x = x;
  v->y = y;
  v->z = z;
  return v;
}
void Vec3Copy(Vec3* dst, const Vec3* src) { *dst = *src; }
void Vec3Add(Vec3* out, const Vec3* a, const Vec3* b) { *out = {a->x + b->x, a->y + b->y, a->z + b->z}; }
void Vec3Sub(Vec3* out, const Vec3* a, const Vec3* b) { *out = {a->x - b->x, a->y - b->y, a->z - b->z}; }
void Vec3Scale(Vec3* out, const Vec3* v, float s) { *out = {v->x * s, v->y * s, v->z * s}; }
void Vec3Cross(Vec3* out, const Vec3* a, const Vec3* b) {
  // Goes through a local because each component needs the others' old values if `out` is also an
  // input.
  Vec3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  *out = r;
}
float Vec3Dot(const Vec3* a, const Vec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
float Vec3Length(const Vec3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }
void Vec3Normalize(Vec3* out, const Vec3* v) {
  float len = Vec3Length(v);
  // Avoids dividing by zero. The basis and look-at functions therefore get zero axes, not NaN,
  // from parallel inputs.
  if (len == 0.0f) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  float inv = 1.0f / len;
  *out = {v->x * inv, v->y * inv, v->z * inv};
}
float Vec3Distance(const Vec3* a, const Vec3* b) {
  Vec3 d;
  Vec3Sub(&d, a, b);
  return Vec3Length(&d);
}
// The weight belongs to `a`: t = 1 gives `a` and t = 0 gives `b`. InterpolateVec3 relies on this
// direction when it passes the share still left of the start point.
void Vec3Lerp(Vec3* out, const Vec3* a, const Vec3* b, float t) {
  *out = {b->x + (a->x - b->x) * t, b->y + (a->y - b->y) * t, b->z + (a->z - b->z) * t};
}
void Vec3TransformPoint(Vec3* out, const Matrix* m, const Vec3* v) {
  const auto& M = m->m;
  Vec3 r{v->x * M[0][0] + v->y * M[1][0] + v->z * M[2][0] + M[3][0],
         v->x * M[0][1] + v->y * M[1][1] + v->z * M[2][1] + M[3][1],
         v->x * M[0][2] + v->y * M[1][2] + v->z * M[2][2] + M[3][2]};
  *out = r;
}
// Leaves out the translation row, so directions turn and scale but do not move. The result is not
// renormalized.
void Vec3TransformNormal(Vec3* out, const Matrix* m, const Vec3* v) {
  const auto& M = m->m;
  Vec3 r{v->x * M[0][0] + v->y * M[1][0] + v->z * M[2][0],
         v->x * M[0][1] + v->y * M[1][1] + v->z * M[2][1],
         v->x * M[0][2] + v->y * M[1][2] + v->z * M[2][2]};
  *out = r;
}
// Closes the fraction `rate` of the gap: from 10 towards 0 at 0.25 gives 7.5, then 5.625. A rate
// of 1 lands on the target at once.
void Approach(float* value, float target, float rate) { *value = *value - (*value - target) * rate; }
// Moves `v` by a fraction of the gap between two other points; passing `v` as `a` makes it the
// vector form of Approach.
void Vec3ApproachBy(Vec3* v, const Vec3* a, const Vec3* b, float rate) {
  Vec3 r{v->x - (a->x - b->x) * rate, v->y - (a->y - b->y) * rate, v->z - (a->z - b->z) * rate};
  *v = r;
}
// The weights add up to 1 for every t. At t = 0 they are 0.5, 0.5, 0, the midpoint of p0 and p1,
// and at t = 1 the midpoint of p1 and p2, so consecutive pieces that share two points join
// smoothly.
void QuadraticBSpline(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2, float t) {
  float w0 = (1.0f - t) * (1.0f - t) / 2.0f;
  float w1 = t * (1.0f - t) + 0.5f;
  float w2 = t * t / 2.0f;
  Vec3 r{w0 * p0->x + w1 * p1->x + w2 * p2->x, w0 * p0->y + w1 * p1->y + w2 * p2->y,
         w0 * p0->z + w1 * p1->z + w2 * p2->z};
  *out = r;
}
float* Vec4Set(float* q, float a, float b, float c, float d) {
  q[0] = a;
  q[1] = b;
  q[2] = c;
  q[3] = d;
  return q;
}

void MatrixIdentity(Matrix* out) {
  std::memset(out, 0, sizeof(Matrix));
  out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1.0f;
}
void MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
}
bool MatrixInverse(Matrix* out, const Matrix* src) {
  // Gauss-Jordan elimination with partial pivoting, in double.
  double a[4][8];
  // The left half starts as the source and the right half as identity. The row steps that turn the
  // left into identity turn the right into the inverse.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = src->m[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int p = c;
    // Taking the largest remaining value in the column as pivot keeps rounding errors small and
    // avoids a zero pivot where another row can serve.
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    // Only an exact zero counts as singular; a nearly singular matrix is still inverted, with
    // large values.
    if (a[p][c] == 0.0) {
      MatrixIdentity(out);
      return false;
    }
    if (p != c)
      for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
    double inv = 1.0 / a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      double f = a[r][c];
      if (f == 0.0) continue;
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(a[i][j + 4]);
  return true;
}
// Angles are in radians. With row vectors, a quarter turn here carries Y to Z; the Y rotation
// carries Z to X and the Z rotation X to Y.
void MatrixRotationX(Matrix* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  MatrixIdentity(out);
  out->m[1][1] = c;
  out->m[1][2] = s;
  out->m[2][1] = -s;
  out->m[2][2] = c;
}
void MatrixRotationY(Matrix* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  MatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][2] = -s;
  out->m[2][0] = s;
  out->m[2][2] = c;
}
void MatrixRotationZ(Matrix* out, float angle) {
  float s = std::sin(angle), c = std::cos(angle);
  MatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][1] = s;
  out->m[1][0] = -s;
  out->m[1][1] = c;
}
void MatrixScaling(Matrix* out, float sx, float sy, float sz) {
  MatrixIdentity(out);
  out->m[0][0] = sx;
  out->m[1][1] = sy;
  out->m[2][2] = sz;
}
void MatrixTranslation(Matrix* out, float x, float y, float z) {
  MatrixIdentity(out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
}
// Builds a view matrix: the camera axes go into the columns, which inverts the rotation, and the
// last row moves the eye to the origin. `up` must not be parallel to the viewing direction, or the
// side axes become zero.
void MatrixLookAtLH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up) {
  Vec3 zaxis, xaxis, yaxis, d;
  Vec3Sub(&d, at, eye);
  Vec3Normalize(&zaxis, &d);
  Vec3Cross(&d, up, &zaxis);
  Vec3Normalize(&xaxis, &d);
  Vec3Cross(&yaxis, &zaxis, &xaxis);
  MatrixIdentity(out);
  out->m[0][0] = xaxis.x;
  out->m[1][0] = xaxis.y;
  out->m[2][0] = xaxis.z;
  out->m[0][1] = yaxis.x;
  out->m[1][1] = yaxis.y;
  out->m[2][1] = yaxis.z;
  out->m[0][2] = zaxis.x;
  out->m[1][2] = zaxis.y;
  out->m[2][2] = zaxis.z;
  // The eye is projected onto each axis since the translation is applied after the rotation.
  out->m[3][0] = -Vec3Dot(&xaxis, eye);
  out->m[3][1] = -Vec3Dot(&yaxis, eye);
  out->m[3][2] = -Vec3Dot(&zaxis, eye);
}
void MatrixTranspose(Matrix* out, const Matrix* src) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = src->m[j][i];
  *out = r;
}
// The rotation is the left factor, so it acts before `m`, about the object's own axis. The
// position row of `m` stays as it was.
void RotateLocalX(Matrix* m, float angle) {
  Matrix r;
  MatrixRotationX(&r, angle);
  MatrixMultiply(m, &r, m);
}
void RotateLocalY(Matrix* m, float angle) {
  Matrix r;
  MatrixRotationY(&r, angle);
  MatrixMultiply(m, &r, m);
}
void RotateLocalZ(Matrix* m, float angle) {
  Matrix r;
  MatrixRotationZ(&r, angle);
  MatrixMultiply(m, &r, m);
}

uint32_t PackColor(int32_t r, int32_t g, int32_t b, int32_t a) {
  // Alpha needs no mask because the shift by 24 already drops its higher bits.
  return (static_cast<uint32_t>(a) << 24) | ((static_cast<uint32_t>(r) & 255u) << 16) |
         ((static_cast<uint32_t>(g) & 255u) << 8) | (static_cast<uint32_t>(b) & 255u);
}
uint32_t PackColorF(float r, float g, float b, float a) {
  // Truncate toward zero; out-of-range values keep only their low 8 bits.
  auto t = [](float f) { return static_cast<int32_t>(static_cast<int64_t>(f)); };
  return PackColor(t(r), t(g), t(b), t(a));
}
void UnpackColor(int32_t* r, int32_t* g, int32_t* b, int32_t* a, uint32_t argb) {
  *a = static_cast<int32_t>((argb >> 24) & 255u);
  *r = static_cast<int32_t>((argb >> 16) & 255u);
  *g = static_cast<int32_t>((argb >> 8) & 255u);
  *b = static_cast<int32_t>(argb & 255u);
}
void UnpackColorF(float out[4], uint32_t argb) {
  out[0] = static_cast<float>((argb >> 16) & 255u);
  out[1] = static_cast<float>((argb >> 8) & 255u);
  out[2] = static_cast<float>(argb & 255u);
  out[3] = static_cast<float>((argb >> 24) & 255u);
}

void BuildSineTable() {
  for (int i = 0; i < kSineTableSize; ++i) {
    // 360 / 16384 degrees for each entry, then converted to radians.
    float deg = static_cast<float>(i) * 0.02197265625f;
    SineTable[i] = static_cast<float>(std::sin(static_cast<double>(deg * 0.017453292f)));
  }
  // Entry 8192 is 180 degrees, where a rounded pi gives a tiny nonzero sine; storing zero makes it
  // exact.
  SineTable[8192] = 0.0f;
}

namespace {
// Converts to 65536 units a turn, then rounds to the nearest of 16384 steps: 90 degrees becomes
// 16384, and (16384 + 2) >> 2 is 4096.
inline int SineIndex(float deg) {
  int32_t n = static_cast<int32_t>(deg * 182.04445f);
  return (n + 2) >> 2;
}
}  // namespace

// The mask wraps whole turns and negative angles: -90 degrees gives index -4096, which becomes
// 12288, the entry for 270.
float SinDeg(float deg) { return SineTable[SineIndex(deg) & 0x3FFF]; }
// Cosine is sine a quarter turn ahead, which is 4096 entries.
float CosDeg(float deg) { return SineTable[(SineIndex(deg) + 4096) & 0x3FFF]; }

// Copies both matrices, so later changes to the caller's own do not reach WorldToScreen until this
// is called again.
void SetScreenProjection(const Matrix* view, const Matrix* projection) {
  screenView = *view;
  screenProjection = *projection;
}

namespace {
// Truncation toward zero that stays defined for a point on the eye plane (w = 0)
// or an unset projection: NaN gives 0, huge values saturate.
int32_t TruncToInt(float f) {
  // Only NaN differs from itself. The limits below keep the cast within int32_t, since an
  // out-of-range conversion is undefined.
  if (!(f == f)) return 0;
  if (f >= 1.0e9f) return 1000000000;
  if (f <= -1.0e9f) return -1000000000;
  return static_cast<int32_t>(f);
}
}  // namespace

void WorldToScreen(int32_t out[2], const Vec3* pos) {
  float v[4] = {pos->x, pos->y, pos->z, 1.0f};
  float a[4], c[4];
  for (int j = 0; j < 4; ++j)
    a[j] = v[0] * screenView.m[0][j] + v[1] * screenView.m[1][j] + v[2] * screenView.m[2][j] +
           v[3] * screenView.m[3][j];
  for (int j = 0; j < 4; ++j)
    c[j] = a[0] * screenProjection.m[0][j] + a[1] * screenProjection.m[1][j] + a[2] * screenProjection.m[2][j] +
           a[3] * screenProjection.m[3][j];
  // After the divide by w, -1..1 spans the screen, and y is flipped because screen rows grow
  // downwards. For x/w = y/w = 0.5 the result is 320 + 160 = 480 and 240 - 120 = 120.
  out[0] = 320 - TruncToInt(-320.0f * c[0] / c[3]);
  out[1] = 240 - TruncToInt(240.0f * c[1] / c[3]);
}

// Completes a set of axes around `dir`, which goes unchanged into row `axis` and should have unit
// length. Only the upper 3x3 part is written; the position row and last column keep their
// contents.
void BasisFromDirection(Matrix* m, int axis, const Vec3* dir) {
  // A nearly vertical direction switches the helper from Y to X, as a cross product with an almost
  // parallel vector has no reliable direction.
  Vec3 h = std::fabs(static_cast<double>(dir->y)) > 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  Vec3 side, c, t;
  Vec3Cross(&t, &h, dir);
  Vec3Normalize(&side, &t);
  Vec3Cross(&t, &side, dir);
  Vec3Normalize(&c, &t);
  Vec3 rows[3];
  if (axis == 0) {
    rows[0] = *dir;
    rows[1] = side;
    rows[2] = {-c.x, -c.y, -c.z};
  } else if (axis == 1) {
    rows[0] = c;
    rows[1] = *dir;
    rows[2] = side;
  } else {
    rows[0] = side;
    rows[1] = c;
    rows[2] = *dir;
  }
  for (int i = 0; i < 3; ++i) {
    m->m[i][0] = rows[i].x;
    m->m[i][1] = rows[i].y;
    m->m[i][2] = rows[i].z;
  }
}

// Here the caller picks the helper axis with `ref`. If `dir` is parallel to it, the other two rows
// come out zero. A row outside 0..2 leaves the matrix untouched.
void BasisFromDirectionAxis(Matrix* m, int row, int ref, const Vec3* dir) {
  if (row < 0 || row > 2) return;
  Vec3 h = ref == 0 ? Vec3{1, 0, 0} : ref == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
  Vec3 s1, s2, t;
  Vec3Cross(&t, dir, &h);
  Vec3Normalize(&s1, &t);
  Vec3Cross(&t, &s1, dir);
  Vec3Normalize(&s2, &t);
  Vec3 rows[3];
  if (row == 0) {
    rows[0] = *dir;
    rows[1] = s2;
    rows[2] = s1;
  } else if (row == 1) {
    rows[0] = s1;
    rows[1] = *dir;
    rows[2] = s2;
  } else {
    rows[0] = s2;
    rows[1] = s1;
    rows[2] = *dir;
  }
  for (int i = 0; i < 3; ++i) {
    m->m[i][0] = rows[i].x;
    m->m[i][1] = rows[i].y;
    m->m[i][2] = rows[i].z;
  }
}

void InterpolateVec3(Vec3* out, const Vec3* from, const Vec3* to, int32_t n, int32_t curve, int32_t t) {
  if (t < 0) {
    *out = *from;
    return;
  }
  // Together with the test above this guarantees 0 <= t < n, so n is positive in the divisions
  // below.
  if (t >= n) {
    *out = *to;
    return;
  }
  float p = static_cast<float>(t) / static_cast<float>(n);
  float q = static_cast<float>(n - t) / static_cast<float>(n);
  float e;
  // `e` is the share of the start point still left. Curves -1 to -3 start fast and settle; -4 to
  // -6 start slowly and speed up. Halfway through, -1 leaves 0.25 and -4 leaves 0.75.
  switch (curve) {
    case 0: e = q; break;
    case -1: e = q * q; break;
    case -2: e = q * q * q * q; break;
    case -3: { float q2 = q * q, q4 = q2 * q2; e = q4 * q4; } break;
    case -4: e = 1.0f - p * p; break;
    case -5: e = 1.0f - p * p * p * p; break;
    case -6: { float p2 = p * p, p4 = p2 * p2; e = 1.0f - p4 * p4; } break;
    default: {
      // Accelerate for T frames, cruise, brake for the last T frames.
      int32_t T = curve;
      int32_t half = n >> 1;
      // Scales the acceleration so the pieces meet, for T from 1 to half of n. With n = 10 and T =
      // 2 it is 2 * 8 = 16, so `a` is 1/32 of the way: frame 2 is at 4/32 = 1/8 and frame 8 at
      // 7/8, on both sides of each switch.
      float denom = static_cast<float>(T) * static_cast<float>(2 * half - T);
      Vec3 mid{(from->x + to->x) / 2.0f, (from->y + to->y) / 2.0f, (from->z + to->z) / 2.0f};
      Vec3 a{((to->x - from->x) / 2.0f) / denom, ((to->y - from->y) / 2.0f) / denom,
             ((to->z - from->z) / 2.0f) / denom};
      if (t < T) {
        float tt = static_cast<float>(t) * static_cast<float>(t);
        *out = {from->x + a.x * tt, from->y + a.y * tt, from->z + a.z * tt};
      } else if (t < n - T) {
        float k = static_cast<float>(2 * T);
        float d = static_cast<float>(t - half);
        *out = {mid.x + (k * a.x) * d, mid.y + (k * a.y) * d, mid.z + (k * a.z) * d};
      } else {
        float r = static_cast<float>(n - t);
        float rr = r * r;
        *out = {to->x - a.x * rr, to->y - a.y * rr, to->z - a.z * rr};
      }
      return;
    }
  }
  Vec3Lerp(out, from, to, e);
}

float PointSegmentDistance(const Vec3* p0, const Vec3* p1, const Vec3* q) {
  Vec3 d, w;
  Vec3Sub(&d, p1, p0);
  Vec3Sub(&w, q, p0);
  float dd = Vec3Dot(&d, &d);
  if (dd == 0.0f) return Vec3Length(&w);  // a zero-length segment is its point
  float s = Vec3Dot(&w, &d) / dd;
  // The nearest point of the line lies outside the segment, so -100 is returned in place of a
  // distance; callers must test for a negative result. For a segment from x = 0 to 10, a point at
  // x = 12 gives s = 1.2.
  if (s < 0.0f || s > 1.0f) return -100.0f;
  Vec3 r{d.x * s - w.x, d.y * s - w.y, d.z * s - w.z};
  return Vec3Length(&r);
}

// Mode 1 wraps to the opposite limit, other modes stop at the limit passed. Wrapping drops the
// excess: in 0..3, both 3 + 1 and 3 + 2 become 0.
void StepInt(int32_t* value, int32_t lo, int32_t hi, int32_t delta, int32_t mode) {
  *value += delta;
  if (*value < lo) {
    if (mode == 1) {
      *value = hi;
      return;
    }
    *value = lo;
  }
  if (*value > hi) *value = mode == 1 ? lo : hi;
}

void StepFloat(float* value, float lo, float hi, float delta, int32_t mode) {
  *value += delta;
  if (*value < lo) {
    if (mode == 1) {
      *value = hi;
      return;
    }
    *value = lo;
  }
  if (*value > hi) *value = mode == 1 ? lo : hi;
}

}  // namespace nimbrel
