#include "chat/ListWidgetStore.h"

#include <QListWidget>
#include <algorithm>

TListWidgetStore::TListWidgetStore(QListWidget* widget) : widget_(widget)
{
    widget_->setSortingEnabled(false);
    widget_->setUniformItemSizes(true);
    for (int i = 0; i < widget_->count(); ++i)
        index(widget_->item(i));
}

void TListWidgetStore::index(QListWidgetItem* item)
{
    items_[EntryKey(item->text())].append(item);
}

QListWidgetItem* TListWidgetStore::find(const QString& entry) const
{
    auto it = items_.constFind(EntryKey(entry));
    if (it == items_.cend() || it->isEmpty()) return nullptr;
    QListWidgetItem* first = it->front();
    for (QListWidgetItem* item : *it)
        if (widget_->row(item) < widget_->row(first)) first = item;
    return first;
}

QListWidgetItem* TListWidgetStore::take(const QString& entry)
{
    auto it = items_.find(EntryKey(entry));
    if (it == items_.end() || it->isEmpty()) return nullptr;
    // Entries that differ only in case (or repeat) are rare; among them the first in the list goes.
    qsizetype first = 0;
    for (qsizetype i = 1; i < it->size(); ++i)
        if (widget_->row(it->at(i)) < widget_->row(it->at(first))) first = i;
    QListWidgetItem* item = it->takeAt(first);
    if (it->isEmpty()) items_.erase(it);
    return item;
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
    auto* item = new QListWidgetItem(entry);
    widget_->insertItem(lo, item);
    index(item);
}

void TListWidgetStore::append(const QString& entry)
{
    auto* item = new QListWidgetItem(entry);
    widget_->addItem(item);
    index(item);
}

bool TListWidgetStore::replace(const QString& entry, const QString& with)
{
    QListWidgetItem* item = take(entry);
    if (!item) return false;
    item->setText(with);
    // A replaced client loses its selection (the counter still counts it); the nickname list, with one
    // selection, keeps its current entry selected in the same place.
    if (widget_->selectionMode() != QAbstractItemView::SingleSelection) item->setSelected(false);
    index(item);
    return true;
}

bool TListWidgetStore::remove(const QString& entry)
{
    QListWidgetItem* item = take(entry);
    if (!item) return false;
    const bool wasCurrent = widget_->currentItem() == item;
    delete item; // the widget lets go of a deleted item
    // Qt would make a neighbour current, and the menus would act on a user nobody picked.
    if (wasCurrent) widget_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return true;
}

void TListWidgetStore::assign(QStringList entries)
{
    std::sort(entries.begin(), entries.end(), EntryLess);
    clear();
    widget_->addItems(entries);
    items_.reserve(entries.size());
    for (int i = 0; i < widget_->count(); ++i)
        index(widget_->item(i));
}

int TListWidgetStore::count() const
{
    return widget_->count();
}

void TListWidgetStore::clear()
{
    widget_->clear();
    items_.clear();
}
