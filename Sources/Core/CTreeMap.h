#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <type_traits>

#include "Core/CTreeMapNode.h"
#include "Core/PoolAlloc.h"

namespace tarn {

// The red-black machinery that every CTreeMap shares; it works on the link headers only. The map object begins
// with the head of its tree, which is the tree's nil sentinel: head left and right point at the head, head
// colour is black, and head parent is null except as scratch during an erase.
class CTreeMapBase {
public:
    CTreeMapBase(const CTreeMapBase &) = delete;
    CTreeMapBase &operator=(const CTreeMapBase &) = delete;

    int32_t count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // The sentinel that missing child links point at: the head at the start of the map object.
    const CTreeMapLinks *nil() const { return &m_head; }

protected:
    CTreeMapBase() { makeEmpty(); }
    ~CTreeMapBase() = default;

    CTreeMapLinks *nilLinks() { return &m_head; }
    CTreeMapLinks *rootLinks() const { return m_root == nil() ? nullptr : m_root; }

    void makeEmpty();

    // Links a new node below parent (null for the first node of an empty map) as its left or right child,
    // colours it red, rebalances and counts it.
    void linkNode(CTreeMapLinks *node, CTreeMapLinks *parent, bool asLeft);

    // Takes z out of the tree and rebalances; the caller destroys z. Every other node keeps its address.
    void unlinkNode(CTreeMapLinks *z);

    void rebalanceAfterInsert(CTreeMapLinks *x);
    void rebalanceAfterErase(CTreeMapLinks *x);

    const CTreeMapLinks *firstLinks() const;
    const CTreeMapLinks *lastLinks() const;
    const CTreeMapLinks *nextLinks(const CTreeMapLinks *node) const;
    const CTreeMapLinks *prevLinks(const CTreeMapLinks *node) const;

    CTreeMapLinks m_head;
    CTreeMapLinks *m_root;
    int32_t m_count;

private:
    void rotateLeft(CTreeMapLinks *x);
    void rotateRight(CTreeMapLinks *x);
    void replaceChild(CTreeMapLinks *parent, CTreeMapLinks *oldChild, CTreeMapLinks *newChild);
};

// Orders keys: a key type with a compare operation (CString) by it, others by std::less (integers as signed
// or unsigned by their type, doubles numerically, pointers by address).
template <class K>
int treeMapCompare(const K &a, const K &b) {
    if constexpr (requires {
                      { a.compare(b) } -> std::convertible_to<int>;
                  }) {
        return a.compare(b);
    } else {
        std::less<K> less;
        return less(a, b) ? -1 : (less(b, a) ? 1 : 0);
    }
}

template <class K, class V, bool OwnsValues>
class CTreeMap;

// In-order position in a map; the end position has node = null.
template <class K, class V, bool OwnsValues>
struct CTreeMapIterator {
    using Map = CTreeMap<K, V, OwnsValues>;
    using Node = typename Map::Node;

    Node *node;
    const Map *map;

    Node &operator*() const { return *node; }
    Node *operator->() const { return node; }
    CTreeMapIterator &operator++() {
        node = map->next(node);
        return *this;
    }
    // From the end position this steps to the largest key.
    CTreeMapIterator &operator--() {
        node = node == nullptr ? map->last() : map->prev(node);
        return *this;
    }
    bool operator==(const CTreeMapIterator &other) const { return node == other.node; }
};

// Ordered map built as a red-black tree. Keys are unique; values live inside the nodes, one pool block per
// entry. A map without a value type is an ordered set. With OwnsValues set, V is a pointer to an object the
// map owns and deletes with its node.
//
// The map object is its own nil sentinel, so it cannot be moved; it can be copied (a copy has the same shape,
// colours and count; an owning map cannot be copied). Nodes never move: node pointers and iterators stay valid
// across insertions and across removal of other nodes. The map never locks; an owner that shares it between
// threads guards it with its own lock.
template <class K, class V = CTreeMapNoValue, bool OwnsValues = false>
class CTreeMap : public CTreeMapBase {
    static_assert(!OwnsValues || std::is_pointer_v<V>, "an owning CTreeMap holds pointers");

public:
    using Key = K;
    using Value = V;
    using Node = CTreeMapNode<K, V, OwnsValues>;
    using Iterator = CTreeMapIterator<K, V, OwnsValues>;

    CTreeMap() = default;

    CTreeMap(const CTreeMap &other) requires(!OwnsValues) : CTreeMapBase() { copyFrom(other); }

    CTreeMap &operator=(const CTreeMap &other) requires(!OwnsValues) {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }

    ~CTreeMap() {
        if (m_root != nil())
            destroySubtree(static_cast<Node *>(m_root));
    }

    // The node whose key equals key, or null.
    Node *find(const K &key) const {
        const CTreeMapLinks *node = m_root;
        while (node != nil()) {
            int order = treeMapCompare(asNode(node)->key, key);
            if (order == 0)
                return const_cast<Node *>(asNode(node));
            node = order > 0 ? node->left : node->right;
        }
        return nullptr;
    }

    // Lookup by an 8-bit NUL-terminated text, for maps keyed by strings; null is the empty key.
    Node *find(const char *text) const
        requires(std::is_constructible_v<K, const char *> && !std::is_same_v<K, const char *>) {
        return find(K(text));
    }

