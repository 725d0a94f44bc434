#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QStringList>

// The texts of a list's entries, top to bottom.
inline QStringList Entries(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// The texts a list view shows, top to bottom: what its model has told it so far.
inline QStringList Entries(const QAbstractItemView& list)
{
    QStringList out;
    const QAbstractItemModel* model = list.model();
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->index(i, 0).data().toString();
    return out;
}

// Selects exactly the shown entries whose texts are given, as clicks would.
inline void SelectEntries(QAbstractItemView& list, const QStringList& texts)
{
    list.clearSelection();
    const QAbstractItemModel* model = list.model();
    for (int i = 0; i < model->rowCount(); ++i)
        if (texts.contains(model->index(i, 0).data().toString()))
            list.selectionModel()->select(model->index(i, 0), QItemSelectionModel::Select);
}
