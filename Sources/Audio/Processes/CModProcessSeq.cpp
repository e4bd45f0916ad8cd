/*
 * Keeps an ordered chain of owned sub-processes wired as a pipeline. insertPart and removePart cut
 * exactly one link or forward at the edited position and add the replacement links. Reset and
 * disconnect walk the chain after and before the base, respectively.
 */
#include "Audio/Processes/CModProcessSeq.h"

#include "Audio/CAudioParamAllocDef.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Core/CError.h"
#include "Core/PoolAlloc.h"

namespace tarn {

// Parts come from the pool allocator. This operator new is noexcept, so insertPart checks its
// result for null.
void *CModProcessSeq::Part::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CModProcessSeq::Part::operator delete(void *block) noexcept { poolFree(block); }

// A part owns its process, so removing a part from the owning array tears its process down too.
CModProcessSeq::Part::~Part() { delete process; }

CModProcessSeq::CModProcessSeq() { m_producesOutput = false; }

CModProcessSeq::~CModProcessSeq() {
    while (!m_parts.isEmpty())
        m_parts.remove(m_parts.count() - 1);
}

void CModProcessSeq::reset() {
    // The base is reset first, then the parts in chain order.
    CAudioProcessBase::reset();
    for (Part *part : m_parts)
        part->process->reset();
}

void CModProcessSeq::disconnect() {
    // The parts are disconnected before the container's own links are dropped.
    for (Part *part : m_parts)
        part->process->disconnect();
    CAudioProcessBase::disconnect();
}

bool CModProcessSeq::insertPart(int32_t index, const CString &name, CAudioProcessDefBase *definition,
                                int32_t stackIndex) {
    const int32_t count = m_parts.count();
    // An index equal to the count appends the part at the end of the chain.
    if (index < 0 || index > count || definition == nullptr)
        return false;
    auto *part = new Part();
    if (part == nullptr)
        return false;
    part->name = (m_name != nullptr ? *m_name : emptyString) + CString(".") + name;
    if (m_numberedNames)
        part->name.append(CString::fromInt(m_nextSerial++));
    const int32_t element = stackIndex == -1 ? m_elementIndex : stackIndex;
    // Made before the chain is touched: a part that cannot be made leaves the wiring as it was.
    CError *error = definition->createProcess(&part->process, &part->name, owner(), time(), m_groupIndex, element,
                                              m_isInstance, m_inStack, false);
    logAndRelease(error);
    if (part->process == nullptr) {
        delete part;
        return false;
    }
    CAudioProcessBase *process = part->process;

    // Exactly one connection is cut: the input forward into the old first part, the output forward
    // from the old last part, or the link between the neighbours at index - 1 and index.
    if (count > 0) {
        if (index == 0)
            removeInputForward(0, m_parts[0]->process, 0);
        else if (index == count)
            removeOutputForward(m_parts[count - 1]->process);
        else
            m_parts[index - 1]->process->removeLink(m_parts[index]->process, 0, 0);
    }
    m_parts.insert(index, part);

    // The part is linked from its predecessor, or from the input forward, and then to its
    // successor, or to the output forward. The second link is skipped if the first failed. The
    // error is logged and the part stays in the chain. For example, with 2 parts and index 1, the
    // links become part 0 to the new part and the new part to the old part 1.
    CError *wiring = index > 0 ? m_parts[index - 1]->process->addLink(process, 0, 0) : addInputForward(0, process, 0);
    if (wiring == nullptr)
        wiring = index == m_parts.count() - 1 ? addOutputForward(process)
                                              : process->addLink(m_parts[index + 1]->process, 0, 0);
    logAndRelease(wiring);
    return true;
}

void CModProcessSeq::removePart(int32_t index) {
    const int32_t count = m_parts.count();
    if (index < 0 || index >= count)
        return;
    CAudioProcessBase *process = m_parts[index]->process;
    CError *wiring = nullptr;
    // For the first part, the input forward moves to the next part. Otherwise the predecessor is
    // linked straight to the successor.
    if (index == 0) {
        removeInputForward(0, process, 0);
        if (count > 1)
            wiring = addInputForward(0, m_parts[1]->process, 0);
    } else {
        m_parts[index - 1]->process->removeLink(process, 0, 0);
        if (index + 1 < count)
            wiring = m_parts[index - 1]->process->addLink(m_parts[index + 1]->process, 0, 0);
    }
    // For the last part, the output forward moves to the predecessor, but only if no earlier
    // rewiring failed. Removing the only part leaves neither forward in place.
    if (index == count - 1) {
        removeOutputForward(process);
        if (index > 0 && wiring == nullptr)
            wiring = addOutputForward(m_parts[index - 1]->process);
    }
    logAndRelease(wiring);
    // The process is disconnected while still owned. The array removal then deletes it.
    process->disconnect();
    m_parts.remove(index);
}

void CModProcessSeq::bindPartParams(int32_t index, CAudioProcessParam **binding, int32_t *changedMask) {
    *binding = nullptr;
    if (m_definition == nullptr)
        return;
    // Allocations are keyed by part-parameter index. A missing or empty entry leaves *binding
    // null.
    const auto *node = m_definition->allocations.find(index);
    if (node == nullptr || node->value == nullptr)
        return;
    const CString name = (m_name != nullptr ? *m_name : emptyString) + CString(".") + node->value->paramName;
    *binding = bindParam(name, changedMask, m_useAllParamElements, m_useAllParamGroups);
}

void CModProcessSeq::runParts() {
    // Steps the parts in index order, which is chain order.
    for (Part *part : m_parts)
        part->process->process();
}

} // namespace tarn
