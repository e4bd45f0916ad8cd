#pragma once
// Helpers of the stream tests: byte vectors in and out of streams, and error texts as std::string.
#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/COutputStream.h"
#include "Core/CString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::test {

using Bytes = std::vector<uint8_t>;

// The characters of a string as std::string (16-bit units above 255 become '?').
inline std::string text(const CString &s) {
    std::string out;
    for (int32_t i = 0; i < s.length(); ++i) {
        uint32_t c = s.charAt(i);
        out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return out;
}

// Every entry of an error, one per element; the error is consumed. Empty for success.
inline std::vector<std::string> entries(CError *error) {
    std::vector<std::string> out;
    if (error == nullptr)
        return out;
    for (int32_t i = 0; i < error->count(); ++i)
        out.push_back(error->at(i) != nullptr ? text(*error->at(i)) : std::string());
    delete error;
    return out;
}

// The message of an error (its first entry); the error is consumed. Empty for success.
inline std::string message(CError *error) {
    std::vector<std::string> all = entries(error);
    return all.empty() ? std::string() : all.front();
}

inline Bytes contents(const CMemoryWriteBuffer &buffer) {
    CMemoryWriteBuffer copy;
    CError *error = buffer.writeToStream(copy);
    if (error != nullptr) {
        delete error;
        return {};
    }
    CMemoryBlock block;
    copy.getContents(block, true);
    return Bytes(block.data(), block.data() + block.size());
}

inline Bytes contents(const CMemoryBlock &block) { return Bytes(block.data(), block.data() + block.size()); }

// Reads a record or data set from bytes in memory, in place as an embedded resource is read: the bytes must
// outlive what refers into them.
template <class T>
CError *readFrom(T &target, const Bytes &bytes) {
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    return target.read(reader);
}

// The bytes a record or data set writes; a write that fails fails the test.
template <class T>
Bytes written(const T &source) {
    CMemoryWriteBuffer buffer;
    EXPECT_EQ(message(source.write(buffer)), "");
    return contents(buffer);
}

// Four letters as the u32 identifier of a compressed block.
constexpr uint32_t fourCC(const char (&id)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

// Bytes with a recognisable pattern that compresses only a little.
inline Bytes noise(size_t n, uint32_t seed = 1) {
    Bytes out(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

} // namespace tarn::test
