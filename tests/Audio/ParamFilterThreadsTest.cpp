#include "Audio/CAudioParamFilter.h"
#include "Audio/CAudioParamFilterDef.h"
#include "Support/ParamFilterSupport.h"
#include "Support/SharedParamsFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace tarn::test {
namespace {

// Threads that write different sources of one filter at the same time: every run locks all of the filter's
// parameters, so without a common order two writers would each hold one source and wait for the other. The
// test ends in time and leaves the destination equal to the product of the last source values.
class ParamFilterThreads : public SharedParamsTree {
protected:
    void SetUp() override {
        SharedParamsTree::SetUp();
        gain = sharedObject<CAudioParamConverter>("audio.paramcvt.gain");
        multDef = dynamic_cast<CAudioParamFilterDef *>(add(shared, "audio:param-filter-mult", "mult"));
        invertDef = dynamic_cast<CAudioParamFilterDef *>(add(shared, "audio:param-filter-invert", "invert"));
        ASSERT_NE(multDef, nullptr);
        ASSERT_NE(invertDef, nullptr);
        EXPECT_EQ(errorMessage(multDef->setAttr("src", "a,b", false)), "");
        EXPECT_EQ(errorMessage(multDef->setAttr("dst", "out", false)), "");
        EXPECT_EQ(errorMessage(invertDef->setAttr("src", "b", false)), "");
        EXPECT_EQ(errorMessage(invertDef->setAttr("dst", "inv", false)), "");
        ASSERT_EQ(multDef->init(), nullptr);
        ASSERT_EQ(invertDef->init(), nullptr);
        for (NamedParam *p : {&a, &b, &inv})
            describeGain(p->param, gain, -24, 24, {{0, 0, 0, 0}});
        describeGain(out.param, gain, -48, 48, {{0, 0, 0, 0}});
    }

    std::unique_ptr<CAudioParamFilter> attach(const CAudioParamFilterDef *def, std::vector<CAudioParam *> from,
                                              std::vector<CAudioParam *> to) {
        return attachFilter(*def, std::move(from), std::move(to), 0.0);
    }

    CAudioParamConverter *gain = nullptr;
    CAudioParamFilterDef *multDef = nullptr;
    CAudioParamFilterDef *invertDef = nullptr;
    NamedParam a{"a"}, b{"b"}, out{"out"}, inv{"inv"};
};

TEST_F(ParamFilterThreads, TwoWritersOfTwoSourcesNeverDeadlock) {
    auto mult = attach(multDef, {&a.param, &b.param}, {&out.param});
    auto invert = attach(invertDef, {&b.param}, {&inv.param});

    constexpr int kWrites = 2000;
    std::atomic<bool> go{false};
    auto writer = [&go](CAudioParam *param, double base) {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kWrites; ++i) {
            // Whole groups and single elements in turn, so the runs differ in length.
            const double v = base + (i % 7) * 0.01;
            if (i % 3 == 0)
                write(*param, 0, 0, {v, v, v, v}, true);
            else
                write(*param, 0, i % 4, {v});
        }
        write(*param, 0, 0, {base, base, base, base}, true);
    };
    auto reader = [&go, this] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < kWrites; ++i)
            (void)valuesOf(out.param, 0);
    };
    std::future<void> first = std::async(std::launch::async, writer, &a.param, 2.0);
    std::future<void> second = std::async(std::launch::async, writer, &b.param, 0.5);
    std::future<void> third = std::async(std::launch::async, reader);
    go.store(true);
    for (std::future<void> *done : {&first, &second, &third}) {
        if (done->wait_for(std::chrono::seconds(90)) != std::future_status::ready) {
            ADD_FAILURE() << "the writers did not finish: a deadlock";
            std::abort();
        }
    }

    const Values product = valuesOf(out.param, 0);
    ASSERT_EQ(product.size(), 4u);
    for (double v : product)
        EXPECT_DOUBLE_EQ(v, 1.0);
    for (double v : valuesOf(inv.param, 0))
        EXPECT_NEAR(v, 2.0, 1e-12);
}

} // namespace
} // namespace tarn::test
