// The "settings" and "ranking" sections of the headless tool's state dump.
#pragma once

#include <string>

namespace nimbrel {

// {"difficulty":N, "maxEndlessDay":N, "musicVolume":F, "effectVolume":F,
//  "buttonMap":[N,...], "configFlags":N}
std::string SettingsStateJson();

// {"normal":[{"flags":N, "score":N, "dayReached":N, "startDay":N}, ...], "endless":[...]}
std::string RankingStateJson();

}  // namespace nimbrel
