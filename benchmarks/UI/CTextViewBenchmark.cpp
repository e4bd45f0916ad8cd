// A text view of one paragraph of 20,000 characters of mark-up (bold, italic, both colours, line breaks and
// the rule image among plain words, as release notes are written) in the shipped base font, wrapped at 300 and
// 600 pixels in a view 400 pixels high:
// - wrap and draw: the paragraph set as the view's title (parsed, wrapped), then the view drawn into its
//   sectors;
// - type one character: a key typed into the focused view near the top of the text (the paragraph parsed and
//   wrapped again, the caret moved), with and without the drawing that follows it.

#include "Support/EditorBench.h"

#include "HeadlessUi.h"

#include "Core/CError.h"
#include "Core/CObject.h"
#include "UI/CSectorMap.h"
#include "UI/CTextView.h"
#include "UI/CTextWrapper.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"

#include <string>

using namespace tarn;

namespace {

constexpr int32_t kCharacters = 20000;
constexpr int32_t kViewHeight = 400;

// Release notes repeated up to exactly kCharacters characters; variant is the second letter of the first
// word, so that two texts of the same length differ.
std::string paragraph(char variant) {
    static const char kNotes[] =
        "[B]Version[/B] the editor [I]now[/I] keeps its [C1]window[/C1] place between sessions, [B][I]and[/I][/B] "
        "the preset [C2]manager[/C2] lists banks by name.[BR]Fixed: a [SUP]2[/SUP] crash when the host closed the "
        "window early. [IMG=is.button#HR:Action]";
    std::string text;
    while (text.size() < kCharacters)
        text += kNotes;
    text.resize(kCharacters);
    // A cut tag would show as characters; end on a plain word.
    const size_t open = text.rfind('[');
    if (open != std::string::npos && text.find(']', open) == std::string::npos)
        text.replace(open, std::string::npos, std::string(kCharacters - open, 'x'));
    text[4] = variant;
    return text;
}

std::string viewXml(int32_t width) {
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(kViewHeight);
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<description>
  <ui:view name="main" is-root-view="true" width=")" +
           std::to_string(width + 16) + R"(" height=")" + std::to_string(kViewHeight + 16) +
           R"(" palette="Default">
    <ui:textview name="t" placement="overlay" alignment-h="left" alignment-v="top" outer-border="L8 T8" width=")" +
           w + R"(" height=")" + h + R"(" font-name="shared::font.base" text-color="Text" is-read-only="false"
                 text-alignment="left" text-alignment-v="top" is-text-wrapped="true" disabled-paragraph-opacity="0.33"
                 title=""/>
  </ui:view>
</description>
)";
}

struct TextViewFixture {
    CView *rootView = nullptr;
    CTextView *view = nullptr;
    CSectorMap *map = nullptr;
    int32_t frame = 0;

    CError *open(CObject *root, const test::ScratchFolder &folder, int32_t width) {
        if (CError *error = ember::addUiServices(root))
            return error;
        if (CError *error = bench::loadXml(root, folder, "text", viewXml(width)))
            return error;
        rootView = bench::viewAt(root, "main");
        view = dynamic_cast<CTextView *>(bench::viewAt(root, "main.t"));
        if (rootView == nullptr || view == nullptr)
            return addError(nullptr, "benchmarks/UI/CTextViewBenchmark", __LINE__, emptyString,
                            "@tarnstr_bench_text_NoView The description made no text view.");
        if (CError *error = view->setAttr("title", CString(paragraph('e').c_str()), true))
            return error;
        if (CError *error = rootView->viewArea()->updateLayout())
            return error;
        const CRect clip = rootView->viewArea()->clipRect();
        map = rootView->sectorMap();
        if (CError *error = map->resize(rootView, clip.width, clip.height))
            return error;
        return draw();
    }

    CError *draw() {
        if (CError *error = map->renderFrame(rootView, ++frame))
            return error;
        map->endFrame();
        return nullptr;
    }

