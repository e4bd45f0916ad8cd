// The layout pass over a tree the size of the editor's (about 860 areas: a header, panels of knob rows, a
// scrolled list of 40 items, overlays, a tenth of the areas sized by their text): the first pass, a change
// of the window width, hiding and showing a panel of 100 areas, and a change of the ui-scale. A frame has
// about 2 ms for all of its layout.

#include "Core/Application.h"
#include "Core/CError.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/CViewAreaUpdateHandler.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

using namespace tarn;

namespace {

using A = CViewArea;

// A view: records nothing, and a text view measures its text (so many characters, 7 pixels each).
class Handler : public CViewAreaUpdateHandler {
public:
    // Each update is only counted; nothing else is done with it.
    CError *handleViewAreaUpdate(const CRect &, const CRect &) override {
        ++updates;
        return nullptr;
    }
    // Only areas made by text() have characters above zero; e.g. 12 characters at a uiScale of
    // 1.25 give a compact width of 12 * 7 * 1.25 = 105 and a height of 17.5.
    CError *updateContentSize() override {
        if (area != nullptr && characters > 0) {
            area->setCompactWidth(characters * 7 * uiScale);
            area->setCompactHeight(14 * uiScale);
        }
        return nullptr;
    }
    // Set by EditorTree::add right after the area is built, because the area is constructed with
    // this handler.
    CViewArea *area = nullptr;
    int characters = 0;
    int updates = 0;
};

class EditorTree {
public:
    EditorTree() {
        // The root must be added first: text() calls m_root->solver() to queue its area.
        m_root = add(nullptr, A::kFull, [](A *a, double s) {
            a->setWidth(1600 * s);
            a->setHeight(1000 * s);
        });
        // Header: a title and 18 buttons in a row.
        A *header = add(m_root, A::kTop, [](A *a, double s) {
            a->setWidthFraction(1);
            a->setHeight(48 * s);
            a->setInnerBorderLeft(8 * s);
            a->setInnerBorderTop(8 * s);
        });
        text(header, A::kInline, 12);
        for (int i = 0; i < 18; ++i)
            add(header, A::kInline, [](A *a, double s) {
                a->setWidth(32 * s);
                a->setHeight(32 * s);
                a->setOuterBorderLeft(4 * s);
            });
        // The scrolled list on the right: 40 items of an icon, a name and a value.
        A *side = add(m_root, A::kRight, [](A *a, double s) {
            a->setWidth(320 * s);
            a->setHeightFraction(1);
        });
        // The only area built as scrollable; it gets a vertical scroller area as its first child.
        A *list = add(
            side, A::kFull,
            [](A *a, double s) {
                a->setWidthFraction(1);
                a->setHeightFraction(1);
                a->setScrollerWidth(12 * s);
                a->setRatioY(0.25);
                a->setOffsetY(0.1);
            },
            true);
        add(list, A::kScrollerV, [](A *a, double s) {
            a->setWidth(12 * s);
            a->setHeightFraction(1);
        });
        // Each item is four areas (the row, the icon, the text and the value), 160 in all.
        for (int i = 0; i < 40; ++i) {
            A *item = add(list, A::kTop, [](A *a, double s) {
                a->setWidthFraction(1);
                a->setHeight(24 * s);
            });
            add(item, A::kLeft, [](A *a, double s) {
                a->setWidth(24 * s);
                a->setHeight(24 * s);
            });
            // Item texts run from 10 to 16 characters and repeat every seven items.
            text(item, A::kLeft, 10 + i % 7);
            add(item, A::kRight, [](A *a, double s) {
                a->setWidth(60 * s);
                a->setHeight(24 * s);
            });
        }
        // Seven panels of three knob rows, eight knobs each with a label and a value.
        for (int p = 0; p < 7; ++p)
            knobPanel(m_root, 3, 8, false);
        // The panel that is hidden and shown: 100 areas.
        m_hidden = knobPanel(m_root, 3, 8, true);
        // Overlays: hints and markers over the whole window.
        for (int i = 0; i < 30; ++i)
            add(m_root, i % 3 == 0 ? A::kWindowOverlay : A::kOverlay, [i](A *a, double s) {
                a->setWidth((40 + i) * s);
                a->setHeight(20 * s);
                a->setOuterBorderLeft(i * 37 * s);
                a->setOuterBorderTop(i * 23 * s);
            });
        // Up to here the tree holds 832 areas (1 + 20 header + 163 list + 7 × 74 panels + 100 +
        // 30), so 28 bottom text areas pad it to 860.
        while (static_cast<int>(m_areas.size()) < 860)
            text(m_root, A::kBottom, 20);
    }

    // Deletes in the reverse order of creation, so each child goes before its parent; the handlers
    // in m_handlers are destroyed only after this body, so each area's handler outlives it.
    ~EditorTree() {
        for (size_t i = m_areas.size(); i-- > 0;)
            delete m_areas[i];
    }

    CViewArea *root() const { return m_root; }
    CViewArea *hiddenPanel() const { return m_hidden; }
    int areaCount() const { return static_cast<int>(m_areas.size()); }

    // A layout error is logged and released rather than returned; what the solver reported is then
    // taken each time.
    void layout() {
        if (CError *error = m_root->updateLayout())
            logAndRelease(error);
        m_root->solver()->takeReported();
    }

