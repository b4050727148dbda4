// The screens of the title scene and the pieces they share (inside the title only).
#pragma once

#include <cstdint>

#include "files/texts.h"

namespace nimbrel {

// One screen: open (creates and animates widgets), update (input), close
// (animates its widgets away). Any step may be null.
struct ScreenSteps {
  void (*open)();
  void (*update)();
  void (*close)();
};
extern const ScreenSteps kScreenSteps[];

void SplashOpen();
void SplashUpdate();
void SplashClose();
void TitleScreenOpen();
void TitleScreenUpdate();
void MainMenuOpen();
void MainMenuUpdate();
void MainMenuClose();
void ConfigOpen();
void ConfigUpdate();
void StartDayOpen();
void StartDayUpdate();
void StartDayClose();
void ButtonSettingsOpen();
void ButtonSettingsUpdate();
void ButtonSettingsClose();
void SystemSettingsOpen();
void SystemSettingsUpdate();
void SystemSettingsClose();
void RankingOpen();
void RankingUpdate();
void RankingClose();

// The gate at the head of a screen's update: input is enabled from sceneFrame 10.
// True while input is enabled.
bool InputGate();
// A slot reads pressed, or pressed or repeating.
bool SlotPressed(int slot);
bool SlotPressedOrRepeat(int slot);
// A list's cursor step from up and down, pressed or repeating: -1, 1 or 0. Up
// wins when both are pressed.
int VerticalStep();
// The action's slot reads ButtonPressed.
bool ActionPressed(int action);

// Help bar (widgets 11 and 12) and the help line typed into 12.
void CreateHelpBar();
void WriteHelpLine(TextId id);
// The version text, widget 1.
void CreateVersionText();

// The cursor pattern's colours: an item leaves to grey, the new one pulses.
void FadeToGrey(int widget);
void Pulse(int widget);

// Leaving the title scene: bits, leave frame, the veil and the sound.
void BeginLeave(bool startGame);
// While leaving: sets LeaveRequested on the 31st update after the choice. True
// while leaving.
bool LeaveCheck();

// The settings screens' shared exit: the config panel goes, the file is written
// and the result shown.
void ConfigPanelExit();
void SaveAndShowMessage();

}  // namespace nimbrel
