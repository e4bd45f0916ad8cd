// The cell solver: the formula opcodes, constant pooling, pages and the free list, propagation with its
// tolerance and level limit, and formulas that would leave the stack, the pool or the pages.
#include "UI/CViewAreaSolver.h"

#include "Support/DebugLogCapture.h"
#include "Support/LayoutTree.h"
#include "UI/CViewArea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;
using Op = CViewAreaSolver::Opcode;

// A formula in a readable form: numbers are pooled constants, "c<i>" reads cell i, other entries are opcodes.
struct Word {
    // Says which of the three forms the entry takes; build turns each form into its formula words.
    enum Kind { kConstant, kCell, kOpcode } kind;
    float value;
    // A cell index for kCell or an opcode for kOpcode; value is read only for constants.
    uint16_t code;
};
Word k(float v) { return {Word::kConstant, v, 0}; }
Word cellRef(uint16_t index) { return {Word::kCell, 0.0f, index}; }
Word op(uint16_t code) { return {Word::kOpcode, 0.0f, code}; }

// Emits each constant as kPushConstant plus its pool index and each cell as kPushCell plus its
// index. Constants go through addConstant, so values within the pool's tolerance share one index.
CViewAreaFormula build(CViewAreaSolver &solver, const std::vector<Word> &words) {
    CViewAreaFormula f;
    for (const Word &w : words) {
        if (w.kind == Word::kConstant) {
            f.append(Op::kPushConstant);
            // The pool index is cast to a single 16-bit word, the word type of the formula.
            f.append(static_cast<uint16_t>(solver.addConstant(w.value)));
        } else if (w.kind == Word::kCell) {
            f.append(Op::kPushCell);
            f.append(w.code);
        } else {
            f.append(w.code);
        }
    }
    return f;
}

// Copies the float's four bytes into an integer, reading the bit pattern without breaking aliasing
// rules, so results compare down to the sign of zero and the last bit.
uint32_t bitsOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// Evaluates the words in a fresh solver, in a cell that holds 99 before.
float evaluate(const std::vector<Word> &words) {
    CViewAreaSolver solver;
    const float *value = nullptr;
    const uint16_t index = solver.allocCell(nullptr, &value);
    // The 99 marks a formula that yields no result: setCellFormula evaluates at once, and a failed
    // evaluation leaves this old value readable through value.
    solver.setCellConstant(index, 99.0);
    solver.setCellFormula(index, build(solver, words));
    return *value;
}

