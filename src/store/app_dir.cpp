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

} // namespace

QString resolveAppDir(const QString& explicitHome) {
    if (!explicitHome.isEmpty())
        return absoluteMade(explicitHome);
    const QString env = qEnvironmentVariable("MIRELO_HOME");
    if (!env.isEmpty())
        return absoluteMade(env);
    // Portable use: beside the executable, as long as we may write there.
    if (QCoreApplication::instance()) {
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