    // A click on the fifth line places the caret there, as before typing; then the view takes the focus.
    CError *focus() {
        if (CError *error = bench::runEvent(view, "mouse-press", {{"x", 120.5}, {"y", 70.5}, {"button", 'L'}}))
            return error;
        if (CError *error = bench::runEvent(view, "mouse-release", {{"x", 120.5}, {"y", 70.5}, {"button", 'L'}}))
            return error;
        return bench::runEvent(view, "focus");
    }

    CError *type(int32_t code) {
        if (CError *error = bench::runEvent(view, "key-press", {{"keycode", code}, {"is-shift", 0}}))
            return error;
        double w = 0.0;
        double h = 0.0;
        view->wrapper()->getTextSize(w, h);
        benchmark::DoNotOptimize(h);
        return nullptr;
    }
};

void labelWith(benchmark::State &state, const TextViewFixture &fixture) {
    double w = 0.0;
    double h = 0.0;
    fixture.view->wrapper()->getTextSize(w, h);
    const CTextWrapper::CParagraph &p = fixture.view->wrapper()->getParagraph(0);
    state.SetLabel(std::to_string(p.lines.count()) + " lines, " + std::to_string(static_cast<int>(h)) + " px of text");
}

void BM_TextViewWrapAndDraw(benchmark::State &state) {
    test::ScratchFolder folder;
    bench::withHeadlessRoot(state, 1.0, [&](CObject *root) {
        TextViewFixture fixture;
        if (bench::skipOnError(state, fixture.open(root, folder, static_cast<int32_t>(state.range(0)))))
            return;
        const CString texts[2] = {CString(paragraph('a').c_str()), CString(paragraph('o').c_str())};
        int32_t turn = 0;
        for (auto _ : state) {
            if (bench::skipOnError(state, fixture.view->setAttr("title", texts[turn ^= 1], true)) ||
                bench::skipOnError(state, fixture.draw()))
                return;
        }
        labelWith(state, fixture);
    });
}
BENCHMARK(BM_TextViewWrapAndDraw)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

// One character typed per iteration; it is taken out again outside the timing, so the text keeps its length.
void timeTyping(benchmark::State &state, bool draw) {
    test::ScratchFolder folder;
    bench::withHeadlessRoot(state, 1.0, [&](CObject *root) {
        TextViewFixture fixture;
        if (bench::skipOnError(state, fixture.open(root, folder, static_cast<int32_t>(state.range(0)))) ||
            bench::skipOnError(state, fixture.focus()))
            return;
        // The typed character reaches the text, and the backspace takes it out again.
        const int32_t length = fixture.view->wrapper()->getParagraph(0).text.length();
        if (bench::skipOnError(state, fixture.type('a')))
            return;
        if (fixture.view->wrapper()->getParagraph(0).text.length() != length + 1) {
            state.SkipWithError("the typed character did not reach the text");
            return;
        }
        if (bench::skipOnError(state, fixture.type(CTextWrapper::kBackspace)))
            return;
        for (auto _ : state) {
            if (bench::skipOnError(state, fixture.type('a')))
                return;
            if (draw && bench::skipOnError(state, fixture.draw()))
                return;
            state.PauseTiming();
            CError *error = fixture.type(CTextWrapper::kBackspace);
            if (error == nullptr && draw)
                error = fixture.draw();
            state.ResumeTiming();
            if (bench::skipOnError(state, error))
                return;
        }
        if (fixture.view->wrapper()->getParagraph(0).text.length() != length)
            state.SkipWithError("the text did not keep its length");
        labelWith(state, fixture);
    });
}

void BM_TextViewTypeOneCharacter(benchmark::State &state) { timeTyping(state, false); }
BENCHMARK(BM_TextViewTypeOneCharacter)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

void BM_TextViewTypeOneCharacterAndDraw(benchmark::State &state) { timeTyping(state, true); }
BENCHMARK(BM_TextViewTypeOneCharacterAndDraw)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

} // namespace
