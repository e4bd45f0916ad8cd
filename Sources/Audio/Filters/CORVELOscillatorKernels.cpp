#include "Audio/Filters/CORVELOscillatorKernels.h"

#include <cmath>
#include <numbers>

namespace tarn {

void CORVELOscillatorKernels::init(double *record, double rate) {
    record[kAmplitudeCopy] = (2.0 * record[kAmplitude]) * 0.5;
    const double w = (2 * std::numbers::pi * record[kFrequency]) / rate;
    record[kCurrent] = std::sin(0.0) * record[kAmplitudeCopy];
    record[kPrevious] = std::sin(0.0 - w) * record[kAmplitudeCopy];
    record[kStep] = std::cos(w) + std::cos(w);
}

void CORVELOscillatorKernels::process(double *out, double *record, int count) {
    if (count < 1)
        return;
    double current = record[kCurrent], previous = record[kPrevious];
    const double step = record[kStep];
    for (int i = 0; i < count; ++i) {
        out[i] = current;
        const double next = step * current - previous;
        previous = current;
        current = next;
    }
    record[kCurrent] = current;
    record[kPrevious] = previous;
}

}  // namespace tarn