TEST(CViewAreaSolver, OpcodesGiveTheirResults) {
    struct Case {
        const char *what;
        std::vector<Word> words;
        float expected;
    };
    // The first value pushed is the left operand, so subtract gives 2 - 8 = -6. Guarded divide
    // takes dividend, divisor and fallback: it returns the fallback 7 for divisor 0.00005 and 1 /
    // 0.0002 = 5000 for divisor 0.0002.
    const Case cases[] = {
        {"guarded divide by 0.00005 falls back", {k(1), k(0.00005f), k(7), op(Op::kGuardedDivide)}, 7.0f},
        {"guarded divide by 0.0002 divides", {k(1), k(0.0002f), k(7), op(Op::kGuardedDivide)}, 5000.0f},
        {"clamp with the upper bound below the lower", {k(7), k(10), k(5), op(Op::kClamp)}, 5.0f},
        {"clamp within bounds", {k(7), k(5), k(10), op(Op::kClamp)}, 7.0f},
        {"maxN of none", {k(0), op(Op::kMaxN)}, 0.0f},
        {"maxN with count 2.5 takes three", {k(9), k(1), k(4), k(2.5f), op(Op::kMaxN)}, 9.0f},
        {"maxN has a floor", {k(-3e20f), k(-2e20f), k(-5e20f), k(3), op(Op::kMaxN)}, -1e20f},
        {"round 2.5", {k(2.5f), op(Op::kRound)}, 3.0f},
        {"round -2.5", {k(-2.5f), op(Op::kRound)}, -3.0f},
        {"round 2.4999", {k(2.4999f), op(Op::kRound)}, 2.0f},
        {"round -2.4", {k(-2.4f), op(Op::kRound)}, -2.0f},
        {"round the float below a half", {k(0.49999997f), op(Op::kRound)}, 0.0f},
        {"round an odd float above 2^23", {k(8388609.0f), op(Op::kRound)}, 8388609.0f},
        {"floor -0.5", {k(-0.5f), op(Op::kFloor)}, -1.0f},
        {"divide", {k(6), k(4), op(Op::kDivide)}, 1.5f},
        {"half", {k(5), op(Op::kHalf)}, 2.5f},
        {"max", {k(2), k(8), op(Op::kMax)}, 8.0f},
        {"min", {k(2), k(8), op(Op::kMin)}, 2.0f},
        {"subtract", {k(2), k(8), op(Op::kSubtract)}, -6.0f},
        {"multiply", {k(2), k(8), op(Op::kMultiply)}, 16.0f},
        {"add", {k(2), k(8), op(Op::kAdd)}, 10.0f},
        {"later opcodes are skipped", {k(3), op(14), op(200)}, 3.0f},
        {"an empty formula gives 0", {}, 0.0f},
        {"two values left keep the value", {k(1), k(2)}, 99.0f},
    };
    // Clamp takes value, lower and upper bounds, and returns the upper 5 when it lies below the
    // lower 10. maxN reads a count pushed last; 2.5 takes three values, 0 gives 0, and -1e20 is
    // its floor. Round sends halves away from zero, leaves 0.49999997 at 0 and keeps the odd
    // 8388609.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Opcodes 14 and 200 are skipped without effect. An empty formula yields 0, but two values
        // left on the stack count as no result, so the cell keeps 99.
        EXPECT_EQ(evaluate(c.words), c.expected);
    }
}

// The results as bits: the Windows build must reach the very same floats.
TEST(CViewAreaSolver, ResultsAreTheSameBitsInEveryBuild) {
    struct Case {
        std::vector<Word> words;
        uint32_t bits;
    };
    // Each case pairs a formula with the bit pattern of its float result, so even a difference in
    // the last place fails.
    const Case cases[] = {
        {{k(1), k(3), op(Op::kDivide)}, 0x3EAAAAABu},
        {{k(0.1f), k(0.2f), op(Op::kAdd), k(3), op(Op::kMultiply)}, 0x3F666667u},
        {{k(301), k(0.5f), op(Op::kMultiply), k(1), op(Op::kSubtract)}, 0x43158000u},
        {{k(10), k(3), op(Op::kDivide), k(7), op(Op::kMultiply), k(0.3f), op(Op::kAdd), op(Op::kHalf)}, 0x413D1110u},
        {{k(123.456f), k(7.89f), op(Op::kDivide), k(1e-3f), op(Op::kAdd), op(Op::kRound)}, 0x41800000u},
        // A product and a sum that a fused multiply-add would round once instead of twice.
        {{k(3.14159f), k(2.71828f), op(Op::kMultiply), k(-8.5397f), op(Op::kAdd)}, 0x37B80000u}, // fused: 0x37BADA0C
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bitsOf(evaluate(cases[i].words)), cases[i].bits);
    }
}

