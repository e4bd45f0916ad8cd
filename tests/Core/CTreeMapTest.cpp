/*
 * Exercises the red-black tree map through its public calls and also inspects its nodes directly.
 * checkTree walks every node from the root and tests the shared nil link, the colours, the parent
 * links, equal black heights, the node count and strictly rising keys, then returns the keys in
 * order so a test can compare them. forwardKeys and backwardKeys read the same order through the
 * iterator and through last/prev. The tests cover empty maps, duplicate inserts, how integer, real
 * and string keys are ordered, removals that leave the other nodes at their addresses, random
 * insert/erase runs checked against std::map, copying, and maps that delete the values they own.
 */
#include "Core/CTreeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Core/CCheckedObject.h"
#include "Core/CString.h"

namespace tarn {
namespace {

// Checks every red-black and link invariant of a map and returns its keys in order.
template <class Map>
std::vector<typename Map::Key> checkTree(const Map &map) {
    using Node = typename Map::Node;
    std::vector<typename Map::Key> keys;
    // The nil link stands for every missing child. It must point to itself on both sides, have no
    // parent and be black, so a walk can stop as soon as it reaches it.
    const CTreeMapLinks *head = map.nil();
    EXPECT_EQ(head->left, head);
    EXPECT_EQ(head->right, head);
    EXPECT_EQ(head->parent, nullptr);
    EXPECT_EQ(head->colour, CTreeMapLinks::black);

    const Node *root = map.root();
    // An empty map has a null root rather than the nil link, and its count must then be 0.
    if (root == nullptr) {
        EXPECT_EQ(map.count(), 0);
        return keys;
    }
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->colour, CTreeMapLinks::black);

