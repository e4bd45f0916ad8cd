#pragma once

#include "Core/PoolAlloc.h"

#include <cstddef>
#include <cstdint>

namespace tarn {

class CStringList;

// The framework's one string type. Each string stores 8-bit units (character codes 0 to 255) or 16-bit units,
// and switches to 16-bit storage only when a character above 255 must be stored. Texts up to 36 bytes with
// their terminator live inside the object; longer ones take a pool block, which they keep for good. The units
// are always followed by a zero unit of the current width.
//
// A string must not be copied bytewise: its data pointer may point into the object itself.
class CString {
public:
    static constexpr int32_t kInlineBytes = 36;

    // The empty 8-bit string, held inline.
    constexpr CString() noexcept : m_inline{}, m_data(m_inline), m_capacity(0), m_length(0), m_wide(0) {}
    // 8-bit text: each byte is one character code (no UTF-8 decoding). Null gives the empty string.
    CString(const char *text);
    // 16-bit text, as obtained from the operating system. Null gives the empty string.
    explicit CString(const char16_t *text);
    CString(const CString &other);
    // Takes over the other's pool block; the other is left empty and 8-bit.
    CString(CString &&other) noexcept;
    ~CString();

    CString &operator=(const CString &other) {
        assign(other);
        return *this;
    }
    CString &operator=(CString &&other) noexcept;
    CString &operator=(const char *text) {
        assign(text);
        return *this;
    }

    // Heap strings (list entries, error entries, cached texts) live in the pooled allocator.
    static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
    static void operator delete(void *block) noexcept { poolFree(block); }
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}

    // --- storage ---

    // Sets the length and writes the terminator. Growth adds 8 bytes (8-bit) or 16 bytes (16-bit) of slack; a
    // pool block at least twice the need shrinks to exactly the need. Without keepContent the characters are
    // not preserved when the storage moves. Code that fills a string directly resizes it first, then writes
    // the units through buffer8 or buffer16.
    void resize(int32_t length, bool keepContent);
    // Converts the units in place to 16 bits (zero-extended).
    void widen();
    // Converts the units in place to 8 bits, keeping the low byte of each.
    void narrow();

    // --- access ---

    int32_t length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    bool isWide() const { return m_wide != 0; }
    // Bytes of storage: the inline buffer's size while the string lives in it, else the pool block's capacity.
    int32_t capacity() const { return m_data == m_inline ? kInlineBytes : m_capacity; }
    // The units of an 8-bit string (meaningless for a 16-bit one), NUL-terminated.
    const char *text8() const { return static_cast<const char *>(m_data); }
    // The units of a 16-bit string (meaningless for an 8-bit one), NUL-terminated.
    const char16_t *text16() const { return static_cast<const char16_t *>(m_data); }
    char *buffer8() { return static_cast<char *>(m_data); }
    char16_t *buffer16() { return static_cast<char16_t *>(m_data); }
    // Unit value at index (0 to length; the terminator reads as 0), whatever the width.
    uint32_t charAt(int32_t index) const {
        return m_wide ? static_cast<const char16_t *>(m_data)[index]
                      : static_cast<const unsigned char *>(m_data)[index];
    }
    // Stores a character at an index below the length, widening an 8-bit string for a code above 255.
    void setCharAt(int32_t index, uint32_t code);

    // --- assignment ---

    // Takes the other's width, length and characters.
    void assign(const CString &other);
    // Always leaves an 8-bit string; null gives the empty string.
    void assign(const char *text);
    // Decodes NUL-terminated UTF-8. The result is 8-bit unless a character above 255 occurs; characters
    // above 0xFFFF keep their low 16 bits. Stray continuation bytes are skipped; a sequence cut short by the
    // end of the text is dropped.
    void assignUtf8(const char *text);
    // The same for at most byteCount bytes (a NUL byte still ends the text).
    void assignUtf8(const char *text, int32_t byteCount);

    // --- comparison ---

    // -1, 0 or 1 by unsigned unit value, case-sensitive, independent of the widths; the walk stops at the
    // first zero unit and a prefix sorts first. The order of every string-keyed map.
    int compare(const CString &other) const;
    // True when this string has exactly the characters of the 8-bit text.
    bool equals(const char *text) const;
    bool startsWith(const CString &prefix) const;
    bool endsWith(const CString &suffix) const;

    bool operator==(const CString &other) const { return compare(other) == 0; }
    bool operator!=(const CString &other) const { return compare(other) != 0; }
    bool operator<(const CString &other) const { return compare(other) < 0; }
    bool operator==(const char *text) const { return equals(text); }

    // --- building ---

    // Appends the other's characters, widening this string first when the other is 16-bit.
    void append(const CString &other);
    // Appends 8-bit text, each byte one character code.
    void append(const char *text);
    // Appends one character, widening an 8-bit string first when the code is above 255.
    void appendChar(uint32_t code);
    CString &operator+=(const CString &other) {
        append(other);
        return *this;
    }
    CString &operator+=(const char *text) {
        append(text);
        return *this;
    }

