#pragma once
// Registry type "ui:dynlist-whats-new": the release notes as a flat dynamic list, from the shared root's
// "whatsnew*" objects: per release a bold heading (after a rule line unless it is the root's first child)
// and one bulleted line per note. The notes are fixed once the shared description is loaded.
#include "UI/CDynListObject.h"

namespace tarn {

class CDynListWhatsNew : public CDynListObject {
public:
    static CObject *create(CObjectClass *record);
    ~CDynListWhatsNew() override;

    void fillList(int32_t listId, CStringList &texts) override;

private:
    CDynListWhatsNew() = default;
};

} // namespace tarn
