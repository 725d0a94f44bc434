#pragma once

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
