#include "store/settings_file.h"

#include "core/clock.h"
#include "store/database.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace mirelo::store {

namespace {

const QString kSystem = QStringLiteral("System");
const QString kSysControl = QStringLiteral("SYSCONTROL");

QString withSlash(QString dir) {
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

// The dialog's fields hold digits only, but a pasted text may not: no number counts as empty.
int dialogTimeout(const QString& text, int ifEmpty, int upper) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return ifEmpty;
    if (v > upper)
        return upper;
    if (v <= 0)
        return 1;
    return int(v);
}

} // namespace

// The file holds the administrator password in a form anyone can unscramble: outside Windows it
// is created readable and writable by its owner only. The writes replace the file through a
// temporary one that takes over the permissions of the file it replaces.
void SettingsFile::createPrivately() {
#ifndef Q_OS_WIN
    if (QFile::exists(m_file.path()))
        return;
    QFile f(m_file.path());
    // Another writer that got there first made it already; the write goes on either way.
    (void)f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

SettingsFile::SettingsFile(const QString& appDir)
    : m_appDir(withSlash(appDir)), m_file(m_appDir + QLatin1String(kFileName)) {}

QString SettingsFile::defaultDbConnection() const {
    // Quoted as the database dialog quotes it: a folder with ";" or blanks at either end.
    return defaultConnectionString(m_appDir);
}

Settings SettingsFile::read(int screenWidth, int screenHeight) const {
    Settings s;
    s.style = m_file.readString(kSystem, QStringLiteral("Style"), QStringLiteral("Blue"));
    s.language = m_file.readString(kSystem, QStringLiteral("Language"), QStringLiteral("Chinese"));
    s.deviceType1 = m_file.readInt(kSystem, QStringLiteral("DeviceType1"), 2);
    s.enable1N = m_file.readBool(kSystem, QStringLiteral("Enable1N"), false);
    s.scannerLibrary =
        m_file.readString(kSystem, QStringLiteral("ScannerLibrary"), s.scannerLibrary);
    if (s.scannerLibrary.isEmpty())
        s.scannerLibrary = Settings().scannerLibrary;
    s.scannerSimulation = m_file.readString(kSystem, QStringLiteral("ScannerSimulation"));

    const int maxHeight = screenHeight - 30;
    const int w = m_file.readInt(kSystem, QStringLiteral("FormWidth"), screenWidth);
    const int h = m_file.readInt(kSystem, QStringLiteral("FormHeight"), maxHeight);
    // A size of zero or less would leave an invisible window: take the default instead.
    s.formWidth = w > 0 ? std::min(w, screenWidth) : screenWidth;
    s.formHeight = h > 0 ? std::min(h, maxHeight) : maxHeight;

    s.adminPwdScrambled = m_file.readString(kSysControl, QStringLiteral("AdminPwd"));
    // A negative pause would be an endless sleep on some systems; none is the sane reading. A
    // pause of more than a minute before every command is no setting anyone means either.
    s.delayTime = std::clamp(m_file.readInt(kSysControl, QStringLiteral("DelayTime"), 200), 0,
                             kMaxDelayTimeMs);
    s.autoDisconnect = m_file.readBool(kSysControl, QStringLiteral("AutoDisconnect"), false);
    s.enableTTS = m_file.readBool(kSysControl, QStringLiteral("EnableTTS"), false);
    s.autoDelRec = m_file.readBool(kSysControl, QStringLiteral("AutoDelRec"), false);
    s.comRespTimeout =
        clampComTimeout(m_file.readInt(kSysControl, QStringLiteral("COM_RespTimeout"), 2));
    s.netRespTimeout =
        clampNetTimeout(m_file.readInt(kSysControl, QStringLiteral("NET_RespTimeout"), 5));
    const QString def = defaultDbConnection();
    s.dbConnection = m_file.readString(kSysControl, QStringLiteral("DBConnection"), def);
    if (s.dbConnection.isEmpty())
        s.dbConnection = def;
    return s;
}

bool SettingsFile::writeBaseSettings(const Settings& s) {
    createPrivately();
    bool ok = m_file.writeInt(kSysControl, QStringLiteral("COM_RespTimeout"), s.comRespTimeout);
    ok &= m_file.writeInt(kSysControl, QStringLiteral("NET_RespTimeout"), s.netRespTimeout);
    ok &= m_file.writeBool(kSysControl, QStringLiteral("AutoDisconnect"), s.autoDisconnect);
    ok &= m_file.writeBool(kSysControl, QStringLiteral("EnableTTS"), s.enableTTS);
    ok &= m_file.writeBool(kSysControl, QStringLiteral("AutoDelRec"), s.autoDelRec);
    return ok;
}

bool SettingsFile::writeDbConnection(const QString& conn) {
    createPrivately();
    return m_file.writeString(kSysControl, QStringLiteral("DBConnection"), conn);
}

bool SettingsFile::writeAdminPwd(const QString& scrambled) {
    createPrivately();
    if (!m_file.writeString(kSysControl, QStringLiteral("AdminPwd"), scrambled))
        return false;
#ifndef Q_OS_WIN
    // A file made before (or by another program) stops being readable by others once it holds
    // a password.
    if (!scrambled.isEmpty())
        QFile::setPermissions(m_file.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    return true;
}

bool SettingsFile::writeCloseState(const CloseState& c) {
    createPrivately();
    const QString now = mirelo::clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    bool ok = m_file.writeString(kSystem, QStringLiteral("LastRunTime"), now);
    ok &= m_file.writeString(kSystem, QStringLiteral("Language"), c.language);
    ok &= m_file.writeInt(kSystem, QStringLiteral("FormWidth"), c.formWidth);
    ok &= m_file.writeInt(kSystem, QStringLiteral("FormHeight"), c.formHeight);
    ok &=
        m_file.writeString(kSysControl, QStringLiteral("Language"), sysControlLanguage(c.language));
    ok &= m_file.writeString(kSystem, QStringLiteral("Style"), c.style);
    ok &= m_file.writeString(kSystem, QStringLiteral("ViewAlign"),
                             c.listAlignedTop ? QStringLiteral("alTop") : QStringLiteral("alLeft"));
    ok &= m_file.writeInt(kSystem, QStringLiteral("ViewLength"), c.viewLength);
    return ok;
}

int clampComTimeout(int v) {
    const unsigned u = unsigned(v);
    if (u > 5)
        return 5;
    return u == 0 ? 1 : int(u);
}

int clampNetTimeout(int v) {
    const unsigned u = unsigned(v);
    if (u > 20)
        return 20;
    return u == 0 ? 1 : int(u);
}

int baseDialogComTimeout(const QString& text) {
    return dialogTimeout(text, 2, 5);
}

int baseDialogNetTimeout(const QString& text) {
    return dialogTimeout(text, 5, 20);
}

QString sysControlLanguage(const QString& languageName) {
    return languageName.toUpper() == QLatin1String("CHINESE") ? QStringLiteral("1")
                                                              : QStringLiteral("2");
}

} // namespace mirelo::store
