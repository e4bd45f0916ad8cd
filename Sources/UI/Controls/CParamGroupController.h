#pragma once
// "ui:param-group-controller": acts on one whole parameter group of a fixed set of engine parameters at once.
// "copy-group" ("text": the target group, 1-based, after the last ";") copies the current group of every
// listed parameter into the target; "reset-group" resets the current group to the defaults. Each is one undo
// entry, titled "Group <source> to <target> copy" or "Group <group> reset" (with the controller's "title"
// added, when it has one). The current group follows the selector named by "group-selector".
//
// The parameters are the bridges named by the "bridge" attributes of the controller's children; a child with
// "object" instead takes over every bridge of an earlier controller.
//
// Editor thread only; no lock.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CTarget.h"

#include <cstdint>

namespace tarn {

class CAudioInterfaceClient;
class CParamBridge;
class CParamGroupSelector;

class CParamGroupController : public CObject {
public:
    using ItemLinks = CArray<CTarget<CParamBridge *> *, 4 * sizeof(void *), true>;

    CParamGroupController();
    ~CParamGroupController() override;

    // Binds the links, follows the selector and collects the bridges of the children.
    CError *initChilds() override;
    // Drops every item link and the links' subscriptions, then the object's own teardown.
    void deinit() override;

    virtual CError *onGroupChange(CAttrMap &params);
    virtual CError *onCopyGroup(CAttrMap &params);
    virtual CError *onResetGroup(CAttrMap &params);

    int32_t getCurrentGroup() const { return m_currentGroup; }
    const ItemLinks &getItemLinks() const { return m_itemLinks; }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    CString groupName(int32_t group);
    // Opens the record of one copy or reset; -1 without an interface client.
    int32_t openUndo(const CString &title);
    void submitUndo(int32_t undoId);

    ItemLinks m_itemLinks;
    CTarget<CParamGroupSelector *> m_groupSelector;
    CTarget<CAudioInterfaceClient *> m_interfaceClient;
    int32_t m_currentGroup = 0;
};

} // namespace tarn
