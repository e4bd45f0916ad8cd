/*
 * Runs a container of child processes and works out which of them run, and in what order, after
 * bypass or child changes. init records one child per non-prototype child definition and one
 * bypass state per definition entry. A child's process exists only while connections hold the
 * child in the run set. When the sequence is dirty, process rebuilds it: counts come from the
 * automatic chain and the explicit links, children cut off from the input lose theirs, and links
 * are retired or attached by comparing new counts with old. The run set is then ordered so that
 * each child follows its sources.
 */
#include "Audio/CAudioProcess.h"

#include "Audio/CAudioBypassState.h"
#include "Audio/CAudioProcessBypassStateDef.h"
#include "Audio/CAudioProcessDef.h"
#include "Audio/CAudioProcessLinkDef.h"
#include "Core/CError.h"
#include "Core/DebugLog.h"
#include "Core/PoolAlloc.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioProcess";

} // namespace

// --- child records ---

CAudioProcessChild::~CAudioProcessChild() { delete process; }

void *CAudioProcessChild::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessChild::operator delete(void *block) noexcept { poolFree(block); }

// --- the container ---

CAudioProcess::CAudioProcess() { m_producesOutput = false; }

CAudioProcess::~CAudioProcess() {
    // The run sequence holds the children's process pointers, so it is emptied before the records
    // whose destructors delete those processes go.
    m_runSequence.clear();
    m_runSet.clear();
    m_bypassStatesById.clear();
    while (!m_bypassStates.isEmpty())
        m_bypassStates.remove(m_bypassStates.count() - 1);
    m_children.clear();
    // Each record deletes its process.
    m_childrenByName.clear();
    m_outputConnections.clear();
}

// The dynamic_cast yields null when m_definition is not a CAudioProcessDef. init reports that case
// and computeConnections returns early on it, so addExplicitLinks, reached only through
// computeConnections, may dereference the result.
const CAudioProcessDef *CAudioProcess::containerDefinition() const {
    return dynamic_cast<const CAudioProcessDef *>(m_definition);
}

CError *CAudioProcess::init() {
    const CAudioProcessDef *definition = containerDefinition();
    if (definition == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioProcess_init_ProcessDefClassInvalid Audio process def of invalid class "
                        "supplied.");
    // The first child that fails to register ends init with the children before it kept; bypass
    // states are added only when every child registered.
    for (CAudioProcessDefBase *child : definition->childDefinitions) {
        if (child->isPrototype)
            continue;
        if (CError *error = addProcess(child))
            return withLocation(error, kUnit, __LINE__);
    }
    for (const CAudioProcessBypassStateDef *state : definition->bypassStates)
        addBypassState(state);
    return nullptr;
}

