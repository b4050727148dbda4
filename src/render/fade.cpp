#include "render/fade.h"

namespace nimbrel {

ScreenFade screenFade;

void ResetScreenFade() { screenFade = ScreenFade{}; }
void FreeScreenFade() {}
void StartScreenFade(uint32_t, int, int, int, float, float, int32_t, int32_t) {}
void UpdateScreenFade() {}
void DrawScreenFade(int) {}

}  // namespace nimbrel
