#pragma once

#include <atomic>
#include <cstdint>

#include "Core/CString.h"

namespace tarn {

// The value of an attribute or of an event parameter: a boolean, real, integer, text or pointer, or nothing.
// It keeps its native type and converts itself to the other kinds on demand, caching each converted form
// until the value next changes. Conversions that fail give false, 0.0, 0, null or emptyString and are
// retried on the next read. Readers may run concurrently (a shared description's values are read by every
// instance's audio thread): a getter publishes a converted form before its cached bit, with release order,
// and reads a bit with acquire order, so a reader that sees the bit sees the form. Setters still need the
// owner's exclusive access.
//
// Besides its value it carries two links and two marks for the owning object's attribute machinery: the next
// value in the object's deferred-handler list (valid while queued) and the attribute handler found for the
// attribute (valid while handler-bound). Setters keep them; a copy starts without them.
class CAttrValue {
public:
    enum Type : int32_t {
        typeBool = 0,
        typeReal = 1,
        typeInt = 2,
        typeText = 3,
        typePointer = 4,
        typeNone = 5,
    };

    // Flag bits: one "cached" bit per kind (the bit of the value's own type is always set), then the marks.
    static constexpr uint32_t cachedBool = 0x01;
    static constexpr uint32_t cachedReal = 0x02;
    static constexpr uint32_t cachedInt = 0x04;
    static constexpr uint32_t cachedText = 0x08;
    static constexpr uint32_t cachedPointer = 0x10;
    static constexpr uint32_t queuedMark = 0x20;
    static constexpr uint32_t handlerBoundMark = 0x40;
    static constexpr uint32_t marks = queuedMark | handlerBoundMark;

    // Stored type-erased; the owner converts back to its own handler type.
    using GenericHandler = void (*)();

    // A value of type none, with nothing cached.
    CAttrValue() = default;
    // Same type and cached forms, except a cached text of a value that is not itself a text; no links or marks.
    CAttrValue(const CAttrValue &other);
    // As the copy, but this value keeps its own links and marks.
    CAttrValue &operator=(const CAttrValue &other);
    ~CAttrValue();

    // Types a text: an integer in the syntax of parseInt that 32 bits hold (CString::toIntBits) becomes an
    // integer, the empty text none, exactly "true" or "false" a boolean, anything else a text (a copy of the
    // argument, of its width).
    void setFromText(const CString &text);
    void setBool(bool value);
    void setReal(double value);
    void setInt(int32_t value);
    // The object is not owned.
    void setPointer(void *value);

    bool getBool() const;
    double getReal() const;
    int32_t getInt() const;
    void *getPointer() const;
    // Valid until the value next changes; emptyString when the value has no text form.
    const CString &getText() const;

    Type type() const { return m_type; }
    bool isNone() const { return m_type == typeNone; }
    uint32_t flags() const { return m_flags.load(std::memory_order_acquire); }

    // --- the owning object's attribute machinery ---

    CAttrValue *queueLink() const { return m_queueLink; }
    void setQueueLink(CAttrValue *next) { m_queueLink = next; }
    template <class Handler>
    Handler handler() const {
        return reinterpret_cast<Handler>(m_handler);
    }
    template <class Handler>
    void setHandler(Handler handler) {
        m_handler = reinterpret_cast<GenericHandler>(handler);
    }
    bool isQueued() const { return (flags() & queuedMark) != 0; }
    void setQueued(bool queued) { setMark(queuedMark, queued); }
    bool isHandlerBound() const { return (flags() & handlerBoundMark) != 0; }
    void setHandlerBound(bool bound) { setMark(handlerBoundMark, bound); }

private:
    void setMark(uint32_t mark, bool on) {
        if (on)
            m_flags.fetch_or(mark, std::memory_order_relaxed);
        else
            m_flags.fetch_and(~mark, std::memory_order_relaxed);
    }
    // A setter's new flags: the marks kept, the cached bits replaced.
    void setCachedBits(uint32_t bits) {
        m_flags.store((m_flags.load(std::memory_order_relaxed) & marks) | bits, std::memory_order_release);
    }
    // Publishes a converted form stored before: the bit with release order.
    void publish(uint32_t bit) const { m_flags.fetch_or(bit, std::memory_order_release); }
    void dropText();
    void copyValueFrom(const CAttrValue &other);

    CAttrValue *m_queueLink = nullptr;
    GenericHandler m_handler = nullptr;
    // The cached forms are atomics (relaxed) because concurrent readers may store the same form at once; the
    // flags order them.
    mutable std::atomic<uint32_t> m_flags{0};
    Type m_type = typeNone;
    mutable std::atomic<bool> m_bool{false};
    mutable std::atomic<double> m_real{0.0};
    mutable std::atomic<int32_t> m_int{0};
    // A heap string owned by the value; it counts only while cachedText is set. Replaced by a reader only
    // under the text lock of the unit, and only while the bit is clear.
    mutable CString *m_text = nullptr;
    mutable std::atomic<void *> m_pointer{nullptr};
};

} // namespace tarn
