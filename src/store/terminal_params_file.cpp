/*
 * Keeps the terminal parameter dialog's fields as keys of section TCParam in a profile file and
 * supplies the dialog's defaults. readTcParam and writeTcParam go through ProfileFile key by key.
 * Text fields are stored as strings and list choices as integer indexes, each under a fixed key
 * name that both functions share, apart from Language, which is only written.
 */
#include "store/terminal_params_file.h"

#include "store/app_dir.h"
#include "store/profile_file.h"

namespace mirelo::store {

namespace {

const QString kSection = QStringLiteral("TCParam");

} // namespace

// These defaults differ from readTcParam's in three fields: language is 0, not -1; the repeat
// interval is "0", not "5"; and the Wiegand mode is 1, not 0.
TerminalParamFields defaultParamFields() {
    TerminalParamFields f;
    f.password.clear();
    f.sleepTime = QStringLiteral("10");
    f.volume = QStringLiteral("3");
    f.language = 0;
    f.dateFormat = 0;
    f.timeFormat = 0;
    f.precision = 1;
    f.recordAlarm = QStringLiteral("1000");
    f.repeatInterval = QStringLiteral("0");
    f.workCode = 0;
    f.realTime = 0;
    f.ring = 0;
    f.updateTemplates = 1;
    f.wiegandMode = 1;
    f.wiegandHead.clear();
    f.lockTime = QStringLiteral("5");
    return f;
}

TerminalParamFields readTcParam(const QString& path) {
    const ProfileFile file(path);
    auto text = [&](const char* key, const char* def) {
        return file.readString(kSection, QLatin1String(key), QLatin1String(def));
    };
    auto index = [&](const char* key, int def) {
        return file.readInt(kSection, QLatin1String(key), def);
    };
    TerminalParamFields f;
    f.password = text("CommPassword", "");
    f.sleepTime = text("SleepTime", "10");
    f.volume = text("Volume", "3");
    // Language stays -1 on read even though writeTcParam stores it, so reading back a saved file
    // still shows no language selected.
    f.language = -1;
    f.dateFormat = index("DTFormat", 0);
    f.timeFormat = index("TTFormat", 0);
    f.precision = index("VerPrecision", 1);
    f.recordAlarm = text("RecordAlarm", "1000");
    f.repeatInterval = text("RepeatAtt", "5");
    f.workCode = index("WorkCode", 0);
    f.realTime = index("RealTime", 0);
    f.ring = index("Ring", 0);
    f.updateTemplates = index("UpdateFP", 1);
    f.wiegandMode = index("WiegandMode", 0);
    f.wiegandHead = text("WiegandHead", "");
    f.lockTime = text("LockTime", "5");
    return f;
}

bool writeTcParam(const QString& path, const TerminalParamFields& f) {
    ProfileFile file(path);
    bool ok = true;
    auto text = [&](const char* key, const QString& value) {
        // The write comes before `&& ok`, so every key is still written after an earlier write
        // failed; ok only records that at least one failed.
        ok = file.writeString(kSection, QLatin1String(key), value) && ok;
    };
    auto index = [&](const char* key, int value) {
        ok = file.writeInt(kSection, QLatin1String(key), value) && ok;
    };
    text("CommPassword", f.password);
    text("SleepTime", f.sleepTime);
    text("Volume", f.volume);
    index("Language", f.language);
    index("DTFormat", f.dateFormat);
    index("TTFormat", f.timeFormat);
    index("VerPrecision", f.precision);
    text("RecordAlarm", f.recordAlarm);
    text("RepeatAtt", f.repeatInterval);
    index("WorkCode", f.workCode);
    index("RealTime", f.realTime);
    index("Ring", f.ring);
    index("UpdateFP", f.updateTemplates);
    index("WiegandMode", f.wiegandMode);
    text("WiegandHead", f.wiegandHead);
    text("LockTime", f.lockTime);
    return ok;
}

} // namespace mirelo::store