TEST(CViewAreaSolver, MalformedFormulasLeaveTheCellAndTheSolverAlone) {
    CViewAreaSolver solver;
    const float *value = nullptr;
    const uint16_t index = solver.allocCell(nullptr, &value);
    solver.setCellConstant(index, 99.0);
    // The two pooled constants take indices 0 and 1, so index 2 lies one past the pool.
    solver.addConstant(1.0f);
    solver.addConstant(2.0f);
    const uint16_t beyondPool = 2;
    // Only one cell is allocated, so 600 names no cell. Each formula would read past the pool, the
    // cells or its own words, or pop more than was pushed.
    std::vector<std::vector<uint16_t>> formulas = {
        {Op::kPushConstant, beyondPool}, // no such constant
        {Op::kPushCell, 600},            // no such cell
        {Op::kPushCell, CViewAreaSolver::kNoCell},
        {Op::kAdd},                                              // nothing to pop
        {Op::kPushConstant, 0, Op::kClamp},                      // one value for three
        {Op::kPushConstant, 0, Op::kPushConstant, 1, Op::kMaxN}, // a count above the values below it
        {Op::kPushConstant},                                     // an operand missing
        {Op::kPushCell},
    };
    // One value more than the stack holds.
    std::vector<uint16_t> overflow;
    for (int i = 0; i <= CViewAreaSolver::kStackSize; ++i) {
        overflow.push_back(Op::kPushConstant);
        overflow.push_back(0);
    }
    formulas.push_back(overflow);
    for (size_t i = 0; i < formulas.size(); ++i) {
        SCOPED_TRACE(i);
        CViewAreaFormula f;
        for (uint16_t w : formulas[i])
            f.append(w);
        // Each malformed formula is refused without touching the cell, so the 99 written first
        // survives every one of them.
        solver.setCellFormula(index, f);
        EXPECT_EQ(*value, 99.0f);
    }
}

TEST(CViewAreaSolver, NearlyEqualConstantsShareAPoolEntry) {
    CViewAreaSolver solver;
    // The tolerance lies between 0.00005 and 0.0002: 1.00005 and 0.99995 land on entry 0, while
    // 1.0002 opens entry 1, leaving two entries.
    EXPECT_EQ(solver.addConstant(1.0f), 0);
    EXPECT_EQ(solver.addConstant(1.00005f), 0);
    EXPECT_EQ(solver.addConstant(1.0002f), 1);
    EXPECT_EQ(solver.addConstant(0.99995f), 0);
    EXPECT_EQ(solver.constantCount(), 2);
}

TEST(CViewAreaSolver, PagesGrowBy512AndFreedCellsComeBackLastFirst) {
    CViewAreaSolver solver;
    const float *value = nullptr;
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(solver.allocCell(nullptr, &value), i);
    // Cells 0 to 511 fill the first page. The 513th allocation adds a second page, raising
    // capacity to 1024.
    EXPECT_EQ(solver.pageCount(), 1);
    EXPECT_EQ(solver.allocCell(nullptr, &value), 512);
    EXPECT_EQ(solver.pageCount(), 2);
    EXPECT_EQ(solver.capacity(), 1024);
    solver.setCellConstant(5, 3.0);
    // Freed indices come back last in, first out: 7, freed second, is handed out before 5.
    solver.freeCell(5);
    solver.freeCell(7);
    EXPECT_EQ(solver.allocCell(nullptr, &value), 7);
    EXPECT_EQ(solver.allocCell(nullptr, &value), 5);
    // The reused cell 5 reads 0, not the 3 it held before it was freed.
    EXPECT_EQ(*value, 0.0f);
}

TEST(CViewAreaSolver, CellsBeyond65535AreRefusedAndLogged) {
    CViewAreaSolver solver;
    const float *value = nullptr;
    // Indices 0 to 65534 fill the limit of 65535 cells.
    for (int i = 0; i < 65535; ++i)
        ASSERT_EQ(solver.allocCell(nullptr, &value), i);
    DebugLogCapture log;
    const uint16_t refused = solver.allocCell(nullptr, &value);
    EXPECT_EQ(refused, CViewAreaSolver::kNoCell);
    // Even a refused allocation points value at a readable float, which holds 0.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 0.0f);
    EXPECT_EQ(log.lines(), Lines{"Too many layout cells (limit 65535)"});
    // Operations on the refused index do nothing.
    solver.setCellConstant(refused, 5.0);
    EXPECT_EQ(*value, 0.0f);
    // A freed cell is handed out again.
    solver.freeCell(100);
    // Freeing index 100 returns one index, so allocation succeeds again at the limit.
    EXPECT_EQ(solver.allocCell(nullptr, &value), 100);
}

