/*
 * The bypass generator. make leaves the coefficient list and its latency untouched, and create
 * builds an instance tied to its class record.
 */
#include "Audio/Filters/CAudioFilterBypassGen.h"

namespace tarn {

void CAudioFilterBypassGen::make(CAudioFilterCoeffList &, double, const double *, int32_t,
                                 const CAudioFilterValueNames &, CORVELContext *, void *) const {}

CObject *CAudioFilterBypassGen::create(CObjectClass *record) {
    auto *object = new CAudioFilterBypassGen();
    // The class record is attached only when the allocation returned an object.
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

} // namespace tarn
