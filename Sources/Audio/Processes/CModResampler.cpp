#include "Audio/Processes/CModResampler.h"

#include "Audio/Processes/CModFilterFIR.h"
#include "Core/CError.h"
#include "Core/CString.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/Processes/CModResampler";
// The locations of the three definition look-ups, as their failures are known.
constexpr int32_t kStageLookUpLine = 25;
constexpr int32_t kSteepLookUpLine = 28;
constexpr int32_t kSoftLookUpLine = 31;

} // namespace

CError *CModResampler::init() {
    if (CError *error = CModProcessSeq::init())
        return withLocation(error, kUnit, __LINE__);
    if (m_definition == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CModResampler_init_NoDefinition The resampler has no definition.");
    m_isUpsampler = m_definition->getAttrBool("is-upsampler");
    const CString stage(m_isUpsampler ? "shared::audio.modUpsamplerInterpolator"
                                      : "shared::audio.modDownsamplerDecimator");
    if (CError *error = m_definition->findObjectChecked(&m_stageDefinition, stage))
        return withLocation(error, kUnit, kStageLookUpLine);
    const CString steep("shared::audio.modResamplerFilterSteep");
    if (CError *error = m_definition->findObjectChecked(&m_steepDefinition, steep))
        return withLocation(error, kUnit, kSteepLookUpLine);
    const CString soft("shared::audio.modResamplerFilterSoft");
    if (CError *error = m_definition->findObjectChecked(&m_softDefinition, soft))
        return withLocation(error, kUnit, kSoftLookUpLine);
    return nullptr;
}

namespace {

// The values a binding that holds none stands for: "1x", and no stages from the host.
constexpr double kDefaultMode = 1.0;
constexpr double kDefaultHostMode = 0.0;

// Half away from zero, held to a range far beyond the stage counts (and NaN to the bottom of it).
int32_t roundedMode(double v) {
    const double r = roundHalfAway(v);
    if (!(r > -1e9))
        return -1000000000;
    if (r > 1e9)
        return 1000000000;
    return static_cast<int32_t>(r);
}

double currentValue(const CAudioProcessParam *binding, double fallback) {
    if (binding == nullptr || !binding->hasValues())
        return fallback;
    return binding->value(0, 0);
}

} // namespace

CModResampler::CModResampler() { m_numberedNames = true; }

void CModResampler::prepare() {
    bindPartParams(0, &m_mode, &m_modeChanged);
    bindPartParams(1, &m_hostMode, &m_hostModeChanged);
}

int32_t CModResampler::stageCount(double mode, double hostMode) {
    const int32_t m = roundedMode(mode);
    const int32_t stages = m != 0 ? m - 1 : roundedMode(hostMode);
    return stages < 0 ? 0 : stages > kMaxStages ? kMaxStages : stages;
}

void CModResampler::updateParams() {
    m_modeChanged = 0;
    m_hostModeChanged = 0;
    if (m_stageDefinition == nullptr)
        return;
    const int32_t wanted =
        2 * stageCount(currentValue(m_mode, kDefaultMode), currentValue(m_hostMode, kDefaultHostMode));
    while (partCount() > wanted)
        removePart(m_isUpsampler ? partCount() - 1 : 0);
    while (partCount() < wanted)
        if (!addStage())
            break;
}

bool CModResampler::addStage() {
    const int32_t n = partCount();
    CAudioProcessDefBase *filter = n == 0 ? m_steepDefinition : m_softDefinition;
    const int32_t first = m_isUpsampler ? n : 0;
    const int32_t second = m_isUpsampler ? n + 1 : 0;
    if (!insertPart(first, CString("modInterpDecim"), m_stageDefinition, -1))
        return false;
    if (!insertPart(second, CString("modFilter"), filter, -1)) {
        // Half a stage would change the rate unfiltered: take the rate part out again.
        removePart(first);
        return false;
    }
    // A new stage starts from nothing: its low-pass primes from silence, not from the first sample of a stream
    // that only begins now (the interpolator's zero-stuffed one would stand for twice its level).
    // A down-sampling stage's low-pass computes only what its decimator keeps: the two are made, reset and fed
    // together, so the filter's own output position is the decimator's input position.
    // A stage added while the stream runs meets it mid-waveform: its low-pass lets the signal in with a fade, so
    // that the stage's output begins smoothly instead of with a step that the filters behind the resampler
    // (boosting shelves among them) would turn into a burst.
    if (auto *lowPass = dynamic_cast<CModFilterFIR *>(part(second).process)) {
        lowPass->setSilentStart(true);
        lowPass->setFeedsDecimator(!m_isUpsampler && !m_filtersEveryOutput);
        lowPass->setInputFadeAtStart(!isStarting());
    }
    return true;
}

void CModResampler::setFiltersEveryOutput(bool every) {
    m_filtersEveryOutput = every;
    if (m_isUpsampler)
        return;
    for (int32_t i = 0; i < partCount(); ++i)
        if (auto *lowPass = dynamic_cast<CModFilterFIR *>(part(i).process))
            lowPass->setFeedsDecimator(!every);
}

void CModResampler::process() {
    runContainerSteps([] {}, [this] { runParts(); });
}

CObject *CModResamplerDef::create(CObjectClass *record) {
    auto *object = new CModResamplerDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CAudioProcessBase *CModResamplerDef::newProcess() { return new CModResampler(); }

void CModResamplerDef::buildAttrTable(CObjectClass *record) {
    CAudioProcessDefBase::buildAttrTable(record);
    // Read by the processes made from the definition.
    record->declareAttr("is-upsampler", CAttrType::boolean);
}

} // namespace tarn
