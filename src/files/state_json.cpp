/*
 * Builds JSON text from the `settings` and `ranking` globals, showing the values as held and not
 * the clamped ones the Settings... getters return.
 */
#include "files/state_json.h"

#include <cmath>
#include <cstdio>

#include "files/ranking.h"
#include "files/settings.h"
#include "input/input.h"

namespace nimbrel {

namespace {

// The record is dumped as it is held; a value JSON cannot carry (a corrupt file's
// NaN or infinity) becomes null.
std::string JsonFloat(float v) {
  // JSON has no spelling for NaN or infinity, and printing either would make the whole dump
  // unparsable.
  if (!std::isfinite(v)) return "null";
  char text[32];
  // Nine significant digits are enough to get the same float back: 0.1f prints as 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

// Writes all ten rows, empty ones too, so an array index is the 0-based place; bit 1 of flags
// tells whether a row is used.
std::string TableJson(const RankingRow* rows) {
  std::string out = "[";
  for (int i = 0; i < RankingRows; ++i) {
    const RankingRow& r = rows[i];
    if (i) out += ", ";
    out += "{\"flags\":" + std::to_string(r.flags) + ", \"score\":" + std::to_string(r.record.score) +
           ", \"dayReached\":" + std::to_string(r.record.dayReached) +
           ", \"startDay\":" + std::to_string(r.record.startDay) + "}";
  }
  return out + "]";
}

}  // namespace

std::string SettingsStateJson() {
  std::string map = "[";
  for (int i = 0; i < GameActionCount; ++i) {
    if (i) map += ",";
    // The uint8_t is promoted to int here, so the slot prints as a number and not as a character.
    map += std::to_string(settings.buttonMap[i]);
  }
  map += "]";
  return "{\"difficulty\":" + std::to_string(settings.difficulty) +
         ", \"maxEndlessDay\":" + std::to_string(settings.maxEndlessDay) +
         ", \"musicVolume\":" + JsonFloat(settings.musicVolume) +
         ", \"effectVolume\":" + JsonFloat(settings.effectVolume) + ", \"buttonMap\":" + map +
         ", \"configFlags\":" + std::to_string(settings.configFlags) + "}";
}

std::string RankingStateJson() {
  return "{\"normal\":" + TableJson(ranking.normal) + ", \"endless\":" + TableJson(ranking.endless) + "}";
}

}  // namespace nimbrel
