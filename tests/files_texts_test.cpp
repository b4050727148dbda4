// The interface texts: both languages complete, the English ones drawable with
// the font's half-width glyphs inside their boxes, formats that take the same
// arguments, one word for each glossary term, the first start's language, and
// widgets that show the language of the moment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "files/texts.h"
#include "files/options.h"
#include "global_records.h"
#include "platform/null/recording_device.h"
#include "platform/platform.h"
#include "render/device.h"
#include "render/font.h"
#include "render/texture.h"
#include "scratch_folder.h"
#include "title/title.h"
#include "title/widget_slots.h"

namespace nimbrel {
namespace {

// Counts rows per id: an id without a row is absent from the map, and a duplicated one has a count
// above 1.
std::map<int, int> RowsPerId(Language language) {
  size_t count = 0;
  const TextRow* rows = TextTable(language, &count);
  std::map<int, int> seen;
  for (size_t i = 0; i < count; ++i) ++seen[static_cast<int>(rows[i].id)];
  return seen;
}

// Gives the first box with this id, as a pointer into the table itself, or null when there is
// none.
const TextBox* BoxOf(TextId id) {
  size_t count = 0;
  const TextBox* boxes = TextBoxes(&count);
  for (size_t i = 0; i < count; ++i) {
    if (boxes[i].id == id) return &boxes[i];
  }
  return nullptr;
}

// The conversions of a format, in order ("%4d", "%s", ...).
std::vector<std::string> Conversions(const std::string& format) {
  std::vector<std::string> out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Only digits and '-' are passed over, and the next character is taken as the conversion.
    // "%4d/%s" gives "%4d" and "%s".
    size_t j = i + 1;
    while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '-')) ++j;
    // A '%' with nothing after it but flags or digits is dropped.
    if (j < format.size()) out.push_back(format.substr(i, j - i + 1));
    // Moves past the conversion character, so the second '%' of "%%" does not start another
    // conversion.
    i = j;
  }
  return out;
}

// The widest a format can get: every "%Nd" as N nines (or `wideDigits` without
// a width), "%s" as nothing (the texts' %s are prefixes measured on their own).
std::string Widest(const std::string& format, int wideDigits) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    size_t j = i + 1;
    int width = 0;
    while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '-')) {
      // The '-' is skipped without touching the width, so "%-12d" goes 1, then 12.
      if (std::isdigit(static_cast<unsigned char>(format[j]))) width = width * 10 + (format[j] - '0');
      ++j;
    }
    if (j >= format.size()) break;
    // With wideDigits 2, "%4d/%d" becomes "9999/99".
    if (format[j] == 'd') out += std::string(width > 0 ? width : wideDigits, '9');
    if (format[j] == '%') out += '%';
    i = j;
  }
  return out;
}

TEST(Texts, EveryTextHasBothLanguagesOnceAndADrawnOneABox) {
  const std::map<int, int> ja = RowsPerId(Language::Japanese), en = RowsPerId(Language::English);
  std::string missing;
  for (int i = 0; i < kTextCount; ++i) {
    const TextId id = static_cast<TextId>(i);
    // count is asked first because at() throws for an id that has no row. Collecting the gaps in
    // one string lets a single failure list them all.
    if (ja.count(i) != 1 || ja.at(i) != 1) missing += " ja:" + std::to_string(i);
    if (en.count(i) != 1 || en.at(i) != 1) missing += " en:" + std::to_string(i);
    if (!BoxOf(id)) missing += " box:" + std::to_string(i);
  }
  EXPECT_EQ(missing, "") << "text ids without exactly one row (or without a box)";
  // The loop looks only at ids below kTextCount; the map sizes catch rows whose id lies outside
  // that range.
  EXPECT_EQ(ja.size(), static_cast<size_t>(kTextCount));
  EXPECT_EQ(en.size(), static_cast<size_t>(kTextCount));
}

