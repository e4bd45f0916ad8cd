#pragma once
// The engine of one plug-in instance for tests and benchmarks, started as the plug-in binding starts it but
// without a host: the product's shared description (the embedded one, loaded as start-up loads it) in a fresh
// shared root, an instance root with the run-time template the description names ("plugin"), the engine
// objects of that tree, the main process "plugin.modMain" linked into the output process "plugin.modOutput",
// the real-time oversampling mode written into the host-derived parameter, and one silent priming sample.
//
// process() is one host block: the parameter changes queued since the last block are handed over at the
// engine time, the block runs through the main process in chunks of at most 512 frames, the output process
// is drained after every chunk, and the engine time advances by the block.
//
// Parameters are written as the host writes them (normalised values through the host parameter list), as
// the editor writes them (plain values by full name; a parameter of the stacked section is acquired through
// the collector, so it can be written before its processes exist), or as programs of the master registry.
//
// The binding's own start-up (the plug-in wrapper) will make instances the same way; until the harness and
// the wrapper share one routine, this is the tests' copy of those steps.
#include "Audio/CAudioEnv.h"
#include "Audio/CAudioExtParam.h"
#include "Audio/CAudioExtParamList.h"
#include "Audio/CAudioLinkBuffer.h"
#include "Audio/CAudioLinkQueue.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/CORVELContextObject.h"
#include "Audio/Processes/CModOutput.h"
#include "Audio/VST/LibraryComposition.h"
#include "Core/CApplication.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "Core/CString.h"

#include <string>
#include <vector>

namespace tarn::test {

class EngineHarness {
public:
    // Frames per chunk, as the binding cuts host blocks.
    static constexpr int32_t kChunk = 512;
    using Channels = std::vector<std::vector<double>>;

    EngineHarness() = default;
    EngineHarness(const EngineHarness &) = delete;
    EngineHarness &operator=(const EngineHarness &) = delete;
    ~EngineHarness() { stop(); }

    // Loads the shared description and builds and starts the instance at the rate with the channel count (in
    // and out, one channel group); "" on success, else what failed.
    std::string start(double rate = 44100.0, int32_t channels = 2) {
        stop();
        m_channels = channels;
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
        CApplication starter;
        if (std::string message = text(starter.initRootObject(&m_root, CString())); !message.empty())
            return "instance root: " + message;

        // The instance tree from the template that "shared::audio" names, and its engine objects.
        CObject *audio = m_root->findObject(CString("shared::audio"));
        if (audio == nullptr)
            return "no shared::audio";
        CObject *made = nullptr;
        if (std::string message = text(m_root->createChild(&made, audio->getAttrString("plugin-tag"), CString("plugin"),
                                                           true, nullptr, nullptr));
            !message.empty())
            return "plugin: " + message;
        CORVELContextObject *contextObject = nullptr;
        for (std::string message : {text(m_root->findObjectChecked(&m_project, CString("shared::project"))),
                                    text(m_root->findObjectChecked(&contextObject, CString("plugin.orvel-context"))),
                                    text(m_root->findObjectChecked(&env, CString("plugin.audio-env"))),
                                    text(m_root->findObjectChecked(&collector, CString("plugin.param-collector"))),
                                    text(m_root->findObjectChecked(&extParams, CString("plugin.ext-param-list"))),
                                    text(m_root->findObjectChecked(&registry, CString("plugin.param-registry")))})
            if (!message.empty())
                return message;
        context = contextObject->getContext();
        CAudioProcessDefBase *mainDefinition = nullptr;
        CAudioProcessDefBase *outputDefinition = nullptr;
        for (std::string message :
             {text(m_root->findObjectChecked(&mainDefinition, CString("shared::audio.modMain"))),
              text(m_root->findObjectChecked(&outputDefinition, CString("shared::audio.modOutput")))})
            if (!message.empty())
                return message;
        m_hostMode = collector->acquireParam(CString("plugin.modMain.host-oversampling-mode"));

        // The processes, linked; the input port with its first layout.
        const CAudioOwnerContext owner{env, context, collector};
        if (std::string message =
                text(mainDefinition->createProcess(&mainProcess, &m_mainName, owner, 0.0, 0, 0, false, false, false));
            !message.empty())
            return "main process: " + message;
        if (std::string message =
                text(outputDefinition->createProcess(&m_output, &m_outputName, owner, 0.0, 0, 0, false, false, false));
            !message.empty())
            return "output process: " + message;
        if (dynamic_cast<CModOutput *>(m_output) == nullptr)
            return "the output process is not a CModOutput";
        m_input = mainProcess->addInputPort(0, 0, 0.0);
        if (std::string message = text(mainProcess->addLink(m_output, 0, 0)); !message.empty())
            return "link: " + message;

        // The real-time oversampling mode of the project ("Auto" plays at that mode minus one), written when it
        // differs from the initial mode 0.
        const int32_t realTimeMode = m_project->getAttrInt("auto-oversampling-rtmode") - 1;
        if (realTimeMode != 0)
            setParam("plugin.modMain.host-oversampling-mode", {double(realTimeMode)});

        // The last step of start-up: the registries take their parameters (the master applies its first
        // program), the engine is started and stopped once (primed each time, reset at the stop). Then the
        // host's resume: the rate and the channel layout, the engine started and primed.
        collector->assignParams();
        m_layoutChannels = 1;
        env->active = 1;
        prime();
        env->active = 0;
        prime();
        mainProcess->reset();
        m_output->reset();
        env->sampleRate = rate;
        env->maxBlockSize = kChunk;
        m_layoutChannels = channels;
        env->active = 1;
        prime();
        return "";
    }

