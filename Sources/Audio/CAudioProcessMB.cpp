/*
 * Runs a process definition as several frequency bands. Each input port is split by a chain of
 * low-pass and high-pass instances, and each band feeds its own stage instance, made from the same
 * definition, whose output goes to the container output. init resolves the band-count and
 * crossover-frequency parameters and the filter definitions. When those parameters or the port
 * layout change, updateParams recomputes the band count and compares m_portMask (ports present)
 * with each band's portFlags (ports wired) to rewire band by band. It then rebuilds m_runList, the
 * order in which process() runs every instance.
 */
#include "Audio/CAudioProcessMB.h"

#include "Audio/CAudioProcessDefBase.h"
#include "Core/CError.h"
#include "Core/PoolAlloc.h"

#include <algorithm>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioProcessMB";

} // namespace

// --- bands ---

CAudioProcessMB::Band::~Band() {
    // Deletes the stage first, then every filter instance from the last slot down.
    delete stage;
    for (Instances *table : {&highPass, &lowPass, &pre})
        for (int32_t i = table->count() - 1; i >= 0; --i)
            delete (*table)[i];
}

void *CAudioProcessMB::Band::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessMB::Band::operator delete(void *block) noexcept { poolFree(block); }

// --- the process ---

CAudioProcessMB::CAudioProcessMB() { m_producesOutput = false; }

CAudioProcessMB::~CAudioProcessMB() {
    while (!m_bands.isEmpty())
        m_bands.remove(m_bands.count() - 1);
    m_portMask.clear();
    m_runList.clear();
}

CError *CAudioProcessMB::init() {
    // Without a definition, init succeeds but leaves m_ready as it was.
    if (m_definition == nullptr)
        return nullptr;
    if (m_definition->multibandFreqParam.isEmpty())
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioProcessMB_init_NoMBFreqParamDefined No 'multiband-freq-param' attribute "
                        "defined.");
    if (m_definition->multibandCountParam.isEmpty())
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioProcessMB_init_NoMBCountParamDefined No 'multiband-count-param' attribute "
                        "defined.");
    const CString &name = m_name != nullptr ? *m_name : emptyString;
    // Both parameters are bound under names resolved against this process, so "freq" under "/a.b"
    // becomes "/a.b.freq". Both report changes through m_changed.
    m_frequencies =
        bindParam(CAudioProcessDefBase::resolveName(m_definition->multibandFreqParam, name), &m_changed, false, false);
    m_count =
        bindParam(CAudioProcessDefBase::resolveName(m_definition->multibandCountParam, name), &m_changed, false, false);
    m_runList.clear();
    // The optional definitions: an empty attribute or a path to anything else is none.
    auto optional = [this](const char *attribute) -> CAudioProcessDefBase * {
        const CString &path = m_definition->getAttrString(attribute);
        return path.isEmpty() ? nullptr : dynamic_cast<CAudioProcessDefBase *>(m_definition->findObject(path));
    };
    m_preDefinition = optional("multiband-pre");
    // The low-pass is looked up through findObjectByAttr, and its error stops init. The pre and
    // high-pass stay optional.
    if (CError *error = m_definition->findObjectByAttr(&m_lowPassDefinition, "multiband-lp", true))
        return withLocation(error, kUnit, __LINE__);
    m_highPassDefinition = optional("multiband-hp");
    // Each instance of one kind receives one of these names by pointer, so the names must live as
    // long as the instances.
    m_lowPassName = name + CString(".lp");
    m_highPassName = name + CString(".hp");
    m_preName = name + CString(".pre");
    m_stageName = name + CString(".mod");
    // Only a found low-pass makes the process ready. Without it, updateParams never builds bands.
    m_ready = m_lowPassDefinition != nullptr;
    return nullptr;
}

void CAudioProcessMB::reset() {
    CAudioProcessBase::reset();
    for (CAudioProcessBase *instance : m_runList)
        instance->reset();
}

void CAudioProcessMB::disconnect() {
    for (CAudioProcessBase *instance : m_runList)
        instance->disconnect();
    CAudioProcessBase::disconnect();
}

void CAudioProcessMB::process() {
    // Instances run in m_runList order, which puts each band's low-pass, pre and high-pass before
    // its stage, band by band.
    runContainerSteps([] {},
                      [this] {
                          for (CAudioProcessBase *instance : m_runList)
                              instance->process();
                      });
}

