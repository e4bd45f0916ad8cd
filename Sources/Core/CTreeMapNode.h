#pragma once

#include <cstdint>

namespace tarn {

// The link header that every tree-map node begins with; the map object begins with one too and serves as the
// nil sentinel of its own tree: every missing child link points at the map object.
struct CTreeMapLinks {
    static constexpr int32_t black = 0;
    static constexpr int32_t red = 1;

    CTreeMapLinks *left;
    CTreeMapLinks *right;
    CTreeMapLinks *parent; // null for the root
    int32_t colour;
};

// The value type of a map used as an ordered set.
struct CTreeMapNoValue {
    bool operator==(const CTreeMapNoValue &) const = default;
};

// One entry of a CTreeMap: links, key and value in one pool block. A node never moves while it exists, so
// pointers to its key and value stay valid until it is removed. With OwnsValue set the value is a pointer to
// an object that the node deletes (through its virtual destructor, where it has one) before its key.
template <class K, class V, bool OwnsValue>
struct CTreeMapNode : CTreeMapLinks {
    K key;
    [[no_unique_address]] V value;

    template <class KeyArg>
    explicit CTreeMapNode(const KeyArg &keyArg) : key(keyArg), value() {}

    // Copies key and value; the caller sets the links.
    CTreeMapNode(const CTreeMapNode &other) : CTreeMapLinks(), key(other.key), value(other.value) {}

    CTreeMapNode &operator=(const CTreeMapNode &) = delete;

    ~CTreeMapNode() {
        if constexpr (OwnsValue)
            delete value;
    }
};

} // namespace tarn
