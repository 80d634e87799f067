/*
 * Reports why a folder cannot take a new file, or empty when it can, testing existence, then kind,
 * then a real file creation.
 */
#include "core/folder_check.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace mirelo {

QString folderWriteProblem(const QString& dir) {
    const QFileInfo info(dir);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists())
        return QStringLiteral("the folder %1 does not exist").arg(shown);
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder").arg(shown);
    // The XXXXXX tail gets a unique name, and probe deletes the file when it leaves scope.
    QTemporaryFile probe(
        QDir(info.absoluteFilePath()).filePath(QStringLiteral(".write-check-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("the folder %1 cannot be written (%2)")
            .arg(shown, probe.errorString());
    return {};
}

} // namespace mirelo
