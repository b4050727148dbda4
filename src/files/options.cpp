/*
 * Reads, checks and writes the player's options as text and holds the live set in `options`.
 * LoadOptions parses the file over the defaults, and FormatOptions writes with the same spelling
 * tables the parser reads, so a saved file loads back. Values meant for one run stay apart from
 * the stored ones: the language override is laid over `options` after each load, and the
 * remembered command-line values let SaveOptions put the file's own back. LoadOptions drops those
 * remembered values, so KeepCommandLineOptionsForThisRun has to come after it.
 */
#include "files/options.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "fs/file_system.h"
#include "platform/platform.h"

namespace nimbrel {

Options options;

namespace {

struct Spelling {
  const char* name;
  int value;
};

constexpr Spelling kLanguages[] = {{"ja", int(Language::Japanese)}, {"en", int(Language::English)}};
constexpr Spelling kFilters[] = {{"smooth", int(ScaleFilter::Smooth)},
                                 {"sharp", int(ScaleFilter::SharpFit)},
                                 {"integer", int(ScaleFilter::SharpInteger)}};
constexpr Spelling kRenderers[] = {{"auto", int(Renderer::Auto)}, {"gl", int(Renderer::Gl)}, {"gles", int(Renderer::Gles)}};

// Matches the exact spelling, case included, so "GL" is not "gl". `out` is written only on a
// match, which is why the callers read their uninitialised `v` only after true.
template <size_t N>
bool Lookup(const Spelling (&table)[N], const std::string& s, int& out) {
  for (const Spelling& row : table) {
    if (s == row.name) {
      out = row.value;
      return true;
    }
  }
  return false;
}

template <size_t N>
const char* NameOf(const Spelling (&table)[N], int value) {
  for (const Spelling& row : table) {
    if (row.value == value) return row.name;
  }
  // A value outside the table gets the first spelling, so the result is never null and the parser
  // can read it back.
  return table[0].name;
}

bool ParseSwitch(const std::string& s, bool& out) {
  // The comma operator stores the value first and then yields true; on any other spelling `out` is
  // left alone.
  if (s == "on") return out = true, true;
  if (s == "off") return out = false, true;
  return false;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Applies one `key = value`; false when the key is unknown or the value bad.
bool Apply(Options& o, const std::string& key, const std::string& value, bool& knownKey) {
  // Set up front so that a false return tells the two failures apart: still true means a bad
  // value, false an unknown key.
  knownKey = true;
  if (key == "language") {
    if (!ParseLanguage(value, o.language)) return false;
    o.languageChosen = true;
    return true;
  }
  if (key == "scale-filter") return ParseScaleFilter(value, o.scaleFilter);
  if (key == "vsync") return ParseSwitch(value, o.vsync);
  if (key == "internal-scale") {
    // Exactly one digit from 1 to 4: "3" gives '3' - '0' = 3, while "0", "5", "02" and an empty
    // value are refused.
    if (value.size() != 1 || value[0] < '1' || value[0] > '4') return false;
    o.internalScale = value[0] - '0';
    return true;
  }
  if (key == "auto-pause") return ParseSwitch(value, o.autoPause);
  if (key == "rumble") return ParseSwitch(value, o.rumble);
  if (key == "renderer") return ParseRenderer(value, o.renderer);
  knownKey = false;
  return false;
}

}  // namespace

bool ParseLanguage(const std::string& s, Language& out) {
  int v;
  if (!Lookup(kLanguages, s, v)) return false;
  out = Language(v);
  return true;
}
bool ParseScaleFilter(const std::string& s, ScaleFilter& out) {
  int v;
  if (!Lookup(kFilters, s, v)) return false;
  out = ScaleFilter(v);
  return true;
}
bool ParseRenderer(const std::string& s, Renderer& out) {
  int v;
  if (!Lookup(kRenderers, s, v)) return false;
  out = Renderer(v);
  return true;
}
const char* LanguageName(Language l) { return NameOf(kLanguages, int(l)); }
const char* ScaleFilterName(ScaleFilter f) { return NameOf(kFilters, int(f)); }
const char* RendererName(Renderer r) { return NameOf(kRenderers, int(r)); }

bool ApplyOption(Options& o, const std::string& key, const std::string& value) {
  Options changed = o;
  bool knownKey = false;
  if (!Apply(changed, key, value, knownKey)) return false;
  o = changed;
  return true;
}

Options ParseOptions(const std::string& text, std::vector<std::string>* problems) {
  Options o;
  size_t lineNo = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    // Without a final newline `end` is text.size(), so `pos` passes the end and the loop stops.
    pos = end + 1;
    ++lineNo;
    // Skipped lines are already counted, so a reported number matches the file. '#' counts only at
    // the start of a line: "vsync = on # x" has the bad value "on # x".
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    std::string key = Trim(line.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : Trim(line.substr(eq + 1));
    Options before = o;
    bool knownKey = false;
    if (eq != std::string::npos && Apply(o, key, value, knownKey)) continue;
    o = before;  // a bad value leaves the option as it was
    if (problems) {
      std::string where = "line " + std::to_string(lineNo) + ": ";
      if (eq == std::string::npos) {
        problems->push_back(where + "not a \"key = value\" line, ignored");
      } else if (!knownKey) {
        problems->push_back(where + "unknown option \"" + key + "\", ignored");
      } else {
        problems->push_back(where + "bad value \"" + value + "\" for " + key + ", the default is used");
      }
    }
  }
  return o;
}

std::string FormatOptions(const Options& o) {
  std::string s = "# Nimbrel options (config.dat keeps the original settings)\n";
  // Left out until a language is chosen: reading the line back would set languageChosen, and
  // ChooseFirstLanguage would then do nothing.
  if (o.languageChosen) s += std::string("language = ") + LanguageName(o.language) + "\n";
  s += std::string("scale-filter = ") + ScaleFilterName(o.scaleFilter) + "\n";
  s += std::string("vsync = ") + (o.vsync ? "on" : "off") + "\n";
  s += "internal-scale = " + std::to_string(o.internalScale) + "\n";
  s += std::string("auto-pause = ") + (o.autoPause ? "on" : "off") + "\n";
  s += std::string("rumble = ") + (o.rumble ? "on" : "off") + "\n";
  s += std::string("renderer = ") + RendererName(o.renderer) + "\n";
  return s;
}

namespace {
// Kept outside `options` because LoadOptions resets those and has to lay the override on again.
std::optional<Language> languageOverride;
// The file's options and this run's command-line values, while any differ.
std::optional<std::pair<Options, Options>> runOnly;
void ApplyLanguageOverride() {
  if (languageOverride) options.language = *languageOverride;
}
}  // namespace

Language LanguageFromLocale(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {language, lcAll, lcMessages, lang}) {
    if (!value || !*value) continue;
    // Only the first two letters decide: "ja_JP.UTF-8" gives Japanese and "C" English. The second
    // is read only after a 'j', so the test stays within the string.
    return value[0] == 'j' && value[1] == 'a' ? Language::Japanese : Language::English;
  }
  return Language::English;
}

Language LanguageFromEnvironment() {
  return LanguageFromLocale(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                            std::getenv("LANG"));
}

void SetLanguageOverride(std::optional<Language> language) {
  languageOverride = language;
  ApplyLanguageOverride();
}

void ChooseFirstLanguage() {
  if (options.languageChosen) return;
  options.language = LanguageFromEnvironment();
  options.languageChosen = true;
  if (!SaveOptions()) DebugOutput(std::string(OptionsPath) + ": the language chosen at this first start is not stored");
  // Laid on after the save, so the file gets the environment's language and not the override.
  ApplyLanguageOverride();
}

void LoadOptions() {
  // Its destructor runs at each return below, when `options` has its final value, so the override
  // also holds for a missing or unreadable file.
  struct Override {
    ~Override() { ApplyLanguageOverride(); }
  } applyOnEveryReturn;
  options = Options{};
  runOnly.reset();
  std::vector<uint8_t> bytes;
  if (!FileExists(OptionsPath)) return;
  // A text file of a few lines; anything far larger is not ours.
  constexpr size_t kMaxBytes = 64 * 1024;
  if (!ReadWholeFile(OptionsPath, bytes) || bytes.size() > kMaxBytes) {
    DebugOutput(std::string(OptionsPath) + ": cannot be read as an options file, the defaults are used");
    return;
  }
  std::vector<std::string> problems;
  options = ParseOptions(std::string(bytes.begin(), bytes.end()), &problems);
  for (const std::string& p : problems) DebugOutput(std::string(OptionsPath) + " " + p);
}

void KeepCommandLineOptionsForThisRun(const Options& fromFile) { runOnly.emplace(fromFile, options); }

bool SaveOptions() {
  Options out = options;
  if (runOnly) {
    // Named references, not a structured binding: clang 14 cannot capture one.
    const Options& fromFile = runOnly->first;
    const Options& givenForRun = runOnly->second;
    // A field still equal to the command-line value goes back to the file's. With internal-scale 1
    // in the file and 3 for the run, an untouched 3 is saved as 1, but a later change to 2 is
    // saved as 2.
    auto keep = [&](auto Options::*field) {
      if (out.*field == givenForRun.*field) out.*field = fromFile.*field;
    };
    keep(&Options::scaleFilter);
    keep(&Options::vsync);
    keep(&Options::internalScale);
    keep(&Options::autoPause);
    keep(&Options::rumble);
    keep(&Options::renderer);
  }
  std::string text = FormatOptions(out);
  return WriteWholeFileAtomic(OptionsPath, text.data(), text.size());
}

}  // namespace nimbrel
