#pragma once
// The base of every node of the audio process graph: containers, terminals that wrap modules, and the plain
// processes. A node has numbered input ports fed by incoming links (queues of sample blocks shared by
// reference count), output links to other nodes, and a clock. It runs in steps: a step is the largest run of
// samples every incoming link can deliver, cut short where the next parameter event or timed flag falls.
// Within a step nothing changes; every sample operation is a kernel queued on the kernel context with the
// step length as its count.
//
// Everything here runs on the audio thread (under the wrapper's optional processing lock); the base takes no
// lock of its own. Parameter events reach a process through the collector's hand-over on the same thread.
#include "Audio/CAudioLinkInput.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioProcessInput.h"
#include "Audio/CAudioProcessParam.h"
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CAudioEnv;
class CAudioParam;
class CAudioParamCollector;
class CAudioParamFilter;
class CAudioParamFilterDef;
class CAudioProcessBase;
class CAudioProcessDefBase;
class CError;
class CORVELContext;
struct CAudioParamProcessListener;

// What a creator passes down to the processes it makes.
struct CAudioOwnerContext {
    CAudioEnv *env = nullptr;
    CORVELContext *context = nullptr;
    CAudioParamCollector *collector = nullptr;
};

// What the creator sets on a new process before binding its parameters: its identity, where it lives, the
// creating container's time and the flags copied from its definition.
struct CAudioProcessSetup {
    const CString *name = nullptr; // owned by the creator, outlives the process
    CAudioProcessDefBase *definition = nullptr;
    CAudioOwnerContext owner;
    double time = 0.0;
    int32_t groupIndex = 0;
    int32_t elementIndex = 0;
    bool isInstance = false;
    bool inStack = false;
    bool useAllParamGroups = false;   // "use-all-param-groups"
    bool useAllParamElements = false; // "use-all-param-elements"
    bool useTimeShift = false;        // "use-time-shift"
    bool weightedInput = false;       // "is-weighted-input"
    bool group0 = false;              // "is-group0"
    bool element0 = false;            // "is-element0"
};

// One output link: the destination's incoming-link queue that this process (or, for a container, the
// children standing for its output) appends to.
struct CAudioProcessLink {
    CAudioProcessBase *destination;
    uint32_t destinationPort;
    uint32_t sourcePort;
    CAudioLinkQueue *queue;
};

// A flag set to 1 when the process clock reaches a time; a pending flag also cuts the step so that the time
// falls on the first sample of a step.
struct CAudioTimedFlag {
    double time;
    uint8_t *flag;
    CAudioTimedFlag *next;
};

class CAudioProcessBase {
public:
    // Start value of the step search: no link has limited the step yet.
    static constexpr int32_t kStepLimit = 99999999;
    static constexpr int32_t kMaxOutputLinks = 16;
    static constexpr int32_t kMaxOutputChannels = 32;
    static constexpr double kDefaultRate = 44100.0;
    // Clocks closer than this are the same clock.
    static constexpr double kClockTolerance = 2.220446049250313e-16;

