#pragma once
// The rows of a list's entries, kept in a randomized balanced tree (a treap ordered by position): an
// entry's row, an insertion and a removal each take a few steps along one path of the tree, where
// asking the list widget for an item's row searches its whole list.

#include <cstdint>
#include <vector>

class TRowIndex {
public:
    struct Node;

    TRowIndex() = default;
    ~TRowIndex();
    TRowIndex(const TRowIndex&) = delete;
    TRowIndex& operator=(const TRowIndex&) = delete;

    // A new entry at row (0..count()); the entries from row on move one down.
    Node* insert(int row);
    // Removes the entry; those after it move one up.
    void erase(Node* node);
    int row(const Node* node) const;
    int count() const;
    void clear();
    // Replaces the content with count entries, returned in row order.
    std::vector<Node*> assign(int count);

private:
    std::uint32_t nextPriority();

    Node* root_ = nullptr;
    std::uint32_t seed_ = 0x9e3779b9u;
};
