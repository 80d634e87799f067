#pragma once
#include <QSize>
#include <QString>

namespace mirelo::store {

// The settings held in memory: the SYSCONTROL values of DOZurov.dat plus the System keys that
// other parts read. Filled once at start-up; the base settings dialog and the password and
// database dialogs change their own keys.
struct Settings {
    // [System]
    QString style = QStringLiteral("Blue");
    QString language = QStringLiteral("Chinese");
    int deviceType1 = 2;
    bool enable1N = false;
    // The desk scanner: the maker's library file, or a folder of simulated fingers (when set,
    // the simulated scanner is used instead).
    QString scannerLibrary = QStringLiteral("KvrScanner.dll");
    QString scannerSimulation;
    int formWidth = 0;  // 0 until read: the screen width
    int formHeight = 0; // 0 until read: the screen height minus 30

    // [SYSCONTROL]
    QString adminPwdScrambled;
    int delayTime = 200;
    bool autoDisconnect = false;
    bool enableTTS = false;
    bool autoDelRec = false;
    int comRespTimeout = 2;
    int netRespTimeout = 5;
    QString dbConnection;
};

} // namespace mirelo::store
