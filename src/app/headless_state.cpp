/*
 * Builds a one-line JSON report of the run and a digest for comparing runs. The report joins the
 * frame count, the scene and the table's sections, and ends with the digest.
 */
#include "app/headless_state.h"

#include <cstdio>

#include "app/shell.h"
#include "common/math.h"
#include "files/state_json.h"
#include "game/game.h"

namespace nimbrel {

namespace {

// The sections after "sceneFrame", in output order; each subsystem's section is
// one row.
struct StateSection {
  const char* name;
  std::string (*json)();
};

const StateSection kStateSections[] = {
    {"settings", SettingsStateJson},
    {"ranking", RankingStateJson},
};

}  // namespace

void StateHasher::AddBytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    // The FNV-1a step: xor, then multiply, wrapping at 64 bits. Swapping the two, or the order of
    // the bytes, gives another hash.
    hash_ ^= p[i];
    hash_ *= 0x100000001b3ull;
  }
}

// Covers only the random state and the scene frame, so a difference in settings or ranking alone
// doesn't change it.
uint64_t StateDigest() {
  StateHasher h;
  h.Add(RandomState());
  h.Add(sceneFrame);
  return h.value();
}

std::string DigestHex(uint64_t digest) {
  // Sixteen digits and the terminator; 255 prints as 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

std::string SceneName(int32_t sceneCode) {
  switch (sceneCode) {
    case SceneGame: return "game";
    case SceneTitle: return "title";
    case SceneQuit: return "quit";
    default: return std::to_string(sceneCode);
  }
}

std::string StateJson(uint32_t frames) {
  std::string out = "{\"frames\":" + std::to_string(frames);
  out += ",\"scene\":\"" + SceneName(SceneCode) + "\"";
  out += ",\"sceneFrame\":" + std::to_string(sceneFrame);
  for (const StateSection& section : kStateSections) {
    out += ",\"";
    out += section.name;
    // Inserted unquoted and unescaped, so each section must return a complete JSON value.
    out += "\":" + section.json();
  }
  out += ",\"digest\":\"" + DigestHex(StateDigest()) + "\"}";
  return out;
}

}  // namespace nimbrel
