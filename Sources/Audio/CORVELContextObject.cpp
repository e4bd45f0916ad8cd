/*
 * Gives the kernel context an object lifetime: init runs the base initialisation and then makes
 * the context if there is none yet, detachFromParent destroys it, and the destructor deletes
 * whatever remains. The class table registers the type with its create and attribute-table
 * functions.
 */
#include "Audio/CORVELContextObject.h"

#include "Audio/CORVELContext.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/CORVELContextObject";

} // namespace

const CRegistryRecord orvelClassTable[] = {
    {"audio:orvel-context", CORVELContextObject::create, CORVELContextObject::buildAttrTable},
    {"", nullptr, nullptr},
};

CORVELContextObject::~CORVELContextObject() { delete m_context; }

CError *CORVELContextObject::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    if (m_context == nullptr) {
        // The context's operator new is noexcept and pooled, so a failed allocation shows up as
        // null rather than as an exception.
        m_context = new CORVELContext();
        if (m_context == nullptr)
            return addError(nullptr, kUnit, __LINE__, getName(),
                            "@tarnstr_CORVELContextObject_init_NoMemory Out of memory for the kernel context.");
    }
    return nullptr;
}

void CORVELContextObject::detachFromParent() {
    CObject::detachFromParent();
    delete m_context;
    m_context = nullptr;
}

CObject *CORVELContextObject::create(CObjectClass *record) {
    CORVELContextObject *object = new CORVELContextObject();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CORVELContextObject::buildAttrTable(CObjectClass *record) { CObject::buildAttrTable(record); }

} // namespace tarn
