// The screens of the title scene and the pieces they share (inside the title only).
#pragma once

#include <cstdint>
#include <string>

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
void OptionsOpen();
void OptionsUpdate();
void OptionsClose();
// Set by the main menu when left or right is pressed on the system settings
// row: the config step then opens the options screen.
extern bool optionsScreenRequested;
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

// The help bar and its line (shared_widgets), and a help text typed into the line.
void CreateHelpBar();
void WriteHelpLine(TextId id);
// The version text (shared_widgets::kVersionText).
void CreateVersionText();

// The cursor pattern's colours: an item leaves to grey, the new one pulses.
void FadeToGrey(int widget);
void Pulse(int widget);

// Leaving the title scene: bits, leave frame, the veil and the sound.
void BeginLeave(bool startGame);
// While leaving: sets LeaveRequested on the 31st update after the choice. True
// while leaving.
bool LeaveCheck();

// Pieces of the settings screens' rows. A row's text widget is created at y 88
// and slides to its row; unselected rows fade in from transparent grey.
void CreateSlidingText(int w, float x, float y, const std::string& text, int frames, bool selected);  // CP932
void CreateSlidingText(int w, float x, float y, TextId text, int frames, bool selected);
void CreateFadingText(int w, float x, float y, TextId text, int frames);
// Cursor over 0..last: up and down both apply in one frame, each with its help
// line and sound. Returns the old cursor.
int StepSettingsCursor(int last, TextId (*help)(int));
void GoBackToMenu();

// The settings screens' shared exit: the config panel goes, the file is written
// and the result shown.
void ConfigPanelExit();
void SaveAndShowMessage();
// The message alone: saved, or the save failed.
void ShowSaveMessage(bool saved);

}  // namespace nimbrel
