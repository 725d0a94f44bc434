/*
 * Judges a folder by existence and write permission alone, without writing a test file.
 */
#include "platform/GameFolder.h"

#include <QFileInfo>

bool GameFolderTakesFiles(const QString& folder)
{
    const QFileInfo info(folder);
    return !info.exists() || info.isWritable();
}