    // Every absolute size again at the scale, as the views do when the ui-scale changes.
    void rescale(double scale) {
        for (size_t i = 0; i < m_areas.size(); ++i) {
            m_apply[i](m_areas[i], scale);
            m_root->solver()->queueDirty(m_areas[i]);
            if (m_handlers[i]->characters > 0)
                m_root->solver()->queueContentSizeUpdate(m_areas[i]);
        }
    }

private:
    using Apply = std::function<void(A *, double)>;

    // The handler, area and apply function are pushed at the same index in three vectors; rescale
    // relies on those indices matching.
    A *add(A *parent, int32_t placement, Apply apply, bool scrollable = false) {
        m_handlers.push_back(std::make_unique<Handler>());
        A *area = new A(m_handlers.back().get(), parent, scrollable);
        m_handlers.back()->area = area;
        area->setPlacement(placement);
        // The apply function runs once at the current uiScale and is kept for rescale.
        apply(area, uiScale);
        m_areas.push_back(area);
        m_apply.push_back(std::move(apply));
        return area;
    }

    A *text(A *parent, int32_t placement, int characters) {
        A *area = add(parent, placement, [](A *a, double) {
            a->setWidthCompact();
            a->setHeightCompact();
        });
        // The handler is created with zero characters, so the count is set after add, then the
        // first content size update is queued.
        m_handlers.back()->characters = characters;
        m_root->solver()->queueContentSizeUpdate(area);
        return area;
    }

    // A plain panel is 74 areas (panel, title, 24 knobs of three areas each); the bigger one is
    // 100 (two more texts, and a fill inside each value).
    A *knobPanel(A *parent, int rows, int knobs, bool bigger) {
        A *panel = add(parent, A::kLeft, [](A *a, double s) {
            a->setWidthBalanced();
            a->setHeightFraction(1);
            a->setInnerBorderLeft(6 * s);
            a->setInnerBorderTop(6 * s);
        });
        text(panel, A::kTop, 14);
        if (bigger) {
            text(panel, A::kBottom, 30);
            text(panel, A::kBottom, 24);
        }
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < knobs; ++k) {
                A *knob = add(panel, A::kInline, [](A *a, double s) {
                    a->setWidth(48 * s);
                    a->setHeight(64 * s);
                    a->setOuterBorderRight(4 * s);
                });
                // The first knob of each row starts a new inline row, giving rows of eight knobs
                // each.
                if (k == 0)
                    knob->setNewInlineRow(true);
                add(knob, A::kOverlay, [](A *a, double s) {
                    a->setWidth(48 * s);
                    a->setHeight(14 * s);
                    a->setOuterBorderTop(50 * s);
                });
                A *value = add(knob, A::kBottom, [](A *a, double s) {
                    a->setWidthFraction(1);
                    a->setHeight(12 * s);
                });
                if (bigger)
                    add(value, A::kFull, [](A *a, double s) {
                        a->setWidthFraction(1);
                        a->setHeightFraction(1);
                    });
            }
        return panel;
    }

    A *m_root = nullptr;
    A *m_hidden = nullptr;
    std::vector<std::unique_ptr<Handler>> m_handlers;
    std::vector<A *> m_areas;
    std::vector<Apply> m_apply;
};

void setAreaCounter(benchmark::State &state, int areas) { state.counters["areas"] = areas; }

// Building and deleting the tree are paused, so only the first layout pass is timed.
void BM_LayoutFirstPass(benchmark::State &state) {
    int areas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<EditorTree>();
        areas = tree->areaCount();
        state.ResumeTiming();
        tree->layout();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    setAreaCounter(state, areas);
}
BENCHMARK(BM_LayoutFirstPass)->Unit(benchmark::kMicrosecond);

void BM_LayoutWidthChange(benchmark::State &state) {
    EditorTree tree;
    tree.layout();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        tree.root()->setWidth(wide ? 1610 : 1600);
        tree.layout();
    }
    setAreaCounter(state, tree.areaCount());
}
BENCHMARK(BM_LayoutWidthChange)->Unit(benchmark::kMicrosecond);

void BM_LayoutHidePanel(benchmark::State &state) {
    EditorTree tree;
    tree.layout();
    bool hidden = false;
    for (auto _ : state) {
        hidden = !hidden;
        tree.hiddenPanel()->setShown(!hidden);
        tree.layout();
    }
    setAreaCounter(state, tree.areaCount());
}
BENCHMARK(BM_LayoutHidePanel)->Unit(benchmark::kMicrosecond);

void BM_LayoutUIScale(benchmark::State &state) {
    // The global uiScale is saved and restored after the run, because the iterations change it and
    // Handler reads it.
    const double saved = uiScale;
    EditorTree tree;
    tree.layout();
    bool scaled = false;
    for (auto _ : state) {
        scaled = !scaled;
        // The scale alternates between 1.25 and 1.0 and is set before rescale, so the text sizes
        // use it.
        uiScale = scaled ? 1.25 : 1.0;
        tree.rescale(uiScale);
        tree.layout();
    }
    uiScale = saved;
    setAreaCounter(state, tree.areaCount());
}
BENCHMARK(BM_LayoutUIScale)->Unit(benchmark::kMicrosecond);

} // namespace
