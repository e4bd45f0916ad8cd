#pragma once
// Builds compiled descriptions byte by byte for the tests of the description reader.
#include <cstdint>
#include <string>
#include <vector>

namespace tarn::test {

using Bytes = std::vector<uint8_t>;

inline void putU8(Bytes &out, uint32_t value) { out.push_back(static_cast<uint8_t>(value)); }
inline void putU16(Bytes &out, uint32_t value) {
    putU8(out, value);
    putU8(out, value >> 8);
}
inline void putU32(Bytes &out, uint32_t value) {
    putU16(out, value);
    putU16(out, value >> 16);
}
inline void putBytes(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

// Header and string block for the texts (UTF-8, in index order), then the root's type index and the nodes.
inline Bytes description(const std::vector<std::string> &texts, const Bytes &nodes, uint32_t rootType = 0) {
    Bytes out;
    uint32_t offset = static_cast<uint32_t>(4 * texts.size());
    uint32_t blockSize = offset;
    for (const std::string &text : texts)
        blockSize += static_cast<uint32_t>(text.size() + 1);
    putU32(out, static_cast<uint32_t>(texts.size()));
    putU32(out, blockSize);
    for (const std::string &text : texts) {
        putU32(out, offset);
        offset += static_cast<uint32_t>(text.size() + 1);
    }
    for (const std::string &text : texts) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    putU32(out, rootType);
    putBytes(out, nodes);
    return out;
}

// An element node without attributes and children.
inline Bytes emptyElement() { return Bytes{0, 0, 0, 0, 0}; }

// Strings of the sample description.
enum SampleString : uint32_t { sEmpty, sObject, sChild, sA, sOne, sTemplate, sTpl, sWide, sContent, sCafe };

inline std::vector<std::string> sampleTexts() {
    return {"", "core:object", "child", "a", "1", "template", "tpl", "\xC3\xA9\xE2\x82\xAC", "content", "caf\xC3\xA9"};
}

// The template body of the sample: type core:object, root element with a="1".
inline Bytes sampleBody() {
    Bytes body;
    putU32(body, sObject);
    putU8(body, 0);
    putU16(body, 1);
    putU16(body, sA);
    putU16(body, sOne);
    putU16(body, 0);
    return body;
}

// (root) a="1"
//   core:object "child" a="é€"
//     content
//   template "tpl" (core:object) a="1"
//   core:object
inline Bytes sampleDescription() {
    Bytes nodes;
    putU8(nodes, 0);
    putU16(nodes, 1);
    putU16(nodes, sA);
    putU16(nodes, sOne);
    putU16(nodes, 3);

    putU16(nodes, sObject);
    putU16(nodes, sChild);
    putU8(nodes, 0);
    putU16(nodes, 1);
    putU16(nodes, sA);
    putU16(nodes, sWide);
    putU16(nodes, 1);
    putU16(nodes, sContent);
    putU16(nodes, sEmpty);
    putBytes(nodes, emptyElement());

    putU16(nodes, sTemplate);
    putU16(nodes, sTpl);
    putU8(nodes, 1);
    putU16(nodes, sObject);
    Bytes body = sampleBody();
    putU32(nodes, static_cast<uint32_t>(body.size()));
    putBytes(nodes, body);

    putU16(nodes, sObject);
    putU16(nodes, sEmpty);
    putBytes(nodes, emptyElement());
    return description(sampleTexts(), nodes);
}

} // namespace tarn::test
