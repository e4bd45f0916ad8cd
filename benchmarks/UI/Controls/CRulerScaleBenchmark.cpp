// The ruler's label layout on numbers alone: the control surface's vertical ruler (-12 to 12 over 240 pixels,
// "%.0f", the stepping table "1/3 3/6 6/12", labels 13 pixels high) and a horizontal logarithmic frequency
// ruler of 2000 pixels (20 Hz to 20 kHz, thousands with "k", labels 26 pixels wide). A ruler lays out again
// whenever its range or its pixel extent changes (a zoom or a resize: once a frame while it lasts).

#include "UI/Controls/CRulerScale.h"

#include <benchmark/benchmark.h>

using namespace tarn;

namespace {

void BM_RulerScaleLayoutSurfaceRuler(benchmark::State &state) {
    CRulerScale scale;
    scale.start = 0.0;
    scale.end = 240.0;
    scale.minValue = -12.0;
    scale.maxValue = 12.0;
    scale.labelFormat = "%.0f";
    scale.labelSize = 13.0;
    scale.minStepSpacing = 1.2 * 13.0;
    if (!scale.setSteppings("1/3 3/6 6/12")) {
        state.SkipWithError("the stepping table does not read");
        return;
    }
    for (auto _ : state) {
        scale.layout(true);
        benchmark::DoNotOptimize(scale.labels.count());
    }
    state.SetLabel(std::to_string(scale.labels.count()) + " labels");
}
BENCHMARK(BM_RulerScaleLayoutSurfaceRuler);

void BM_RulerScaleLayoutLogarithmic2000(benchmark::State &state) {
    CRulerScale scale;
    scale.isLogarithmic = true;
    // The maximum on the right.
    scale.start = 2000.0;
    scale.end = 0.0;
    scale.minValue = 20.0;
    scale.maxValue = 20000.0;
    scale.labelFormat = "%.0f";
    scale.labelSize = 26.0;
    scale.minStepSpacing = 1.2 * 26.0;
    scale.minorStep = 1.0;
    scale.majorStep = 10.0;
    for (auto _ : state) {
        scale.layout(false);
        benchmark::DoNotOptimize(scale.labels.count());
    }
    int32_t lines = 0;
    for (const auto &kind : scale.hairlines)
        lines += kind.value.count();
    state.SetLabel(std::to_string(scale.labels.count()) + " labels, " + std::to_string(lines) + " lines");
}
BENCHMARK(BM_RulerScaleLayoutLogarithmic2000);

} // namespace
