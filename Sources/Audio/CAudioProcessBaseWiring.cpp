// CAudioProcessBase: wiring, the incoming links, the forwards of a container's ports and the output links.
#include "Audio/CAudioProcessBase.h"

#include "Core/CError.h"
#include "Core/CString.h"

#include <cmath>

namespace tarn {

namespace {

// Clocks closer than kClockTolerance count as one time base. Each mismatch found while wiring
// bumps the receiving process's m_timeBaseChanges.
bool sameClock(double a, double b) { return std::fabs(a - b) < CAudioProcessBase::kClockTolerance; }

// Several children are linked in one go: the first failure is the result, the later ones are logged.
void keepFirstError(CError *&first, CError *next) {
    if (first == nullptr)
        first = next;
    else
        logAndRelease(next);
}

} // namespace

// Adds a link from an outside source into a port and returns the queue the source writes into. The
// link's offset is the source clock minus this clock; for example, 0.5 against 0.2 gives 0.3.
// Returns null when the port or the link cannot be made.
CAudioLinkQueue *CAudioProcessBase::addInputPort(int32_t port, int32_t sourcePort, double sourceClock) {
    if (!sameClock(sourceClock, m_time))
        ++m_timeBaseChanges;
    CAudioProcessInput *input = findOrCreateInput(static_cast<uint32_t>(port));
    if (input == nullptr)
        return nullptr;
    input->pinned = true;
    CAudioLinkInput *link =
        new CAudioLinkInput(m_context, static_cast<uint32_t>(sourcePort), sourceClock - m_time, &input->changeCount);
    if (link == nullptr)
        return nullptr;
    input->links.append(link);
    // m_fastPathValid is cleared whenever the links of an input change.
    m_fastPathValid = false;
    return &link->queue;
}

// Passes a container's input port on to a child's port. A link is put on the child's input, and
// its queue is recorded in this port's forward table, which holds at most kMaxForwards entries.
// The offset is this clock minus the child's. On failure nothing is changed except ports that
// findOrCreateInput may have made.
CError *CAudioProcessBase::addInputForward(int32_t port, CAudioProcessBase *child, int32_t childPort) {
    CAudioProcessInput *input = findOrCreateInput(static_cast<uint32_t>(port));
    if (input == nullptr || input->forwardCount >= CAudioProcessInput::kMaxForwards) {
        return addError(nullptr, kBaseUnit, __LINE__, m_name != nullptr ? *m_name : emptyString,
                        "@tarnstr_CAudioProcessBase_addInputForward_Overflow An input port holds at most %1 forwards.",
                        CString::fromInt(CAudioProcessInput::kMaxForwards));
    }
    CAudioProcessInput *childInput = child->findOrCreateInput(static_cast<uint32_t>(childPort));
    if (childInput == nullptr)
        return addError(nullptr, kBaseUnit, __LINE__, emptyString, "Out of memory.");
    CAudioLinkInput *link = new CAudioLinkInput(child->m_context, 0, m_time - child->m_time, &childInput->changeCount);
    if (link == nullptr)
        return addError(nullptr, kBaseUnit, __LINE__, emptyString, "Out of memory.");
    input->pinned = true;
    CAudioInputForward &forward = input->forwards[input->forwardCount++];
    forward.child = child;
    forward.childPort = static_cast<uint32_t>(childPort);
    forward.queue = &link->queue;
    forward.set = nullptr;
    if (!sameClock(m_time, child->m_time))
        ++child->m_timeBaseChanges;
    childInput->pinned = true;
    childInput->links.append(link);
    child->m_fastPathValid = false;
    // With no layout change pending, the forward's block set starts at once from the port's
    // current channels.
    if (m_layoutChanges == 0)
        restartForward(forward, *input);
    else
        ++input->changeCount; // the pending layout update starts the forward's block set
    // m_forwardFeeds holds pointers into the forward tables, so it is rebuilt after each change,
    // but only while the fast path is valid.
    if (m_fastPathValid)
        rebuildForwardFeeds();
    return nullptr;
}

// Undoes addInputForward. The child's link is only marked not alive, and the table is shifted down
// so that forwards stay contiguous from index 0, with the freed last slot reset. An unknown port
// or forward is ignored.
void CAudioProcessBase::removeInputForward(int32_t port, CAudioProcessBase *child, int32_t childPort) {
    CAudioProcessInput *input = findInput(static_cast<uint32_t>(port));
    if (input == nullptr)
        return;
    const int32_t index = input->findForward(child, static_cast<uint32_t>(childPort));
    if (index < 0)
        return;
    if (CAudioProcessInput *childInput = child->findOrCreateInput(static_cast<uint32_t>(childPort)))
        if (CAudioLinkInput *link = childInput->linkOfQueue(input->forwards[index].queue))
            link->alive = false;
    for (int32_t i = index; i + 1 < input->forwardCount; ++i)
        input->forwards[i] = input->forwards[i + 1];
    input->forwards[--input->forwardCount] = CAudioInputForward{};
    if (m_fastPathValid)
        rebuildForwardFeeds();
}

// The first output child replaces the port-0 pass-through: the forward made for each existing
// output link is removed. Every child then gets each output link, and the first error is returned
// while the child stays registered.
CError *CAudioProcessBase::addOutputForward(CAudioProcessBase *child) {
    m_outputForwards.append(child);
    if (m_outputForwards.count() == 1)
        for (const CAudioProcessLink &link : m_outputLinks)
            removeInputForward(0, link.destination, static_cast<int32_t>(link.destinationPort));
    CError *error = nullptr;
    for (const CAudioProcessLink &link : m_outputLinks)
        keepFirstError(error, child->addLink(link.destination, static_cast<int32_t>(link.destinationPort),
                                             static_cast<int32_t>(link.sourcePort)));
    return error;
}

// When the last output child goes, each output link is again fed by forwarding input port 0.
// Errors there are logged, not returned.
void CAudioProcessBase::removeOutputForward(CAudioProcessBase *child) {
    const int32_t index = m_outputForwards.indexOf(child);
    if (index < 0)
        return;
    for (const CAudioProcessLink &link : m_outputLinks)
        child->removeLink(link.destination, static_cast<int32_t>(link.destinationPort),
                          static_cast<int32_t>(link.sourcePort));
    m_outputForwards.remove(index);
    if (!m_outputForwards.isEmpty())
        return;
    // Back to passing port 0 through; a forward that cannot be made leaves that destination without input.
    for (const CAudioProcessLink &link : m_outputLinks)
        logAndRelease(addInputForward(0, link.destination, static_cast<int32_t>(link.destinationPort)));
}

// Records an output link, up to kMaxOutputLinks, in one of three ways. A process without output of
// its own and without output children forwards input port 0 to the destination. One with output
// children hands the link to each child. Otherwise, a link input is made on the destination and a
// block set is started on its queue. The record is withdrawn on failure in the first and third
// cases only.
CError *CAudioProcessBase::addLink(CAudioProcessBase *destination, int32_t destinationPort, int32_t sourcePort) {
    if (m_outputLinks.count() >= kMaxOutputLinks) {
        reportGraphFaultOnce(kGraphFaultOutputLinks, "Audio graph: a process already had 16 output links; a "
                                                     "further link was refused.");
        return addError(nullptr, kBaseUnit, __LINE__, m_name != nullptr ? *m_name : emptyString,
                        "@tarnstr_CAudioProcessBase_addLink_Overflow A process holds at most %1 output links.",
                        CString::fromInt(kMaxOutputLinks));
    }
    const int32_t index = m_outputLinks.count();
    m_outputLinks.append(CAudioProcessLink{destination, static_cast<uint32_t>(destinationPort),
                                           static_cast<uint32_t>(sourcePort), nullptr});
    // m_destinations runs parallel to m_outputLinks by index and stays null unless this process
    // produces output.
    m_destinations[index] = nullptr;
    if (!m_producesOutput) {
        if (m_outputForwards.isEmpty()) {
            if (CError *error = addInputForward(0, destination, destinationPort)) {
                m_outputLinks.remove(index);
                return error;
            }
            return nullptr;
        }
        CError *error = nullptr;
        for (CAudioProcessBase *child : m_outputForwards)
            keepFirstError(error, child->addLink(destination, destinationPort, sourcePort));
        return error;
    }
    if (!sameClock(m_time, destination->m_time))
        ++destination->m_timeBaseChanges;
    CAudioProcessInput *input = destination->findOrCreateInput(static_cast<uint32_t>(destinationPort));
    CAudioLinkInput *link = input != nullptr
                                ? new CAudioLinkInput(destination->m_context, static_cast<uint32_t>(sourcePort),
                                                      m_time - destination->m_time, &input->changeCount)
                                : nullptr;
    if (link == nullptr) {
        m_outputLinks.remove(index);
        return addError(nullptr, kBaseUnit, __LINE__, emptyString, "Out of memory.");
    }
    input->pinned = true;
    input->links.append(link);
    destination->m_fastPathValid = false;
    m_outputLinks[index].queue = &link->queue;
    ++m_outputSetStarts;
    m_destinations[index] = startBlockSet(&link->queue, m_outputRate, m_outputChannels, m_outputChannelCount);
    return nullptr;
}

// Finds the first link matching all three fields and undoes it the same way addLink made it.
// m_destinations shifts down with the list so that indexes keep matching.
void CAudioProcessBase::removeLink(CAudioProcessBase *destination, int32_t destinationPort, int32_t sourcePort) {
    int32_t index = -1;
    for (int32_t i = 0; i < m_outputLinks.count(); ++i) {
        const CAudioProcessLink &link = m_outputLinks[i];
        if (link.destination == destination && link.destinationPort == static_cast<uint32_t>(destinationPort) &&
            link.sourcePort == static_cast<uint32_t>(sourcePort)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    if (!m_producesOutput) {
        if (m_outputForwards.isEmpty())
            removeInputForward(0, destination, destinationPort);
        else
            for (CAudioProcessBase *child : m_outputForwards)
                child->removeLink(destination, destinationPort, sourcePort);
    } else {
        markDestinationDead(m_outputLinks[index]);
    }
    m_outputLinks.remove(index);
    for (int32_t i = index; i + 1 < kMaxOutputLinks; ++i)
        m_destinations[i] = m_destinations[i + 1];
    m_destinations[kMaxOutputLinks - 1] = nullptr;
}

void CAudioProcessBase::markDestinationDead(const CAudioProcessLink &link) {
    // A link made by forwarding or by output children has no queue, so there is nothing to mark.
    if (link.queue == nullptr)
        return;
    if (CAudioProcessInput *input = link.destination->findInput(link.destinationPort))
        if (CAudioLinkInput *incoming = input->linkOfQueue(link.queue))
            incoming->alive = false;
}

// Removes output links from the front one by one, undoing each by the process's mode. It then
// drops the output children, marks each input forward's child link dead, clears the forward slots
// and empties m_forwardFeeds.
void CAudioProcessBase::disconnect() {
    while (!m_outputLinks.isEmpty()) {
        const CAudioProcessLink link = m_outputLinks[0];
        if (m_producesOutput) {
            markDestinationDead(link);
        } else if (m_outputForwards.isEmpty()) {
            removeInputForward(0, link.destination, static_cast<int32_t>(link.destinationPort));
        } else {
            for (CAudioProcessBase *child : m_outputForwards)
                child->removeLink(link.destination, static_cast<int32_t>(link.destinationPort),
                                  static_cast<int32_t>(link.sourcePort));
        }
        m_outputLinks.remove(0);
        for (int32_t i = 0; i + 1 < kMaxOutputLinks; ++i)
            m_destinations[i] = m_destinations[i + 1];
        m_destinations[kMaxOutputLinks - 1] = nullptr;
    }
    m_outputForwards.clear();
    for (CAudioProcessInput *port : m_inputs) {
        for (int32_t i = 0; i < port->forwardCount; ++i) {
            CAudioInputForward &forward = port->forwards[i];
            if (CAudioProcessInput *childInput = forward.child->findInput(forward.childPort))
                if (CAudioLinkInput *link = childInput->linkOfQueue(forward.queue))
                    link->alive = false;
            forward = CAudioInputForward{};
        }
        port->forwardCount = 0;
    }
    m_forwardFeeds.clear();
}

// Flattens the forwards of all ports into one list, each paired with its port, in port order and
// then forward order.
void CAudioProcessBase::rebuildForwardFeeds() {
    m_forwardFeeds.clear();
    for (CAudioProcessInput *port : m_inputs)
        for (int32_t i = 0; i < port->forwardCount; ++i)
            m_forwardFeeds.append(ForwardFeed{&port->forwards[i], port});
}

void CAudioProcessBase::restartForward(CAudioInputForward &forward, const CAudioProcessInput &port) {
    // The set uses the process's sample rate with the port's channel layout, unlike output links,
    // which use m_outputRate.
    forward.set = startBlockSet(forward.queue, m_sampleRate, port.channels, port.channelCount);
}

} // namespace tarn
