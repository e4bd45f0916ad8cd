/*
 * Implements a text type whose units are either bytes or 16-bit values, switching to 16-bit only
 * when a code above 255 enters. Short text lives in an inline buffer and longer text in a pool
 * block. resize sizes the storage for most operations and writes a terminator after the last unit,
 * while widen and narrow convert the width in place. Copying, appending, searching and comparing
 * all work across the two widths by comparing unit values. The file also turns integers and reals
 * into text and parses them back, with the integer parser offering three overflow reaches.
 */
#include "Core/CString.h"

#include "Core/CStringList.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tarn {

// Constant-initialised, so it can be used before any dynamic initialisation runs; split creates
// each of its pieces by copying it.
constinit const CString emptyString;

namespace {

// Extra bytes added to the exact need when resize takes or grows a pool block, so a run of appends
// does not reallocate on every unit; wide strings take the larger amount.
constexpr int32_t kSlack8 = 8;
constexpr int32_t kSlack16 = 16;

int32_t unitSize(bool wide) { return wide ? 2 : 1; }

// Counts units up to the terminator; it serves char16_t text, where strlen does not apply.
template <typename Unit>
int32_t unitLength(const Unit *text) {
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Walks two terminated unit sequences of any widths.
template <typename A, typename B>
int compareUnits(const A *a, const B *b) {
    // Units are compared as unsigned values, so a narrow byte 0xE9 equals a wide unit 0x00E9 and
    // sorts after 'z'. A text that is a prefix of the other sorts first, because its terminator 0
    // is smaller than any unit.
    for (;; ++a, ++b) {
        const uint32_t x = static_cast<std::make_unsigned_t<A>>(*a);
        const uint32_t y = static_cast<std::make_unsigned_t<B>>(*b);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// Searches backwards for the last full match. A start of -1, or one that would let the needle run
// past the end, is pulled back to the last position that fits: length 10, needle 3, start -1 gives
// 7. The sum is taken in 64 bits so a large start cannot overflow. An empty needle, or one longer
// than the text, gives -1.
template <typename Unit, typename Needle>
int32_t findLastUnits(const Unit *units, int32_t length, const Needle *needle, int32_t needleLength, int32_t start) {
    if (needleLength <= 0)
        return -1;
    if (start == -1 || static_cast<int64_t>(start) + needleLength > length)
        start = length - needleLength;
    if (start < 0)
        return -1;
    for (int32_t p = start; p >= 0; --p) {
        int32_t i = 0;
        while (i < needleLength && static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(units[p + i])) ==
                                       static_cast<uint32_t>(static_cast<std::make_unsigned_t<Needle>>(needle[i])))
            ++i;
        if (i == needleLength)
            return p;
    }
    return -1;
}

// With inRange, a number outside the signed 32-bit range fails; otherwise the digits accumulate modulo 2^32.
// How far a parsed whole number may reach: any length wrapping modulo 2^32, whatever 32 bits hold (signed down
// to -2^31, up to 2^32-1 read as its bit pattern), or the signed 32-bit range only.
enum class IntReach { wrap, bits, signedRange };

// Accepts an optional '-', then decimal digits, or hex digits after 0x, 0X, # or $. A single
// leading 0 is skipped and the rest stays decimal, so "010" is 10. Letters A to F are recognised
// in any radix and then rejected when not below it, so "1A" fails. "0" and "-0" return 0 at once,
// while a prefix with no digits, as in "0x" or "-", fails with 0.
template <typename Unit>
int32_t parseUnits(const Unit *text, bool *ok, IntReach reach = IntReach::wrap) {
    auto at = [text](int32_t i) { return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(text[i])); };
    auto fail = [ok]() {
        if (ok)
            *ok = false;
        return 0;
    };
    if (!text)
        return fail();
    int32_t i = 0;
    bool negative = false;
    if (at(0) == '-') {
        negative = true;
        ++i;
    }
    uint32_t radix = 10;
    if (at(i) == '0') {
        if (at(i + 1) == 0) {
            if (ok)
                *ok = true;
            return 0;
        }
        if (at(i + 1) == 'x' || at(i + 1) == 'X') {
            radix = 16;
            i += 2;
        } else {
            i += 1;
        }
    } else if (at(i) == '#' || at(i) == '$') {
        radix = 16;
        i += 1;
    }
    if (at(i) == 0)
        return fail();
    // Bounds on the magnitude in the two checked reaches: 2^31 for a negative number, 2^32-1 for
    // bits, 2^31-1 otherwise; under signedRange "2147483648" fails but "-2147483648" passes.
    const uint64_t limit = negative ? 0x80000000u : reach == IntReach::bits ? 0xFFFFFFFFu : 0x7FFFFFFFu;
    uint32_t value = 0;
    uint64_t magnitude = 0;
    for (; at(i) != 0; ++i) {
        const uint32_t c = at(i);
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return fail();
        if (digit >= radix)
            return fail();
        // value wraps modulo 2^32 in every reach. magnitude is kept in 64 bits only for the limit
        // test, and that test stops before it could overflow, since the limit is below 2^32 and
        // the radix at most 16.
        value = value * radix + digit;
        if (reach != IntReach::wrap) {
            magnitude = magnitude * radix + digit;
            if (magnitude > limit)
                return fail();
        }
    }
    if (ok)
        *ok = true;
    // Negation is done in unsigned arithmetic and converted back: "-5" gives 0u - 5, read as -5,
    // and under bits "0xFFFFFFFF" gives -1.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// The only characters that trim removes: space, tab, line feed and carriage return.
bool isBlank(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

// --- construction ---

CString::CString(const char *text) : CString() {
    // A null pointer leaves the string empty.
    if (!text)
        return;
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    resize(n, false);
    std::memcpy(m_data, text, static_cast<size_t>(n));
}

CString::CString(const char16_t *text) : CString() {
    if (!text)
        return;
    const int32_t n = unitLength(text);
    // The string is widened while still empty, so the resize below sizes the storage for 16-bit
    // units.
    widen();
    resize(n, false);
    std::memcpy(m_data, text, static_cast<size_t>(n) * 2);
}

CString::CString(const CString &other) : CString() {
    // The copy takes the source's width, so narrow text stays 8-bit.
    if (other.m_wide)
        widen();
    resize(other.m_length, false);
    std::memcpy(m_data, other.m_data, static_cast<size_t>(other.m_length) * unitSize(m_wide));
}

CString::CString(CString &&other) noexcept : CString() {
    // Only a pool block can be handed over; inline content lives inside the other object and is
    // copied byte for byte. The source is then reset to an empty narrow inline string, so its
    // destructor frees nothing.
    if (other.isInline()) {
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    } else {
        m_data = other.m_data;
        m_capacity = other.m_capacity;
    }
    m_length = other.m_length;
    m_wide = other.m_wide;
    other.becomeEmptyInline();
}

CString::~CString() {
    if (!isInline())
        poolFree(m_data);
}

CString &CString::operator=(CString &&other) noexcept {
    if (this == &other)
        return *this;
    // Inline content cannot be taken over, so it is copied through assign, which reuses this
    // string's own storage.
    if (other.isInline()) {
        assign(other);
        return *this;
    }
    // This string's own block goes back to the pool before the other's block replaces it.
    if (!isInline())
        poolFree(m_data);
    m_data = other.m_data;
    m_capacity = other.m_capacity;
    m_length = other.m_length;
    m_wide = other.m_wide;
    other.becomeEmptyInline();
    return *this;
}

// Capacity 0 goes with inline storage. The first two inline elements are cleared so that the empty
// text is terminated whether it is read at 8-bit or at 16-bit width.
void CString::becomeEmptyInline() {
    m_data = m_inline;
    m_capacity = 0;
    m_length = 0;
    m_wide = 0;
    m_inline[0] = 0;
    m_inline[1] = 0;
}

// --- storage ---

void CString::resize(int32_t length, bool keepContent) {
    // Sets the length in units, treating a negative length as 0, and writes a terminator after it.
    // With keepContent the existing units survive a change of storage; without it the caller must
    // overwrite the content. need counts the terminator: a narrow length of 10 needs 11 bytes, and
    // a new pool block gets 11 + 8 = 19.
    if (length < 0)
        length = 0;
    const int32_t unit = unitSize(m_wide);
    const int64_t need = static_cast<int64_t>(length) * unit + unit;
    const int32_t slack = m_wide ? kSlack16 : kSlack8;
    // Inline storage stays in use while the text and its terminator fit. The first time they do
    // not, a pool block is taken and, with keepContent, the old units and their terminator are
    // copied into it.
    if (isInline()) {
        if (need > kInlineBytes) {
            void *block = poolAlloc(static_cast<uint64_t>(need + slack));
            if (keepContent)
                std::memcpy(block, m_inline, static_cast<size_t>(m_length + 1) * unit);
            m_data = block;
            m_capacity = static_cast<int32_t>(need + slack);
        }
    } else {
        // A pool block grows with slack when it is too small, and shrinks to the exact need once
        // it is at least twice that size: capacity 40 resized to narrow length 5 (need 6) drops to
        // 6. Anything in between is left alone. Without keepContent the block is freed and
        // allocated afresh instead of reallocated, since nothing needs to move.
        int64_t capacity = 0;
        if (need > m_capacity)
            capacity = need + slack;
        else if (m_capacity >= 2 * need)
            capacity = need;
        if (capacity) {
            if (keepContent) {
                m_data = poolRealloc(m_data, static_cast<uint64_t>(capacity));
            } else {
                poolFree(m_data);
                m_data = poolAlloc(static_cast<uint64_t>(capacity));
            }
            m_capacity = static_cast<int32_t>(capacity);
        }
    }
    // The terminator is written at the new length on every path, so the text always ends in a zero
    // unit.
    m_length = length;
    if (m_wide)
        static_cast<char16_t *>(m_data)[length] = 0;
    else
        static_cast<unsigned char *>(m_data)[length] = 0;
}

// Converts to 16-bit units in place, each byte becoming the unit of the same value; need counts
// the terminator, so a length of 5 needs 12 bytes.
void CString::widen() {
    if (m_wide)
        return;
    const int32_t need = 2 * m_length + 2;
    const unsigned char *source = static_cast<const unsigned char *>(m_data);
    char16_t *target;
    // Inline text that still fits after doubling is expanded inside the inline buffer. Otherwise a
    // new pool block of exactly need bytes is taken, and the inline bytes are copied into it.
    if (isInline()) {
        if (need <= kInlineBytes) {
            target = reinterpret_cast<char16_t *>(m_inline);
        } else {
            target = static_cast<char16_t *>(poolAlloc(static_cast<uint64_t>(need)));
            m_capacity = need;
        }
    } else {
        // A pool block is reallocated only when it is too small, and source must then be re-read
        // from the new pointer.
        if (m_capacity < need) {
            m_data = poolRealloc(m_data, static_cast<uint64_t>(need));
            m_capacity = need;
            source = static_cast<const unsigned char *>(m_data);
        }
        target = static_cast<char16_t *>(m_data);
    }
    // From the terminator back to the first unit, so the in-place expansion reads every byte before it is
    // overwritten.
    for (int32_t i = m_length; i >= 0; --i)
        target[i] = source[i];
    m_data = target;
    m_wide = 1;
}

// Keeps only the low byte of each unit, working in place from front to back; this works because
// each target byte lies at or before its source unit. The callers in this file narrow only after
// resize(0), so only the terminator is converted.
void CString::narrow() {
    if (!m_wide)
        return;
    const char16_t *source = static_cast<const char16_t *>(m_data);
    unsigned char *target = static_cast<unsigned char *>(m_data);
    for (int32_t i = 0; i <= m_length; ++i)
        target[i] = static_cast<unsigned char>(source[i] & 0xFF);
    m_wide = 0;
}

// A code above 255 widens the whole string first. In a wide string, a code above 0xFFFF keeps only
// its low 16 bits. index must lie below the length.
void CString::setCharAt(int32_t index, uint32_t code) {
    if (!m_wide && code > 255)
        widen();
    if (m_wide)
        static_cast<char16_t *>(m_data)[index] = static_cast<char16_t>(code);
    else
        static_cast<unsigned char *>(m_data)[index] = static_cast<unsigned char>(code);
}

// --- assignment ---

void CString::assign(const CString &other) {
    if (this == &other)
        return;
    // Switching width goes through an empty string, so widen or narrow converts only the
    // terminator rather than old content that is about to be overwritten.
    if (m_wide != other.m_wide) {
        resize(0, false);
        if (other.m_wide)
            widen();
        else
            narrow();
    }
    resize(other.m_length, false);
    std::memcpy(m_data, other.m_data, static_cast<size_t>(other.m_length) * unitSize(m_wide));
}

void CString::assign(const char *text) {
    // The text may lie inside this string's own storage.
    CString temporary(text);
    assign(temporary);
}

void CString::assignUtf8(const char *text) { assignUtf8(text, INT32_MAX); }

// Decodes at most byteCount bytes and stops early at a zero byte; the result stays narrow until a
// code above 255 appears.
void CString::assignUtf8(const char *text, int32_t byteCount) {
    resize(0, false);
    narrow();
    if (!text || byteCount <= 0)
        return;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    int32_t read = 0;
    int32_t written = 0;
    // The next continuation byte, or -1 at the end of the text.
    auto next = [&]() -> int32_t {
        if (read >= byteCount || bytes[read] == 0)
            return -1;
        return bytes[read++];
    };
    while (read < byteCount) {
        const uint32_t lead = bytes[read];
        if (lead == 0)
            break;
        ++read;
        uint32_t code;
        int more;
        // Lead bytes 0x80 to 0xBF and 0xF8 to 0xFF start no sequence and are skipped one at a
        // time. Each following byte adds its low six bits, whatever its top bits: C3 A9 gives
        // (0x03 << 6) | 0x29 = 0xE9, which still fits a narrow unit, while E2 82 AC gives 0x20AC
        // and widens the string.
        if (lead < 0x80) {
            code = lead;
            more = 0;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            code = lead & 0x1F;
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            more = 2;
        } else if (lead >= 0xF0 && lead <= 0xF7) {
            code = lead & 0x07;
            more = 3;
        } else {
            continue;
        }
        bool cut = false;
        for (int k = 0; k < more; ++k) {
            const int32_t b = next();
            if (b < 0) {
                cut = true;
                break;
            }
            code = (code << 6) | (static_cast<uint32_t>(b) & 0x3F);
        }
        // A sequence cut short by the end or by a zero byte, or one that decodes to 0, ends the
        // text here; what has been written so far is kept.
        if (cut || code == 0)
            break;
        // Space grows 32 units at a time because the final count is not known in advance; the
        // resize after the loop trims the length to what was written.
        if (written >= m_length)
            resize(m_length + 32, true);
        if (!m_wide && code > 255)
            widen();
        if (m_wide) {
            // A character beyond 16 bits keeps its low 16 bits; one whose low bits are all zero would plant a
            // terminator inside the text and becomes the replacement character instead.
            uint32_t unit = code & 0xFFFF;
            if (unit == 0)
                unit = 0xFFFD;
            static_cast<char16_t *>(m_data)[written] = static_cast<char16_t>(unit);
        } else {
            static_cast<unsigned char *>(m_data)[written] = static_cast<unsigned char>(code);
        }
        ++written;
    }
    resize(written, true);
}

// --- comparison ---

int CString::compare(const CString &other) const {
    // Dispatches on both widths, so mixed strings compare by unit value without converting either
    // one; the result is -1, 0 or 1.
    const unsigned char *a8 = static_cast<const unsigned char *>(m_data);
    const unsigned char *b8 = static_cast<const unsigned char *>(other.m_data);
    const char16_t *a16 = static_cast<const char16_t *>(m_data);
    const char16_t *b16 = static_cast<const char16_t *>(other.m_data);
    if (!m_wide)
        return other.m_wide ? compareUnits(a8, b16) : compareUnits(a8, b8);
    return other.m_wide ? compareUnits(a16, b16) : compareUnits(a16, b8);
}

bool CString::equals(const char *text) const {
    // A null pointer equals only the empty string. Otherwise the bytes must match unit by unit and
    // end exactly at this length, and a wide unit above 255 never equals a byte.
    if (!text)
        return m_length == 0;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text);
    for (int32_t i = 0; i < m_length; ++i) {
        if (bytes[i] == 0 || charAt(i) != bytes[i])
            return false;
    }
    return bytes[m_length] == 0;
}

bool CString::startsWith(const CString &prefix) const {
    // Unit values are compared, so a narrow and a wide string holding the same codes match.
    if (prefix.m_length > m_length)
        return false;
    for (int32_t i = 0; i < prefix.m_length; ++i) {
        if (charAt(i) != prefix.charAt(i))
            return false;
    }
    return true;
}

bool CString::endsWith(const CString &suffix) const {
    if (suffix.m_length > m_length)
        return false;
    const int32_t offset = m_length - suffix.m_length;
    for (int32_t i = 0; i < suffix.m_length; ++i) {
        if (charAt(offset + i) != suffix.charAt(i))
            return false;
    }
    return true;
}

// --- building ---

void CString::append(const CString &other) {
    // Widening happens before the resize so the new length is sized in 16-bit units; a narrow
    // source appended to a wide string is then copied unit by unit below.
    const int32_t count = other.m_length;
    if (other.m_wide && !m_wide)
        widen();
    const int32_t start = m_length;
    resize(m_length + count, true);
    // Read the source only now: when it is this string, its first `count` units are unchanged.
    if (m_wide && !other.m_wide) {
        const unsigned char *source = static_cast<const unsigned char *>(other.m_data);
        char16_t *target = static_cast<char16_t *>(m_data) + start;
        for (int32_t i = 0; i < count; ++i)
            target[i] = source[i];
    } else {
        std::memcpy(static_cast<unsigned char *>(m_data) + static_cast<size_t>(start) * unitSize(m_wide), other.m_data,
                    static_cast<size_t>(count) * unitSize(m_wide));
    }
}

void CString::append(const char *text) {
    // Null and empty text add nothing. Other text is first copied into a temporary CString, so a
    // pointer into this string's own storage is read before that storage grows.
    if (!text || !*text)
        return;
    append(CString(text));
}

// Widening before the resize lets the new slot be sized for the code; appending 0x20AC to "ab"
// gives three 16-bit units.
void CString::appendChar(uint32_t code) {
    if (!m_wide && code > 255)
        widen();
    resize(m_length + 1, true);
    setCharAt(m_length - 1, code);
}

CString operator+(const CString &left, const CString &right) {
    CString result(left);
    result.append(right);
    return result;
}

CString CString::substring(int32_t start, int32_t count) const {
    // A negative start counts as 0. A count of -1, or one reaching past the end, takes the rest:
    // "hello".substring(1, 10) gives "ello". A start at or past the end, or a count of 0 or below,
    // gives an empty string; otherwise the result has this string's width.
    if (start < 0)
        start = 0;
    if (count == -1 || static_cast<int64_t>(start) + count > m_length)
        count = m_length - start;
    CString result;
    if (count <= 0 || start >= m_length)
        return result;
    if (m_wide)
        result.widen();
    result.resize(count, false);
    const int32_t unit = unitSize(m_wide);
    std::memcpy(result.m_data, static_cast<const unsigned char *>(m_data) + static_cast<size_t>(start) * unit,
                static_cast<size_t>(count) * unit);
    return result;
}

// Pieces keep this string's width, and an empty string yields no pieces. With ',' as separator,
// "a,,b" gives "a", "", "b", or "a", "b" with skipEmpty. A trailing separator, as in "a,", adds a
// final empty piece only without skipEmpty.
void CString::split(CStringList &list, int32_t separator, bool skipEmpty) const {
    list.clear();
    if (m_length == 0)
        return;
    const int32_t unit = unitSize(m_wide);
    auto addPiece = [&](int32_t from, int32_t count) {
        CString *piece = list.add(emptyString);
        if (m_wide)
            piece->widen();
        piece->resize(count, false);
        std::memcpy(piece->m_data, static_cast<const unsigned char *>(m_data) + static_cast<size_t>(from) * unit,
                    static_cast<size_t>(count) * unit);
    };
    const uint32_t code = static_cast<uint32_t>(separator);
    int32_t p = 0;
    for (;;) {
        int32_t s = p;
        while (s < m_length && charAt(s) != code)
            ++s;
        // The last piece is never empty here, because the loop only starts again with p below the
        // length.
        if (s == m_length) {
            addPiece(p, m_length - p);
            return;
        }
        if (s > p)
            addPiece(p, s - p);
        else if (!skipEmpty)
            addPiece(p, 0);
        p = s + 1;
        if (p == m_length) {
            if (!skipEmpty)
                addPiece(p, 0);
            return;
        }
    }
}

CString CString::trim() const {
    // Returns a trimmed copy; this string is unchanged, and all-blank text gives an empty string.
    int32_t first = 0;
    while (first < m_length && isBlank(charAt(first)))
        ++first;
    int32_t end = m_length;
    while (end > first && isBlank(charAt(end - 1)))
        --end;
    return substring(first, end - first);
}

// --- searching ---

int32_t CString::find(char character, int32_t start) const {
    // The char is taken as an unsigned byte, so a negative char matches units 128 to 255; a
    // negative start counts as 0.
    if (start < 0)
        start = 0;
    const uint32_t code = static_cast<unsigned char>(character);
    for (int32_t i = start; i < m_length; ++i) {
        if (charAt(i) == code)
            return i;
    }
    return -1;
}

// Each needle byte is compared with a unit, so a narrow needle can be found in a wide string. A
// needle longer than the rest of the text never enters the loop and gives -1.
int32_t CString::findString(const char *text, int32_t textLength, int32_t start) const {
    if (start < 0)
        start = 0;
    if (!text || textLength <= 0 || start >= m_length)
        return -1;
    const unsigned char *needle = reinterpret_cast<const unsigned char *>(text);
    for (int32_t p = start; p <= m_length - textLength; ++p) {
        int32_t i = 0;
        while (i < textLength && charAt(p + i) == needle[i])
            ++i;
        if (i == textLength)
            return p;
    }
    return -1;
}

int32_t CString::findLast(const char *text, int32_t textLength, int32_t start) const {
    if (!text)
        return -1;
    return m_wide ? findLastUnits(text16(), m_length, text, textLength, start)
                  : findLastUnits(text8(), m_length, text, textLength, start);
}

int32_t CString::findLast(const char16_t *text, int32_t textLength, int32_t start) const {
    if (!text)
        return -1;
    return m_wide ? findLastUnits(text16(), m_length, text, textLength, start)
                  : findLastUnits(text8(), m_length, text, textLength, start);
}

// Passes the other string's units at their own width, so findLastUnits matches across widths
// without converting.
int32_t CString::findLast(const CString &text, int32_t start) const {
    return text.m_wide ? findLast(text.text16(), text.m_length, start) : findLast(text.text8(), text.m_length, start);
}

// --- editing ---

void CString::replace(int32_t index, int32_t count, const char *text) {
    // The result is built apart and assigned at the end, so text may point into this string. index
    // is clamped to the length: "abcdef".replace(2, 2, "XY") gives "abXYef", and a count reaching
    // past the end drops the whole tail.
    if (index < 0)
        index = 0;
    if (count < 0)
        count = 0;
    CString result = substring(0, index < m_length ? index : m_length);
    result.append(text);
    if (static_cast<int64_t>(index) + count < m_length)
        result.append(substring(index + count));
    assign(result);
}

// A replacement code above 255 widens the string through setCharAt partway through the loop, and
// the later units are still compared by value.
void CString::replaceChar(uint32_t from, uint32_t to) {
    for (int32_t i = 0; i < m_length; ++i) {
        if (charAt(i) == from)
            setCharAt(i, to);
    }
}

// %1 to %9 insert the arguments by position, and %% gives one percent sign. Any other character
// after % is dropped together with it, as is a % at the very end. A number beyond the argument
// count inserts nothing. "%1 of %2" with "3" and "7" gives "3 of 7". Only one digit is read, so
// "%10" gives the first argument followed by 0.
void CString::format(const CStringList &arguments, CString &output) const {
    CString result;
    for (int32_t i = 0; i < m_length; ++i) {
        const uint32_t c = charAt(i);
        if (c != '%') {
            result.appendChar(c);
            continue;
        }
        if (i + 1 >= m_length)
            break;
        const uint32_t next = charAt(++i);
        if (next >= '1' && next <= '9') {
            const int32_t number = static_cast<int32_t>(next - '0');
            if (number <= arguments.count()) {
                if (const CString *argument = arguments.at(number - 1))
                    result.append(*argument);
            }
        } else if (next == '%') {
            result.appendChar('%');
        }
    }
    // The result is moved out last, so output may be this string itself.
    output = std::move(result);
}

// '*' matches any run of units, including none, and '?' matches exactly one; every other unit must
// be equal. Negative start positions count as 0.
bool CString::matchWildcard(const CString &pattern, int32_t textPos, int32_t patternPos) const {
    // Backtracking to the last star only: equivalent to trying every position after each star, but linear in
    // the pattern for each text position instead of exponential in the number of stars.
    int32_t t = textPos < 0 ? 0 : textPos;
    int32_t q = patternPos < 0 ? 0 : patternPos;
    const int32_t textLength = m_length;
    const int32_t patternLength = pattern.m_length;
    int32_t starPattern = -1;
    int32_t starText = 0;
    for (;;) {
        // A run of stars acts as one star, and stars that end the pattern match whatever text is
        // left.
        if (q < patternLength && pattern.charAt(q) == '*') {
            while (q < patternLength && pattern.charAt(q) == '*')
                ++q;
            if (q >= patternLength)
                return true;
            starPattern = q;
            starText = t;
            continue;
        }
        if (q >= patternLength && t >= textLength)
            return true;
        if (q < patternLength && t < textLength && (pattern.charAt(q) == '?' || pattern.charAt(q) == charAt(t))) {
            ++q;
            ++t;
            continue;
        }
        // On a mismatch, the last star absorbs one more text unit and matching resumes after it.
        // "abcbd" against "a*bd" fails at 'c', then retries from later positions until the second
        // b lines up, and succeeds. With no star seen, or once the star has consumed all the text,
        // the match fails.
        if (starPattern < 0 || starText >= textLength)
            return false;
        q = starPattern;
        t = ++starText;
    }
}

// --- numbers ---

namespace {

// The digits of a magnitude in radix 2 to 36, zero-padded to minDigits, with "-" in front when negative.
CString digitText(uint64_t magnitude, bool negative, int32_t minDigits, int32_t radix) {
    // A radix outside 2 to 36 falls back to 10, and minDigits is capped at 38; the buffer holds 64
    // binary digits plus the sign. Digits above 9 are uppercase letters. They are built least
    // significant first and reversed into the result.
    if (radix < 2 || radix > 36)
        radix = 10;
    if (minDigits > 38)
        minDigits = 38;
    char buffer[72];
    int32_t n = 0;
    do {
        const uint32_t digit = static_cast<uint32_t>(magnitude % static_cast<uint32_t>(radix));
        buffer[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude != 0);
    while (n < minDigits)
        buffer[n++] = '0';
    if (negative)
        buffer[n++] = '-';
    CString result;
    result.resize(n, false);
    for (int32_t i = 0; i < n; ++i)
        result.buffer8()[i] = buffer[n - 1 - i];
    return result;
}

} // namespace

// The magnitude is taken in unsigned arithmetic, so INT32_MIN gives 2147483648. fromInt(-5, 3)
// gives "-005", with the sign outside the padding.
CString CString::fromInt(int32_t value, int32_t minDigits, int32_t radix) {
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return digitText(magnitude, value < 0, minDigits, radix);
}

// Always decimal and unpadded; INT64_MIN works through the same unsigned negation.
CString CString::fromInt64(int64_t value) {
    const uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return digitText(magnitude, value < 0, 0, 10);
}

// Scales by 10^decimals, with decimals clamped to 0 to 20, rounds half away from zero, and writes
// the integer with a point inserted, so exactly decimals digits follow it. fromReal(-1.25, 1)
// scales to -12.5, rounds to -13 and gives "-1.3"; fromReal(0.05, 2) gives "0.05" through zero
// padding.
CString CString::fromReal(double value, int32_t decimals) {
    static constexpr double kPowers[21] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                           1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
    if (decimals < 0)
        decimals = 0;
    if (decimals > 20)
        decimals = 20;
    const double scaled = roundHalfAway(value * kPowers[decimals]);
    // The negated comparison also sends NaN down this path, since every comparison with NaN is
    // false.
    if (!(std::fabs(scaled) < 9223372036854775808.0)) {
        // Beyond the 64-bit integer range, infinite or not a number: the shortest exact form the runtime
        // writes with that many decimals ("inf", "-inf", "nan" for the special values).
        char text[400];
        const auto written = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, decimals);
        *written.ptr = 0;
        return CString(written.ec == std::errc() ? text : "nan");
    }
    // A value that rounds to zero prints without a sign, so -0.001 with 2 decimals gives "0.00".
    const int64_t whole = static_cast<int64_t>(scaled);
    uint64_t magnitude = whole < 0 ? 0u - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    char digits[24];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // At least one digit before the point, exactly `decimals` after it.
    while (count < decimals + 1)
        digits[count++] = '0';
    char text[48];
    int32_t n = 0;
    if (whole < 0)
        text[n++] = '-';
    for (int32_t i = count - 1; i >= 0; --i) {
        text[n++] = digits[i];
        if (i == decimals && decimals > 0)
            text[n++] = '.';
    }
    text[n] = 0;
    return CString(text);
}

// Uses the wrapping reach, so digits beyond 32 bits wrap: "4294967297" gives 1. Any parse failure
// returns defaultValue.
int32_t CString::toInt(int32_t defaultValue, bool *ok) const {
    bool parsed = false;
    const int32_t value = m_wide ? parseUnits(text16(), &parsed) : parseUnits(text8(), &parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : defaultValue;
}

// Fails, returning defaultValue, outside -2^31 to 2^31-1.
int32_t CString::toIntInRange(int32_t defaultValue, bool *ok) const {
    bool parsed = false;
    const int32_t value = m_wide ? parseUnits(text16(), &parsed, IntReach::signedRange)
                                 : parseUnits(text8(), &parsed, IntReach::signedRange);
    if (ok)
        *ok = parsed;
    return parsed ? value : defaultValue;
}

// Accepts up to 2^32-1 and returns its bit pattern, so "4294967295" gives -1; negative numbers
// still stop at -2^31.
int32_t CString::toIntBits(int32_t defaultValue, bool *ok) const {
    bool parsed = false;
    const int32_t value =
        m_wide ? parseUnits(text16(), &parsed, IntReach::bits) : parseUnits(text8(), &parsed, IntReach::bits);
    if (ok)
        *ok = parsed;
    return parsed ? value : defaultValue;
}

// Free functions for raw text use the wrapping reach; null text fails with 0.
int32_t parseInt(const char *text, bool *ok) { return parseUnits(text, ok); }

int32_t parseInt(const char16_t *text, bool *ok) { return parseUnits(text, ok); }

// Accepts only digits, a '-' as the first character, and one ',' or '.' as the decimal point.
// Anything else, including '+', spaces or a second point, fails and leaves value at 0. Empty text,
// "-" and "." all succeed as 0.
bool parseDecimal(const CString &text, double &value, bool exact64) {
    value = 0.0;
    // Up to 18 digits accumulate exactly in 64 bits. Beyond that the integer part goes on in double precision
    // and further fraction digits, below double precision, are only checked; or, exact64, the text fails once
    // the integer part leaves the signed 64-bit range or the fraction's power of ten would.
    constexpr int kExactDigits = 18;
    constexpr uint64_t kInt64Max = 0x7FFFFFFFFFFFFFFFull;
    uint64_t wholeExact = 0;
    double wholeWide = 0.0;
    int wholeDigits = 0;
    uint64_t fraction = 0;
    uint64_t divisor = 1;
    int fractionDigits = 0;
    bool negative = false;
    bool inFraction = false;

    const int32_t length = text.length();
    for (int32_t i = 0; i < length; ++i) {
        const uint32_t c = text.charAt(i);
        if (c >= '0' && c <= '9') {
            const uint32_t digit = c - '0';
            if (inFraction) {
                if (fractionDigits < kExactDigits) {
                    fraction = fraction * 10 + digit;
                    divisor *= 10;
                    ++fractionDigits;
                } else if (exact64) {
                    return false;
                }
            } else if (exact64) {
                // The check comes before the multiply, so wholeExact never passes 2^63-1: with
                // 922337203685477580 accumulated, a digit of 7 still fits and 8 fails.
                if (wholeExact > (kInt64Max - digit) / 10)
                    return false;
                wholeExact = wholeExact * 10 + digit;
                wholeWide = static_cast<double>(wholeExact);
            } else if (wholeDigits < kExactDigits) {
                wholeExact = wholeExact * 10 + digit;
                ++wholeDigits;
                wholeWide = static_cast<double>(wholeExact);
            } else {
                // Past 18 digits the integer part continues in double precision and may round.
                wholeWide = wholeWide * 10.0 + digit;
                ++wholeDigits;
            }
        } else if (c == '-' && i == 0) {
            negative = true;
        } else if ((c == ',' || c == '.') && !inFraction) {
            inFraction = true;
        } else {
            return false;
        }
    }
    const double x = wholeWide + static_cast<double>(fraction) / static_cast<double>(divisor);
    // A zero result stays positive, so "-0" gives 0.0 rather than -0.0.
    value = negative && x != 0.0 ? -x : x;
    return true;
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3; other values round to the nearest
// integer.
double roundHalfAway(double x) { return x >= 0 ? std::floor(x + 0.5) : -std::floor(0.5 - x); }

} // namespace tarn