CError *CAudioProcess::addProcess(CAudioProcessDefBase *definition) {
    const CString &name = definition->getAttrString("name");
    bool inserted = false;
    auto *node = m_childrenByName.findOrInsert(name, &inserted);
    // A name already mapped to a record is refused, while an entry found with a null value is
    // taken over.
    if (!inserted && node->value != nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioProcess_addProcess_DupeName Duplicate audio process name '%1'.", name);
    auto *child = new CAudioProcessChild();
    if (child == nullptr) {
        // The map entry goes again so that the name holds no record and can be added later.
        m_childrenByName.removeNode(node);
        return addError(nullptr, kUnit, __LINE__, emptyString, "Out of memory.");
    }
    // Container "eq" and child "band1" give "eq.band1"; without a container name the child gets
    // ".band1".
    child->fullName = (m_name != nullptr ? *m_name : emptyString) + CString(".") + name;
    child->isNode = definition->getTag().equals("audio:modNode") ? 1 : 0;
    child->definition = definition;
    // Records are only appended, so index stays the record's position in m_children. disconnect
    // and orderRunSet turn run-set keys back into records through m_children[node.key].
    child->index = m_children.count();
    node->value = child;
    m_children.append(child);
    m_sequenceDirty = true;
    return nullptr;
}

void CAudioProcess::addBypassState(const CAudioProcessBypassStateDef *definition) {
    auto *state = new CAudioBypassState(m_groupIndex, definition);
    // A failed allocation drops the state silently; children naming its id then find no state and
    // count as not bypassed.
    if (state == nullptr)
        return;
    const CString &name = m_name != nullptr ? *m_name : emptyString;
    // Names are resolved against the container's name, and both parameters report changes into
    // m_bypassChanged, which updateParams reads.
    state->param = bindParam(CAudioProcessDefBase::resolveName(definition->param, name), &m_bypassChanged,
                             !definition->isMultiband, definition->isGroup0 != 0);
    if (!definition->andParam.isEmpty())
        state->andParam = bindParam(CAudioProcessDefBase::resolveName(definition->andParam, name), &m_bypassChanged,
                                    !definition->isMultiband, definition->isAndGroup0 != 0);
    // A repeated id replaces the map entry, but both states stay in m_bypassStates.
    m_bypassStatesById.findOrInsert(definition->id)->value = state;
    m_bypassStates.append(state);
    m_sequenceDirty = true;
}

CAudioProcessChild *CAudioProcess::findChild(const CString &name) const {
    auto *node = m_childrenByName.find(name);
    return node != nullptr ? node->value : nullptr;
}

CAudioBypassState *CAudioProcess::findBypassState(int32_t id) const {
    auto *node = m_bypassStatesById.find(id);
    return node != nullptr ? node->value : nullptr;
}

// This is the number of active connections holding the child in the run set, or 0 when it is
// absent; null stands for the container output.
int32_t CAudioProcess::runSetCount(const CAudioProcessChild *child) const {
    auto *node = m_runSet.find(runSetKey(child));
    return node != nullptr ? node->value : 0;
}

int32_t CAudioProcess::outputRunSetCount() const { return runSetCount(nullptr); }

// --- slots ---

void CAudioProcess::reset() {
    CAudioProcessBase::reset();
    for (CAudioProcessBase *child : m_runSequence)
        child->reset();
}

void CAudioProcess::updateParams() {
    if (m_bypassChanged == 0)
        return;
    // Only a state concerned with the changed bits dirties the sequence; the rebuild waits for the
    // next process call.
    for (const CAudioBypassState *state : m_bypassStates)
        if (state->concerns(m_bypassChanged))
            m_sequenceDirty = true;
}

void CAudioProcess::process() {
    runContainerSteps(
        [this] {
            // The flag is cleared before the rebuild, so a change that sets it again during the
            // rebuild still triggers another one.
            if (m_sequenceDirty) {
                m_sequenceDirty = false;
                rebuildSequence();
            }
        },
        [this] {
            for (CAudioProcessBase *child : m_runSequence)
                child->process();
        });
}

void CAudioProcess::disconnect() {
    // Only run-set members can hold a process, since takeIntoRunSet creates it and
    // releaseFromRunSet deletes it; the output key has none.
    for (auto &node : m_runSet)
        if (node.key != kOutputKey && m_children[node.key]->process != nullptr)
            m_children[node.key]->process->disconnect();
    CAudioProcessBase::disconnect();
}

// --- the rebuild ---

void CAudioProcess::rebuildSequence() {
    // Each rebuild may log at most one cycle.
    m_cycleReported = false;
    auto startCounts = [](CAudioProcessConnections &list) {
        for (CAudioProcessConnection &connection : list) {
            // Once the snapshot is taken, applyConnections attaches what goes from 0 to at least
            // 1, retires what goes from at least 1 to 0, and leaves the rest alone.
            connection.previousCount = connection.count;
            connection.count = 0;
        }
    };
    for (CAudioProcessChild *child : m_children)
        startCounts(child->connections);
    startCounts(m_outputConnections);

    computeConnections();

    // Only children whose port-0 chain reaches the input take part; in document order, so that a child
    // cleared here also fails those hanging on it. A child left out takes the connections it feeds with it:
    // linked into its destinations it would hold back their steps with a link that never delivers.
    for (CAudioProcessChild *child : m_children) {
        if (child->connections.isEmpty())
            continue;
        const CAudioProcessConnection *first = firstInputConnection(*child);
        // Example: A fed by the input and B fed by A stay. C, whose port 0 has no active
        // connection, loses its counts, and so do the connections C feeds.
        if (first != nullptr && (first->source == nullptr || reachesInput(first->source)))
            continue;
        for (CAudioProcessConnection &connection : child->connections)
            connection.count = 0;
        // Nodes never become sources in the applied lists, because addThroughNode replaces them by
        // their own sources, so there is nothing of theirs to clear.
        if (!child->isNode)
            clearConnectionsFrom(child);
    }

    // Nodes are skipped, since their incoming connections have already been folded into the
    // connections of what they feed; the output list goes last.
    for (auto &node : m_childrenByName)
        if (!node.value->isNode)
            applyConnections(node.value, node.value->connections);
    applyConnections(nullptr, m_outputConnections);

    orderRunSet();
}

void CAudioProcess::clearConnectionsFrom(const CAudioProcessChild *source) {
    for (CAudioProcessChild *child : m_children)
        for (CAudioProcessConnection &connection : child->connections)
            if (connection.source == source)
                connection.count = 0;
    for (CAudioProcessConnection &connection : m_outputConnections)
        if (connection.source == source)
            connection.count = 0;
}

bool CAudioProcess::isBypassed(const CAudioProcessChild &child) const {
    // A child without a bypass state, or whose state's id is unknown, is never bypassed.
    const CAudioBypassState *state = findBypassState(child.definition->bypassStateId);
    return state != nullptr && state->test(m_elementIndex) == 1;
}

bool CAudioProcess::isLinkBypassed(const CArray<int32_t, 8 * sizeof(int32_t)> &ids) const {
    // A link is dropped when any one of its states is bypassed for this element.
    for (int32_t id : ids) {
        const CAudioBypassState *state = findBypassState(id);
        if (state != nullptr && state->test(m_elementIndex) == 1)
            return true;
    }
    return false;
}

CAudioProcessChild *CAudioProcess::findActiveChild(const CString &name) const {
    CAudioProcessChild *child = findChild(name);
    return child != nullptr && !isBypassed(*child) ? child : nullptr;
}

void CAudioProcess::computeConnections() {
    const CAudioProcessDef *definition = containerDefinition();
    if (definition == nullptr)
        return;
    if (definition->isAutoLinks)
        addAutoChain();
    addExplicitLinks(0);
    addExplicitLinks(1);
}

void CAudioProcess::addAutoChain() {
    CArray<CAudioProcessChild *, 8 * sizeof(void *)> chain;
    for (CAudioProcessChild *child : m_children)
        if (!child->definition->isOutOfOrder && !isBypassed(*child))
            chain.append(child);
    if (chain.isEmpty())
        return;
    // Example chain A, N, B with N a node: A→N is added first, then input→A. B gets A through
    // addThroughNode(N, B, 0), and last B→output.
    const int32_t n = chain.count();
    // Connections into nodes first, so that the nodes can be resolved below.
    if (chain[0]->isNode)
        addConnection(nullptr, 0, chain[0], 0);
    for (int32_t i = 0; i + 1 < n; ++i)
        if (chain[i + 1]->isNode)
            addConnection(chain[i], 0, chain[i + 1], 0);
    if (!chain[0]->isNode)
        addConnection(nullptr, 0, chain[0], 0);
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (chain[i + 1]->isNode)
            continue;
        if (!chain[i]->isNode)
            addConnection(chain[i], 0, chain[i + 1], 0);
        else
            addThroughNode(chain[i], chain[i + 1], 0);
    }
    CAudioProcessChild *last = chain[n - 1];
    if (!last->isNode)
        addConnection(last, 0, nullptr, 0);
    else
        addThroughNode(last, nullptr, 0);
}

