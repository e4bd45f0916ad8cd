#pragma once
// A growable list of 16-bit layout formula words. Up to 12 words live in the record itself; longer lists
// take a pooled block. Capacities grow 0, 1, 3, 7, 15 ... so that formulas built word by word rarely move.
#include <cstdint>

namespace tarn {

class CViewAreaFormula {
public:
    static constexpr uint16_t kInlineWords = 12;
    // The most words a list holds: its count is 16 bits wide. Words appended beyond it are dropped, which
    // leaves a formula the solver refuses to evaluate rather than one it misreads.
    static constexpr int32_t kMaxWords = 0xFFFF;

    CViewAreaFormula() : m_words(m_inline) {}
    CViewAreaFormula(const CViewAreaFormula &other);
    CViewAreaFormula &operator=(const CViewAreaFormula &other);
    ~CViewAreaFormula();

    uint16_t count() const { return m_count; }
    uint16_t capacity() const { return m_capacity; }
    const uint16_t *words() const { return m_words; }
    bool isInline() const { return m_words == m_inline; }

    void append(uint16_t word);
    void appendFormula(const CViewAreaFormula &other);
    // Grows the capacity by the 2c+1 rule until at least n words fit.
    void reserve(int32_t n);
    // Sets the capacity to exactly n (the count is cut to it).
    void resize(int32_t n);
    // Grows the capacity to exactly n when smaller; otherwise moves a list held in a block back into the
    // record when n fits there. The capacity becomes n either way.
    void setCapacity(int32_t n);
    // Frees the block and takes a copy of the other list's storage; the caller copies the count.
    void assign(const CViewAreaFormula &other);
    void setCount(uint16_t count) { m_count = count; }
    // Empties the list and returns its words to the inline room (capacity 0).
    void drop();
    void clear() { m_count = 0; }

private:
    void moveTo(int32_t capacity);

    uint16_t m_count = 0;
    uint16_t m_inline[kInlineWords] = {};
    uint16_t *m_words;
    uint16_t m_capacity = kInlineWords;
};

} // namespace tarn
