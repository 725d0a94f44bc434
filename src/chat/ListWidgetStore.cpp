#include "chat/ListWidgetStore.h"

#include <QListWidget>
#include <algorithm>

TListWidgetStore::TListWidgetStore(QListWidget* widget) : widget_(widget)
{
    widget_->setSortingEnabled(false);
    widget_->setUniformItemSizes(true);
    reindex();
}

void TListWidgetStore::reindex()
{
    items_.clear();
    const std::vector<TRowIndex::Node*> rows = rows_.assign(widget_->count());
    items_.reserve(widget_->count());
    for (int i = 0; i < widget_->count(); ++i) {
        QListWidgetItem* item = widget_->item(i);
        items_[EntryKey(item->text())].append(Entry{item, rows[static_cast<std::size_t>(i)]});
    }
}

bool TListWidgetStore::inStep() const
{
    return rows_.count() == widget_->count();
}

void TListWidgetStore::add(int row, QListWidgetItem* item)
{
    if (!inStep()) reindex();
    widget_->insertItem(row, item);
    items_[EntryKey(item->text())].append(Entry{item, rows_.insert(row)});
}

QListWidgetItem* TListWidgetStore::find(const QString& entry) const
{
    const QString key = EntryKey(entry);
    if (!inStep()) { // someone else changed the widget's list; the next change through the store reindexes
        for (int i = 0; i < widget_->count(); ++i)
            if (EntryKey(widget_->item(i)->text()) == key) return widget_->item(i);
        return nullptr;
    }
    auto it = items_.constFind(key);
    if (it == items_.cend() || it->isEmpty()) return nullptr;
    // Entries that differ only in case (or repeat) are rare; among them the first in the list counts.
    const Entry* first = &it->front();
    for (const Entry& e : *it)
        if (rows_.row(e.row) < rows_.row(first->row)) first = &e;
    return first->item;
}

std::optional<TListWidgetStore::Entry> TListWidgetStore::take(const QString& entry)
{
    if (!inStep()) reindex();
    auto it = items_.find(EntryKey(entry));
    if (it == items_.end() || it->isEmpty()) return std::nullopt;
    qsizetype first = 0;
    for (qsizetype i = 1; i < it->size(); ++i)
        if (rows_.row(it->at(i).row) < rows_.row(it->at(first).row)) first = i;
    const Entry e = it->takeAt(first);
    if (it->isEmpty()) items_.erase(it);
    return e;
}

bool TListWidgetStore::contains(const QString& entry) const
{
    return find(entry) != nullptr;
}

void TListWidgetStore::insertSorted(const QString& entry)
{
    int lo = 0, hi = widget_->count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (EntryLess(widget_->item(mid)->text(), entry))
            lo = mid + 1;
        else
            hi = mid;
    }
    add(lo, new QListWidgetItem(entry));
}

void TListWidgetStore::append(const QString& entry)
{
    add(widget_->count(), new QListWidgetItem(entry));
}

bool TListWidgetStore::replace(const QString& entry, const QString& with)
{
    const std::optional<Entry> e = take(entry);
    if (!e) return false;
    e->item->setText(with);
    // A replaced client loses its selection (the counter still counts it); the nickname list, with one
    // selection, keeps its current entry selected in the same place.
    if (widget_->selectionMode() != QAbstractItemView::SingleSelection) e->item->setSelected(false);
    items_[EntryKey(with)].append(*e);
    return true;
}

bool TListWidgetStore::remove(const QString& entry)
{
    const std::optional<Entry> e = take(entry);
    if (!e) return false;
    const int row = rows_.row(e->row);
    Q_ASSERT(widget_->item(row) == e->item);
    const bool wasCurrent = widget_->currentItem() == e->item;
    rows_.erase(e->row);
    // By row: deleting the item would make the widget search its list for it.
    delete widget_->takeItem(row);
    // Qt would make a neighbour current, and the menus would act on a user nobody picked.
    if (wasCurrent) widget_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return true;
}

void TListWidgetStore::assign(QStringList entries)
{
    std::sort(entries.begin(), entries.end(), EntryLess);
    widget_->clear();
    widget_->addItems(entries);
    reindex();
}

int TListWidgetStore::count() const
{
    return widget_->count();
}

void TListWidgetStore::clear()
{
    widget_->clear();
    items_.clear();
    rows_.clear();
}
