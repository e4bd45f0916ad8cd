#pragma once

#include <cstdint>

namespace tarn {

class CAudioParamEventQueue;
class CAudioParamUndoData;

// What travels beside a change into the central setter, passed by value: the undo step that records the
// write, the private event queue that receives its audio-side event, whether the event goes to the audio side
// at once (writes made on the audio thread), and the event time in engine seconds.
struct CAudioParamChangeContext {
    CAudioParamUndoData *undo = nullptr;
    CAudioParamEventQueue *queue = nullptr;
    uint8_t immediate = 0;
    double time = 0.0;
};

} // namespace tarn