void CAudioProcess::addExplicitLinks(int32_t pass) {
    // Pass 0 adds only links into nodes so that pass 1 can resolve links out of nodes through
    // addThroughNode, which reads the node's connections.
    const CAudioProcessDef::LinkList *links = containerDefinition()->linksOfState(-1);
    if (links == nullptr)
        return;
    for (const CAudioProcessLinkDef *link : *links) {
        if (isLinkBypassed(link->bypassStateIds))
            continue;
        const bool fromInput = link->sourceName.equals(CAudioProcessLinkDef::kContainer);
        CAudioProcessChild *source = nullptr;
        if (!fromInput) {
            source = findActiveChild(link->sourceName);
            if (source == nullptr)
                continue;
        }
        CAudioProcessChild *target = nullptr;
        if (link->destinationName.equals(CAudioProcessLinkDef::kContainer)) {
            // Container-to-container links are never added, and links into the output wait for
            // pass 1.
            if (pass == 0 || fromInput)
                continue;
        } else {
            target = findActiveChild(link->destinationName);
            if (target == nullptr)
                continue;
        }
        const bool intoNode = target != nullptr && target->isNode;
        if (pass == 0) {
            if (intoNode)
                addConnection(source, link->sourcePort, target, link->destinationPort);
            continue;
        }
        if (intoNode)
            continue;
        // A null source means the container input.
        if (source == nullptr || !source->isNode)
            addConnection(source, link->sourcePort, target, link->destinationPort);
        else
            addThroughNode(source, target, link->destinationPort);
    }
}

