#pragma once
#include "store/profile_file.h"
#include "store/settings.h"

#include <QString>

namespace mirelo::store {

// DOZurov.dat: the start-up keys with their defaults and clamps, and the keys each dialog or
// the close writes. Only the keys named are touched; the file is never rewritten as a whole.
class SettingsFile {
public:
    explicit SettingsFile(const QString& appDir);

    static constexpr const char* kFileName = "DOZurov.dat";

    // Reads every start-up key; the screen size gives the FormWidth/FormHeight defaults and the
    // upper bounds (width <= screen width, height <= screen height - 30).
    Settings read(int screenWidth = 1024, int screenHeight = 768) const;

    // "Driver=QSQLITE;Database=<AppDir>Kadrix.db", the path quoted when it needs it
    QString defaultDbConnection() const;

    // DelayTime is read as 0 to this many milliseconds.
    static constexpr int kMaxDelayTimeMs = 60000;

    // Base settings dialog: COM_RespTimeout, NET_RespTimeout, AutoDisconnect, EnableTTS,
    // AutoDelRec of section SYSCONTROL. Each write returns false when the file cannot be written.
    // A file that does not exist yet is created readable by its owner only (outside Windows).
    bool writeBaseSettings(const Settings& s);
    bool writeDbConnection(const QString& conn);
    bool writeAdminPwd(const QString& scrambled);

    // Close: System/LastRunTime (the clock's now), Language, FormWidth, FormHeight,
    // SYSCONTROL/Language ("1" for Chinese, else "2"), System/Style, ViewAlign, ViewLength.
    struct CloseState {
        QString language;
        int formWidth = 0;
        int formHeight = 0;
        QString style;
        bool listAlignedTop = true;
        int viewLength = 0;
    };
    bool writeCloseState(const CloseState& c);

    ProfileFile& profile() { return m_file; }

private:
    void createPrivately();

    QString m_appDir;
    ProfileFile m_file;
};

// The clamps of the stored timeouts, taken as unsigned numbers (a negative value becomes the
// bound): COM 0 -> 1, above 5 -> 5; NET 0 -> 1, above 20 -> 20.
int clampComTimeout(int v);
int clampNetTimeout(int v);

// The base settings dialog's rules for the typed timeouts: serial empty -> 2, 6 or more -> 5,
// 0 or less -> 1; network empty -> 5, above 20 -> 20, 0 or less -> 1. Text that holds no number
// counts as empty.
int baseDialogComTimeout(const QString& text);
int baseDialogNetTimeout(const QString& text);

// SYSCONTROL/Language as written at close: "1" when the language name in upper case is
// "CHINESE", else "2".
QString sysControlLanguage(const QString& languageName);

} // namespace mirelo::store
