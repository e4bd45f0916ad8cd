// The text wrapper's layout of 200 wrapped paragraphs of mark-up: everything parsed again after a width change
// against one edited paragraph, which parses only that one and places the lines again.

#include "Other/CFont.h"
#include "Other/CImage.h"
#include "Support/PrintableFace.h"
#include "UI/CTextWrapper.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace tarn;

namespace {

constexpr int32_t kParagraphs = 200;

std::unique_ptr<CFont> makeFace() {
    return test::makePrintableFace(14, 3, 3,
                                   [](int32_t code, CImageLayer &layer) { layer.advance = code == ' ' ? 3.0 : 6.0; });
}

// Each paragraph has 60 words, and every seventh (words 0, 7, …, 56, so nine) is in bold mark-up;
// the numbers count from index, so index 1000 begins "[B]word[/B] 1000 text 1001" and differs from
// index 2000.
CString paragraphText(int32_t index) {
    std::string text;
    for (int32_t word = 0; word < 60; ++word)
        text += (word % 7 == 0 ? "[B]word[/B] " : "text ") + std::to_string(index + word) + ' ';
    return CString(text.c_str());
}

struct Fixture {
    Fixture() : face(makeFace()), wrapper(nullptr) {
        // Only the face slot at index 3 is given; every other slot stays null.
        const CFont *faces[CTextWrapper::kFaceCount] = {nullptr, nullptr, nullptr, face.get(), nullptr};
        wrapper.setFaces(faces);
        wrapper.setTextWrapped(true);
        wrapper.setTextAlignment(CTextWrapper::kAlignJustify);
        wrapper.setWidth(300);
        for (int32_t i = 0; i < kParagraphs; ++i)
            wrapper.addParagraph(paragraphText(i));
        // The 200 paragraphs are laid out once here, before any timing starts.
        wrapper.updateLayout();
    }
    std::unique_ptr<CFont> face;
    CTextWrapper wrapper;
};

void BM_TextWrapperFullLayout(benchmark::State &state) {
    Fixture fixture;
    double width = 300;
    for (auto _ : state) {
        // The width alternates between 300 and 301, so every iteration is a real width change.
        width = width == 300 ? 301 : 300;
        fixture.wrapper.setWidth(width);
        double w = 0, h = 0;
        // The text size is read after each change so that the iteration uses the layout's result,
        // and DoNotOptimize keeps that result.
        fixture.wrapper.getTextSize(w, h);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_TextWrapperFullLayout);

void BM_TextWrapperEditOneParagraph(benchmark::State &state) {
    Fixture fixture;
    const CString texts[2] = {paragraphText(1000), paragraphText(2000)};
    int32_t turn = 0;
    for (auto _ : state) {
        // turn ^= 1 yields 1, 0, 1, …, so the middle paragraph (index 100) always receives text
        // that differs from what it holds.
        fixture.wrapper.updateParagraphText(kParagraphs / 2, texts[turn ^= 1]);
        double w = 0, h = 0;
        fixture.wrapper.getTextSize(w, h);
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_TextWrapperEditOneParagraph);

} // namespace
