#pragma once
// The editor's selected parameter group, as far as UI parameters use it: the current index, read when they
// start, and the notification "group-change" ("index") to every object that follows it. Selection lists,
// routing and persistence of the choice are not part of this class yet.
#include "Core/CObject.h"

#include <cstdint>

namespace tarn {

class CParamGroupSelector : public CObject {
public:
    int32_t getCurrentGroup() const { return m_currentGroup; }
    // Stores the index and, when it changed, notifies "group-change" with it.
    CError *selectGroup(int32_t index);

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    int32_t m_currentGroup = 0;
};

} // namespace tarn
