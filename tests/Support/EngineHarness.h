#pragma once
// The engine of one plug-in instance for tests and benchmarks, made, started and run by the plug-in core's own
// routines (CAudioWrapper), without a host: the product's shared description (the embedded one, loaded as
// start-up loads it) in a fresh shared root, then the core's init and activation (the instance tree, the
// graph, the host-derived parameters, the first program, the engine primed twice and left stopped), then the
// host's resume through the core (rate, block size, channel layout, the engine started and primed).
//
// process() is one host block through the core's block routine: the parameter changes queued since the last
// block are handed over at the engine time, the block runs in chunks of at most 512 frames and the engine
// time advances by the block.
//
// Parameters are written as the host writes them (normalised values through the host parameter list), as
// the editor writes them (plain values by full name; a parameter of the stacked section is acquired through
// the collector, so it can be written before its processes exist), or as programs of the master registry.
// Between create() and resume() they are written while the instance is suspended, as a host does before its
// first resume.
#include "Audio/CAudioEnv.h"
#include "Audio/CAudioExtParam.h"
#include "Audio/CAudioExtParamList.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioWrapper.h"
#include "Audio/CORVELContext.h"
#include "Audio/VST/LibraryComposition.h"
#include "Core/CApplication.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "Core/CString.h"

#include <memory>
#include <string>
#include <vector>

namespace tarn::test {

class EngineHarness {
public:
    // Frames per chunk, as the core cuts host blocks.
    static constexpr int32_t kChunk = CAudioWrapper::kChunkFrames;
    using Channels = std::vector<std::vector<double>>;

    EngineHarness() = default;
    EngineHarness(const EngineHarness &) = delete;
    EngineHarness &operator=(const EngineHarness &) = delete;
    ~EngineHarness() { stop(); }

    // create() and resume(): the instance made and started at the rate with the channel count (in and out,
    // one channel group); "" on success, else what failed.
    std::string start(double rate = 44100.0, int32_t channels = 2) {
        if (std::string message = create(); !message.empty())
            return message;
        return resume(rate, channels);
    }

    // Loads the shared description and makes the instance as the plug-in binding makes it: init, then
    // activation, which leaves the engine stopped. "" on success, else what failed.
    std::string create() {
        stop();
        // The benchmarks have no start-up of their own that composes the library.
        composeLibrary();
        CClassRegistry &classes = CClassRegistry::global();
        if (classes.classCount() == 0)
            if (std::string message = text(classes.fill()); !message.empty())
                return "registry: " + message;
        CResourceReader::buildIndex();
        if (CObject::getSharedRoot() != nullptr)
            return "a shared root exists already";
        m_ownsShared = true;
        if (std::string message = text(CApplication::initSharedObject(CString("SharedData.xml"))); !message.empty())
            return "shared description: " + message;
        if (application == nullptr) {
            m_app = std::make_unique<CApplication>();
            application = m_app.get();
        }
        m_wrapper = std::make_unique<CoreWrapper>();
        if (std::string message = text(m_wrapper->init()); !message.empty())
            return "instance: " + message;
        m_wrapper->activate();
        env = m_wrapper->getEnv();
        collector = m_wrapper->getCollector();
        registry = m_wrapper->getRegistry();
        extParams = m_wrapper->getExtParams();
        context = m_wrapper->context();
        mainProcess = m_wrapper->getMainProcess();
        return "";
    }

    // The host's resume of the instance create() made: the rate, the block size of one chunk, the channel
    // count (in and out), 64-bit buffers; the engine started and primed.
    std::string resume(double rate = 44100.0, int32_t channels = 2) {
        if (m_wrapper == nullptr)
            return "no instance";
        m_channels = channels;
        m_wrapper->setSampleRate(rate);
        m_wrapper->resumeEngine(kChunk, channels, channels, true);
        m_wrapper->acknowledgeLatency();
        return "";
    }

    // The host's suspend: the engine stopped (and reset), the instance kept for the next resume.
    void suspend() {
        if (m_wrapper != nullptr)
            m_wrapper->stopEngine();
    }

    void stop() {
        m_wrapper.reset();
        if (m_app != nullptr && application == m_app.get())
            application = nullptr;
        m_app.reset();
        if (m_ownsShared) {
            if (CObject *shared = CObject::getSharedRoot(); shared != nullptr) {
                CObject::setSharedRoot(nullptr);
                releaseObject(shared);
            }
            m_ownsShared = false;
        }
        env = nullptr;
        collector = nullptr;
        registry = nullptr;
        extParams = nullptr;
        context = nullptr;
        mainProcess = nullptr;
    }

    // One host block: the input (one vector per channel, all of one length) through the engine; the output
    // per channel, as many frames as went in.
    Channels process(const Channels &input) {
        const size_t frames = input.empty() ? 0 : input[0].size();
        Channels output(static_cast<size_t>(m_channels), std::vector<double>(frames, 0.0));
        std::vector<const double *> in(static_cast<size_t>(m_channels), nullptr);
        std::vector<double *> out(static_cast<size_t>(m_channels), nullptr);
        for (size_t c = 0; c < in.size(); ++c) {
            in[c] = c < input.size() ? input[c].data() : nullptr;
            out[c] = output[c].data();
        }
        m_wrapper->runBlock(reinterpret_cast<const void *const *>(in.data()),
                            reinterpret_cast<void *const *>(out.data()), static_cast<int32_t>(frames), true);
        return output;
    }
    // The same signal on every channel.
    Channels process(const std::vector<double> &mono) {
        return process(Channels(static_cast<size_t>(m_channels), mono));
    }
    Channels silence(int32_t frames) { return process(std::vector<double>(static_cast<size_t>(frames), 0.0)); }

