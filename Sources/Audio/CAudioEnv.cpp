#include "Audio/CAudioEnv.h"

#include "Core/CAttrValue.h"
#include "Platform/Clock.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioEnv";

// Shared by every instance of the process; read and incremented without a lock by whoever makes a noise
// generator.
std::atomic<int32_t> noiseSeed{static_cast<int32_t>(platform::systemTickCount())};

} // namespace

CAudioEnv::CAudioEnv() = default;

CAudioEnv::~CAudioEnv() = default;

CError *CAudioEnv::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    vizFps = getAttrReal("viz-fps");
    return nullptr;
}

CObject *CAudioEnv::create(CObjectClass *record) {
    auto *object = new CAudioEnv();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioEnv::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("viz-fps", CAttrType::real);
}

int32_t CAudioEnv::takeNoiseSeed() { return noiseSeed.fetch_add(1, std::memory_order_relaxed); }

int32_t CAudioEnv::peekNoiseSeed() { return noiseSeed.load(std::memory_order_relaxed); }

} // namespace tarn