void CAudioProcess::addConnection(CAudioProcessChild *source, int32_t sourcePort, CAudioProcessChild *target,
                                  int32_t destinationPort) {
    CAudioProcessConnections &list = connectionsOf(target);
    // A repeated connection only raises its count; for example, a link given both by the automatic
    // chain and explicitly counts 2.
    for (CAudioProcessConnection &connection : list)
        if (connection.source == source && connection.sourcePort == sourcePort &&
            connection.destinationPort == destinationPort) {
            ++connection.count;
            return;
        }
    list.append(CAudioProcessConnection{source, sourcePort, destinationPort, 1, 0});
}

void CAudioProcess::addThroughNode(CAudioProcessChild *node, CAudioProcessChild *target, int32_t destinationPort,
                                   int32_t depth) {
    // A node path longer than the number of children can only come from nodes feeding each other,
    // so the walk stops and reports a cycle.
    if (depth > m_children.count()) {
        reportCycle();
        return;
    }
    // Appending to the target's list may move it, so walk by index over the node's own list.
    for (int32_t i = 0; i < node->connections.count(); ++i) {
        const CAudioProcessConnection connection = node->connections[i];
        if (connection.count == 0)
            continue;
        CAudioProcessChild *source = connection.source;
        if (source == nullptr) {
            // A path from the input through the node to the output adds nothing.
            if (target != nullptr)
                addConnection(nullptr, 0, target, destinationPort);
        } else if (source->isNode) {
            addThroughNode(source, target, destinationPort, depth + 1);
        } else {
            // Paths through nodes always use source port 0, whatever port fed the node.
            addConnection(source, 0, target, destinationPort);
        }
    }
}

const CAudioProcessConnection *CAudioProcess::firstInputConnection(const CAudioProcessChild &child) {
    // The first connection in list order on destination port 0 with a positive count is the one
    // that decides reachability.
    for (const CAudioProcessConnection &connection : child.connections)
        if (connection.destinationPort == 0 && connection.count >= 1)
            return &connection;
    return nullptr;
}

bool CAudioProcess::reachesInput(const CAudioProcessChild *child) const {
    // The walk follows port-0 sources for at most one step more than the number of children; any
    // longer walk means the sources loop.
    for (int32_t steps = 0; steps <= m_children.count(); ++steps) {
        const CAudioProcessConnection *first = firstInputConnection(*child);
        if (first == nullptr)
            return false;
        if (first->source == nullptr)
            return true;
        child = first->source;
    }
    // The const_cast only lets the report flag be set.
    const_cast<CAudioProcess *>(this)->reportCycle();
    return false;
}

void CAudioProcess::reportCycle() {
    if (m_cycleReported)
        return;
    m_cycleReported = true;
    writeDebugLog("process seq err");
}