int32_t CAudioProcessMB::readGroup() const {
    // When the definition's isGroup0 is set, parameters are read from group 0 instead of this
    // process's group.
    return m_definition != nullptr && m_definition->isGroup0 ? 0 : m_groupIndex;
}

int32_t CAudioProcessMB::usableBandCount() const {
    const int32_t group = readGroup();
    // A missing count asks for one band. Rounding is half away from zero, so 2.5 asks for 3.
    const double wanted = roundHalfAway(m_count != nullptr && m_count->hasValues() ? m_count->value(group, 0) : 1.0);

    const double *frequencies = nullptr;
    int32_t frequencyCount = 0;
    int32_t stride = 1;
    if (m_frequencies != nullptr && m_frequencies->snapshot.isInitialised()) {
        const CAudioParamStorage &snapshot = m_frequencies->snapshot;
        stride = std::max(1, snapshot.getElementSize());
        // The group's own frequencies are used when it has at least one element. Otherwise the
        // defaults are used, counted in elements by dividing by the stride.
        if (group < snapshot.getGroupCount() && snapshot.getElementCount(group) >= 1) {
            frequencies = snapshot.getValues(group);
            frequencyCount = snapshot.getElementCount(group);
        } else {
            frequencies = snapshot.getDefaultValues();
            frequencyCount = snapshot.getDefaultCount() / stride;
        }
    }
    // Each frequency adds a band while there are fewer bands than wanted, the frequency is below
    // half the sample rate, and it is not below the previous one. With count 3 and 200, 2000, 8000
    // at 48000 Hz, the result is 3. With count 4 and 500, 300, the result is 2. A count of 0 still
    // gives 1.
    int32_t bands = 1;
    double previous = 0.0;
    for (int32_t i = 0; i < frequencyCount; ++i) {
        const double frequency = frequencies[i * stride];
        // NaN compares false everywhere and stops too.
        if (!(bands < wanted) || !(frequency < sampleRate() / 2) || !(frequency >= previous))
            break;
        previous = frequency;
        ++bands;
    }
    return bands;
}

void CAudioProcessMB::updateParams() {
    if (!m_ready)
        return;
    // Nothing is rebuilt unless a bound parameter or the port layout changed.
    if (m_changed == 0 && !isLayoutChanged())
        return;
    const int32_t count = usableBandCount();
    // The mask is indexed by port number, so ports 0 and 2 give [1, 0, 1].
    m_portMask.clear();
    for (int32_t p = 0; p < inputCount(); ++p) {
        const int32_t number = static_cast<int32_t>(input(p)->number);
        while (m_portMask.count() <= number)
            m_portMask.append(0);
        m_portMask[number] = 1;
    }
    // Ports that went are taken down from the last band to the first (a band hangs on the high-pass of the
    // band before it); ports that came are wired from the first band to the last, so that the high-pass a
    // band hangs on exists when the band is wired.
    for (int32_t b = m_bands.count() - 1; b >= 0; --b)
        syncBandPorts(*m_bands[b], b == m_bands.count() - 1, m_portMask, kDisconnect);
    for (int32_t b = 0; b < m_bands.count(); ++b)
        syncBandPorts(*m_bands[b], b == m_bands.count() - 1, m_portMask, kConnect);
    // The band count changes only after the existing bands are synced, so new bands are wired
    // against the current mask.
    setBandCount(count);
    m_runList.clear();
    for (Band *band : m_bands) {
        for (const Instances *table : {&band->lowPass, &band->pre, &band->highPass})
            for (CAudioProcessBase *instance : *table)
                if (instance != nullptr)
                    m_runList.append(instance);
        if (band->stage != nullptr)
            m_runList.append(band->stage);
    }
}

// --- bands ---

