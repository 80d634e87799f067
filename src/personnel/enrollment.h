#pragma once
#include "personnel/scanner/finger_scanner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace mirelo::personnel {

// How long enrollment waits, in milliseconds. Tests shorten them or run them on a clock of
// their own.
struct EnrollTimings {
    int pollMs = 5;          // between two looks at the sensor
    int confirmMs = 200;     // a finger found is looked at again after this
    int timeoutMs = 10000;   // for each press
    int retryPauseMs = 2000; // a failed attempt's message stays this long before the next
};

// The colour of the scanner status text L_Info.
enum class InfoTone { Blue, Red };

// What an enrollment reports and asks while it runs; it runs off the window's thread, so an
// implementation forwards to the window.
class EnrollmentHooks {
public:
    virtual ~EnrollmentHooks() = default;
    // The enrollment-running flag: cleared by the dialog as it closes.
    virtual bool running() const = 0;
    virtual void info(const QString& text, InfoTone tone) = 0;
    // The picture of press 0 (first) or 1 (second) as a BMP file; empty clears it.
    virtual void showImage(int press, const QByteArray& bmp) = 0;
    // The clock the waits use: sleeps `ms` and milliseconds since some fixed time.
    virtual void sleep(int ms);
    virtual qint64 nowMs();
};

// What loading the matching table reports: the window's status bar, progress bar and running
// flag.
struct LoadReport {
    std::function<bool()> running;
    std::function<void(const QString&)> status;
    std::function<void(int maximum, int position)> progress;
};

struct OpenResult {
    int devices = 0;     // found by findDevice
    bool opened = false; // the scanner-open flag
    bool templatesLoaded = false;
    QString problem; // the scanner's own reason when none was found
};

struct LoadResult {
    bool stopped = false; // the running flag was cleared: nothing stays loaded
    int loaded = 0;
    QStringList tooLong;    // files over kTemplateReadBuffer bytes, not read
    QStringList unreadable; // files that could not be read or unpacked
};

enum class TemplateRead { Loaded, TooLong, Unreadable, NotUnpacked };

enum class EnrollOutcome {
    NotStarted, // no employee number
    Enrolled,   // the template file is written
    TimedOut,   // no finger within the timeout of a press
    Stopped,    // the running flag was cleared: the dialog is closing
    NotWritten, // the template file could not be written
};

struct EnrollResult {
    EnrollOutcome outcome = EnrollOutcome::NotStarted;
    QString path;       // the template file
    bool added = false; // the feature went into the matching table
    int attempts = 0;   // presses pairs taken, the failed ones included
};

// The desk scanner's state for the whole run: the scanner, its buffers, the matching table and
// whether the table has been loaded. One thread at a time uses it (the scanner's worker).
class Enrollment {
public:
    explicit Enrollment(std::unique_ptr<FingerScanner> scanner);

    FingerScanner& scanner() { return *m_scanner; }
    const MatchTable& table() const { return m_table; }
    MatchTable& table() { return m_table; }
    bool templatesLoaded() const { return m_templatesLoaded; }
    bool scannerOpen() const { return m_open; }
    void setTimings(const EnrollTimings& t) { m_timings = t; }

    // Looks for the scanner and opens the first device (the dialog's show).
    OpenResult openScanner(quintptr window);
    // Closes the device if it was opened (the dialog's close).
    void closeScanner();

    // Reads a template file of at most kTemplateReadBuffer bytes (a longer one is not read) and
    // unpacks its feature.
    TemplateRead readTemplateFeature(const QString& path, Feature& feature);
    // Loads the template files *.ftm of `dir` (ends in "/") into the matching table, at most
    // kMatchTableCapacity; the employee number is the file name less "_<slot>.ftm". The status
    // bar says when it starts and when it is done, and names the files left out.
    LoadResult loadMatchTable(const QString& dir, const LoadReport& report);

    // Enrolls one finger of `userid` into slot 0 or 1: two presses of the same finger (the
    // second after the finger was lifted), with the 1:N check against the table when
    // `enable1N` is set and the table is loaded; a failed attempt starts again. The feature kept
    // is written as <dir><userid>_<slot>.ftm and added to the table while it has room.
    EnrollResult enrollFinger(const QString& dir, const QString& userid, int slot, bool enable1N,
                              EnrollmentHooks& hooks);

    // The status bar text after loading: Msg154, and the files left out when there are any.
    static QString loadedText(const LoadResult& r);

private:
    enum class Wait { Done, TimedOut, Stopped };
    Wait firstPress(EnrollmentHooks& h, Feature& out);
    Wait secondPress(EnrollmentHooks& h, Feature& out);
    bool pause(EnrollmentHooks& h, int ms);
    bool fingerOn();
    // The employee other than `userid` the finger is enrolled for; empty when none.
    QString duplicateOwner(const Feature& f, const QString& userid, const QString& dir);

    std::unique_ptr<FingerScanner> m_scanner;
    EnrollTimings m_timings;
    QByteArray m_image; // kScannerImageBytes
    MatchTable m_table;
    bool m_templatesLoaded = false;
    bool m_open = false;
};

} // namespace mirelo::personnel