    // The node of key; when there is none, a new node holding a copy of the key and a value-initialised value
    // (zero, null, an empty container, an attribute value of type none). inserted, when given, tells which.
    Node *findOrInsert(const K &key, bool *inserted = nullptr) {
        CTreeMapLinks *parent = nullptr;
        bool asLeft = false;
        CTreeMapLinks *node = m_root;
        while (node != nil()) {
            int order = treeMapCompare(asNode(node)->key, key);
            if (order == 0) {
                if (inserted != nullptr)
                    *inserted = false;
                return asNode(node);
            }
            parent = node;
            asLeft = order > 0;
            node = asLeft ? node->left : node->right;
        }
        Node *created = newNode(key);
        linkNode(created, parent, asLeft);
        if (inserted != nullptr)
            *inserted = true;
        return created;
    }

    Node *findOrInsert(const char *text, bool *inserted = nullptr) requires(std::is_constructible_v<K, const char *> &&
                                                                            !std::is_same_v<K, const char *>) {
        return findOrInsert(K(text), inserted);
    }

    // The node with the greatest key not above key, or null.
    Node *findFloor(const K &key) const {
        const CTreeMapLinks *node = m_root;
        const CTreeMapLinks *best = nullptr;
        while (node != nil()) {
            int order = treeMapCompare(asNode(node)->key, key);
            if (order == 0)
                return const_cast<Node *>(asNode(node));
            if (order < 0) {
                best = node;
                node = node->right;
            } else {
                node = node->left;
            }
        }
        return const_cast<Node *>(asNode(best));
    }

    // The node with the smallest key not below key, or null.
    Node *findCeiling(const K &key) const {
        const CTreeMapLinks *node = m_root;
        const CTreeMapLinks *best = nullptr;
        while (node != nil()) {
            int order = treeMapCompare(asNode(node)->key, key);
            if (order == 0)
                return const_cast<Node *>(asNode(node));
            if (order > 0) {
                best = node;
                node = node->left;
            } else {
                node = node->right;
            }
        }
        return const_cast<Node *>(asNode(best));
    }

    // Unlinks a node of this map, rebalances and destroys the node with its key and value.
    void removeNode(Node *node) {
        unlinkNode(node);
        deleteNode(node);
    }

    // Removes the entry of key; false when there is none.
    bool remove(const K &key) {
        Node *node = find(key);
        if (node == nullptr)
            return false;
        removeNode(node);
        return true;
    }

    // Destroys every entry; the map is empty afterwards and can be used again.
    void clear() {
        if (m_root != nil())
            destroySubtree(static_cast<Node *>(m_root));
        makeEmpty();
    }

    // The root node, or null for an empty map.
    Node *root() const { return const_cast<Node *>(asNode(rootLinks())); }

    // The node with the smallest key, or null.
    Node *first() const { return const_cast<Node *>(asNode(firstLinks())); }
    // The node with the largest key, or null.
    Node *last() const { return const_cast<Node *>(asNode(lastLinks())); }
    // The in-order successor of node, or null after the largest key.
    Node *next(const Node *node) const { return const_cast<Node *>(asNode(nextLinks(node))); }
    // The in-order predecessor of node, or null before the smallest key.
    Node *prev(const Node *node) const { return const_cast<Node *>(asNode(prevLinks(node))); }

    Iterator begin() const { return Iterator{first(), this}; }
    Iterator end() const { return Iterator{nullptr, this}; }

    // A child link of node that leads to no node.
    bool isNil(const CTreeMapLinks *link) const { return link == nil(); }

private:
    static const Node *asNode(const CTreeMapLinks *links) { return static_cast<const Node *>(links); }
    static Node *asNode(CTreeMapLinks *links) { return static_cast<Node *>(links); }

    static void *allocateNode() {
        void *block = poolAlloc(sizeof(Node));
        if (block == nullptr)
            std::abort();
        return block;
    }

    template <class KeyArg>
    static Node *newNode(const KeyArg &key) {
        return ::new (allocateNode()) Node(key);
    }

    static void deleteNode(Node *node) {
        node->~Node();
        poolFree(node);
    }

    // Left subtree, right subtree, then the node itself.
    void destroySubtree(Node *node) {
        if (node->left != nil())
            destroySubtree(asNode(node->left));
        if (node->right != nil())
            destroySubtree(asNode(node->right));
        deleteNode(node);
    }

    void copyFrom(const CTreeMap &other) {
        if (other.m_root == other.nil())
            return;
        m_root = copySubtree(asNode(other.m_root), nullptr, other);
        m_count = other.m_count;
    }

    // A copy of the source subtree below parent, with the same shape and colours; missing children point at
    // this map.
    Node *copySubtree(const Node *source, Node *parent, const CTreeMap &sourceMap) {
        Node *copy = ::new (allocateNode()) Node(*source);
        copy->colour = source->colour;
        copy->parent = parent;
        copy->left = source->left == sourceMap.nil() ? nilLinks() : copySubtree(asNode(source->left), copy, sourceMap);
        copy->right =
            source->right == sourceMap.nil() ? nilLinks() : copySubtree(asNode(source->right), copy, sourceMap);
        return copy;
    }
};

// Map from K to owned objects of class T, deleted with their nodes.
template <class K, class T>
using COwningTreeMap = CTreeMap<K, T *, true>;

} // namespace tarn
