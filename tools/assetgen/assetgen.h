// The free asset set, generated from code: pictures and glyph sheets (Cairo and
// Pango), meshes written as text X files, synthesised sound effects and music
// encoded with libvorbisenc. Every generator is a pure function of the code: no
// clock, no environment, fixed seeds, so the same build writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel::assetgen {

// One file of the set: its name inside an archive ("\2D\FONT01.PNG") or, for the
// music, its path under DATA ("BGM/000.OGG").
struct AssetFile {
  std::string name;
  std::vector<uint8_t> data;
};
using AssetList = std::vector<AssetFile>;

// A small deterministic generator for the art and the music (never the game's
// random generator, whose call order belongs to the game).
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }      // 0 .. 1
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  int Int(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo)); }  // lo .. hi - 1

 private:
  uint32_t state_;
};

// Image.pac, by area.
AssetList MakeFontSheets();
AssetList MakeCommonImage();
AssetList MakeTitleImages();
AssetList MakeInterfaceImages();
AssetList MakeEffectImages();
AssetList MakePlayerSheets();
AssetList MakeEnemySheet();
AssetList MakeEffectMeshes();
AssetList MakeStageSun();
AssetList MakeStageModels();
AssetList MakeStageTextures();
AssetList MakeEnglishWords();  // the English variants of the words inside pictures

// Pieces shared between the generators.
AssetList MakeSunMesh();  // \Stage\00\SUN.X

// SE.pac.
AssetList MakeSoundEffects();

// DATA/BGM: track n (0..6) as "BGM/00n.OGG" and its loop file.
AssetList MakeMusicTrack(int track);

// The desktop icon: DIR/hicolor/NxN/apps/nimbrel.png for each size and
// DIR/hicolor/scalable/apps/nimbrel.svg. False (with a message) on a failed write.
bool WriteIcons(const std::string& dir);

}  // namespace nimbrel::assetgen
