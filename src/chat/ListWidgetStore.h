#pragma once
// A nickname list kept in a QListWidget with a hash beside it, so no look-up scans the list: at ten
// thousand entries a look-up by text in the widget costs most of a millisecond.

#include "chat/NickRules.h"

#include <QHash>
#include <QList>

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
    QListWidgetItem* take(const QString& entry);
    void index(QListWidgetItem* item);

    QListWidget* widget_;
    QHash<QString, QList<QListWidgetItem*>> items_;
};
