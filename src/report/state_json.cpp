/*
 * Turns the global records into one JSON object for the report. StateJson writes the frame count
 * and the scene, then walks kStateSections and calls the function of each row, and ends with the
 * optional video section and the digest. Each section builds an object of its own and returns it
 * as finished text, which the outer object takes in through Raw.
 */
#include "report/state_json.h"

#include "app/shell.h"
#include "files/ranking.h"
#include "files/settings.h"
#include "game/game.h"
#include "input/input.h"
#include "player/player.h"
#include "report/digest.h"
#include "report/json_writer.h"
#include "title/title.h"

namespace nimbrel {

namespace {

// {"screen":N,"cursor":N,"valueA":N}
std::string TitleSection() {
  // The short separator applies to this section; the others keep the default one with a space.
  return JsonObject(",")
      .Int("screen", menuState.currentScreen)
      .Int("cursor", menuState.cursor)
      .Int("valueA", menuState.valueA)
      .Close();
}

// {"phase":"...", "phaseTimer":N, "day":N, "endless":B, "flowerLife":N, "flowerLifeMax":N,
//  "liveEnemies":N, "score":N, "kills":N, "maxCombo":N, "maxChain":N, "playFrames":N,
//  "player":{"x":F, "y":F, "move":N, "bomberGauge":F, "invincible":B}, "gameDigest":"..."}
// The game section also carries the digest of the game's own part: everything
// but the camera (which keeps gliding while paused) and the pause panel.
std::string GameSection() {
  // Score, kills and the other totals come from gameRecord, not from dayRecord.
  const GameState& g = gameState;
  const ScoreRecord& r = g.gameRecord;
  // Built ahead of the outer object because Raw takes a nested object only as finished text.
  const std::string heroine = JsonObject()
                                  .Float("x", player.position.x)
                                  .Float("y", player.position.y)
                                  .Int("move", player.move)
                                  .Float("bomberGauge", player.bomberGauge)
                                  .Bool("invincible", (player.flags & PlayerInvincible) != 0)
                                  .Close();
  // The digest goes in as a string: many JSON readers hold numbers as doubles, which cannot carry
  // all 64 bits.
  return JsonObject()
      .String("phase", GamePhaseName(g.phase))
      .Int("phaseTimer", g.phaseTimer)
      .Int("day", g.day)
      .Bool("endless", (RunFlags & RunEndless) != 0)
      .Int("flowerLife", g.flowerLife)
      .Int("flowerLifeMax", g.flowerLifeMax)
      .Int("liveEnemies", g.liveEnemies)
      .Int("score", r.score)
      .Int("kills", r.kills)
      .Int("maxCombo", r.maxCombo)
      .Int("maxChain", r.maxChain)
      .Int("playFrames", r.playFrames)
      .Raw("player", heroine)
      .String("gameDigest", DigestHex(GameDigest()))
      .Close();
}

// The pointer must lead to at least RankingRows rows; all of them are written, in table order.
std::string RankingTable(const RankingRow* rows) {
  JsonArray table;
  for (int i = 0; i < RankingRows; ++i) {
    const RankingRow& r = rows[i];
    table.Raw(JsonObject()
                  .Int("flags", r.flags)
                  .Int("score", r.record.score)
                  .Int("dayReached", r.record.dayReached)
                  .Int("startDay", r.record.startDay)
                  .Close());
  }
  return table.Close();
}

// The sections after "sceneFrame", in output order; each subsystem's section is
// one row.
struct StateSection {
  const char* name;
  // Takes no arguments: a section reads its values from the globals.
  std::string (*json)();
};

// The order of the rows is the order of the output. A new section needs only its function and a
// row here.
const StateSection kStateSections[] = {
    {"title", TitleSection},
    {"game", GameSection},
    {"settings", SettingsStateJson},
    {"ranking", RankingStateJson},
};

}  // namespace

// The records are dumped as they are held: a corrupt file's NaN becomes null.
std::string SettingsStateJson() {
  // The place in the list is the action number, so the entries must stay in index order.
  JsonArray map(",");
  for (int i = 0; i < GameActionCount; ++i) map.Int(settings.buttonMap[i]);
  return JsonObject()
      .Int("difficulty", settings.difficulty)
      .Int("maxEndlessDay", settings.maxEndlessDay)
      .Float("musicVolume", settings.musicVolume)
      .Float("effectVolume", settings.effectVolume)
      .Raw("buttonMap", map.Close())
      .Int("configFlags", settings.configFlags)
      .Close();
}

std::string RankingStateJson() {
  return JsonObject().Raw("normal", RankingTable(ranking.normal)).Raw("endless", RankingTable(ranking.endless)).Close();
}

std::string SceneName(int32_t sceneCode) {
  switch (sceneCode) {
    case SceneGame: return "game";
    case SceneTitle: return "title";
    case SceneQuit: return "quit";
    default: return std::to_string(sceneCode);
  }
}

std::string GamePhaseName(int32_t phase) {
  // Indexed by the phase number, so the order must follow the phase values: 2 gives "Battle",
  // while 7 or -1 falls outside and is returned as a number.
  static const char* const kNames[] = {"Opening", "DayIntro", "Battle", "DayResults",
                                       "AllClear", "GameOver", "EndlessFinale"};
  if (phase >= 0 && phase < static_cast<int32_t>(sizeof kNames / sizeof kNames[0])) return kNames[phase];
  return std::to_string(phase);
}

std::string StateJson(uint32_t frames, const std::string& videoJson) {
  JsonObject out(",");
  out.Int("frames", frames).String("scene", SceneName(SceneCode)).Int("sceneFrame", sceneFrame);
  // Section texts and videoJson are inserted unchecked, so each must already be valid JSON.
  for (const StateSection& section : kStateSections) out.Raw(section.name, section.json());
  if (!videoJson.empty()) out.Raw("video", videoJson);
  return out.String("digest", DigestHex(StateDigest())).Close();
}

}  // namespace nimbrel
