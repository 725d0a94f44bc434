/*
 * Keeps positions, not keys, in a treap: an entry's row follows from the subtree sizes around it.
 * Insertion splits the tree at the row and merges the halves back around the new node, while
 * erasure merges the node's two subtrees into its place. Parent links let row and erase start from
 * a node, so both links and sizes must be right after each change.
 */
#include "platform/RowIndex.h"

// Along each path down the tree priorities do not rise, and size counts the node itself plus both
// subtrees.
struct TRowIndex::Node {
    Node* left = nullptr;
    Node* right = nullptr;
    Node* parent = nullptr;
    std::uint32_t priority = 0;
    int size = 1;
};

namespace {

using Node = TRowIndex::Node;

int Size(const Node* n)
{
    return n ? n->size : 0;
}

void Pull(Node* n)
{
    n->size = 1 + Size(n->left) + Size(n->right);
    if (n->left) n->left->parent = n;
    if (n->right) n->right->parent = n;
}

// The first k entries of t go to a, the rest to b.
void Split(Node* t, int k, Node*& a, Node*& b)
{
    if (!t) {
        a = b = nullptr;
        return;
    }
    // With k = 3 and one entry on the left, that entry and t make two, so one more is taken from
    // the right subtree.
    if (Size(t->left) < k) {
        Split(t->right, k - Size(t->left) - 1, t->right, b);
        a = t;
    } else {
        Split(t->left, k, a, t->left);
        b = t;
    }
    Pull(t);
}

// Entries of a stay before those of b; the root with the higher priority stays on top.
Node* Merge(Node* a, Node* b)
{
    if (!a) return b;
    if (!b) return a;
    if (a->priority > b->priority) {
        a->right = Merge(a->right, b);
        Pull(a);
        return a;
    }
    b->left = Merge(a, b->left);
    Pull(b);
    return b;
}

int FixSizes(Node* t)
{
    if (!t) return 0;
    t->size = 1 + FixSizes(t->left) + FixSizes(t->right);
    return t->size;
}

void Free(Node* t)
{
    while (t) {
        Free(t->left);
        Node* right = t->right;
        delete t;
        t = right;
    }
}

} // namespace

TRowIndex::~TRowIndex()
{
    clear();
}

std::uint32_t TRowIndex::nextPriority()
{
    // xorshift32: the tree only needs priorities in no relation to the rows.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return seed_;
}

TRowIndex::Node* TRowIndex::insert(int row)
{
    auto* node = new Node;
    node->priority = nextPriority();
    Node *before = nullptr, *after = nullptr;
    Split(root_, row, before, after);
    root_ = Merge(Merge(before, node), after);
    // Pull sets the parents of children only, so the root may still carry an old link.
    root_->parent = nullptr;
    return node;
}

void TRowIndex::erase(Node* node)
{
    Node* below = Merge(node->left, node->right);
    Node* parent = node->parent;
    if (below) below->parent = parent;
    if (!parent)
        root_ = below;
    else {
        (parent->left == node ? parent->left : parent->right) = below;
        for (Node* up = parent; up; up = up->parent)
            --up->size;
    }
    delete node;
}

int TRowIndex::row(const Node* node) const
{
    int row = Size(node->left);
    // Each step up from a right child passes the parent and its left subtree, which all come
    // earlier.
    for (const Node* n = node; n->parent; n = n->parent)
        if (n->parent->right == n) row += Size(n->parent->left) + 1;
    return row;
}

int TRowIndex::count() const
{
    return Size(root_);
}

void TRowIndex::clear()
{
    Free(root_);
    root_ = nullptr;
}

std::vector<TRowIndex::Node*> TRowIndex::assign(int count)
{
    clear();
    // Built in one pass along the right edge of the tree (a Cartesian tree of the priorities) instead of
    // count insertions.
    std::vector<Node*> nodes(count > 0 ? static_cast<std::size_t>(count) : 0);
    std::vector<Node*> edge;
    for (auto& slot : nodes) {
        auto* node = new Node;
        node->priority = nextPriority();
        Node* last = nullptr;
        // Priorities 5, 2, 7: 2 becomes the right child of 5, then 7 pops both and takes 5 as its
        // left child and becomes the root.
        while (!edge.empty() && edge.back()->priority < node->priority) {
            last = edge.back();
            edge.pop_back();
        }
        node->left = last;
        if (last) last->parent = node;
        if (!edge.empty()) {
            edge.back()->right = node;
            node->parent = edge.back();
        }
        edge.push_back(node);
        slot = node;
    }
    root_ = edge.empty() ? nullptr : edge.front();
    // Sizes are still 1 from construction, as the pass above sets links only.
    FixSizes(root_);
    return nodes;
}
