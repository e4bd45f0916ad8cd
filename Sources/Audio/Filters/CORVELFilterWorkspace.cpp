/*
 * Keeps one filter workspace per context, found or registered under kKey, holding kernel sets
 * keyed by integer. A set names three kernels and a state size in bytes. standardKernelSet looks
 * up the fixed row for a standard key, gets the workspace and kernel set, and copies the row in
 * only when the set is new. pairKernelOf maps a process kernel to its pair form.
 */
#include "Audio/Filters/CORVELFilterWorkspace.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELBiquadKernels.h"
#include "Audio/Filters/CORVELOnePoleKernels.h"

namespace tarn {

namespace {

constexpr int32_t kOnePoleStateBytes = CORVELOnePoleKernels::kStateBytes;
constexpr int32_t kBiquadStateBytes = CORVELBiquadKernels::kStateBytes;
// Pins the one-pole and biquad state sizes at 104 and 200 bytes, so a layout change in either
// kernel stops the build here.
static_assert(kOnePoleStateBytes == 104 && kBiquadStateBytes == 200, "state sizes of the kernel-set rows");

} // namespace

CORVELFilterWorkspace::~CORVELFilterWorkspace() { m_kernelSets.clear(); }

// A null context gives null; otherwise an existing workspace is reused, and a new one is returned
// as addWorkspace hands it back.
CORVELFilterWorkspace *CORVELFilterWorkspace::get(CORVELContext *context) {
    if (context == nullptr)
        return nullptr;
    if (CORVELContextWorkspace *found = context->findWorkspace(kKey))
        return static_cast<CORVELFilterWorkspace *>(found);
    auto *workspace = new CORVELFilterWorkspace(context);
    if (workspace == nullptr)
        return nullptr;
    return static_cast<CORVELFilterWorkspace *>(context->addWorkspace(kKey, workspace));
}

CORVELFilterKernelSet *CORVELFilterWorkspace::getKernelSet(int32_t key, bool *isNew) {
    bool inserted = false;
    auto *node = m_kernelSets.findOrInsert(key, &inserted);
    // A new entry starts with null kernels and 0 bytes, which marks it as not yet filled.
    if (inserted)
        node->value = CORVELFilterKernelSet{nullptr, nullptr, nullptr, 0};
    if (isNew != nullptr)
        *isNew = inserted;
    return &node->value;
}

// The one-pole rows share ORVEL_fltlphp1i, ORVEL_fltlphp1u and 104 bytes, and the biquad rows
// share ORVEL_fltbiqi, ORVEL_fltbiqu and 200 bytes; only the third kernel differs. An unknown key
// returns false and leaves row as it was.
bool CORVELFilterWorkspace::standardRow(int32_t key, CORVELFilterKernelSet &row) {
    switch (key) {
    case kOnePoleLowPass:
        row = {&ORVEL_fltlphp1i, &ORVEL_fltlphp1u, &ORVEL_fltlp1, kOnePoleStateBytes};
        return true;
    case kOnePoleHighPass:
        row = {&ORVEL_fltlphp1i, &ORVEL_fltlphp1u, &ORVEL_flthp1, kOnePoleStateBytes};
        return true;
    case kOnePoleHighPassGain:
        row = {&ORVEL_fltlphp1i, &ORVEL_fltlphp1u, &ORVEL_flthp1g, kOnePoleStateBytes};
        return true;
    case kBiquadCommon:
        row = {&ORVEL_fltbiqi, &ORVEL_fltbiqu, &ORVEL_fltbiqcommon, kBiquadStateBytes};
        return true;
    case kBiquadLowPass:
        row = {&ORVEL_fltbiqi, &ORVEL_fltbiqu, &ORVEL_fltbiqlp, kBiquadStateBytes};
        return true;
    case kBiquadHighPass:
        row = {&ORVEL_fltbiqi, &ORVEL_fltbiqu, &ORVEL_fltbiqhp, kBiquadStateBytes};
        return true;
    case kBiquadBandPass:
        row = {&ORVEL_fltbiqi, &ORVEL_fltbiqu, &ORVEL_fltbiqbp, kBiquadStateBytes};
        return true;
    case kBiquadNotch:
        row = {&ORVEL_fltbiqi, &ORVEL_fltbiqu, &ORVEL_fltbiqnotch, kBiquadStateBytes};
        return true;
    default:
        return false;
    }
}

const CORVELKernel *CORVELFilterWorkspace::pairKernelOf(const CORVELKernel *processKernel) {
    static const CORVELKernel *const kPairs[][2] = {
        {&ORVEL_fltlp1, &ORVEL_fltlp1pair},     {&ORVEL_flthp1, &ORVEL_flthp1pair},
        {&ORVEL_flthp1g, &ORVEL_flthp1gpair},   {&ORVEL_fltbiqcommon, &ORVEL_fltbiqcommonpair},
        {&ORVEL_fltbiqlp, &ORVEL_fltbiqlppair}, {&ORVEL_fltbiqhp, &ORVEL_fltbiqhppair},
        {&ORVEL_fltbiqbp, &ORVEL_fltbiqbppair}, {&ORVEL_fltbiqnotch, &ORVEL_fltbiqnotchpair}};
    // A linear search of the eight pairs; any kernel without an entry, such as the i and u
    // kernels, gives null.
    for (const auto &pair : kPairs)
        if (pair[0] == processKernel)
            return pair[1];
    return nullptr;
}

CORVELFilterKernelSet *CORVELFilterWorkspace::standardKernelSet(CORVELContext *context, int32_t key) {
    CORVELFilterKernelSet row;
    // The key is checked first, so an unknown key creates no workspace.
    if (!standardRow(key, row))
        return nullptr;
    CORVELFilterWorkspace *workspace = get(context);
    if (workspace == nullptr)
        return nullptr;
    bool isNew = false;
    CORVELFilterKernelSet *entry = workspace->getKernelSet(key, &isNew);
    // An existing entry is returned as it stands and is never overwritten with the standard row.
    if (isNew)
        *entry = row;
    return entry;
}

} // namespace tarn