void CAudioProcess::applyConnections(CAudioProcessChild *target, CAudioProcessConnections &list) {
    // Retire: links, forwards and run-set places of connections that are no longer active go.
    int32_t kept = 0;
    // Active connections are compacted to the front in order, while retired ones undo their link
    // or forward here.
    for (int32_t i = 0; i < list.count(); ++i) {
        const CAudioProcessConnection connection = list[i];
        if (connection.count >= 1) {
            list[kept++] = connection;
            continue;
        }
        // A connection inactive now and before was never attached, so it is just dropped.
        if (connection.previousCount == 0)
            continue;
        CAudioProcessChild *source = connection.source;
        CAudioProcessBase *targetProcess = target != nullptr ? target->process : nullptr;
        if (source == nullptr) {
            if (targetProcess != nullptr)
                removeInputForward(connection.sourcePort, targetProcess, connection.destinationPort);
        } else if (source->process != nullptr) {
            if (target == nullptr)
                removeOutputForward(source->process);
            else if (targetProcess != nullptr)
                source->process->removeLink(targetProcess, connection.destinationPort, connection.sourcePort);
        }
        // Each retired connection releases one run-set reference on its source and its target,
        // matching the two takes made when it was attached.
        if (source != nullptr)
            releaseFromRunSet(source);
        releaseFromRunSet(target);
    }
    while (list.count() > kept)
        list.remove(list.count() - 1);

    // Attach: connections that became active get their place in the run set and their link or forward. A
    // child whose process could not be created is left unlinked.
    for (int32_t i = 0; i < list.count(); ++i) {
        const CAudioProcessConnection connection = list[i];
        if (connection.previousCount >= 1)
            continue;
        // The target is taken first so that its process exists before the source links to it.
        takeIntoRunSet(target);
        CAudioProcessBase *targetProcess = target != nullptr ? target->process : nullptr;
        CAudioProcessChild *source = connection.source;
        if (source == nullptr) {
            if (targetProcess != nullptr)
                logAndRelease(addInputForward(connection.sourcePort, targetProcess, connection.destinationPort));
            continue;
        }
        takeIntoRunSet(source);
        if (source->process == nullptr)
            continue;
        if (target == nullptr) {
            logAndRelease(addOutputForward(source->process));
        } else if (targetProcess != nullptr) {
            logAndRelease(source->process->addLink(targetProcess, connection.destinationPort, connection.sourcePort));
        }
    }
}

void CAudioProcess::takeIntoRunSet(CAudioProcessChild *child) {
    bool inserted = false;
    auto *node = m_runSet.findOrInsert(runSetKey(child), &inserted);
    ++node->value;
    // Only the first take of a child creates its process; later takes just count. The output key
    // has no process.
    if (!inserted || child == nullptr)
        return;
    // A creation error is logged and released. The child stays in the run set with a null process,
    // so its later releases still balance.
    CError *error = child->definition->createProcess(&child->process, &child->fullName, owner(), time(), m_groupIndex,
                                                     m_elementIndex, false, m_inStack, false);
    logAndRelease(error);
}

void CAudioProcess::releaseFromRunSet(CAudioProcessChild *child) {
    auto *node = m_runSet.find(runSetKey(child));
    if (node == nullptr)
        return;
    // The process is deleted only when the last connection holding the child goes, after it has
    // been disconnected.
    if (--node->value > 0)
        return;
    m_runSet.removeNode(node);
    if (child == nullptr || child->process == nullptr)
        return;
    child->process->disconnect();
    delete child->process;
    child->process = nullptr;
}

void CAudioProcess::orderRunSet() {
    m_runSequence.clear();
    int32_t total = 0;
    for (auto &node : m_runSet) {
        // done is reset only for run-set members.
        if (node.key != kOutputKey)
            m_children[node.key]->done = 0;
        ++total;
    }
    bool outputDone = false;
    int32_t done = 0;
    // Passes repeat until one adds nothing. If B feeds A but A is met first, the first pass adds B
    // and the second adds A.
    for (bool added = true; added;) {
        added = false;
        for (auto &node : m_runSet) {
            CAudioProcessChild *child = node.key != kOutputKey ? m_children[node.key] : nullptr;
            if (child != nullptr ? child->done != 0 : outputDone)
                continue;
            bool ready = true;
            for (const CAudioProcessConnection &connection : connectionsOf(child))
                if (connection.count >= 1 && connection.source != nullptr && connection.source->done == 0) {
                    ready = false;
                    break;
                }
            if (!ready)
                continue;
            added = true;
            ++done;
            if (child == nullptr) {
                outputDone = true;
                continue;
            }
            child->done = 1;
            // A child whose process could not be created does not run.
            if (child->process != nullptr)
                m_runSequence.append(child->process);
        }
    }
    // Members left undone after the last pass wait on each other, which means a cycle.
    if (done != total)
        reportCycle();
}

} // namespace tarn
