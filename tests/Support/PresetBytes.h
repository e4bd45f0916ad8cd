#pragma once
// Preset data written byte by byte, independently of the framework's writers: value blocks as parameters of
// element size 1 store them, and presets holding them.
#include "Audio/CAudioPreset.h"
#include "Core/CString.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tarn::test {

using PresetBytes = std::vector<uint8_t>;

inline void put32(PresetBytes &bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void putText(PresetBytes &bytes, const std::string &text) {
    put32(bytes, static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

inline void putDouble(PresetBytes &bytes, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The definition name, then a storage block (version 1, element size 1) of numeric groups.
inline PresetBytes numericBlock(const std::string &definition, std::vector<std::vector<double>> groups) {
    PresetBytes bytes;
    putText(bytes, definition);
    put32(bytes, 1);
    put32(bytes, 1);
    put32(bytes, 0);
    put32(bytes, static_cast<uint32_t>(groups.size()));
    for (const auto &group : groups) {
        put32(bytes, static_cast<uint32_t>(group.size()));
        for (double v : group)
            putDouble(bytes, v);
    }
    return bytes;
}

// The same with one group of numbers.
inline PresetBytes valueBlock(const std::string &definition, std::initializer_list<double> values) {
    return numericBlock(definition, {std::vector<double>(values)});
}

// The definition name, then a storage block of one group of texts (items 1, 2, 3 ...).
inline PresetBytes textBlock(const std::string &definition, const std::vector<std::string> &texts) {
    PresetBytes bytes;
    putText(bytes, definition);
    put32(bytes, 1);
    put32(bytes, 1);
    put32(bytes, 1);
    put32(bytes, 1);
    put32(bytes, static_cast<uint32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        put32(bytes, static_cast<uint32_t>(i + 1));
        put32(bytes, 1);
        putText(bytes, texts[i]);
    }
    put32(bytes, static_cast<uint32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i)
        put32(bytes, static_cast<uint32_t>(i + 1));
    return bytes;
}

inline void setEntry(CAudioPreset &preset, const char *key, const PresetBytes &value) {
    preset.acquireEntry(CString(key)).assign(value.data(), static_cast<int32_t>(value.size()));
}

// A preset stream: name, then the entries in the order given.
inline PresetBytes presetStream(const std::string &name,
                                const std::vector<std::pair<std::string, PresetBytes>> &entries) {
    PresetBytes bytes;
    putText(bytes, name);
    put32(bytes, static_cast<uint32_t>(entries.size()));
    for (const auto &[key, value] : entries) {
        putText(bytes, key);
        put32(bytes, static_cast<uint32_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    return bytes;
}

// A bank: its name, then its preset streams.
using PresetBank = std::pair<std::string, std::vector<PresetBytes>>;

inline PresetBytes bankStream(const PresetBank &bank) {
    PresetBytes bytes;
    putText(bytes, bank.first);
    put32(bytes, static_cast<uint32_t>(bank.second.size()));
    for (const PresetBytes &preset : bank.second)
        bytes.insert(bytes.end(), preset.begin(), preset.end());
    return bytes;
}

// A stored preset list: the bank count given, then the banks; cut drops bytes from the end.
inline PresetBytes storedList(const std::vector<PresetBank> &banks, uint32_t count, size_t cut = 0) {
    PresetBytes bytes;
    put32(bytes, count);
    for (const PresetBank &bank : banks) {
        const PresetBytes stream = bankStream(bank);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
    }
    bytes.resize(bytes.size() - cut);
    return bytes;
}

inline PresetBytes storedList(const std::vector<PresetBank> &banks) {
    return storedList(banks, static_cast<uint32_t>(banks.size()));
}

// A preset whose stored routing mutes the side-chain of "plugin.modMain", so it needs one.
inline PresetBytes sideChainPreset(const std::string &name) {
    return presetStream(name, {{"sidechain-mute", valueBlock("plugin.modMain.sidechain-mute", {1})}});
}

} // namespace tarn::test