void CAudioProcessMB::syncBandPorts(Band &band, bool isLast, const Flags &mask, uint32_t changes) {
    // Only differences in the direction chosen by changes are applied; the rest wait for the other
    // pass. With mask [1, 0, 1], flags [1, 1] and kDisconnect, port 1 is disconnected, port 2 is
    // skipped, and the flags end as [1].
    const int32_t length = std::max(mask.count(), band.portFlags.count());
    for (int32_t p = 0; p < length; ++p) {
        const uint8_t wanted = p < mask.count() ? mask[p] : 0;
        const uint8_t present = p < band.portFlags.count() ? band.portFlags[p] : 0;
        if (wanted == present || (changes & (wanted ? kConnect : kDisconnect)) == 0)
            continue;
        while (band.portFlags.count() <= p)
            band.portFlags.append(0);
        band.portFlags[p] = wanted;
        if (wanted)
            connectBandPort(band, p, isLast);
        else
            disconnectBandPort(band, p, isLast);
    }
    // Trailing unwired ports are trimmed, and instance slots past the new length are dropped, so
    // the tables never outgrow the flags.
    int32_t trimmed = band.portFlags.count();
    while (trimmed > 0 && band.portFlags[trimmed - 1] == 0)
        --trimmed;
    band.portFlags.resize(trimmed);
    for (Instances *table : {&band.lowPass, &band.pre, &band.highPass}) {
        for (int32_t i = table->count() - 1; i >= trimmed; --i)
            dropInstance((*table)[i]);
        table->resize(trimmed);
    }
}

// With a high-pass, a non-last band splits the port into a low-pass and a high-pass. Both are fed
// from the previous band's high-pass, or from the container input for band 0. The low-pass feeds
// the stage on the same port, through the pre when there is one. The last band feeds its stage
// straight from the previous high-pass. Instances get index k, so each band binds its own element.
void CAudioProcessMB::connectBandPort(Band &band, int32_t port, bool isLast) {
    const int32_t k = band.index;
    Band *before = k > 0 ? m_bands[k - 1] : nullptr;
    if (m_highPassDefinition != nullptr) {
        if (isLast) {
            if (before != nullptr)
                link(entry(before->highPass, port), band.stage, port);
            else
                forward(port, band.stage, port);
            return;
        }
        CAudioProcessBase *lowPass = slotOf(band.lowPass, port) = makeInstance(m_lowPassDefinition, &m_lowPassName, k);
        CAudioProcessBase *highPass = slotOf(band.highPass, port) =
            makeInstance(m_highPassDefinition, &m_highPassName, k);
        if (before != nullptr) {
            link(entry(before->highPass, port), lowPass, 0);
            link(entry(before->highPass, port), highPass, 0);
        } else {
            forward(port, lowPass, 0);
            forward(port, highPass, 0);
        }
        if (m_preDefinition != nullptr) {
            CAudioProcessBase *pre = slotOf(band.pre, port) = makeInstance(m_preDefinition, &m_preName, k);
            link(lowPass, pre, 0);
            link(pre, band.stage, port);
        } else {
            link(lowPass, band.stage, port);
        }
        return;
    }
    // Without a high-pass, every band gets its own low-pass on the container input, and only a
    // single band is left unfiltered.
    if (isLast && k == 0) {
        forward(port, band.stage, port);
        return;
    }
    CAudioProcessBase *lowPass = slotOf(band.lowPass, port) = makeInstance(m_lowPassDefinition, &m_lowPassName, k);
    forward(port, lowPass, 0);
    link(lowPass, band.stage, port);
}

// Mirrors connectBandPort with the same isLast, and unlinks before dropping each instance so no
// link points at a deleted process.
void CAudioProcessMB::disconnectBandPort(Band &band, int32_t port, bool isLast) {
    const int32_t k = band.index;
    Band *before = k > 0 ? m_bands[k - 1] : nullptr;
    if (m_highPassDefinition != nullptr) {
        if (isLast) {
            if (before != nullptr)
                unlink(entry(before->highPass, port), band.stage, port);
            else
                unforward(port, band.stage, port);
            return;
        }
        CAudioProcessBase *lowPass = entry(band.lowPass, port);
        CAudioProcessBase *highPass = entry(band.highPass, port);
        if (before != nullptr) {
            unlink(entry(before->highPass, port), lowPass, 0);
            unlink(entry(before->highPass, port), highPass, 0);
        } else {
            unforward(port, lowPass, 0);
            unforward(port, highPass, 0);
        }
        if (m_preDefinition != nullptr) {
            CAudioProcessBase *pre = entry(band.pre, port);
            unlink(lowPass, pre, 0);
            unlink(pre, band.stage, port);
            if (port < band.pre.count())
                dropInstance(band.pre[port]);
        } else {
            unlink(lowPass, band.stage, port);
        }
        if (port < band.highPass.count())
            dropInstance(band.highPass[port]);
        if (port < band.lowPass.count())
            dropInstance(band.lowPass[port]);
        return;
    }
    if (isLast && k == 0) {
        unforward(port, band.stage, port);
        return;
    }
    CAudioProcessBase *lowPass = entry(band.lowPass, port);
    unforward(port, lowPass, 0);
    unlink(lowPass, band.stage, port);
    if (port < band.lowPass.count())
        dropInstance(band.lowPass[port]);
}