TEST(Texts, EnglishUsesTheHalfWidthGlyphsAndFitsItsBox) {
  for (int i = 0; i < kTextCount; ++i) {
    const TextId id = static_cast<TextId>(i);
    const TextBox* box = BoxOf(id);
    // A missing box is reported by the test above, so here it is just passed over, as is a width
    // of 0, which marks a text with no box to fit.
    if (!box || box->width == 0) continue;  // message boxes
    const std::string en = TxUtf8(id, Language::English);
    SCOPED_TRACE(en);
    for (unsigned char c : en) {
      int sheet, cell;
      // The order of the conditions matters: sheet is read only after FindGlyph has succeeded, and
      // bytes from 0x80 up are refused without a lookup. Sheet 0 holds the half-width glyphs.
      const bool drawable = c == ' ' || c == '\n' || (c < 0x80 && FindGlyph(c, &sheet, &cell) && sheet == 0);
      EXPECT_TRUE(drawable) << "no half-width glyph for '" << c << "'";
    }
    // The filled-in format is measured, not the raw one, since "%d" is two characters but can
    // print more digits than that.
    const std::string widest = Widest(en, box->wideDigits);
    std::istringstream lines(widest);
    int lineCount = 0;
    // Each line is measured alone, because the box limits the width of a line and, separately, the
    // number of lines.
    for (std::string line; std::getline(lines, line);) {
      ++lineCount;
      EXPECT_LE(MeasureText(Sjis(line).c_str(), box->scale), box->width) << line;
    }
    EXPECT_LE(lineCount, box->lines);
  }
}

TEST(Texts, BothLanguagesTakeTheSameArgumentsAndUseTheGlossary) {
  for (int i = 0; i < kTextCount; ++i) {
    const TextId id = static_cast<TextId>(i);
    const std::string ja = TxUtf8(id, Language::Japanese), en = TxUtf8(id, Language::English);
    SCOPED_TRACE(ja);
    // Arguments are passed by position, so the order must match as well as the set. Widths count
    // too: "%4d" against "%d" fails.
    EXPECT_EQ(Conversions(en), Conversions(ja));
    // Only the English text is lowered, so the glossary's English terms must be lower case to be
    // found.
    std::string lower = en;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const GlossaryTerm& term : kGlossary) {
      // The check runs one way: a Japanese term demands its English word, but the English word may
      // appear without it.
      if (ja.find(term.ja) != std::string::npos) {
        EXPECT_NE(lower.find(term.en), std::string::npos) << term.name << ": " << en;
      }
    }
  }
}

TEST(Texts, JapaneseAndEnglishAreConvertedOnceAndChosenByTheCurrentLanguage) {
  // The options are process-wide and this test has no GlobalRecords to restore them, so the old
  // language is put back at the end. The checks between are EXPECTs, which do not return early and
  // skip that.
  const Language old = options.language;
  options.language = Language::Japanese;
  EXPECT_EQ(Tx(TextId::MenuStart), Sjis("はじめる"));
  // The address is kept to show that a later call, made under another language, returns the same
  // stored string and not a new conversion.
  const std::string* first = &Tx(TextId::MenuStart);
  options.language = Language::English;
  EXPECT_EQ(Tx(TextId::MenuStart), "Start");
  EXPECT_EQ(&Tx(TextId::MenuStart, Language::Japanese), first);
  // Where English keeps the Japanese centre or right edge; Japanese stays put.
  EXPECT_EQ(PlaceText(TextId::MenuStart, 408, TextAlign::Left), 408);
  // The Japanese text is 64 wide and the English 50, so centring moves the start by 7, from 408 to
  // 415.
  EXPECT_EQ(PlaceText(TextId::MenuStart, 408, TextAlign::Centre), 408 + (64 - 50) / 2);
  // Right alignment keeps the edge at 500 + 112 = 612, so a 50-wide English text starts at 562.
  EXPECT_EQ(PlaceText(TextId::SaveDone, 500, TextAlign::Right), 500 + 112 - 50);
  options.language = Language::Japanese;
  EXPECT_EQ(PlaceText(TextId::MenuStart, 408, TextAlign::Centre), 408);
  options.language = old;
}

