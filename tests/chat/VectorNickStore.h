/*
 * Holds the entries in one public list, where lookups ignore case and take the first match, while
 * the order comes from EntryLess. Since append ignores that order, the list is sorted only as long
 * as entries arrive through insertSorted or assign.
 */
#pragma once
// A plain-vector store for the list rules: the same contract as the widget store, easy to inspect.

#include "chat/NickRules.h"

#include <algorithm>

class VectorNickStore : public TNickStore {
public:
    QStringList entries;

    bool contains(const QString& e) const override { return find(e) >= 0; }
    void insertSorted(const QString& e) override
    {
        // The binary search needs a sorted list; an entry equal to existing ones goes before them.
        entries.insert(std::lower_bound(entries.begin(), entries.end(), e, EntryLess) - entries.begin(), e);
    }
    void append(const QString& e) override { entries.append(e); }
    bool replace(const QString& e, const QString& with) override
    {
        const int i = find(e);
        if (i >= 0) entries[i] = with;
        return i >= 0;
    }
    bool remove(const QString& e) override
    {
        const int i = find(e);
        if (i >= 0) entries.removeAt(i);
        return i >= 0;
    }
    void assign(QStringList list) override
    {
        std::sort(list.begin(), list.end(), EntryLess);
        entries = list;
    }
    bool resort(const QString& e) override
    {
        const int i = find(e);
        if (i < 0) return false;
        // Moves the stored spelling, not the argument's: resort("BOB") keeps "bob".
        const QString text = entries.takeAt(i);
        insertSorted(text);
        return true;
    }
    int count() const override { return int(entries.size()); }

private:
    int find(const QString& e) const
    {
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].compare(e, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
};
