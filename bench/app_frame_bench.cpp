// One frame of the loop with nothing in it: the pacer, the input poll, the scene
// dispatch and the frame statistics, on the recording device with logging off.
#include <benchmark/benchmark.h>

#include "app/shell.h"
#include "files/settings.h"
#include "platform/null/fake_clock.h"
#include "platform/null/fake_keyboard.h"
#include "platform/null/null_window.h"
#include "platform/null/recording_device.h"
#include "render/device.h"

namespace nimbrel {
namespace {

void BM_EmptyFrame(benchmark::State& state) {
  FakeClock clock;
  FakeKeyboard keyboard;
  NullWindow window;
  RecordingDevice device;
  device.SetLogging(false);
  platform.clock = &clock;
  platform.keyboard = &keyboard;
  platform.window = &window;
  platform.device = &device;
  CreateRenderDevice(&device, false);
  SetDefaultSettings(settings);
  // A scene code outside the table: no scene runs, only the loop's own work.
  SceneCode = -1;
  ResetFramePacer(60);
  for (auto _ : state) {
    clock.Set(NextFrameDueTime());
    benchmark::DoNotOptimize(FrameUpdate());
    FrameDraw();
  }
  ReleaseRenderDevice();
  platform = Platform{};
}
BENCHMARK(BM_EmptyFrame);

}  // namespace
}  // namespace nimbrel
