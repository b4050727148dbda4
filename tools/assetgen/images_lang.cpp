// The words that other pictures carry in Japanese, written in English on a sheet
// of their own, which the game draws instead when it shows English.
#include <string>

#include "assetgen.h"
#include "draw.h"

namespace nimbrel::assetgen {

// WORDS_EN (256x128):
//   (0, 0), (64, 0), (128, 0), (192, 0)  64x64: "GA" "ME" "OV" "ER", the game-over
//       letters; the Japanese word's seven cells fly apart, the English one
//       takes the four either side of the middle in pairs
//   (192, 64, 64, 64)  blank, for the cells the English word leaves out
//   (0, 64, 64, 32)    "DAY", drawn before the day number in the HUD banner
AssetList MakeEnglishWords() {
  Canvas canvas(256, 128);
  cairo_t* cr = canvas.cr();
  const char* pairs[4] = {"GA", "ME", "OV", "ER"};
  for (int i = 0; i < 4; ++i) {
    // the game-over letters' own size, rim and colours, two to a cell
    DrawCaption(cr, pairs[i], 64.0 * i + 32, 32, 44, 50, 48, Hex(0xFFFFFF), Hex(0xFFF0C0), 11);
  }
  // the HUD's word after the day number, in its font and colours, as one word before it
  DrawTextFitted(cr, "DAY", kFontSans, 15, true, 32, 80, 40, 16, Hex(0xFFFFFF), Hex(0x102050), 3.0);
  AssetList out;
  out.push_back({"\\2D\\WORDS_EN.PNG", canvas.Png()});
  return out;
}

}  // namespace nimbrel::assetgen
