// The cost of the present alone: a frame that only clears the picture, shown
// into an offscreen target of a window's size with each scale filter (no
// target: the picture is only finished). The difference to the untargeted
// frame is what the scaled present adds. Mesa's software rasteriser works on
// threads of its own, so the CPU time of the whole process is given as well
// (process_cpu_ms per frame). Each size is shown both ways: drawn by OpenGL
// (path 0) and stretched on the CPU (path 1).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

#include "platform/gl/gl_device.h"

namespace nimbrel {
namespace {

using namespace gfx;

void BM_GLPresent(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  std::string error;
  const GLPresentPath path = state.range(3) ? GLPresentPath::Cpu : GLPresentPath::OpenGL;
  auto device = CreateOffscreenGLDevice(&error, GLApi::Auto, width, height, path);
  if (!device) {
    state.SkipWithError(("no OpenGL context: " + error).c_str());
    return;
  }
  PresentSettings settings = device->GetPresentSettings();
  settings.filter = static_cast<PresentFilter>(state.range(2));
  device->SetPresentSettings(settings);
  const auto processCpu = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  };
  const double cpu0 = processCpu();
  for (auto _ : state) {
    device->BeginScene();
    device->Clear(ClearTarget | ClearZBuffer, 0xFF203040, 1.0f);
    device->EndScene();
    device->Present();
  }
  state.counters["process_cpu_ms"] =
      benchmark::Counter((processCpu() - cpu0) / static_cast<double>(state.iterations()));
}
void PresentArgs(benchmark::internal::Benchmark* b) {
  b->Args({0, 0, 0, 0});
  for (int path : {0, 1}) {
    b->Args({640, 480, 0, path});
    b->Args({1440, 1080, static_cast<int>(PresentFilter::Smooth), path});  // the same picture without bars
    b->Args({1920, 1080, static_cast<int>(PresentFilter::Smooth), path});
    b->Args({1920, 1080, static_cast<int>(PresentFilter::SharpFit), path});
    b->Args({1920, 1080, static_cast<int>(PresentFilter::SharpInteger), path});
  }
}
BENCHMARK(BM_GLPresent)->ArgNames({"w", "h", "filter", "cpu"})->Apply(PresentArgs)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbrel
