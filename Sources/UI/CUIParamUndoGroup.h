#pragma once
// Joins the value changes that one user gesture makes through several UI parameters into one entry of the
// engine's undo history. One record is open at all times: every bridge listed for the gesture records into
// it; a close submits it under a title made of the changed parameters' names and groups (or removes it when
// nothing was changed), releases the bridges and opens the next record at once.
//
// A plain record held by value by its owner, which calls init once and keeps the listed UI parameters alive
// until the next close. Editor thread only.
#include "Core/CArray.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CAudioInterfaceClient;
class CUIParam;

class CUIParamUndoGroup {
public:
    CUIParamUndoGroup() = default;
    CUIParamUndoGroup(const CUIParamUndoGroup &) = delete;
    CUIParamUndoGroup &operator=(const CUIParamUndoGroup &) = delete;

    // Stores the client and opens the first (plain) record; returns its id.
    int32_t init(CAudioInterfaceClient *client);
    // Lists a UI parameter for the current gesture; its bridge records into the open record from now on.
    void addParam(CUIParam *param);
    // Closes the gesture under the automatic title and opens a mergeable record.
    void commit();
    // Closes the gesture under the title (the automatic one when empty) and opens a plain record.
    void commitTitled(const CString &title);
    // Drops the gesture's record (the values sent stay applied) and opens a plain record.
    void cancel();
    CString &makeTitle(CString &out, const CString &title) const;

    int32_t getUndoId() const { return undoId; }
    int32_t paramCount() const { return gestureParams.count(); }

    CArray<CUIParam *> gestureParams;
    CAudioInterfaceClient *undoClient = nullptr;
    CTreeMap<CString, CStringList> titleNames;
    bool isAllSingleGroup = true;
    int32_t undoId = -1;

private:
    void close(const CString &title, bool submit, bool mergeNext);
    void releaseParams();
};

} // namespace tarn
