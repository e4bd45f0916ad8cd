#pragma once
// Layout trees for tests: areas with recording update handlers (the rectangles of every call, a fail
// switch, a content-size callback as a text view has), destroyed children first.
#include "Core/CError.h"
#include "UI/CRect.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaFormula.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CViewAreaUpdateHandler.h"

#include <functional>
#include <memory>
#include <vector>

namespace tarn::test {

class RecordingHandler : public CViewAreaUpdateHandler {
public:
    struct Call {
        CRect total;
        CRect clip;
    };

    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override {
        calls.push_back({total, clip});
        if (onUpdate)
            onUpdate();
        if (fail)
            return addError(nullptr, "tests/UI/Handler", 1, emptyString, "@tarnstr_Handler_update_Fail handler failed");
        return nullptr;
    }

    CError *updateContentSize() override {
        ++contentSizeCalls;
        if (onContentSize)
            onContentSize();
        return nullptr;
    }

    const Call &last() const { return calls.back(); }

    std::vector<Call> calls;
    bool fail = false;
    int contentSizeCalls = 0;
    std::function<void()> onUpdate;
    std::function<void()> onContentSize;
};

class LayoutTree {
public:
    LayoutTree() = default;
    LayoutTree(const LayoutTree &) = delete;
    LayoutTree &operator=(const LayoutTree &) = delete;
    ~LayoutTree() {
        for (size_t i = m_areas.size(); i-- > 0;)
            delete m_areas[i];
    }

    CViewArea *add(CViewArea *parent, bool isScrollable = false) {
        m_handlers.push_back(std::make_unique<RecordingHandler>());
        CViewArea *area = new CViewArea(m_handlers.back().get(), parent, isScrollable);
        m_areas.push_back(area);
        return area;
    }

    // A child with a placement.
    CViewArea *add(CViewArea *parent, int32_t placement, bool isScrollable = false) {
        CViewArea *area = add(parent, isScrollable);
        area->setPlacement(placement);
        return area;
    }

    // Destroys an area before the tree does; its children must be gone already.
    void destroy(CViewArea *area) {
        for (size_t i = 0; i < m_areas.size(); ++i)
            if (m_areas[i] == area) {
                delete area;
                m_areas.erase(m_areas.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

    RecordingHandler &handler(const CViewArea *area) { return *static_cast<RecordingHandler *>(area->handler()); }

    // Runs the pass and expects no error.
    static bool layout(CViewArea *area) {
        CError *error = area->updateLayout();
        if (error == nullptr)
            return true;
        logAndRelease(error);
        return false;
    }

private:
    std::vector<std::unique_ptr<RecordingHandler>> m_handlers;
    std::vector<CViewArea *> m_areas;
};

// The words of a cell's formula.
inline std::vector<uint16_t> formulaWords(const CViewArea *area, int32_t cell) {
    const CViewAreaCell *c = area->solver()->cell(area->cellIndex(cell));
    if (c == nullptr)
        return {};
    return std::vector<uint16_t>(c->formula.words(), c->formula.words() + c->formula.count());
}

} // namespace tarn::test
