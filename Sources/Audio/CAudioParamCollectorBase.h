#pragma once

namespace tarn {

class CAudioParam;
struct CAudioParamChange;
struct CAudioParamChangeContext;
struct CAudioParamNotification;

// The side of the parameter collector that its parameters see: where the central setter hands each stored
// change on. The collector implements it; a parameter reaches it through its collector field once the
// collector has handed the parameter out.
class CAudioParamCollectorBase {
public:
    // The audio side: the change becomes an event in the context's queue when it has one, else it is handed
    // to the audio side at once (immediate) or added to the events pending for the next hand-over. Called
    // under the parameter's lock.
    virtual void queueParamChange(CAudioParam &param, const CAudioParamChange &change,
                                  const CAudioParamChangeContext &context) = 0;
    // The listeners: delivers the notification to every subscriber of the parameter. Called under the
    // parameter's lock.
    virtual void notifyParamChange(const CAudioParamNotification &notification) = 0;

protected:
    ~CAudioParamCollectorBase() = default;
};

} // namespace tarn
