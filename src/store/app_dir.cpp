#include "store/app_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace mirelo::store {

namespace {

QMutex g_mutex;
QString g_appDir;

QString withSlash(QString dir) {
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString absoluteMade(const QString& dir) {
    const QString abs = QDir(dir).absolutePath();
    QDir().mkpath(abs);
    return withSlash(abs);
}

// The installed data folder as seen from the folder of the programs; the build sets it from
// the install layout.
#ifndef MIRELO_DATA_FROM_BIN
#define MIRELO_DATA_FROM_BIN "../share/mirelo"
#endif

} // namespace

QString installedDataDir() {
    if (!QCoreApplication::instance())
        return {};
    const QDir dir(QCoreApplication::applicationDirPath() + u'/' +
                   QString::fromUtf8(MIRELO_DATA_FROM_BIN));
    return dir.exists() ? withSlash(dir.canonicalPath()) : QString();
}

QString resolveAppDir(const QString& explicitHome) {
    if (!explicitHome.isEmpty())
        return absoluteMade(explicitHome);
    const QString env = qEnvironmentVariable("MIRELO_HOME");
    if (!env.isEmpty())
        return absoluteMade(env);
    // Portable use: beside the executable, as long as we may write there. An installed program
    // (root may write to /usr/bin) keeps its data per user.
    if (QCoreApplication::instance() && installedDataDir().isEmpty()) {
        const QFileInfo exeDir(QCoreApplication::applicationDirPath());
        if (exeDir.isDir() && exeDir.isWritable())
            return withSlash(exeDir.absoluteFilePath());
    }
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.mirelo");
    return absoluteMade(data);
}

QString machineInfoPath() {
    return appDir() + QStringLiteral("MachineInfo.dat");
}

QString appDir() {
    QMutexLocker lock(&g_mutex);
    if (g_appDir.isEmpty())
        g_appDir = resolveAppDir();
    return g_appDir;
}

void setAppDir(const QString& dir) {
    QMutexLocker lock(&g_mutex);
    g_appDir = dir.isEmpty() ? QString() : withSlash(QDir(dir).absolutePath());
}

} // namespace mirelo::store
