// Minimal scene until the title scene lands.
#pragma once

namespace nimbrel {

void TitleInit();
void TitleUpdate();
void TitleDraw();
void TitleTeardown();

}  // namespace nimbrel
