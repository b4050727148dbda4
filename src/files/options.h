// The player's own options, kept apart from config.dat (whose 76-byte record
// stays as it is) in a small text file of `key = value` lines beside it.
// Nothing here feeds the game state: the same seed and input play the same game
// whatever the options say.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fs/data_folders.h"  // OptionsPath

namespace nimbrel {

enum class Language { Japanese, English };
enum class ScaleFilter { Smooth, SharpFit, SharpInteger };  // linear, nearest to fit, whole multiples
enum class Renderer { Auto, Gl, Gles };

struct Options {
  bool languageChosen = false;  // false until the player (or the first start) picks one
  Language language = Language::Japanese;
  ScaleFilter scaleFilter = ScaleFilter::Smooth;
  bool vsync = true;
  int internalScale = 1;  // the picture is drawn at this multiple of 640x480 (1..4)
  bool autoPause = true;  // pause a battle when the window loses the focus
  bool rumble = true;
  Renderer renderer = Renderer::Auto;
};

extern Options options;

// Reads `text` over the defaults. Blank lines and lines starting with '#' are
// skipped; an unknown key or a bad value leaves that option at its default and
// adds one line to `problems` (when given).
Options ParseOptions(const std::string& text, std::vector<std::string>* problems);
std::string FormatOptions(const Options& o);

// Sets one option by its file key ("vsync", "on"); false, leaving `o` as it was,
// for an unknown key or a bad value.
bool ApplyOption(Options& o, const std::string& key, const std::string& value);

// Loads OptionsPath into `options` (a missing file means defaults; every problem
// goes to stderr, one line each). SaveOptions writes it atomically; false when
// the old file was left as it was.
void LoadOptions();
bool SaveOptions();
// Takes the options as the file gave them, before the command line changed
// `options` for this run: SaveOptions then writes the file's value of every
// option the command line set, unless the player has changed it since.
void KeepCommandLineOptionsForThisRun(const Options& fromFile);

// The language of a first start, from the locale variables as the C library
// reads them: the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set and
// not empty; "ja..." gives Japanese, anything else (or none) English.
Language LanguageFromLocale(const char* language, const char* lcAll, const char* lcMessages, const char* lang);
Language LanguageFromEnvironment();
// A language from the command line: LoadOptions puts it over the file's for this
// run; it is not written unless the options are saved while it is shown.
void SetLanguageOverride(std::optional<Language> language);
// On a first start (no language stored) takes the language from the environment
// and stores it, so later starts keep it whatever the environment says.
void ChooseFirstLanguage();

// Value spellings, shared with the command line.
bool ParseLanguage(const std::string& s, Language& out);    // "ja" | "en"
bool ParseScaleFilter(const std::string& s, ScaleFilter& out);  // "smooth" | "sharp" | "integer"
bool ParseRenderer(const std::string& s, Renderer& out);    // "auto" | "gl" | "gles"
const char* LanguageName(Language l);
const char* ScaleFilterName(ScaleFilter f);
const char* RendererName(Renderer r);

}  // namespace nimbrel
