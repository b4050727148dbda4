// What the headless tool reports at the end of a run: the state as JSON, one
// section per subsystem, and the names its lines use.
#pragma once

#include <cstdint>
#include <string>

namespace nimbrel {

// {"frames":N,"scene":...,"sceneFrame":N,"title":{...},"game":{...},"settings":{...},
//  "ranking":{...}[,"video":...],"digest":"..."}. The video section (the drawing
// context, already JSON) goes in when it is not empty.
std::string StateJson(uint32_t frames, const std::string& videoJson = {});

// {"difficulty":N, "maxEndlessDay":N, "musicVolume":F, "effectVolume":F,
//  "buttonMap":[N,...], "configFlags":N}
std::string SettingsStateJson();

// {"normal":[{"flags":N, "score":N, "dayReached":N, "startDay":N}, ...], "endless":[...]}
std::string RankingStateJson();

// "title", "game", "quit", or the number of an unknown scene code.
std::string SceneName(int32_t sceneCode);

// "Opening" ... "EndlessFinale", or the number of an unknown phase.
std::string GamePhaseName(int32_t phase);

}  // namespace nimbrel
