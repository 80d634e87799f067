#pragma once
#include "store/profile_file.h"
#include "store/settings.h"

#include <QString>

namespace mirelo::store {

// DOZurov.dat: the start-up keys with their defaults and clamps, and the keys each dialog or
// the close writes. Only the keys named are touched.
class SettingsFile {
public:
    explicit SettingsFile(const QString& appDir);

    // Reads every start-up key; screenSize gives the FormWidth/FormHeight defaults and clamps.
    Settings read(int screenWidth = 1024, int screenHeight = 768) const;

    QString defaultDbConnection() const;

    // Base settings dialog: COM_RespTimeout, NET_RespTimeout, AutoDisconnect, EnableTTS, AutoDelRec.
    void writeBaseSettings(const Settings& s);
    void writeDbConnection(const QString& conn);
    void writeAdminPwd(const QString& scrambled);

    // Close: LastRunTime, Language, FormWidth, FormHeight, SYSCONTROL/Language, Style,
    // ViewAlign, ViewLength.
    struct CloseState {
        QString language;
        int formWidth = 0;
        int formHeight = 0;
        QString style;
        bool listAlignedTop = true;
        int viewLength = 0;
    };
    void writeCloseState(const CloseState& c);

    ProfileFile& profile() { return m_file; }

private:
    QString m_appDir;
    ProfileFile m_file;
};

// The clamps of the timeouts, read as unsigned numbers (a negative value becomes the bound).
int clampComTimeout(int v);
int clampNetTimeout(int v);

} // namespace mirelo::store