    // Plain values into elements element.. of every group, as the editor writes them; the parameter is acquired
    // (created when no process has asked for it yet). False when it has no numeric description.
    bool setParam(const char *fullName, std::vector<double> values, int32_t element = 0) {
        CAudioParam *param = collector->acquireParam(CString(fullName));
        CAudioParamLock lock(*param, nullptr);
        if (!param->info.defined || values.empty() || param->info.dataType != CAudioParamInfo::kNumeric)
            return false;
        CAudioParamChange change;
        param->valueSnapshot.copyShapeTo(change);
        change.group = CAudioParamChange::kAllGroups;
        change.firstElement = element;
        change.elementCount = static_cast<int32_t>(values.size()) / (change.elementSize > 0 ? change.elementSize : 1);
        change.isReplacing = 0;
        change.values = values.data();
        param->applyChange(change, &lock, CAudioParamChangeContext{});
        return true;
    }
    // The plain value of an element of group 0, else of the default block; NaN when neither holds it.
    double param(const char *fullName, int32_t element = 0) {
        CAudioParam *param = collector->acquireParam(CString(fullName));
        CAudioParamLock lock(*param, nullptr);
        const CAudioParamStorage &values = param->valueSnapshot;
        const int32_t size = values.getElementSize() > 0 ? values.getElementSize() : 1;
        if (values.getElementCount(0) > element)
            return values.getValues(0)[element * size];
        if (values.getDefaultElementCount() > element)
            return values.getDefaultValues()[element * size];
        return __builtin_nan("");
    }
    // A host write of a normalised value to the host parameter of that name; false when there is none.
    bool setHostValue(const char *extName, double normalised) {
        CAudioExtParam *ext = hostParam(extName);
        if (ext == nullptr)
            return false;
        ext->setNormalizedValue(normalised);
        return true;
    }
    CAudioExtParam *hostParam(const char *extName) const {
        for (int32_t i = 0; i < extParams->params.count(); ++i)
            if (extParams->params[i]->extName.equals(extName))
                return extParams->params[i];
        return nullptr;
    }
    // The oversampling setting: 0 "Auto", 1 to 4 for 1x to 8x.
    bool setOversampling(int32_t setting) { return setParam("plugin.modMain.oversampling", {double(setting)}); }
    // The host's programs: the master registry's session programs.
    int32_t programCount() const { return registry->getProgramCount(); }
    void setProgram(int32_t index) { registry->setProgram(index, nullptr); }
    std::string programName(int32_t index) const {
        CString name = registry->getProgramNameIndexed(index);
        if (name.isWide())
            name.narrow();
        return std::string(name.text8(), static_cast<size_t>(name.length()));
    }
    // The host's state blob of the current program (as the binding hands it over), and its application.
    std::vector<uint8_t> programState() const {
        CMemoryBlock block;
        if (!text(m_wrapper->acquireChunk(block, true, false)).empty())
            return {};
        const auto *bytes = static_cast<const uint8_t *>(block.data());
        return std::vector<uint8_t>(bytes, bytes + block.size());
    }
    std::string applyProgramState(const std::vector<uint8_t> &state) {
        return text(m_wrapper->applyChunk(state.data(), static_cast<int32_t>(state.size()), true, false));
    }

    int32_t latency() const { return static_cast<int32_t>(env->outputLatency.load()); }
    double rate() const { return env->sampleRate.load(); }
    int32_t channels() const { return m_channels; }
    CAudioWrapper *wrapper() const { return m_wrapper.get(); }

    CAudioEnv *env = nullptr;
    CAudioParamCollector *collector = nullptr;
    CAudioParamRegistry *registry = nullptr;
    CAudioExtParamList *extParams = nullptr;
    CORVELContext *context = nullptr;
    CAudioProcessBase *mainProcess = nullptr;

private:
    // The core with no host behind it.
    class CoreWrapper : public CAudioWrapper {
    public:
        int32_t hostAutomate(int32_t, float) override { return 0; }
        void hostUpdateDisplay() override {}
        void hostBeginEdit(int32_t) override {}
        void hostEndEdit(int32_t) override {}
        CORVELContext *context() const { return m_context; }
    };

    static std::string text(CError *error) {
        if (error == nullptr)
            return "";
        CString message;
        getErrorText(error, message, true);
        if (message.isWide())
            message.narrow();
        return std::string(message.text8(), static_cast<size_t>(message.length()));
    }

    int32_t m_channels = 2;
    bool m_ownsShared = false;
    std::unique_ptr<CApplication> m_app;
    std::unique_ptr<CoreWrapper> m_wrapper;
};

} // namespace tarn::test
