#pragma once
// What the program keeps of an existing file or folder: its short (8.3) form, as Windows gives it
// (a long name becomes SETT~RC2); elsewhere the path itself.

#include "platform/ShortPath.h"
#include "platform/TextBytes.h"

#include <QDir>
#include <QString>

inline QString ShortForm(const QString& path)
{
    return FromBytes(ShortPath(ToBytes(path)));
}

// A list entry the program made from a path: the short form with the system's separators.
inline QString ShortEntry(const QString& path)
{
    return QDir::toNativeSeparators(ShortForm(path));
}
