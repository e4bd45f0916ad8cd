// The plug-in as a host runs it, through the VST 2 record that its entry point hands out: once warmed up, its
// audio blocks allocate nothing and take no lock, at every oversampling setting and in every factory program.
//
// Heap calls are counted on the testing thread only: every request of the pooled allocator (its hook), and
// every call of the runtime heap, seen by the sanitizer's allocator hooks in a sanitized build and by a
// counting global operator new elsewhere. Locks are counted through the critical section's hook.
#include "Audio/VST/CAudioWrapperVST.h"

#include "Core/CApplication.h"
#include "Core/CClassRegistry.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "Core/PoolAlloc.h"
#include "Platform/CCriticalSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARN_TEST_SANITIZED 1
#endif

namespace {

thread_local bool counting = false;
thread_local long heapCalls = 0;
thread_local long poolCalls = 0;
thread_local long lockCalls = 0;

bool countPoolRequest(uint64_t) {
    if (counting)
        ++poolCalls;
    return true;
}

void countLock() {
    if (counting)
        ++lockCalls;
}

} // namespace

#if defined(TARN_TEST_SANITIZED)
// The sanitizer runtime calls this for every allocation of its heap (malloc, new and their kin).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAlloc)(const volatile void *, size_t),
                                                         void (*onFree)(const volatile void *));
namespace {
void countHeapAlloc(const volatile void *, size_t) {
    if (counting)
        ++heapCalls;
}
void ignoreHeapFree(const volatile void *) {}
} // namespace
#else
// The array and nothrow forms of the runtime reach this one; the runtime's operator delete frees with free.
void *operator new(std::size_t size) {
    if (counting)
        ++heapCalls;
    if (void *block = std::malloc(size != 0 ? size : 1))
        return block;
    throw std::bad_alloc();
}
#endif

namespace tarn::test {
namespace {

using namespace vst;

intptr_t hostCallback(EffectRecord *, int32_t opcode, int32_t, intptr_t, void *, float) {
    switch (opcode) {
    case kHostVersion:
        return kInterfaceVersion;
    case kHostGetCurrentProcessLevel:
        return kLevelRealtime;
    default:
        return 0;
    }
}

// Counts heap calls, pool requests and locks on this thread between its construction and its end.
class CallCount {
public:
    CallCount() {
        heapCalls = poolCalls = lockCalls = 0;
        counting = true;
    }
    ~CallCount() { counting = false; }
    long heap() const { return heapCalls; }
    long pool() const { return poolCalls; }
    long locks() const { return lockCalls; }
};

class AudioWrapperVSTSteadyState : public testing::Test {
protected:
    void SetUp() override {
        CClassRegistry &classes = CClassRegistry::global();
        if (classes.classCount() == 0) {
            ASSERT_EQ(text(classes.fill()), "");
        }
        CResourceReader::buildIndex();
        ASSERT_EQ(CObject::getSharedRoot(), nullptr);
        ASSERT_EQ(text(CApplication::initSharedObject(CString("SharedData.xml"))), "");
        m_previousApp = application;
        application = &m_app;
#if defined(TARN_TEST_SANITIZED)
        __sanitizer_install_malloc_and_free_hooks(countHeapAlloc, ignoreHeapFree);
#endif
        setPoolAllocHook(countPoolRequest);
        CCriticalSection::setLockHook(countLock);
    }
    void TearDown() override {
        CCriticalSection::setLockHook(nullptr);
        setPoolAllocHook(nullptr);
        if (m_effect != nullptr)
            m_effect->dispatcher(m_effect, kEffClose, 0, 0, nullptr, 0.0f);
        application = m_previousApp;
        if (CObject *shared = CObject::getSharedRoot(); shared != nullptr) {
            CObject::setSharedRoot(nullptr);
            releaseObject(shared);
        }
    }

    static std::string text(CError *error) {
        if (error == nullptr)
            return "";
        CString message;
        getErrorText(error, message, true);
        if (message.isWide())
            message.narrow();
        return std::string(message.text8(), static_cast<size_t>(message.length()));
    }

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void *ptr = nullptr, float opt = 0.0f) {
        return m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt);
    }

    // A stereo instance resumed at 44.1 kHz with blocks of 512 frames.
    void open() {
        m_effect = CAudioWrapperVST::create(hostCallback);
        ASSERT_NE(m_effect, nullptr);
        SpeakerArrangement in{}, out{};
        in.numChannels = out.numChannels = 2;
        in.type = out.type = 1;
        call(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out);
        call(kEffSetSampleRate, 0, 0, nullptr, 44100.0f);
        call(kEffSetBlockSize, 0, kFrames);
        call(kEffMainsChanged, 0, 1);
    }

    // Blocks of a stereo signal loud enough to drive every stage, continuing from block to block.
    void run(int blocks) {
        float *in[2] = {m_in[0].data(), m_in[1].data()};
        float *out[2] = {m_out[0].data(), m_out[1].data()};
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < kFrames; ++i, ++m_frame) {
                const double t = static_cast<double>(m_frame) / 44100.0;
                m_in[0][i] = static_cast<float>(0.7 * std::sin(2 * 3.141592653589793 * 220.0 * t));
                m_in[1][i] = static_cast<float>(0.5 * std::sin(2 * 3.141592653589793 * 3300.0 * t));
            }
            m_effect->processReplacing(m_effect, in, out, kFrames);
        }
    }

    static constexpr int kFrames = 512;
    CApplication m_app;
    CApplication *m_previousApp = nullptr;
    EffectRecord *m_effect = nullptr;
    std::vector<float> m_in[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    std::vector<float> m_out[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    long m_frame = 0;
};

TEST_F(AudioWrapperVSTSteadyState, AThousandBlocksAllocateNothingAndTakeNoLockAtEverySetting) {
    open();
    ASSERT_GT(m_effect->initialDelay, 0); // the real chain, not a pass-through
    const char *const names[] = {"Auto", "1x", "2x", "4x", "8x"};
    for (int setting = 0; setting < 5; ++setting) {
        // The host's oversampling parameter (index 1, normalised over the five settings), then a warm-up long
        // enough for the fresh chain's fade and the convolvers' largest partitions to come round.
        m_effect->setParameter(m_effect, 1, static_cast<float>(setting / 4.0));
        run(200);
        CallCount count;
        run(1000);
        EXPECT_EQ(count.heap(), 0) << names[setting];
        EXPECT_EQ(count.pool(), 0) << names[setting];
        EXPECT_EQ(count.locks(), 0) << names[setting];
        bool finite = true;
        for (const std::vector<float> &channel : m_out)
            for (float v : channel)
                finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite) << names[setting];
    }
}

TEST_F(AudioWrapperVSTSteadyState, EveryFactoryProgramRunsWithoutAllocationOrLock) {
    open();
    const intptr_t programs = m_effect->numPrograms;
    ASSERT_GT(programs, 1);
    for (intptr_t p = 0; p < programs; ++p) {
        if (p == 0) {
            call(kEffSetProgram, 0, p); // the current one already
        } else {
            // The counters do see the heap and the locks: a change of program uses both.
            CallCount change;
            call(kEffSetProgram, 0, p);
            EXPECT_GT(change.heap() + change.pool(), 0) << "program " << p;
            EXPECT_GT(change.locks(), 0) << "program " << p;
        }
        run(200);
        CallCount count;
        run(1000);
        EXPECT_EQ(count.heap(), 0) << "program " << p;
        EXPECT_EQ(count.pool(), 0) << "program " << p;
        EXPECT_EQ(count.locks(), 0) << "program " << p;
    }
}

} // namespace
} // namespace tarn::test
