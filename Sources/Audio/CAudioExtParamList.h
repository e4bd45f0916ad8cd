#pragma once

#include "Core/CArray.h"
#include "Core/CObject.h"

namespace tarn {

class CAudioExtParam;

// "audio:ext-param-list": the host parameters in host index order, its CAudioExtParam children as they are
// added (other children take no index). The children belong to the tree; the list only points at them.
class CAudioExtParamList : public CObject {
public:
    // Child added: a host parameter child is appended.
    CError *onAddChild(CObject *child) override;
    // Child removed: a host parameter child leaves the list; the later ones move up.
    void onRemoveChild(CObject *child) override;

    static CObject *create(CObjectClass *record);

    CArray<CAudioExtParam *> params;
};

} // namespace tarn