    void stop() {
        if (mainProcess != nullptr)
            mainProcess->disconnect();
        delete mainProcess;
        mainProcess = nullptr;
        delete m_output;
        m_output = nullptr;
        m_input = nullptr;
        m_layout = m_layoutChannels = 0;
        if (m_root != nullptr)
            releaseObject(m_root);
        m_root = nullptr;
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
        m_project = nullptr;
        m_hostMode = nullptr;
    }

    // One host block: the input (one vector per channel, all of one length) through the engine; the output
    // per channel, as many frames as went in.
    Channels process(const Channels &input) {
        const size_t frames = input.empty() ? 0 : input[0].size();
        Channels output(static_cast<size_t>(m_channels));
        for (auto &channel : output)
            channel.reserve(frames);
        collector->handOverChanges(env->engineTime.load());
        for (size_t at = 0; at < frames; at += kChunk) {
            const int32_t n = static_cast<int32_t>(frames - at < kChunk ? frames - at : kChunk);
            for (int32_t c = 0; c < m_channels; ++c)
                queueInput(c, input[static_cast<size_t>(c)].data() + at, n);
            mainProcess->process();
            pullOutput(output, at + static_cast<size_t>(n));
        }
        env->engineTime = env->engineTime.load() + static_cast<double>(frames) / env->sampleRate.load();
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

    int32_t latency() const { return static_cast<int32_t>(env->outputLatency.load()); }
    double rate() const { return env->sampleRate.load(); }
    int32_t channels() const { return m_channels; }

    CAudioEnv *env = nullptr;
    CAudioParamCollector *collector = nullptr;
    CAudioParamRegistry *registry = nullptr;
    CAudioExtParamList *extParams = nullptr;
    CORVELContext *context = nullptr;
    CAudioProcessBase *mainProcess = nullptr;

private:
    static std::string text(CError *error) {
        if (error == nullptr)
            return "";
        CString message;
        getErrorText(error, message, true);
        if (message.isWide())
            message.narrow();
        return std::string(message.text8(), static_cast<size_t>(message.length()));
    }
    // Queues n samples on input channel c, in a buffer of the kernel context.
    void queueInput(int32_t c, const double *samples, int32_t n) {
        const int32_t handle = context->acquireBuffer(n * 8);
        double *data = context->bufferSamples(handle);
        for (int32_t i = 0; i < n; ++i)
            data[i] = samples[i];
        m_input->append(c, handle, n);
        context->releaseBuffer(handle);
    }
    // The binding's priming step: changes handed over, one silent sample through the engine, the output
    // drained without delivering it, the engine time one sample on.
    void prime() {
        if (m_layoutChannels != m_layout) {
            // A new channel configuration: a new input layout at the environment's rate.
            m_layout = m_layoutChannels;
            CAudioLinkBuffer *set = m_input->startBlockSet(env->sampleRate.load());
            for (int32_t c = 0; c < m_layout; ++c)
                set->addChannel(c, 0, 0);
        }
        collector->handOverChanges(env->engineTime.load());
        const double zero = 0.0;
        for (int32_t c = 0; c < m_layout; ++c)
            queueInput(c, &zero, 1);
        mainProcess->process();
        Channels discarded(static_cast<size_t>(m_channels));
        pullOutput(discarded, 1);
        env->engineTime = env->engineTime.load() + 1.0 / env->sampleRate.load();
    }
    // Steps the output process as the binding does and appends its channels to the output, each channel up to
    // `until` frames (the frames the host asked for so far); channels that fall short are padded with zeros.
    void pullOutput(Channels &output, size_t until) {
        for (;;) {
            if (!m_output->prepareStep())
                break;
            const CAudioProcessInput *port = m_output->mainInput();
            const int32_t n = m_output->step();
            context->flush();
            for (int32_t c = 0; c < port->channelCount; ++c) {
                const int32_t key = port->channels[c].key;
                if (key < 0 || key >= m_channels)
                    continue;
                const double *data = context->bufferSamples(port->channelTable[c]->handle);
                auto &channel = output[static_cast<size_t>(key)];
                for (int32_t i = 0; i < n && channel.size() < until; ++i)
                    channel.push_back(data != nullptr ? data[i] : 0.0);
            }
            m_output->advanceClock();
            if (m_output->consumeInputs())
                break;
        }
        for (auto &channel : output)
            channel.resize(until, 0.0);
    }

    int32_t m_channels = 2;
    // The channel count of the configuration and of the input port's current layout.
    int32_t m_layoutChannels = 0;
    int32_t m_layout = 0;
    bool m_ownsShared = false;
    CObject *m_root = nullptr;
    CObject *m_project = nullptr;
    CAudioParam *m_hostMode = nullptr;
    CAudioProcessBase *m_output = nullptr;
    CAudioLinkQueue *m_input = nullptr;
    CString m_mainName{"plugin.modMain"};
    CString m_outputName{"plugin.modOutput"};
};

} // namespace tarn::test
