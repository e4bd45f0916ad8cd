#pragma once
// What the engine-side audio interface reads of the plug-in binding: channel counts and the sample rate,
// the begin and end of an editor's gesture on a host parameter, and the import of the host's channel names.
// The plug-in wrapper implements it and hands itself to the interface when the instance is ready.
#include <cstdint>

namespace tarn {

class CAudioParam;

class CAudioInterfaceDataProvider {
public:
    virtual ~CAudioInterfaceDataProvider() = default;
    virtual uint32_t getInternalChannelCount() = 0;
    virtual uint32_t getGroupCount() = 0;
    virtual uint32_t getInputChannelCount() = 0;
    virtual uint32_t getOutputChannelCount() = 0;
    virtual uint32_t getSideChainChannelCount() = 0;
    virtual double getSampleRate() = 0;
    // The host's begin and end of an edit of the host parameter bound to that element, if any.
    virtual void beginParamEdit(CAudioParam *param, int32_t group, int32_t element) = 0;
    virtual void endParamEdit(CAudioParam *param, int32_t group, int32_t element) = 0;
    virtual void importChannelLabels() = 0;
};

} // namespace tarn
