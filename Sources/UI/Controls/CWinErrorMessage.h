#pragma once
// Registry type "ui:win-error-message": the root view of the error window, a draggable window frame that can
// put its message ("title-message") on the clipboard.
#include "UI/Controls/CWinDrag.h"

namespace tarn {

class CWinErrorMessage : public CWinDrag {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Event "copy-to-clipboard": the message exactly as it stands; always succeeds.
    virtual CError *onCopyToClipboard();

private:
    CWinErrorMessage() = default;
};

} // namespace tarn