void CAudioProcessMB::setBandCount(int32_t count) {
    const int32_t current = m_bands.count();
    if (count == current)
        return;
    const bool highPass = m_highPassDefinition != nullptr;
    if (count < current) {
        // A band whose role changes (it becomes the last one, or the single one) is made anew.
        const int32_t keep = highPass || count < 2 ? count - 1 : count;
        while (m_bands.count() > keep)
            removeLastBand(m_bands.count() == current);
        if (highPass || count == 1)
            appendBand(true);
        return;
    }
    // A single band and, with a high-pass, the old last band are both wired as ends, so they are
    // rebuilt. With a high-pass, 2 to 3 removes band 1 and appends bands 1 and 2.
    if (current == 1 || (highPass && current > 0))
        removeLastBand(true);
    while (m_bands.count() < count)
        appendBand(m_bands.count() == count - 1);
}

void CAudioProcessMB::removeLastBand(bool wasLast) {
    Band *band = m_bands.last();
    // The empty mask disconnects every port using the band's own wasLast, so teardown follows the
    // wiring the band was built with.
    syncBandPorts(*band, wasLast, Flags(), kDisconnect);
    if (band->stage != nullptr) {
        removeOutputForward(band->stage);
        band->stage->disconnect();
    }
    m_bands.remove(m_bands.count() - 1);
}

void CAudioProcessMB::appendBand(bool isLast) {
    auto *band = new Band();
    if (band == nullptr)
        return;
    // The band is added before wiring so that it sits at index k, where the next band looks for it
    // as m_bands[k - 1].
    band->index = m_bands.count();
    m_bands.append(band);
    band->stage = makeInstance(m_definition, &m_stageName, band->index);
    syncBandPorts(*band, isLast, m_portMask, kConnect);
    if (band->stage != nullptr)
        logAndRelease(addOutputForward(band->stage));
}

CAudioProcessBase *CAudioProcessMB::makeInstance(CAudioProcessDefBase *definition, const CString *name, int32_t band) {
    CAudioProcessBase *instance = nullptr;
    // isInstance and noMultiband give a plain process of the definition's own class, with no
    // global parameters or filters. Errors are logged, and an instance whose init failed is still
    // returned.
    logAndRelease(
        definition->createProcess(&instance, name, owner(), time(), m_groupIndex, band, true, m_inStack, true));
    return instance;
}

CAudioProcessBase *&CAudioProcessMB::slotOf(Instances &table, int32_t port) {
    while (table.count() <= port)
        table.append(nullptr);
    return table[port];
}

void CAudioProcessMB::dropInstance(CAudioProcessBase *&instance) {
    if (instance == nullptr)
        return;
    // The instance is disconnected before deletion, and the slot is nulled so a second drop does
    // nothing.
    instance->disconnect();
    delete instance;
    instance = nullptr;
}

void CAudioProcessMB::link(CAudioProcessBase *from, CAudioProcessBase *to, int32_t port) {
    // Null endpoints are skipped, so an instance that failed to be made leaves a gap in the chain.
    if (from != nullptr && to != nullptr)
        logAndRelease(from->addLink(to, port, 0));
}

void CAudioProcessMB::unlink(CAudioProcessBase *from, CAudioProcessBase *to, int32_t port) {
    if (from != nullptr && to != nullptr)
        from->removeLink(to, port, 0);
}

void CAudioProcessMB::forward(int32_t port, CAudioProcessBase *to, int32_t toPort) {
    if (to != nullptr)
        logAndRelease(addInputForward(port, to, toPort));
}

void CAudioProcessMB::unforward(int32_t port, CAudioProcessBase *to, int32_t toPort) {
    if (to != nullptr)
        removeInputForward(port, to, toPort);
}

} // namespace tarn
