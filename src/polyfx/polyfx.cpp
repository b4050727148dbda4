#include "polyfx/polyfx.h"

namespace nimbrel {

RingEffect ringEffects[kRingSlots];
DiscEffect discEffects[kDiscSlots];
TrailEffect trailEffects[kTrailSlots];
LensEffect lensEffects[kLensSlots];

void SpawnRing(const RingParams&) {}
void SpawnDisc(const DiscParams&) {}
void SpawnTrail(const TrailParams&) {}
void SpawnLens(const LensParams&) {}
void ClearPolyEffects() {}
void UpdatePolyEffects() {}
void DrawEffects(int32_t) {}

RingParams RingSetParams(RingSet, const Vec3&) { return RingParams{}; }
DiscParams DiscSetParams(DiscSet, const Vec3&) { return DiscParams{}; }
TrailParams TrailSetParams(TrailSet, const Vec3&, float) { return TrailParams{}; }
LensParams LensSetParams(const Vec3&) { return LensParams{}; }
void SpawnRingSet(RingSet, const Vec3&) {}
void SpawnDiscSet(DiscSet, const Vec3&) {}
void SpawnRingR3(const Vec3&, float, uint32_t) {}
void SpawnRingR14(const Vec3&, float) {}
uint32_t DrawTrailTailT1() { return 0; }
uint32_t DrawTrailTailT2T3() { return 0; }
void SpawnTrailSet(TrailSet, const Vec3&, float) {}
void SpawnTrailT1(const Vec3&, uint32_t, float) {}
void SpawnTrailsT2T3(const Vec3&, uint32_t, float, float) {}
void SpawnTrailsT4T8(const Vec3&, float) {}
void SpawnTrailsT9T10(const Vec3&, float) {}
void SpawnTrailsT11T12(const Vec3&, float) {}
void SpawnTrailsT13T14(const Vec3&) {}
void SpawnLensSet(const Vec3&) {}

}  // namespace nimbrel