    // Sample rate and output rate 44100, time 0, a producing process with no ports, links or parameters.
    CAudioProcessBase();
    // Unlinks the listener registrations, drops the remap names it entered, frees the parameter map and the
    // timed flags, destroys the ports with their links, blocks and delays, and releases every queued event.
    virtual ~CAudioProcessBase();
    CAudioProcessBase(const CAudioProcessBase &) = delete;
    CAudioProcessBase &operator=(const CAudioProcessBase &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    // Builds the node from its definition; the base always succeeds.
    virtual CError *init();
    // Empties the input links (each keeps its newest block set, with nothing queued) and clears the alignment
    // delays. Containers reset their children after this; terminals their modules.
    virtual void reset();
    // Reacts to the parameter and state changes applied for the current step (see applyDueChanges).
    virtual void updateParams();
    // Runs as many steps as the inputs allow.
    virtual void process();
    // Detaches the process from every link and forward, right before it is destroyed: destinations find
    // their links dead and drop them at their next layout update.
    virtual void disconnect();
    // Called after parameter binding and before init.
    virtual void prepare();

    // --- set-up by the creator ---

    // Takes the setup's identity, owner (environment, kernel context, collector), flags and start time, with
    // sample rate 44100, and creates input port 0.
    void setUp(const CAudioProcessSetup &setup);
    // Enters a remap pair in the collector (the name stands for the target) for as long as the process lives.
    void registerRemap(const CString &name, const CString &target);
    // Makes the run-time parameter filter of a definition for this process: the definition's source and
    // destination names made full against the process's name, the filter initialised with the collector and
    // brought up to date at the process's time. The process owns the filter and destroys it (which detaches
    // it from its sources) when it is destroyed itself. A filter that fails is destroyed and its error
    // returned.
    CError *addParamFilter(const CAudioParamFilterDef &definition);
    int32_t paramFilterCount() const { return m_paramFilters.count(); }
    CAudioParamFilter *paramFilter(int32_t index) const { return m_paramFilters[index]; }

    // --- wiring ---

    // A new incoming link on the port (created when missing) for the wrapper's main inputs; returns its queue,
    // to which the caller appends. A source clock that differs from this clock counts a time-base change.
    CAudioLinkQueue *addInputPort(int32_t port, int32_t sourcePort, double sourceClock);
    // The container's port hands every step of its input on to the child's port. Fails when the port already
    // has 64 forwards.
    CError *addInputForward(int32_t port, CAudioProcessBase *child, int32_t childPort);
    // Undoes addInputForward; the child's link is marked dead. Nothing happens when there is no such forward.
    void removeInputForward(int32_t port, CAudioProcessBase *child, int32_t childPort);
    // The child's output now stands for this container's output: it takes over every output link.
    CError *addOutputForward(CAudioProcessBase *child);
    // Undoes addOutputForward; without output forwards the container passes its input port 0 through.
    void removeOutputForward(CAudioProcessBase *child);
    // One output link to a destination's port. A producing process attaches a new incoming link at the
    // destination at once; a container realises it through its output forwards or as a pass-through of its
    // port 0. Fails when the process already has 16 output links.
    CError *addLink(CAudioProcessBase *destination, int32_t destinationPort, int32_t sourcePort);
    // Undoes addLink; the destination's link is marked dead. Nothing happens when there is no such link.
    void removeLink(CAudioProcessBase *destination, int32_t destinationPort, int32_t sourcePort);
    // Rebuilds the list of forward feeds that the fast step end walks.
    void rebuildForwardFeeds();

    // --- steps (audio thread) ---

    // Starts a step of a terminal or plain process: true when a step of step() samples is ready.
    bool prepareStep();
    // The full step start: availability of every link, layout update, due changes, alignment delays and the
    // summing of ports fed by several links.
    bool gatherInputs();
    // Applies the events and timed flags that fall due in the step's first sample, calls updateParams, and
    // cuts the step where the next pending event or flag falls.
    void applyDueChanges();
    // Ends a step: hands the step's input on through the forwards, releases the sums and consumes step
    // samples of every incoming link. True when every incoming link is drained.
    bool consumeInputs();
    // Advances the clock by the step.
    void advanceClock();
    // Works out the input layout from what the links carry; true when it changed (rate, input latency, ports
    // or port channels).
    bool updateInputLayout();
    // Turns the links' clock offsets into samples inserted in front of their current blocks.
    void applyClockOffsets();
    // Gives every channel that arrives with less latency than the input latency an alignment delay of the
    // difference, retunes the existing ones and deletes those no longer needed.
    void alignLatencies(bool rateChanged);
    // Delays the current block of one channel for the step.
    void delayInput(CAudioLinkDelay &delay);

    // --- output side of a producing process ---

    // The process's own output channels (key, group, latency; handles are not used).
    void setOutputChannels(const CAudioChannelRecord *channels, int32_t count);
    // Starts a new block set on every output link at the output rate, with one channel per output channel,
    // and records the sets as the output destinations.
    void restartOutputs();
    // Counts the block sets started on the output links (restartOutputs, a new link): a process after this one
    // sees a new layout at most where the count changed.
    int32_t outputSetStarts() const { return m_outputSetStarts; }
    // Hands a step's block of one output channel on: every output link gets it (one reference each); the
    // caller's reference is consumed in any case.
    void handOutput(int32_t key, int32_t handle, int32_t length);

    // --- parameters, timed flags ---

    // Binds the runtime parameter of a full name (following the collector's remapping) to the process: the
    // process keeps a snapshot of its values that the due events of each step are applied to, and sets the
    // bits of the changed groups in *changedMask (may be null). It listens to every group with allGroups or the
    // definition's "is-group0", else to its group index; to every element with allElements or "is-element0",
    // else to its element index. A parameter bound before keeps its binding. Null without a collector or
    // when the parameter's listener pool is full.
    CAudioProcessParam *bindParam(const CString &name, int32_t *changedMask, bool allElements, bool allGroups);
    // The building block of the bindings: registers the process as a listener of the parameter with the given
    // group and element filters (-1: all) and the group-0 and element-0 flags.
    CAudioProcessParam *listenToParam(CAudioParam &param, int32_t *changedMask, int32_t groupFilter,
                                      int32_t elementFilter, bool group0, bool element0);

    // Sets *flag to 1 when the clock reaches the time; until then the flag cuts the steps.
    void addTimedFlag(double time, uint8_t *flag);
    // Drops every pending timed flag.
    void dropTimedFlags();
    // A binding that the process keeps to itself, under a key of its own; its snapshot starts empty.
    CAudioProcessParam *addPrivateParam(int32_t *changedMask);
    // The binding of a key (a runtime parameter or a private key), or null.
    CAudioProcessParam *findParam(const void *key) const;

    // --- state ---

    CORVELContext *context() const { return m_context; }
    CAudioEnv *environment() const { return m_env; }
    const CAudioOwnerContext &owner() const { return m_owner; }
    bool producesOutput() const { return m_producesOutput; }
    int32_t step() const { return m_step; }
    double time() const { return m_time; }
    double sampleRate() const { return m_sampleRate; }
    double samplePeriod() const { return m_samplePeriod; }
    double outputRate() const { return m_outputRate; }
    void setOutputRate(double rate) { m_outputRate = rate; }
    int32_t inputLatency() const { return m_inputLatency; }
    double latencyShift() const { return m_latencyShift; }
    bool isFastPathValid() const { return m_fastPathValid; }
    // True during the updateParams of a step whose input layout changed.
    bool isLayoutChanged() const { return m_paramsForced; }
    // True until the first step since the process was made or reset has run (the clock advanced): the
    // process starts in the state it is given, so the changes due by the end of that step's first sample are
    // applied at once, without the latency shift, and the modules take them in place.
    bool isStarting() const { return m_starting; }
    bool eventsPending() const { return m_eventsPending != 0; }
    int32_t queuedEventCount() const { return m_events.count(); }
    const CString *name() const { return m_name; }
    CAudioProcessDefBase *definition() const { return m_definition; }
    int32_t groupIndex() const { return m_groupIndex; }
    int32_t elementIndex() const { return m_elementIndex; }
    bool isInstance() const { return m_isInstance; }
    bool isInStack() const { return m_inStack; }
    int32_t timeBaseChanges() const { return m_timeBaseChanges; }
    int32_t layoutChanges() const { return m_layoutChanges; }

    int32_t inputCount() const { return m_inputs.count(); }
    CAudioProcessInput *input(int32_t index) const { return m_inputs[index]; }
    CAudioProcessInput *mainInput() const { return m_mainInput; }
    CAudioProcessInput *findInput(uint32_t number) const;
    int32_t outputLinkCount() const { return m_outputLinks.count(); }
    const CAudioProcessLink &outputLink(int32_t index) const { return m_outputLinks[index]; }
    CAudioLinkBuffer *outputDestination(int32_t index) const { return m_destinations[index]; }
    int32_t outputForwardCount() const { return m_outputForwards.count(); }
    int32_t outputChannelCount() const { return m_outputChannelCount; }
    const CAudioChannelRecord &outputChannel(int32_t index) const { return m_outputChannels[index]; }
    int32_t activeDelayCount() const { return m_activeDelays.count(); }
    CAudioLinkDelay *activeDelay(int32_t index) const { return m_activeDelays[index]; }

    // The step loop of a container: step start; then per step: rebuild (the run sequence when it is marked
    // dirty), advance the clock, step end (which hands the input on to the children through the forwards),
    // run the children; again until the inputs are drained or not ready.
    template <class Rebuild, class RunChildren>
    void runContainerSteps(Rebuild &&rebuild, RunChildren &&runChildren) {
        if (!prepareStep())
            return;
        for (;;) {
            rebuild();
            advanceClock();
            const bool drained = consumeInputs();
            runChildren();
            if (drained || !prepareStep())
                return;
        }
    }

protected:
    // The events queued for the process, in arrival order; a container takes its due ones (those before
    // dueLimit) itself in its updateParams.
    CAudioParamEventQueue &eventQueue() { return m_events; }
    double dueLimit() const { return m_dueLimit; }

    CAudioOwnerContext m_owner;
    CORVELContext *m_context = nullptr;
    bool m_producesOutput = true;
    bool m_useAllParamGroups = false;
    bool m_inStack = false;
    bool m_useAllParamElements = false;
    bool m_useTimeShift = false;
    // The definition's "is-weighted-input": several sources of a port channel are averaged, not summed.
    bool m_weightedInput = false;
    bool m_group0 = false;
    bool m_element0 = false;
    const CString *m_name = nullptr;
    CAudioProcessDefBase *m_definition = nullptr;
    int32_t m_groupIndex = 0;
    bool m_isInstance = false;
    int32_t m_elementIndex = 0;
    CAudioEnv *m_env = nullptr;

private:
    // The code of the process's own errors, and the size of one sample of a kernel buffer.
    static constexpr const char *kBaseUnit = "Sources/Audio/CAudioProcessBase";
    static constexpr int32_t kBaseSampleBytes = static_cast<int32_t>(sizeof(double));

    struct ChannelCopy {
        CAudioLinkBlock **source;
        CAudioChannelRecord **entry;
    };
    struct ForwardFeed {
        CAudioInputForward *forward;
        CAudioProcessInput *port;
    };

    CAudioProcessInput *findOrCreateInput(uint32_t number);
    void createMainInput();
    // Applies the queued events that fall before the due limit to the bound snapshots, in queue order.
    void applyDueEvents();
    // The time of the earliest queued event; false when none is queued.
    bool nextEventTime(double &time) const;
    // The availability check of one link; false when a live link has no samples (the step is not ready).
    bool checkLink(CAudioLinkInput &link);
    // Layout update and due changes when needed, then the alignment delays.
    void afterAvailability();
    // Points every port channel's table entry at its data for the step, summing where several sources feed it.
    void fillChannelTables();
    void sumChannel(CAudioInputChannel &channel, CAudioLinkBlock **const *sources, int32_t count);
    // Consumes step samples of one link; true when it is drained.
    bool consumeLink(CAudioLinkInput &link);
    void feedForward(CAudioInputForward &forward, CAudioProcessInput &port);
    // Starts a new block set on a forward's queue with one channel per port channel.
    void restartForward(CAudioInputForward &forward, const CAudioProcessInput &port);
    // The one start of a block set, for output links and forwards alike: a new set at the rate on the queue
    // with one channel per record (key, group, latency). Null when there is no queue or no room for a set.
    template <class Record>
    static CAudioLinkBuffer *startBlockSet(CAudioLinkQueue *queue, double rate, const Record *channels, int32_t count);
    void rebuildFlatLists();
    void rebuildActiveDelays();
    void markDestinationDead(const CAudioProcessLink &link);
    CAudioTimedFlag *takeTimedFlag();
    // Sets the flags whose time falls before end and returns their records for reuse.
    void setDueTimedFlags(double end);
    // The time of the earliest pending timed flag; false when none is pending.
    bool nextTimedFlagTime(double &time) const;

    COwningArray<CAudioProcessInput, 4 * sizeof(void *)> m_inputs;
    CAudioProcessInput *m_mainInput = nullptr;
    int32_t m_step = 0;
    double m_time = 0.0;
    double m_dueLimit = 0.0;
    double m_sampleRate = kDefaultRate;
    double m_samplePeriod = 1.0 / kDefaultRate;
    int32_t m_inputLatency = 0;
    double m_latencyShift = 0.0;
    bool m_starting = true;
    bool m_paramsForced = false;
    bool m_fastPathValid = false;
    CArray<CAudioProcessBase *, 2 * sizeof(void *)> m_outputForwards;
    CAudioLinkBuffer *m_destinations[kMaxOutputLinks] = {};
    CArray<CAudioProcessLink, 2 * sizeof(CAudioProcessLink)> m_outputLinks;
    double m_outputRate = kDefaultRate;
    CAudioChannelRecord m_outputChannels[kMaxOutputChannels] = {};
    int32_t m_outputChannelCount = 0;
    int32_t m_outputSetStarts = 0;
    int32_t m_timeBaseChanges = 0;
    int32_t m_layoutChanges = 0;
    // Flat lists for an unchanged layout, rebuilt by the layout update.
    CArray<CAudioLinkInput *, 4 * sizeof(void *)> m_linkList;
    CArray<ChannelCopy, 2 * sizeof(ChannelCopy)> m_channelCopies;
    CArray<ForwardFeed, sizeof(ForwardFeed)> m_forwardFeeds;
    CArray<CAudioLinkDelay *, 4 * sizeof(void *)> m_activeDelays;
    // Bound parameters by key.
    COwningTreeMap<const void *, CAudioProcessParam> m_params;
    bool m_paramsChanged = false;
    // Set by the collector when it queues an event for the process.
    uint8_t m_eventsPending = 0;
    CAudioParamEventQueue m_events;
    // Listener registrations, chained through their ownerNext.
    CAudioParamProcessListener *m_registrations = nullptr;
    // Remapped names this process entered in the collector.
    CStringList m_namesInUse;
    // The parameter filters the process made (addParamFilter), destroyed last first.
    CArray<CAudioParamFilter *, 2 * sizeof(void *)> m_paramFilters;
    // Timed flags, with their records kept for reuse.
    CAudioTimedFlag *m_timedHead = nullptr;
    CAudioTimedFlag *m_timedTail = nullptr;
    CAudioTimedFlag *m_timedFree = nullptr;
    CArray<CAudioTimedFlag *, 2 * sizeof(void *)> m_timedBlocks;
    // Keys of private bindings: addresses of bytes of blocks the process owns.
    CArray<unsigned char *, 2 * sizeof(void *)> m_privateKeyBlocks;
    int32_t m_privateKeysUsed = 0;
};

template <class Record>
CAudioLinkBuffer *CAudioProcessBase::startBlockSet(CAudioLinkQueue *queue, double rate, const Record *channels,
                                                   int32_t count) {
    CAudioLinkBuffer *set = queue != nullptr ? queue->startBlockSet(rate) : nullptr;
    if (set != nullptr)
        for (int32_t c = 0; c < count; ++c)
            set->addChannel(channels[c].key, channels[c].group, channels[c].latency);
    return set;
}

} // namespace tarn
