#pragma once
// The container process: the run-time class of an "audio:process-def". It produces no samples of its own;
// it keeps one record per child definition and routes its input through the children that currently take
// part in its graph to its output. Which children take part, how they are linked and in which order they run
// is rebuilt from the definition's links, automatic chain and bypass states whenever the run sequence is
// marked dirty (at the start of the next step).
//
// Audio thread only, like every process. The bypass states take in their parameters' change events from the
// container's own event queue.
#include "Audio/CAudioProcessBase.h"
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CAudioBypassState;
class CAudioProcessBypassStateDef;
class CAudioProcessDef;
struct CAudioProcessChild;

// One connection derived by a rebuild: from a child's (or the container input's) output port to an input
// port of the child that holds it in its list, or to the container's output.
struct CAudioProcessConnection {
    CAudioProcessChild *source; // null: the container's input
    int32_t sourcePort;         // for the container's input: its input port number
    int32_t destinationPort;
    int32_t count;         // how often the current rebuild derived it; active while >= 1
    int32_t previousCount; // the count of the previous rebuild
};

using CAudioProcessConnections = CArray<CAudioProcessConnection, 2 * sizeof(CAudioProcessConnection)>;

// The container's record of one child definition. The child's process points at fullName as its name, so
// the record outlives the process.
struct CAudioProcessChild {
    CAudioProcessChild() = default;
    // Deletes the process (without a disconnect).
    ~CAudioProcessChild();
    CAudioProcessChild(const CAudioProcessChild &) = delete;
    CAudioProcessChild &operator=(const CAudioProcessChild &) = delete;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *block) noexcept;

    CString fullName;
    // An "audio:modNode": a junction of the description only; it never gets a process, and connections
    // through it are resolved into direct ones.
    uint8_t isNode = 0;
    CAudioProcessDefBase *definition = nullptr;
    // Non-null only while the child takes part in the graph (and its creation succeeded).
    CAudioProcessBase *process = nullptr;
    CAudioProcessConnections connections;
    // Position among the children in document order.
    int32_t index = 0;
    // Scratch of the ordering.
    uint8_t done = 0;
};

class CAudioProcess : public CAudioProcessBase {
public:
    // The run-set key of the container's output.
    static constexpr int32_t kOutputKey = -1;

    CAudioProcess();
    // Deletes the bypass states and the child records with their processes, then the base.
    ~CAudioProcess() override;

    // Initialisation: a record per child definition (prototypes left out), then a state per bypass-state definition.
    CError *init() override;
    // Reset: the base's reset, then every child of the run sequence in order.
    void reset() override;
    // Parameter update: a bypass-state parameter that changed in a group the state reads marks the run sequence dirty
    // (the base has applied the due events to the bindings).
    void updateParams() override;
    // Processing: the container step loop; the graph is rebuilt at the step start that finds it dirty.
    void process() override;
    // Disconnection: every child process of the run set, then the container itself.
    void disconnect() override;

    // A record for a child definition; fails for a name already taken.
    CError *addProcess(CAudioProcessDefBase *definition);
    // A run-time state for a bypass-state definition, bound to its parameters.
    void addBypassState(const CAudioProcessBypassStateDef *definition);

    // Rebuilds the graph: derives the connections, keeps those of children that reach the input, applies the
    // differences to links, forwards and child processes, and orders the run set.
    void rebuildSequence();

    // --- inspection ---

    const CAudioProcessDef *containerDefinition() const;
    bool isSequenceDirty() const { return m_sequenceDirty; }
    void markSequenceDirty() { m_sequenceDirty = true; }
    int32_t childCount() const { return m_children.count(); }
    CAudioProcessChild *child(int32_t index) const { return m_children[index]; }
    // The record of that name, or null.
    CAudioProcessChild *findChild(const CString &name) const;
    int32_t runSequenceCount() const { return m_runSequence.count(); }
    CAudioProcessBase *runSequenceEntry(int32_t index) const { return m_runSequence[index]; }
    int32_t bypassStateCount() const { return m_bypassStates.count(); }
    CAudioBypassState *bypassState(int32_t index) const { return m_bypassStates[index]; }
    // The state that decides for an id (the last one defined with it), or null.
    CAudioBypassState *findBypassState(int32_t id) const;
    const CAudioProcessConnections &outputConnections() const { return m_outputConnections; }
    // How many active connections touch the child (or the output); 0 outside the run set.
    int32_t runSetCount(const CAudioProcessChild *child) const;
    int32_t outputRunSetCount() const;

private:
    // --- the rebuild ---
    void computeConnections();
    void addAutoChain();
    void addExplicitLinks(int32_t pass);
    // A child is bypassed while the state its definition names holds.
    bool isBypassed(const CAudioProcessChild &child) const;
    // A link is left out while any state it names holds.
    bool isLinkBypassed(const CArray<int32_t, 8 * sizeof(int32_t)> &ids) const;
    CAudioProcessChild *findActiveChild(const CString &name) const;
    void addConnection(CAudioProcessChild *source, int32_t sourcePort, CAudioProcessChild *target,
                       int32_t destinationPort);
    // Connects every source of the node's active connections to the target, through further nodes (a
    // node's input connections always start at port 0; the input is not passed straight to the output). A
    // chain of nodes longer than the children (a cycle) is cut.
    void addThroughNode(CAudioProcessChild *node, CAudioProcessChild *target, int32_t destinationPort,
                        int32_t depth = 0);
    // Sets the count of every connection fed by the child to 0.
    void clearConnectionsFrom(const CAudioProcessChild *source);
    // The child's first active connection into its port 0, or null.
    static const CAudioProcessConnection *firstInputConnection(const CAudioProcessChild &child);
    // Follows the port-0 connections back to the input; a walk longer than the children (a cycle) fails.
    bool reachesInput(const CAudioProcessChild *child) const;
    void applyConnections(CAudioProcessChild *target, CAudioProcessConnections &list);
    // Takes a key into the run set; a child entering it gets a new process.
    void takeIntoRunSet(CAudioProcessChild *child);
    // Lowers a key's count; a child leaving the run set loses its process (disconnected and deleted).
    void releaseFromRunSet(CAudioProcessChild *child);
    void orderRunSet();
    // The first cycle a rebuild meets ("process seq err") goes to the debug log.
    void reportCycle();

    CAudioProcessConnections &connectionsOf(CAudioProcessChild *target) {
        return target != nullptr ? target->connections : m_outputConnections;
    }
    static int32_t runSetKey(const CAudioProcessChild *child) { return child != nullptr ? child->index : kOutputKey; }

    CAudioProcessConnections m_outputConnections;
    COwningTreeMap<CString, CAudioProcessChild> m_childrenByName;
    CArray<CAudioProcessChild *, 4 * sizeof(void *)> m_children;
    COwningArray<CAudioBypassState, 2 * sizeof(void *)> m_bypassStates;
    CTreeMap<int32_t, CAudioBypassState *> m_bypassStatesById;
    bool m_sequenceDirty = false;
    // The changed groups of every bypass-state binding.
    int32_t m_bypassChanged = 0;
    // Keys: the children's document positions (kOutputKey for the output), so that children that become
    // ready together run in document order; values: the active connections touching the key.
    CTreeMap<int32_t, int32_t> m_runSet;
    CArray<CAudioProcessBase *, 4 * sizeof(void *)> m_runSequence;
    bool m_cycleReported = false;
};

} // namespace tarn