    // count characters from start; a count of -1, or one reaching past the end, takes the rest. The result
    // has this string's width unless it is empty (an empty result is always 8-bit).
    CString substring(int32_t start, int32_t count = -1) const;
    // Clears the list, then appends one new string per piece between separators. With skipEmpty, empty
    // pieces (also a leading or trailing one) are left out. An empty string yields no pieces.
    void split(CStringList &list, int32_t separator, bool skipEmpty) const;
    // A copy without leading and trailing spaces, tabs, line feeds and carriage returns.
    CString trim() const;

    // --- searching ---

    // Index of the first occurrence of the character at or after start, or -1.
    int32_t find(char character, int32_t start = 0) const;
    // Index of the first occurrence of the text (textLength bytes) at or after start, or -1.
    int32_t findString(const char *text, int32_t textLength, int32_t start = 0) const;
    // Index of the last occurrence of the text that begins at or before start (-1: from the end), or -1.
    int32_t findLast(const char *text, int32_t textLength, int32_t start = -1) const;
    int32_t findLast(const char16_t *text, int32_t textLength, int32_t start = -1) const;
    int32_t findLast(const CString &text, int32_t start = -1) const;

    // --- editing ---

    // Replaces count characters at index with the 8-bit text, in place. The result is 16-bit only when a
    // non-empty 16-bit part of this string remains in it.
    void replace(int32_t index, int32_t count, const char *text);
    // Replaces every occurrence of one character by another.
    void replaceChar(uint32_t from, uint32_t to);

    // This string as a template: "%1" to "%9" insert the argument of that number (nothing when the list is
    // shorter), "%%" gives "%", "%" with any other character drops both, a final "%" is dropped. Inserted
    // arguments are not expanded again. The output may be this string or one of the arguments.
    void format(const CStringList &arguments, CString &output) const;

    // True when this text from textPos matches the pattern from patternPos: "*" stands for any run of
    // characters (also none), "?" for any one character; everything else compares exactly.
    bool matchWildcard(const CString &pattern, int32_t textPos = 0, int32_t patternPos = 0) const;

    // --- numbers ---

    // Digits 0-9 then A-Z, zero-padded to minDigits (at most 38), "-" in front of a negative value;
    // radix 2 to 36.
    static CString fromInt(int32_t value, int32_t minDigits = 0, int32_t radix = 10);
    // Decimal digits of a 64-bit value, "-" in front of a negative one: sizes, positions and counts of streams.
    static CString fromInt64(int64_t value);
    // Exactly `decimals` digits (0 to 20) after a ".", the value scaled by 10^decimals and rounded half away
    // from zero; a value that rounds to zero has no sign.
    static CString fromReal(double value, int32_t decimals);
    // The integer this string denotes in the syntax of parseInt, or the default; ok (optional) tells which.
    int32_t toInt(int32_t defaultValue, bool *ok = nullptr) const;
    // The same syntax, but a number outside the signed 32-bit range fails instead of wrapping ("0xFFFFFFFF",
    // "2147483648" fail; "-2147483648" reads).
    int32_t toIntInRange(int32_t defaultValue, bool *ok = nullptr) const;
    // The same syntax for a number that 32 bits hold: signed down to -2^31 or up to 2^32-1, read as its bit
    // pattern ("0xFFFFFFFF" and "4294967295" read -1); a longer one fails instead of wrapping ("4294967296").
    int32_t toIntBits(int32_t defaultValue, bool *ok = nullptr) const;

private:
    friend class CStringList;

    bool isInline() const { return m_data == m_inline; }
    void becomeEmptyInline();

    unsigned char m_inline[kInlineBytes];
    void *m_data;
    int32_t m_capacity;
    int32_t m_length;
    uint8_t m_wide;
};

CString operator+(const CString &left, const CString &right);

// The one shared empty string: 8-bit, never changed. Constant-initialised, so usable from every static
// initialiser.
extern const CString emptyString;

// Parses a whole NUL-terminated text as a 32-bit integer: an optional "-", then "0x", "0X", "#" or "$" for
// hexadecimal digits, otherwise decimal digits ("0" alone is 0, a leading 0 stays decimal); digits A-F in
// either case. Accumulates modulo 2^32. Any other character, or no digit, fails: 0 and *ok = false.
int32_t parseInt(const char *text, bool *ok = nullptr);
int32_t parseInt(const char16_t *text, bool *ok = nullptr);

// Reads a whole text as a decimal number: an optional "-" first, decimal digits, then optionally one "," or
// "." followed by decimal digits, nothing else (no blank, "+", exponent or unit). The empty text, "-", "." and
// "-." read as 0; "5." is 5 and ",5" is 0.5. The characters are compared by code, whatever the locale and
// the string's width. On failure returns false and value is 0. With exact64 the integer part and the
// fraction are held in signed 64-bit integers, so an integer part above 9223372036854775807 or more than 18
// fraction digits fail; without it longer texts read with double precision.
bool parseDecimal(const CString &text, double &value, bool exact64);

// Nearest integer value, halves away from zero: floor(x + 0.5) for x >= 0, -floor(0.5 - x) below.
double roundHalfAway(double x);

} // namespace tarn