TEST(Texts, AWidgetShowsTheLanguageOfTheMomentItIsDrawnIn) {
  GlobalRecords keep;
  RecordingDevice device;
  platform.device = &device;
  ASSERT_EQ(CreateRenderDevice(&device, false), 1);
  // A stand-in glyph sheet, so every character draws one quad.
  Texture* sheet = CreateRenderTexture(512, 512);
  ASSERT_NE(sheet, nullptr);
  // Both sheets are set because Japanese and English glyphs come from different ones.
  fontSheets[0] = fontSheets[1] = sheet;
  options.language = Language::Japanese;
  ClearWidgets();
  WidgetCreate(main_menu_widgets::kFirstItem, 408, 238);
  // The widget is given the id and not a string; that is what lets the later draws follow a
  // language change without setting the text again.
  WidgetSetText(main_menu_widgets::kFirstItem, 0.0f, TextId::MenuStart);
  auto glyphsDrawn = [&] {
    // The log is cleared first so the count covers one draw alone.
    device.ClearLog();
    DrawWidgets();
    return device.Draws().size();
  };
  EXPECT_EQ(glyphsDrawn(), 4u);  // は じ め る
  options.language = Language::English;
  EXPECT_EQ(glyphsDrawn(), 5u);  // S t a r t
  // A plain text stays as it was written.
  WidgetSetText(main_menu_widgets::kFirstItem, 0.0f, Sjis("はじめる"));
  // The language is still English here, so four quads mean the given string was drawn.
  EXPECT_EQ(glyphsDrawn(), 4u);
  ClearWidgets();
  // The texture is freed while the device it was created on is still set up.
  FreeTexture(sheet);
  ReleaseRenderDevice();
}

// The first variable that is set and not empty decides, even when it names no Japanese locale: "C"
// in LC_ALL gives English although LANG says ja_JP. Anything other than Japanese ends in English.
TEST(Texts, FirstStartTakesTheLanguageFromTheLocaleVariablesInOrder) {
  struct Case {
    const char *language, *lcAll, *lcMessages, *lang;
    Language expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", Language::Japanese},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", Language::English},
      {nullptr, nullptr, nullptr, nullptr, Language::English},
      {"", "", "", "ja", Language::Japanese},                        // empty values are skipped
      {"ja:en", "en_US.UTF-8", nullptr, nullptr, Language::Japanese},  // LANGUAGE first
      {nullptr, "C", nullptr, "ja_JP.UTF-8", Language::English},       // LC_ALL before LANG
      {nullptr, nullptr, "ja_JP.eucJP", "en_GB.UTF-8", Language::Japanese},
      {nullptr, nullptr, nullptr, "fr_FR.UTF-8", Language::English},
  };
  for (const Case& c : cases) {
    // A null lang cannot be streamed as text, hence the "-".
    SCOPED_TRACE(c.lang ? c.lang : "-");
    EXPECT_EQ(LanguageFromLocale(c.language, c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

TEST(Texts, TheFirstStartStoresItsLanguageAndTheCommandLineOverridesForOneRun) {
  namespace fs = std::filesystem;
  GlobalRecords keep;
  ScratchFolder scratch("lang", ScratchFolder::Enter::Yes);
  fs::create_directory("DATA");
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved;
  for (const char* n : names) {
    // Copied into a std::string before the unset, since the pointer from getenv may not outlive a
    // change to the environment. Variables that were not set get no entry.
    if (const char* v = getenv(n)) saved[n] = v;
    unsetenv(n);
  }

  setenv("LANG", "ja_JP.UTF-8", 1);
  // Options are loaded before the language is chosen, because the choice applies only when no
  // language has been stored yet.
  LoadOptions();
  ChooseFirstLanguage();
  EXPECT_EQ(options.language, Language::Japanese);
  // Reads the file itself, as the global alone would not show that the choice was written.
  std::ifstream in(OptionsPath);
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_NE(stored.str().find("language = ja"), std::string::npos) << stored.str();

  // Later starts keep the stored choice whatever the environment says...
  setenv("LANG", "en_US.UTF-8", 1);
  LoadOptions();
  ChooseFirstLanguage();
  EXPECT_EQ(options.language, Language::Japanese);
  // ...unless the command line asks, which is not written.
  SetLanguageOverride(Language::English);
  LoadOptions();
  EXPECT_EQ(options.language, Language::English);
  // With the override gone, a reload gives Japanese again, which shows that English never reached
  // the file.
  SetLanguageOverride(std::nullopt);
  LoadOptions();
  EXPECT_EQ(options.language, Language::Japanese);

  // LANG is cleared first, so it ends up unset if it was unset before the test; the loop then
  // restores the variables that had values.
  unsetenv("LANG");
  for (const auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
}

}  // namespace
}  // namespace nimbrel
