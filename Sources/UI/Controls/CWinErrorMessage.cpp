#include "UI/Controls/CWinErrorMessage.h"

#include "Core/CObjectClass.h"
#include "Core/CSystem.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CWinErrorMessage";
// Fixed location of the handler entry below: stored error texts carry it (see TARN_ATTR_WRAPPER_AT).
constexpr int32_t kCopyToClipboardLine = 21;

} // namespace

CObject *CWinErrorMessage::create(CObjectClass *record) {
    auto *view = new CWinErrorMessage();
    if (view != nullptr)
        view->setClassRecord(record);
    return view;
}

void CWinErrorMessage::buildAttrTable(CObjectClass *record) {
    CFrame::buildAttrTable(record);
    record->addEvent("copy-to-clipboard", static_cast<CEventHandler>([](CObject *object) {
                         return withLocation(static_cast<CWinErrorMessage *>(object)->onCopyToClipboard(), kUnit,
                                             kCopyToClipboardLine);
                     }));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("title-message", CAttrType::text);
}

CError *CWinErrorMessage::onCopyToClipboard() {
    setClipboardText(getAttrString("title-message"));
    return nullptr;
}

} // namespace tarn
