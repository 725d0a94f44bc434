#pragma once
// A nickname list kept in a QListWidget with a hash and the entries' rows beside it, so nothing scans
// the list: at ten thousand entries a look-up by text in the widget costs most of a millisecond, and
// the widget finds the row of an item it is to remove by searching its list too.

#include "chat/NickRules.h"
#include "platform/RowIndex.h"

#include <QHash>
#include <QList>
#include <optional>

class QListWidget;
class QListWidgetItem;

class TListWidgetStore : public TNickStore {
public:
    // Takes the widget's sorting over: its own sort is case-sensitive and would move an entry that is
    // replaced in place. Uniform item sizes spare the view a re-measure of every item on each change.
    explicit TListWidgetStore(QListWidget* widget);

    bool contains(const QString& entry) const override;
    void insertSorted(const QString& entry) override;
    void append(const QString& entry) override;
    bool replace(const QString& entry, const QString& with) override;
    bool remove(const QString& entry) override;
    void assign(QStringList entries) override;
    int count() const override;

    void clear();
    QListWidgetItem* find(const QString& entry) const;
    QListWidget* widget() const { return widget_; }

private:
    struct Entry {
        QListWidgetItem* item;
        TRowIndex::Node* row;
    };
    // The first matching entry in list order, out of the hash.
    std::optional<Entry> take(const QString& entry);
    void add(int row, QListWidgetItem* item);
    // Indexes what the widget holds (at the start, and after someone else changed its list).
    void reindex();
    bool inStep() const;

    QListWidget* widget_;
    QHash<QString, QList<Entry>> items_;
    TRowIndex rows_;
};