TEST(CViewAreaSolver, ChangesPropagateAndQueueTheOwnerOnceBeyondTheTolerance) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewAreaSolver &solver = *root->solver();
    CViewArea *other = tree.add(root);
    // Empties the rect updates queued by creating the areas, so the assertions see only what cell
    // changes queue.
    solver.takeRectUpdates();
    const float *source = nullptr;
    const float *copy = nullptr;
    const uint16_t a = solver.allocCell(root, &source);
    const uint16_t b = solver.allocCell(other, &copy);
    // Cell b, owned by other, computes a * 2 and so reads a. The second clear drops anything that
    // setting this formula queued.
    solver.setCellFormula(b, build(solver, {cellRef(a), k(2), op(Op::kMultiply)}));
    solver.takeRectUpdates();

    solver.setCellConstant(a, 5.0);
    // Setting a to 5 re-evaluates its reader b at once, so the doubled value is readable before
    // any layout.
    EXPECT_EQ(*copy, 10.0f);
    CViewAreaSolver::AreaList changed = solver.takeRectUpdates();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0], other); // the dependent is evaluated before its source's owner is queued
    EXPECT_EQ(changed[1], root);

    solver.setCellConstant(a, 5.00005);
    // 5.00005 lies within the tolerance of 5, so the cell keeps 5, nothing propagates and no owner
    // is queued.
    EXPECT_EQ(*source, 5.0f);
    EXPECT_FALSE(solver.hasRectUpdates());

    solver.setCellConstant(a, 5.0002);
    solver.setCellConstant(a, 6.0);
    // Two changes beyond the tolerance queue root and other, yet the list holds each owner only
    // once.
    changed = solver.takeRectUpdates();
    EXPECT_EQ(changed.count(), 2); // each owner once
}

TEST(CViewAreaSolver, ACycleStopsAtLevel201) {
    CViewAreaSolver solver;
    const float *first = nullptr;
    const float *second = nullptr;
    const uint16_t a = solver.allocCell(nullptr, &first);
    const uint16_t b = solver.allocCell(nullptr, &second);
    DebugLogCapture log;
    // a = b + 1 is set while b is still 0. Setting b = a + 1 then closes the cycle, and the two
    // feed each other until the level limit stops propagation, logging once and leaving a at 201
    // and b at 200.
    solver.setCellFormula(a, build(solver, {cellRef(b), k(1), op(Op::kAdd)}));
    solver.setCellFormula(b, build(solver, {cellRef(a), k(1), op(Op::kAdd)}));
    EXPECT_EQ(log.lines(), Lines{"Too many recursions (level 201)"});
    EXPECT_EQ(*first, 201.0f);
    EXPECT_EQ(*second, 200.0f);
}

TEST(CViewAreaSolver, FreeingACellClearsItsReadersWithoutQueueing) {
    LayoutTree tree;
    CViewArea *root = tree.add(nullptr);
    CViewAreaSolver &solver = *root->solver();
    const float *source = nullptr;
    const float *reader = nullptr;
    const uint16_t a = solver.allocCell(root, &source);
    const uint16_t b = solver.allocCell(root, &reader);
    solver.setCellConstant(a, 4.0);
    solver.setCellFormula(b, build(solver, {cellRef(a), k(1), op(Op::kAdd)}));
    EXPECT_EQ(*reader, 5.0f);
    solver.takeRectUpdates();
    // Freeing a resets its reader b to 0 and empties b's formula, without queueing root for a rect
    // update.
    solver.freeCell(a);
    EXPECT_EQ(*reader, 0.0f);
    EXPECT_FALSE(solver.hasRectUpdates());
    EXPECT_EQ(solver.cell(b)->formula.count(), 0);
}

