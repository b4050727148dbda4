// Ray tests against a model's own triangles: the nearest front face within the
// distance, shared edges inclusive, the distance going in and coming out.
#include <gtest/gtest.h>

#include <vector>

#include "render/model.h"

namespace nimbrel {
namespace {

// A 2 x 2 floor square at height y made of two triangles that share the diagonal
// from (0, y, 0) to (2, y, 2); facing up unless flipped.
void AddFloor(Model& m, float y, bool flipped = false) {
  const uint16_t base = static_cast<uint16_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {{0, y, 0}, {0, y, 2}, {2, y, 2}, {2, y, 0}});
  const uint16_t up[6] = {0, 1, 2, 0, 2, 3};
  const uint16_t down[6] = {0, 2, 1, 0, 3, 2};
  for (uint16_t i : flipped ? down : up) m.indices.push_back(static_cast<uint16_t>(base + i));
}

struct Ray {
  int32_t hit;
  Vec3 point;
  float distance;
};

Ray Cast(const Model& m, Vec3 origin, Vec3 direction, float distance) {
  Ray r{0, {-1, -1, -1}, distance};
  r.hit = RayHitModel(&m, &r.point, &origin, &direction, &r.distance);
  return r;
}

TEST(ModelRay, DownwardRaysFindTheFloor) {
  Model floor{};
  AddFloor(floor, 0.5f);
  const Vec3 down{0, -1, 0};
  const struct {
    const char* what;
    Vec3 origin;
    int32_t hit;
  } cases[] = {
      {"inside a triangle", {1.5f, 3, 0.5f}, 1},
      {"on the shared diagonal", {1, 3, 1}, 1},
      {"on the outer edge", {0, 3, 1}, 1},
      {"on a corner", {2, 3, 2}, 1},
      {"outside the square", {2.1f, 3, 1}, 0},
      {"below the floor", {1, 0, 1}, 0},
  };
  for (const auto& c : cases) {
    const Ray r = Cast(floor, c.origin, down, 10000.0f);
    EXPECT_EQ(r.hit, c.hit) << c.what;
    if (c.hit) {
      EXPECT_FLOAT_EQ(r.point.y, 0.5f) << c.what;
      EXPECT_FLOAT_EQ(r.point.x, c.origin.x) << c.what;
      EXPECT_FLOAT_EQ(r.distance, 2.5f) << c.what;
    } else {
      EXPECT_FLOAT_EQ(r.distance, 1000000.0f) << c.what;
      EXPECT_FLOAT_EQ(r.point.x, -1.0f) << c.what;  // untouched without a hit
    }
  }
}

TEST(ModelRay, FacesTurnedAwayAreSkipped) {
  Model m{};
  AddFloor(m, 0.0f, true);
  EXPECT_EQ(Cast(m, {1, 3, 0.5f}, {0, -1, 0}, 10000.0f).hit, 0);
  // From below the same faces look at the ray.
  EXPECT_EQ(Cast(m, {1, -3, 0.5f}, {0, 1, 0}, 10000.0f).hit, 1);
}

TEST(ModelRay, TheNearestHitWinsAndTheDistanceLimitsByCentroid) {
  Model m{};
  AddFloor(m, 0.0f);
  AddFloor(m, 2.0f);
  Ray r = Cast(m, {1.5f, 5, 0.5f}, {0, -1, 0}, 10000.0f);
  EXPECT_EQ(r.hit, 1);
  EXPECT_FLOAT_EQ(r.point.y, 2.0f);
  EXPECT_FLOAT_EQ(r.distance, 3.0f);
  // The faces are dropped when their centroids lie beyond the distance, even
  // when the hit point itself would be closer.
  r = Cast(m, {1.5f, 5, 0.5f}, {0, -1, 0}, 3.0f);
  EXPECT_EQ(r.hit, 0);
  EXPECT_FLOAT_EQ(r.distance, 1000000.0f);
  r = Cast(m, {1.5f, 5, 0.5f}, {0, -1, 0}, 3.5f);
  EXPECT_EQ(r.hit, 1);
  EXPECT_FLOAT_EQ(r.point.y, 2.0f);
  // Hits behind the origin do not count.
  EXPECT_EQ(Cast(m, {1.5f, -1, 0.5f}, {0, -1, 0}, 10000.0f).hit, 0);
}

TEST(ModelRay, WorksInMeshCoordinatesIgnoringTheWorldMatrix) {
  Model m{};
  AddFloor(m, 0.0f);
  MatrixTranslation(&m.world, 100, 100, 100);
  EXPECT_EQ(Cast(m, {1, 1, 1}, {0, -1, 0}, 10000.0f).hit, 1);
  // Corrupt indices are skipped, not read.
  m.indices.push_back(500);
  m.indices.push_back(0);
  m.indices.push_back(1);
  EXPECT_EQ(Cast(m, {1, 1, 1}, {0, -1, 0}, 10000.0f).hit, 1);
}

}  // namespace
}  // namespace nimbrel
