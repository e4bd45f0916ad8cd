/*
 * Keeps the links of a red-black tree whose keys are compared elsewhere: callers find the parent
 * and side, linkNode inserts, unlinkNode removes, and both rebalance. A black sentinel head stands
 * for every missing child and is the root of an empty tree; the root's parent is null, which ends
 * upward walks. firstLinks with nextLinks, or lastLinks with prevLinks, visit the nodes in key
 * order.
 */
#include "Core/CTreeMap.h"

namespace tarn {

namespace {
constexpr int32_t red = CTreeMapLinks::red;
constexpr int32_t black = CTreeMapLinks::black;
} // namespace

void CTreeMapBase::makeEmpty() {
    // The sentinel points to itself and is black, so nil children count as black in every colour
    // test.
    m_head.left = &m_head;
    m_head.right = &m_head;
    m_head.parent = nullptr;
    m_head.colour = black;
    m_root = &m_head;
    m_count = 0;
}

void CTreeMapBase::replaceChild(CTreeMapLinks *parentNode, CTreeMapLinks *oldChild, CTreeMapLinks *newChild) {
    // A null parent means oldChild was the root.
    if (parentNode == nullptr)
        m_root = newChild;
    else if (parentNode->left == oldChild)
        parentNode->left = newChild;
    else
        parentNode->right = newChild;
}

// Rotations never write the sentinel's parent field: it is scratch space of an erase in progress.
void CTreeMapBase::rotateLeft(CTreeMapLinks *x) {
    // x's right child y takes x's place and x becomes y's left child; y's old left subtree moves
    // under x.
    CTreeMapLinks *y = x->right;
    x->right = y->left;
    if (y->left != nil())
        y->left->parent = x;
    y->parent = x->parent;
    replaceChild(x->parent, x, y);
    y->left = x;
    x->parent = y;
}

void CTreeMapBase::rotateRight(CTreeMapLinks *x) {
    CTreeMapLinks *y = x->left;
    x->left = y->right;
    if (y->right != nil())
        y->right->parent = x;
    y->parent = x->parent;
    replaceChild(x->parent, x, y);
    y->right = x;
    x->parent = y;
}

void CTreeMapBase::linkNode(CTreeMapLinks *node, CTreeMapLinks *parentNode, bool asLeft) {
    // A new node is a red leaf, so black counts stay equal and only a red parent needs fixing.
    node->left = nilLinks();
    node->right = nilLinks();
    node->parent = parentNode;
    node->colour = red;
    if (parentNode == nullptr)
        m_root = node;
    else if (asLeft)
        parentNode->left = node;
    else
        parentNode->right = node;
    rebalanceAfterInsert(node);
    m_root->colour = black;
    ++m_count;
}

void CTreeMapBase::rebalanceAfterInsert(CTreeMapLinks *x) {
    // Example: keys 1, 2, 3 inserted in order. 3 is the right child of red 2, whose uncle is the
    // black sentinel; 2 turns black, 1 red, and rotateLeft(1) leaves 2 as root over red 1 and 3.
    while (x != m_root && x->parent->colour == red) {
        // A red parent is never the root, so the grandparent exists.
        CTreeMapLinks *grandparent = x->parent->parent;
        if (x->parent == grandparent->left) {
            CTreeMapLinks *uncle = grandparent->right;
            // With a red uncle, recolouring pushes the red two levels up and the loop goes on from
            // the grandparent.
            if (uncle->colour == red) {
                x->parent->colour = black;
                uncle->colour = black;
                grandparent->colour = red;
                x = grandparent;
            } else {
                // An inner child is first rotated to the outside, so one rotation at the
                // grandparent ends the loop.
                if (x == x->parent->right) {
                    x = x->parent;
                    rotateLeft(x);
                }
                x->parent->colour = black;
                x->parent->parent->colour = red;
                rotateRight(x->parent->parent);
            }
        } else {
            CTreeMapLinks *uncle = grandparent->left;
            if (uncle->colour == red) {
                x->parent->colour = black;
                uncle->colour = black;
                grandparent->colour = red;
                x = grandparent;
            } else {
                if (x == x->parent->left) {
                    x = x->parent;
                    rotateRight(x);
                }
                x->parent->colour = black;
                x->parent->parent->colour = red;
                rotateLeft(x->parent->parent);
            }
        }
    }
    m_root->colour = black;
}

void CTreeMapBase::unlinkNode(CTreeMapLinks *z) {
    // y leaves its place: z itself, or z's successor when z has two children.
    CTreeMapLinks *y = z;
    if (z->left != nil() && z->right != nil()) {
        y = z->right;
        while (y->left != nil())
            y = y->left;
    }
    // x takes y's place; when x is the sentinel its parent field holds y's parent for the fix-up.
    CTreeMapLinks *x = y->left != nil() ? y->left : y->right;
    x->parent = y->parent;
    replaceChild(y->parent, y, x);

    // Removing a red node changes no black count, so only a black one needs the fix-up.
    if (y->colour == black)
        rebalanceAfterErase(x);

    if (y != z) {
        // y is relinked into z's place rather than z's contents being copied, so no other node moves.
        y->left = z->left;
        y->right = z->right;
        y->parent = z->parent;
        y->colour = z->colour;
        if (y->left != nil())
            y->left->parent = y;
        if (y->right != nil())
            y->right->parent = y;
        replaceChild(z->parent, z, y);
    }

    // The fix-up may have used the sentinel's parent field; it is reset so the sentinel again has
    // a null parent and is black.
    m_head.parent = nullptr;
    m_head.colour = black;
    --m_count;
}

void CTreeMapBase::rebalanceAfterErase(CTreeMapLinks *x) {
    // x carries one extra black; a red x ends the loop and takes it at the end by turning black.
    while (x != m_root && x->colour == black) {
        CTreeMapLinks *xParent = x->parent;
        if (x == xParent->left) {
            CTreeMapLinks *w = xParent->right;
            // A red sibling is rotated above the parent so the new sibling is black.
            if (w->colour == red) {
                w->colour = black;
                xParent->colour = red;
                rotateLeft(xParent);
                w = xParent->right;
            }
            // With both nephews black, the sibling turns red and the extra black moves up to the
            // parent.
            if (w->left->colour == black && w->right->colour == black) {
                w->colour = red;
                x = xParent;
            } else {
                // Only the near nephew is red: it is rotated out so the far one becomes red; then
                // one rotation at the parent absorbs the extra black, and x = m_root ends the
                // loop.
                if (w->right->colour == black) {
                    w->left->colour = black;
                    w->colour = red;
                    rotateRight(w);
                    w = xParent->right;
                }
                w->colour = xParent->colour;
                xParent->colour = black;
                w->right->colour = black;
                rotateLeft(xParent);
                x = m_root;
            }
        } else {
            CTreeMapLinks *w = xParent->left;
            if (w->colour == red) {
                w->colour = black;
                xParent->colour = red;
                rotateRight(xParent);
                w = xParent->left;
            }
            if (w->right->colour == black && w->left->colour == black) {
                w->colour = red;
                x = xParent;
            } else {
                if (w->left->colour == black) {
                    w->right->colour = black;
                    w->colour = red;
                    rotateLeft(w);
                    w = xParent->left;
                }
                w->colour = xParent->colour;
                xParent->colour = black;
                w->left->colour = black;
                rotateRight(xParent);
                x = m_root;
            }
        }
    }
    x->colour = black;
}

const CTreeMapLinks *CTreeMapBase::firstLinks() const {
    const CTreeMapLinks *node = m_root;
    // Null for an empty tree, whose root is the sentinel.
    if (node == nil())
        return nullptr;
    while (node->left != nil())
        node = node->left;
    return node;
}

const CTreeMapLinks *CTreeMapBase::lastLinks() const {
    const CTreeMapLinks *node = m_root;
    if (node == nil())
        return nullptr;
    while (node->right != nil())
        node = node->right;
    return node;
}

const CTreeMapLinks *CTreeMapBase::nextLinks(const CTreeMapLinks *node) const {
    if (node->right != nil()) {
        node = node->right;
        while (node->left != nil())
            node = node->left;
        return node;
    }
    // Example: in 2 over 1 and 3, next of 1 climbs to 2 as its left child; next of 3 climbs past 2
    // to the root's null parent, ending the walk.
    const CTreeMapLinks *up = node->parent;
    while (up != nullptr && node == up->right) {
        node = up;
        up = up->parent;
    }
    return up;
}

const CTreeMapLinks *CTreeMapBase::prevLinks(const CTreeMapLinks *node) const {
    if (node->left != nil()) {
        node = node->left;
        while (node->right != nil())
            node = node->right;
        return node;
    }
    const CTreeMapLinks *up = node->parent;
    while (up != nullptr && node == up->left) {
        node = up;
        up = up->parent;
    }
    return up;
}

} // namespace tarn
