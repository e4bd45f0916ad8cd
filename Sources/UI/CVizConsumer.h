#pragma once
// An editor object that shows the visualisation records of a name.
#include "Core/CCheckedObject.h"

namespace tarn {

class CAudioVizData;
class CString;

class CVizConsumer : public CCheckedObject {
public:
    // No record reached the consumer for the exchange's timeout, or the engine cleared the editor.
    virtual void onVizTimeout() = 0;
    // One record, lent for the call.
    virtual void onVizRecord(const CString &name, const CAudioVizData &record) = 0;
};

} // namespace tarn
