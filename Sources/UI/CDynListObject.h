#pragma once
// The base of the dynamic lists that live in the object tree: an object whose second face is a CDynList, so
// that consumers' links may cast to either. Whenever the data behind its lists changes, the list drops its
// marks and tells its consumers "dynamic-list-updated"; they refill.
#include "Core/CObject.h"
#include "Core/CTarget.h"
#include "UI/CDynList.h"

namespace tarn {

class CDynListObject : public CObject, public CDynList {
public:
    using CObject::operator new;
    using CObject::operator delete;

    ~CDynListObject() override;

    // Drops every mark of every list and sends "dynamic-list-updated".
    CError *notifyListUpdated();

protected:
    CDynListObject() = default;
};

extern template class CTarget<CDynListObject *>;

} // namespace tarn
