#pragma once
// The last link of the view chain before the view class itself; it adds nothing of its own.
#include "UI/CViewBaseCtlEvents.h"

namespace tarn {

class CViewBase : public CViewBaseCtlEvents {
public:
    CViewBase() = default;
    ~CViewBase() override = default;
};

} // namespace tarn