// A reader loses its registrations at every cell it read, not only at the freed one: otherwise, once its
// own index is handed out again, a change of those cells would evaluate the new owner's cell.
TEST(CViewAreaSolver, AFreedCellsReaderIsUnlinkedEverywhere) {
    CViewAreaSolver solver;
    const float *value = nullptr;
    const uint16_t a = solver.allocCell(nullptr, &value);
    const uint16_t b = solver.allocCell(nullptr, &value);
    const uint16_t c = solver.allocCell(nullptr, &value);
    solver.setCellConstant(a, 5.0);
    solver.setCellConstant(b, 7.0);
    solver.setCellFormula(c, build(solver, {cellRef(a), cellRef(b), op(Op::kAdd)}));
    solver.freeCell(a);
    // c is also dropped from b's readers when a is freed, though b itself stays allocated.
    EXPECT_EQ(solver.cell(b)->dependentCount, 0);
    solver.freeCell(c);

    const float *reused = nullptr;
    ASSERT_EQ(solver.allocCell(nullptr, &reused), c);
    solver.setCellConstant(c, 42.0);
    // Changing b must not re-evaluate the reused cell c, which keeps the constant 42.
    solver.setCellConstant(b, 8.0);
    EXPECT_EQ(*reused, 42.0f);
}

TEST(CViewAreaSolver, AReaderFollowsItsCell) {
    CViewAreaSolver solver;
    const float *source = nullptr;
    const float *reader = nullptr;
    const uint16_t a = solver.allocCell(nullptr, &source);
    const uint16_t b = solver.allocCell(nullptr, &reader);
    solver.setCellFormula(b, build(solver, {cellRef(a)}));
    // The reader follows positive, negative and large values exactly, each stored as a float.
    for (double v : {3.0, -8.5, 1e6}) {
        solver.setCellConstant(a, v);
        EXPECT_EQ(*reader, static_cast<float>(v));
    }
    // Many readers of one cell leave its inline room for a block and keep following.
    std::vector<const float *> readers;
    for (int i = 0; i < 9; ++i) {
        const float *r = nullptr;
        const uint16_t index = solver.allocCell(nullptr, &r);
        // Reader i computes a + i, so after a is set to 10 each reads 10 + i.
        solver.setCellFormula(index, build(solver, {cellRef(a), k(static_cast<float>(i)), op(Op::kAdd)}));
        readers.push_back(r);
    }
    solver.setCellConstant(a, 10.0);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(*readers[static_cast<size_t>(i)], 10.0f + static_cast<float>(i));
}

TEST(CViewAreaFormula, CapacityGrowsByTwoNPlusOneAndLeavesTheInlineRoomAbove12) {
    CViewAreaFormula f;
    // Starting from capacity 0, each growth sets the capacity to twice the old plus one, giving 1,
    // 3, 7, 15 and 31 while 20 words are appended.
    f.setCapacity(0);
    std::vector<int> capacities;
    for (uint16_t i = 0; i < 20; ++i) {
        f.append(i);
        if (capacities.empty() || capacities.back() != f.capacity())
            capacities.push_back(f.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 3, 7, 15, 31}));
    // Twenty words exceed the inline room, so the words now live in a separate block.
    EXPECT_FALSE(f.isInline());
    for (uint16_t i = 0; i < 20; ++i)
        EXPECT_EQ(f.words()[i], i);
    // The copy carries the count and every word, the last included.
    CViewAreaFormula copy(f);
    EXPECT_EQ(copy.count(), 20);
    EXPECT_EQ(copy.words()[19], 19);
    f.setCount(5);
    // With the count cut to 5, a capacity of 8 fits the inline room again, and the kept words move
    // back intact.
    f.setCapacity(8);
    EXPECT_TRUE(f.isInline());
    EXPECT_EQ(f.words()[4], 4);
}

} // namespace
} // namespace tarn::test
