/*
 * Passes the clock calls to SDL, except the microsecond sleep, which uses the standard library
 * because SDL_Delay takes whole milliseconds and would round short waits.
 */
#include "platform/sdl/sdl_clock.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace nimbrel {

uint32_t SdlClock::Milliseconds() { return SDL_GetTicks(); }
uint64_t SdlClock::PerformanceCounter() { return SDL_GetPerformanceCounter(); }
uint64_t SdlClock::PerformanceFrequency() { return SDL_GetPerformanceFrequency(); }
void SdlClock::Sleep(uint32_t ms) { SDL_Delay(ms); }
void SdlClock::SleepMicroseconds(uint32_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

}  // namespace nimbrel
