#pragma once
// Sets the process-wide UI scale for the life of one object and puts the previous scale back afterwards.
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
