// Shared math: the one random generator, vectors and row-vector matrices
// (left-handed, v' = v * M), the sine table, colours, screen projection,
// eased interpolation and clamp-or-wrap steps.
#pragma once

#include <cstdint>

namespace nimbrel {

struct Vec3 {
  float x, y, z;
};

// 4x4 floats, rows of row vectors; m[0..2] are the object's local X, Y, Z axes,
// m[3] its position.
struct Matrix {
  float m[4][4];
};

// Random numbers: one state for the whole program.
void SeedRandom(uint32_t seed);
int32_t RandomInt(int32_t lo, int32_t hi);
float RandomFloat(float lo, float hi);
uint32_t RandomState();
void SetRandomState(uint32_t state);

// Vectors.
void Vec3Zero(Vec3* v);
Vec3* Vec3Set(Vec3* v, float x, float y, float z);
void Vec3Copy(Vec3* dst, const Vec3* src);
void Vec3Add(Vec3* out, const Vec3* a, const Vec3* b);
void Vec3Sub(Vec3* out, const Vec3* a, const Vec3* b);
void Vec3Scale(Vec3* out, const Vec3* v, float s);
void Vec3Cross(Vec3* out, const Vec3* a, const Vec3* b);
void Vec3Normalize(Vec3* out, const Vec3* v);  // a zero vector stays zero
float Vec3Dot(const Vec3* a, const Vec3* b);
float Vec3Length(const Vec3* v);
float Vec3Distance(const Vec3* a, const Vec3* b);
void Vec3Lerp(Vec3* out, const Vec3* a, const Vec3* b, float t);
void Vec3TransformPoint(Vec3* out, const Matrix* m, const Vec3* v);
void Vec3TransformNormal(Vec3* out, const Matrix* m, const Vec3* v);
void Approach(float* value, float target, float rate);
void Vec3ApproachBy(Vec3* v, const Vec3* a, const Vec3* b, float rate);
void QuadraticBSpline(Vec3* out, const Vec3* p0, const Vec3* p1, const Vec3* p2, float t);
float* Vec4Set(float* q, float a, float b, float c, float d);

// Matrices (the standard helpers of a left-handed row-vector library).
void MatrixIdentity(Matrix* out);
void MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);  // out = a * b; out may alias
bool MatrixInverse(Matrix* out, const Matrix* m);                    // false (out = identity) when singular
void MatrixRotationX(Matrix* out, float angle);
void MatrixRotationY(Matrix* out, float angle);
void MatrixRotationZ(Matrix* out, float angle);
void MatrixScaling(Matrix* out, float sx, float sy, float sz);
void MatrixTranslation(Matrix* out, float x, float y, float z);
void MatrixLookAtLH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up);
void MatrixTranspose(Matrix* out, const Matrix* m);
void RotateLocalX(Matrix* m, float angle);
void RotateLocalY(Matrix* m, float angle);
void RotateLocalZ(Matrix* m, float angle);

// Colours: 0xAARRGGBB.
uint32_t PackColor(int32_t r, int32_t g, int32_t b, int32_t a);
uint32_t PackColorF(float r, float g, float b, float a);
void UnpackColor(int32_t* r, int32_t* g, int32_t* b, int32_t* a, uint32_t argb);
void UnpackColorF(float out[4], uint32_t argb);  // red, green, blue, alpha, each 0..255

// The sine table: 16384 entries over one turn, built once at start-up.
constexpr int kSineTableSize = 16384;
void BuildSineTable();
extern float SineTable[kSineTableSize];
float SinDeg(float deg);
float CosDeg(float deg);

// Screen position on the 640x480 virtual screen of a world point, through the view
// and projection matrices last given to SetScreenProjection (the camera does).
void SetScreenProjection(const Matrix* view, const Matrix* projection);
void WorldToScreen(int32_t out[2], const Vec3* pos);

void BasisFromDirection(Matrix* m, int axis, const Vec3* dir);
void BasisFromDirectionAxis(Matrix* m, int row, int ref, const Vec3* dir);
void InterpolateVec3(Vec3* out, const Vec3* from, const Vec3* to, int32_t duration, int32_t curve, int32_t frame);
float PointSegmentDistance(const Vec3* p0, const Vec3* p1, const Vec3* q);
void StepInt(int32_t* value, int32_t lo, int32_t hi, int32_t delta, int32_t mode);
void StepFloat(float* value, float lo, float hi, float delta, int32_t mode);

}  // namespace nimbrel
