#pragma once
// The process-wide UI scale set for one test (data sets keep the variant nearest to it when they read), and
// put back when the test ends.
#include "Core/Application.h"

namespace tarn::test {

class UIScaleOverride {
public:
    explicit UIScaleOverride(double scale) : m_saved(uiScale) { uiScale = scale; }
    ~UIScaleOverride() { uiScale = m_saved; }
    UIScaleOverride(const UIScaleOverride &) = delete;
    UIScaleOverride &operator=(const UIScaleOverride &) = delete;

private:
    double m_saved;
};

} // namespace tarn::test
