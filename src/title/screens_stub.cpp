/*
 * Gives title screens empty open, update and close steps, so a screen run through them creates no
 * widgets, changes no menu state and never asks for another screen.
 */
#include "title/screens.h"
namespace nimbrel {
void SplashOpen() {}
void SplashUpdate() {}
void SplashClose() {}
void TitleScreenOpen() {}
void TitleScreenUpdate() {}
void MainMenuOpen() {}
void MainMenuUpdate() {}
void MainMenuClose() {}
void ConfigOpen() {}
void ConfigUpdate() {}
void StartDayOpen() {}
void StartDayUpdate() {}
void StartDayClose() {}
void ButtonSettingsOpen() {}
void ButtonSettingsUpdate() {}
void ButtonSettingsClose() {}
void SystemSettingsOpen() {}
void SystemSettingsUpdate() {}
void SystemSettingsClose() {}
void RankingOpen() {}
void RankingUpdate() {}
void RankingClose() {}
void ConfigPanelExit() {}
void SaveAndShowMessage() {}
}