    int count = 0;
    // Returns the black height of the subtree; every path to a missing child must have the same.
    auto walk = [&](auto &&self, const CTreeMapLinks *link) -> int {
        // Reaching nil counts as one black level. For a lone black root, both sides return 1 and
        // the root returns 1 + 1 = 2.
        if (link == head)
            return 1;
        const Node *node = static_cast<const Node *>(link);
        ++count;
        // A red node must have black children; nil children pass because the head link is checked
        // to be black above.
        if (node->colour == CTreeMapLinks::red) {
            EXPECT_EQ(node->left->colour, CTreeMapLinks::black);
            EXPECT_EQ(node->right->colour, CTreeMapLinks::black);
        } else {
            // Anything that is not red must be exactly black, so a colour value that is neither
            // red nor black fails here.
            EXPECT_EQ(node->colour, CTreeMapLinks::black);
        }
        if (node->left != head) {
            EXPECT_EQ(node->left->parent, node);
        }
        if (node->right != head) {
            EXPECT_EQ(node->right->parent, node);
        }
        // In-order order (left subtree, node, right subtree) yields the keys sorted, but only if
        // the tree is a valid search tree.
        int leftHeight = self(self, node->left);
        keys.push_back(node->key);
        int rightHeight = self(self, node->right);
        EXPECT_EQ(leftHeight, rightHeight);
        // Only black nodes add a level. A red node over two nil links returns 1, the same as nil,
        // which keeps red nodes out of the black-height count.
        return leftHeight + (node->colour == CTreeMapLinks::black ? 1 : 0);
    };
    walk(walk, root);
    EXPECT_EQ(count, map.count());
    // Each adjacent pair must compare negative, so a duplicate key fails as surely as an
    // inversion.
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT(treeMapCompare(keys[i - 1], keys[i]), 0);
    return keys;
}

template <class Map>
std::vector<typename Map::Key> forwardKeys(const Map &map) {
    std::vector<typename Map::Key> keys;
    for (auto &node : map)
        keys.push_back(node.key);
    return keys;
}

template <class Map>
std::vector<typename Map::Key> backwardKeys(const Map &map) {
    std::vector<typename Map::Key> keys;
    // Walks from the last node through prev, which is expected to return null once it passes the
    // first node.
    for (auto *node = map.last(); node != nullptr; node = map.prev(node))
        keys.push_back(node->key);
    return keys;
}

// live counts constructions minus destructions, so the owning-map tests can see exactly how many
// values are still alive.
class CCountedValue : public CCheckedObject {
public:
    static inline int live = 0;
    explicit CCountedValue(int v) : value(v) { ++live; }
    ~CCountedValue() override { --live; }
    int value;
};

TEST(CTreeMapTest, EmptyMap) {
    CTreeMap<int32_t, int32_t> map;
    EXPECT_EQ(map.find(3), nullptr);
    EXPECT_EQ(map.first(), nullptr);
    EXPECT_EQ(map.last(), nullptr);
    // On an empty map begin must already equal end, so a range loop runs zero times.
    EXPECT_TRUE(map.begin() == map.end());
    EXPECT_EQ(map.count(), 0);
    checkTree(map);
}

TEST(CTreeMapTest, FirstInsertionMakesABlackRoot) {
    CTreeMap<int32_t, int32_t> map;
    bool inserted = false;
    // The optional flag reports whether a node was created; a new node's value starts
    // default-constructed, which is 0 here.
    auto *node = map.findOrInsert(5, &inserted);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(map.root(), node);
    EXPECT_EQ(node->parent, nullptr);
    EXPECT_EQ(node->colour, CTreeMapLinks::black);
    EXPECT_TRUE(map.isNil(node->left));
    EXPECT_TRUE(map.isNil(node->right));
    EXPECT_EQ(node->value, 0);
    EXPECT_EQ(map.count(), 1);
}

TEST(CTreeMapTest, InsertingAPresentKeyReturnsTheExistingNodeUntouched) {
    CTreeMap<int32_t, int32_t> map;
    auto *node = map.findOrInsert(5);
    node->value = 42;
    // The second key gives the tree more than one node before key 5 is asked for again.
    map.findOrInsert(9)->value = 1;
    bool inserted = true;
    EXPECT_EQ(map.findOrInsert(5, &inserted), node);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(node->value, 42);
    EXPECT_EQ(map.count(), 2);
}

TEST(CTreeMapTest, AscendingInsertsStayBalanced) {
    CTreeMap<int32_t> set;
    // Ascending keys are the worst case for an unbalanced tree, and checkTree verifies that the
    // colour and height rules still hold.
    for (int k = 1; k <= 7; ++k)
        set.findOrInsert(k);
    EXPECT_EQ(checkTree(set), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(forwardKeys(set), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(backwardKeys(set), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1}));
}

TEST(CTreeMapTest, IntegerKeysOrderByTheirType) {
    CTreeMap<int32_t> signedSet;
    CTreeMap<uint32_t> unsignedSet;
    CTreeMap<int64_t> wideSet;
    // The same five values go into three key types. Cast to uint32_t, -1 becomes 0xFFFFFFFF and
    // INT32_MIN becomes 0x80000000, so the unsigned order differs from the signed one.
    for (int32_t k : {1, -1, INT32_MIN, INT32_MAX, 0}) {
        signedSet.findOrInsert(k);
        unsignedSet.findOrInsert(static_cast<uint32_t>(k));
        // Multiplying by 2^32 moves every value past 32 bits (-1 becomes -0x100000000), so wideSet
        // orders correctly only if all 64 bits are compared.
        wideSet.findOrInsert(int64_t(k) * 0x100000000LL);
    }
    EXPECT_EQ(forwardKeys(signedSet), (std::vector<int32_t>{INT32_MIN, -1, 0, 1, INT32_MAX}));
    EXPECT_EQ(forwardKeys(unsignedSet), (std::vector<uint32_t>{0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}));
    EXPECT_EQ(forwardKeys(wideSet).front(), int64_t(INT32_MIN) * 0x100000000LL);
    EXPECT_EQ(forwardKeys(wideSet).back(), int64_t(INT32_MAX) * 0x100000000LL);
}

TEST(CTreeMapTest, FloorAndCeilingOfRealKeys) {
    CTreeMap<double, int32_t> map;
    for (double k : {0.5, 2.0, -3.25, 10.0})
        map.findOrInsert(k);
    // A null pointer in a case means no key may be returned.
    struct Case {
        double key;
        const double *floor;
        const double *ceiling;
    };
    const double m325 = -3.25, half = 0.5, two = 2.0, ten = 10.0;
    // For example, 1.0 lies between 0.5 and 2.0, giving floor 0.5 and ceiling 2.0. An exact key is
    // its own floor and ceiling, -4.0 has no floor and 11.0 has no ceiling.
    const Case cases[] = {
        {-4.0, nullptr, &m325}, {-3.25, &m325, &m325}, {1.0, &half, &two}, {10.0, &ten, &ten}, {11.0, &ten, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        auto *f = map.findFloor(c.key);
        auto *g = map.findCeiling(c.key);
        if (c.floor == nullptr) {
            EXPECT_EQ(f, nullptr);
        } else {
            // -99.0 is not a key, so a null result fails the comparison instead of being
            // dereferenced.
            EXPECT_EQ(f != nullptr ? f->key : -99.0, *c.floor);
        }
        if (c.ceiling == nullptr) {
            EXPECT_EQ(g, nullptr);
        } else {
            EXPECT_EQ(g != nullptr ? g->key : -99.0, *c.ceiling);
        }
    }
}

TEST(CTreeMapTest, RemovingANodeWithTwoChildrenMovesNoOtherNode) {
    CTreeMap<int32_t, int32_t> map;
    for (int k = 1; k <= 15; ++k)
        map.findOrInsert(k)->value = k * 10;
    // With keys 1 to 15 inserted, the root is asserted to have two children, which is the case
    // where a successor has to take the victim's place.
    auto *victim = map.root();
    ASSERT_FALSE(map.isNil(victim->left));
    ASSERT_FALSE(map.isNil(victim->right));
    int victimKey = victim->key;
    // Records the address of every other node. Afterwards each key must still live at the same
    // address with its own value, so the removal must relink nodes instead of copying a
    // successor's key and value into the victim.
    std::map<int32_t, const void *> addresses;
    for (auto &node : map)
        if (node.key != victimKey)
            addresses[node.key] = &node;
    map.removeNode(victim);
    std::vector<int32_t> keys = checkTree(map);
    EXPECT_EQ(keys.size(), 14u);
    for (auto &node : map) {
        EXPECT_EQ(addresses[node.key], &node);
        EXPECT_EQ(node.value, node.key * 10);
    }
    EXPECT_EQ(map.find(victimKey), nullptr);
}

TEST(CTreeMapTest, RemovingTheOnlyNodeEmptiesTheMap) {
    CTreeMap<int32_t, int32_t> map;
    map.findOrInsert(1);
    EXPECT_TRUE(map.remove(1));
    EXPECT_EQ(map.root(), nullptr);
    EXPECT_EQ(map.count(), 0);
    // Removing a key that is absent returns false and leaves the map unchanged.
    EXPECT_FALSE(map.remove(1));
    checkTree(map);
    // An emptied map must still accept inserts and build a valid one-node tree.
    map.findOrInsert(2);
    EXPECT_EQ(checkTree(map), std::vector<int32_t>{2});
}

TEST(CTreeMapTest, RandomInsertsAndErasesKeepTheInvariants) {
    for (uint32_t seed : {1u, 7u, 2024u, 99991u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int32_t> keyOf(-200, 200);
        CTreeMap<int32_t, int32_t> map;
        std::map<int32_t, int32_t> reference;
        std::map<int32_t, const void *> addresses;
        for (int step = 0; step < 3000; ++step) {
            int32_t key = keyOf(random);
            // About two steps in three insert; the rest try to remove a random key, which may be
            // absent.
            if (random() % 3 != 0) {
                bool inserted = false;
                auto *node = map.findOrInsert(key, &inserted);
                EXPECT_EQ(inserted, reference.count(key) == 0);
                if (inserted) {
                    node->value = step;
                    reference[key] = step;
                    addresses[key] = node;
                }
            } else {
                auto *node = map.find(key);
                EXPECT_EQ(node != nullptr, reference.count(key) == 1);
                if (node != nullptr) {
                    map.removeNode(node);
                    reference.erase(key);
                    addresses.erase(key);
                }
            }
            // Full checks are costly, so they run every 97 steps and then on each of the last 49
            // steps (2951 to 2999).
            if (step % 97 == 0 || step > 2950) {
                std::vector<int32_t> keys = checkTree(map);
                ASSERT_EQ(keys.size(), reference.size());
                for (auto &node : map) {
                    ASSERT_EQ(node.value, reference[node.key]);
                    // Each node must still be the object that was created when its key was
                    // inserted, even after many rebalancing removals.
                    ASSERT_EQ(addresses[node.key], &node);
                }
            }
        }
        // Drain in random order.
        std::vector<int32_t> remaining;
        for (auto &entry : reference)
            remaining.push_back(entry.first);
        // Shuffling with the same generator makes the drain order repeatable for each seed.
        std::shuffle(remaining.begin(), remaining.end(), random);
        for (int32_t key : remaining) {
            ASSERT_TRUE(map.remove(key));
            checkTree(map);
        }
        EXPECT_EQ(map.root(), nullptr);
    }
}

TEST(CTreeMapTest, ErasingTheCurrentNodeWhileIteratingVisitsTheRest) {
    CTreeMap<int32_t> set;
    for (int k = 0; k < 20; ++k)
        set.findOrInsert(k);
    std::vector<int32_t> seen;
    // The following node is read before removal, because removeNode takes the current node out of
    // the tree; the test expects all 20 keys to be seen.
    for (auto *node = set.first(); node != nullptr;) {
        auto *following = set.next(node);
        seen.push_back(node->key);
        if (node->key % 2 == 0)
            set.removeNode(node);
        node = following;
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(checkTree(set), (std::vector<int32_t>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
}

TEST(CTreeMapTest, IteratorStepsBothWays) {
    CTreeMap<int32_t> set;
    for (int k : {4, 2, 6})
        set.findOrInsert(k);
    auto it = set.end();
    // Stepping back from end reaches the last node.
    --it;
    EXPECT_EQ(it->key, 6);
    --it;
    EXPECT_EQ(it->key, 4);
    ++it;
    // Stepping forward from the last node reaches end.
    ++it;
    EXPECT_TRUE(it == set.end());
}

TEST(CTreeMapTest, CopyHasTheSameShapeAndIsIndependent) {
    CTreeMap<int32_t, int32_t> map;
    for (int k = 0; k < 50; ++k)
        map.findOrInsert((k * 37) % 101)->value = k;
    CTreeMap<int32_t, int32_t> copy(map);
    EXPECT_EQ(copy.count(), map.count());
    EXPECT_EQ(checkTree(copy), checkTree(map));
    // Walks both trees in step. Matching nodes must sit at different addresses but have the same
    // colour, key and value, and nil must appear at the same places.
    auto sameShape = [&](auto &&self, const CTreeMapLinks *a, const CTreeMapLinks *b) -> void {
        ASSERT_EQ(a == map.nil(), b == copy.nil());
        if (a == map.nil())
            return;
        using Node = CTreeMap<int32_t, int32_t>::Node;
        EXPECT_NE(a, b);
        EXPECT_EQ(a->colour, b->colour);
        EXPECT_EQ(static_cast<const Node *>(a)->key, static_cast<const Node *>(b)->key);
        EXPECT_EQ(static_cast<const Node *>(a)->value, static_cast<const Node *>(b)->value);
        self(self, a->left, b->left);
        self(self, a->right, b->right);
    };
    sameShape(sameShape, map.root(), copy.root());
    // Changes made through the copy must leave the original alone: key 37 keeps value 1 and key 0
    // stays present.
    copy.find(37)->value = -5;
    copy.remove(0);
    EXPECT_EQ(map.find(37)->value, 1);
    EXPECT_NE(map.find(0), nullptr);

    CTreeMap<int32_t, int32_t> assigned;
    assigned.findOrInsert(1000);
    // Assignment must drop the assigned map's own key 1000, so afterwards its keys equal the
    // copy's exactly.
    assigned = copy;
    EXPECT_EQ(forwardKeys(assigned), forwardKeys(copy));
    checkTree(assigned);
}

TEST(CTreeMapTest, OwnedValuesAreDeletedWithTheirNodes) {
    // The counter is reset so that counts left over from other tests do not skew these
    // expectations.
    CCountedValue::live = 0;
    {
        COwningTreeMap<int32_t, CCountedValue> map;
        for (int k = 0; k < 10; ++k)
            map.findOrInsert(k)->value = new CCountedValue(k);
        EXPECT_EQ(CCountedValue::live, 10);
        map.remove(3);
        map.removeNode(map.first());
        // Ten values, minus key 3 and the first node (key 0), leaves 8.
        EXPECT_EQ(CCountedValue::live, 8);
        map.clear();
        EXPECT_EQ(CCountedValue::live, 0);
        EXPECT_EQ(map.count(), 0);
        checkTree(map);
        for (int k = 0; k < 5; ++k)
            map.findOrInsert(k)->value = new CCountedValue(k);
        map.findOrInsert(5); // an entry whose value was never set holds null
    }
    // Leaving the scope destroys the map, which must delete the five values it still holds.
    EXPECT_EQ(CCountedValue::live, 0);
}

TEST(CTreeMapTest, NestedMapsAreDestroyedWithTheirNodes) {
    CCountedValue::live = 0;
    {
        // Inner map i gets i values, 0 + 1 + 2 + 3 + 4 + 5 = 15 in all. Removing key 5 destroys
        // that inner map and its 5 values, leaving 10.
        CTreeMap<int32_t, COwningTreeMap<int32_t, CCountedValue>> outer;
        for (int i = 0; i < 6; ++i) {
            auto &inner = outer.findOrInsert(i)->value;
            for (int j = 0; j < i; ++j)
                inner.findOrInsert(j)->value = new CCountedValue(j);
        }
        EXPECT_EQ(CCountedValue::live, 15);
        outer.remove(5);
        EXPECT_EQ(CCountedValue::live, 10);
    }
    EXPECT_EQ(CCountedValue::live, 0);
}

// Builds a CString from 16-bit text, which the width tests rely on.
CString wideText(const char16_t *text) { return CString(text); }

TEST(CTreeMapTest, StringKeysOrderByCodeUnits) {
    CTreeMap<CString, int32_t> map;
    for (const char *key : {"abc", "a", "B", "ab", "b", "Z", "", "abd"})
        map.findOrInsert(key);
    std::vector<CString> keys = checkTree(map);
    std::vector<std::string> texts;
    for (const CString &key : keys)
        texts.push_back(key.text8());
    // Uppercase sorts before lowercase and a prefix before its extensions, as comparing code unit
    // values gives; the empty key comes first.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "B", "Z", "a", "ab", "abc", "abd", "b"}));
}

TEST(CTreeMapTest, EightAndSixteenBitKeysWithTheSameCharactersAreOneKey) {
    CTreeMap<CString, int32_t> map;
    map.findOrInsert("abc")->value = 7;
    CString wide = wideText(u"abc");
    ASSERT_TRUE(wide.isWide());
    // A 16-bit key with the same characters as an 8-bit key must find the same node.
    auto *node = map.find(wide);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value, 7);
    bool inserted = true;
    EXPECT_EQ(map.findOrInsert(wide, &inserted), node);
    EXPECT_FALSE(inserted);
    // The stored key keeps the 8-bit width it was first inserted with.
    EXPECT_FALSE(node->key.isWide());

    // A new key keeps the width of the argument; characters above 255 sort after every 8-bit one.
    auto *euro = map.findOrInsert(wideText(u"\u20ACx"));
    EXPECT_TRUE(euro->key.isWide());
    EXPECT_EQ(map.last(), euro);
    EXPECT_EQ(map.find(wideText(u"\u00FF")), nullptr);
}

TEST(CTreeMapTest, TextKeysFromEightBitTexts) {
    CTreeMap<CString, int32_t> map;
    // A null 8-bit pointer is expected to make the same key as "" and emptyString.
    map.findOrInsert(static_cast<const char *>(nullptr))->value = 1;
    EXPECT_EQ(map.find("")->value, 1);
    EXPECT_EQ(map.find(emptyString)->value, 1);
    // Keys longer than the inline room of a string live in their own pool blocks, freed with the node.
    const char *longKey = "a key much longer than thirty-six bytes, stored in a pool block";
    map.findOrInsert(longKey)->value = 2;
    EXPECT_EQ(map.find(CString(longKey))->value, 2);
    EXPECT_EQ(map.count(), 2);
    EXPECT_TRUE(map.remove(CString(longKey)));
    EXPECT_EQ(map.find(longKey), nullptr);
}

TEST(CTreeMapTest, CopiedStringKeysKeepTheirWidth) {
    CTreeMap<CString, CString> map;
    map.findOrInsert(wideText(u"\u0100wide"))->value = wideText(u"v\u0101");
    map.findOrInsert("narrow")->value = "value";
    CTreeMap<CString, CString> copy(map);
    // The copy keeps each key's width, and a 16-bit value stays 16-bit.
    EXPECT_TRUE(copy.first()->key.isWide() == map.first()->key.isWide());
    EXPECT_TRUE(copy.find(wideText(u"\u0100wide"))->value.isWide());
    EXPECT_TRUE(copy.find("narrow")->value == "value");
    // Clearing the original must not touch the copy's two entries.
    map.clear();
    EXPECT_EQ(copy.count(), 2);
}

} // namespace
} // namespace tarn
