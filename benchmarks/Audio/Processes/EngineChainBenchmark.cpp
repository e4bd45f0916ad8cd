// The whole effect on the product's shared description, started as the plug-in binding starts it: CPU time for
// one second of stereo audio at 44.1 kHz (one host block of 44100 frames, run in 512-frame chunks as the binding
// cuts it), with the first factory program and 1x, 2x, 4x and 8x oversampling, on each vector code path the
// processor has.
#include "Audio/Filters/CFFTKit.h"
#include "Support/EngineHarness.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

void BM_EngineChainOneSecondStereo(benchmark::State &state) {
    using tarn::CFFTKit;
    if (CFFTKit::selectCodePath(static_cast<CFFTKit::ECodePath>(state.range(1))) != CFFTKit::EStatus::ok) {
        state.SkipWithError("code path not available");
        return;
    }
    tarn::test::EngineHarness engine;
    if (std::string message = engine.start(44100.0, 2); !message.empty()) {
        state.SkipWithError(message.c_str());
        return;
    }
    engine.setOversampling(static_cast<int32_t>(state.range(0)));
    std::vector<double> second(44100);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = 0.5 * std::sin(2.0 * 3.14159265358979323846 * 440.0 * static_cast<double>(i) / 44100.0);
    const tarn::test::EngineHarness::Channels input(2, second);
    engine.process(input); // the chain built and its buffers grown
    for (auto _ : state) {
        auto out = engine.process(input);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(state.range(0) == 1 ? "1x" : state.range(0) == 2 ? "2x" : state.range(0) == 3 ? "4x" : "8x");
    CFFTKit::selectCodePath(CFFTKit::ECodePath::automatic);
}
BENCHMARK(BM_EngineChainOneSecondStereo)
    ->ArgNames({"oversampling", "path"})
    ->ArgsProduct({{1, 2, 3, 4},
                   {static_cast<int>(tarn::CFFTKit::ECodePath::sse2), static_cast<int>(tarn::CFFTKit::ECodePath::avx2),
                    static_cast<int>(tarn::CFFTKit::ECodePath::avx512)}})
    ->Unit(benchmark::kMillisecond);

} // namespace
