/*
 * Drives a desk fingerprint scanner through the enrollment dialog's life: opening and closing the
 * device, loading template files into the in-memory matching table, and enrolling one finger from
 * two presses. Enrollment owns the scanner, the single image buffer that every press writes into,
 * and the table. enrollFinger reads the table for the 1:N check and appends to it, but the check
 * is skipped until loadMatchTable has completed once. Waits run on the EnrollmentHooks clock and
 * check its running flag between steps, so a closing dialog ends a wait within one poll or pause
 * chunk.
 */
#include "personnel/enrollment.h"

#include "personnel/employee.h"
#include "store/lang_text.h"
#include "store/template_file.h"
#include "store/texts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace mirelo::personnel {

namespace {

// The status bar names this many of the files left out, then "...".
constexpr int kNamesShown = 5;

// Example: seven names give the first five and then "...", as "a, b, c, d, e, ..."; five or fewer
// are joined whole.
QString fileList(QStringList names) {
    if (names.size() > kNamesShown) {
        names = names.mid(0, kNamesShown);
        names << QStringLiteral("...");
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

void EnrollmentHooks::sleep(int ms) {
    // Negative waits are clamped to 0 before the unsigned cast, so they cannot wrap into a huge
    // sleep.
    QThread::msleep(ulong(std::max(0, ms)));
}

qint64 EnrollmentHooks::nowMs() {
    // The static clock starts on the first call from any hooks object and is shared by all of
    // them, so only differences between values mean anything.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// A null scanner is replaced by NoScanner, so m_scanner is never null afterwards. The image buffer
// is sized once, and every getImage refills it.
Enrollment::Enrollment(std::unique_ptr<FingerScanner> scanner)
    : m_scanner(scanner ? std::move(scanner) : std::make_unique<NoScanner>()),
      m_image(kScannerImageBytes, '\0') {}

OpenResult Enrollment::openScanner(quintptr window) {
    OpenResult r;
    // Cleared first, so a missing or unopenable device leaves the flag false.
    m_open = false;
    r.devices = m_scanner->findDevice();
    // Only device 0 is opened, whatever the count. The scanner's problem is read only when no
    // device was found.
    if (r.devices > 0)
        m_open = m_scanner->openDevice(0, window);
    else
        r.problem = m_scanner->problem();
    r.opened = m_open;
    r.templatesLoaded = m_templatesLoaded;
    return r;
}

void Enrollment::closeScanner() {
    // Guarded, so a scanner that was never opened is not asked to close.
    if (m_open)
        m_scanner->closeDevice(0);
    m_open = false;
}

TemplateRead Enrollment::readTemplateFeature(const QString& path, Feature& feature) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return TemplateRead::Unreadable;
    // One byte more than the buffer tells a longer file without reading it all.
    const QByteArray bytes = f.read(kTemplateReadBuffer + 1);
    if (bytes.size() > kTemplateReadBuffer)
        return TemplateRead::TooLong;
    return m_scanner->unpackFeature(bytes, feature) ? TemplateRead::Loaded
                                                    : TemplateRead::NotUnpacked;
}

LoadResult Enrollment::loadMatchTable(const QString& dir, const LoadReport& report) {
    LoadResult r;
    auto status = [&](const QString& t) {
        if (report.status)
            report.status(t);
    };
    auto progress = [&](int max, int pos) {
        if (report.progress)
            report.progress(max, pos);
    };
    status(store::text(texts::Msg153));
    // The table is emptied first, so a reload replaces the earlier entries instead of adding to
    // them.
    m_table.clear();
    progress(100, 0);

    // Name order makes the load order, and so the table indexes, the same on every run. Hidden
    // files are included.
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("*.ftm")}, QDir::Files | QDir::Hidden, QDir::Name);
    QElapsedTimer shown;
    shown.start();
    for (const QString& name : names) {
        // Files past capacity are left out silently and appear in neither list.
        if (m_table.full())
            break;
        // A cleared running flag discards everything loaded so far and leaves m_templatesLoaded as
        // it was.
        if (report.running && !report.running()) {
            m_table.clear();
            status(QString());
            progress(100, 0);
            r.stopped = true;
            return r;
        }
        Feature f{};
        switch (readTemplateFeature(dir + name, f)) {
        case TemplateRead::Loaded:
            // The last six characters "_<slot>.ftm" are dropped, so "1234_0.ftm" gives "1234". A
            // name shorter than six characters gives an empty number.
            m_table.append(f, name.left(std::max(0, int(name.size()) - 6)));
            break;
        case TemplateRead::TooLong:
            r.tooLong << name;
            break;
        case TemplateRead::Unreadable:
        case TemplateRead::NotUnpacked:
            r.unreadable << name;
            break;
        }
        // The bar counts round in hundreds; it is moved at most every 20 ms.
        if (shown.elapsed() >= 20) {
            progress(100, m_table.count() % 100);
            shown.restart();
        }
    }
    r.loaded = m_table.count();
    progress(100, 100);
    status(loadedText(r));
    // Set even when files were left out; this enables the 1:N check in enrollFinger.
    m_templatesLoaded = true;
    return r;
}

QString Enrollment::loadedText(const LoadResult& r) {
    QString t = store::text(texts::Msg154);
    // Too-long names come before unreadable ones. The count argument is the full total even when
    // only five names are shown.
    const QStringList left = r.tooLong + r.unreadable;
    if (!left.isEmpty())
        t += QStringLiteral("  ") +
             store::text(texts::MsgTemplatesLeftOut).arg(left.size()).arg(fileList(left));
    return t;
}

bool Enrollment::fingerOn() {
    // Overwrites m_image, so after a press it holds the picture that was processed.
    return m_scanner->getImage(0, m_image);
}

Enrollment::Wait Enrollment::firstPress(EnrollmentHooks& h, Feature& out) {
    // The timeout runs from this call, so each press gets its own timeoutMs.
    const qint64 start = h.nowMs();
    for (;;) {
        if (!h.running())
            return Wait::Stopped;
        h.sleep(m_timings.pollMs);
        // Checked after the sleep, so a press can run up to one poll interval past timeoutMs.
        if (h.nowMs() - start > m_timings.timeoutMs)
            return Wait::TimedOut;
        if (!fingerOn())
            continue;
        // Looked at again a moment later, so a finger still settling is not taken.
        h.sleep(m_timings.confirmMs);
        // The feature comes from the second look's image. A failed extraction just returns to
        // polling.
        if (fingerOn() && m_scanner->process(m_image, out))
            return Wait::Done;
    }
}

Enrollment::Wait Enrollment::secondPress(EnrollmentHooks& h, Feature& out) {
    const qint64 start = h.nowMs();
    // The finger of the first press may still lie on the sensor: it counts only once it has
    // been lifted and put down again.
    bool lifted = false;
    for (;;) {
        if (!h.running())
            return Wait::Stopped;
        h.sleep(m_timings.pollMs);
        if (h.nowMs() - start > m_timings.timeoutMs)
            return Wait::TimedOut;
        if (!fingerOn()) {
            lifted = true;
            continue;
        }
        if (!lifted)
            continue;
        h.sleep(m_timings.confirmMs);
        // A finger gone after the confirm delay counts as lifted again, so the next touch is
        // accepted.
        if (!fingerOn()) {
            lifted = true;
            continue;
        }
        if (m_scanner->process(m_image, out))
            return Wait::Done;
    }
}

// Sleeps in chunks of at most 50 ms so that a cleared running flag ends the pause early. A false
// result means the run was stopped.
bool Enrollment::pause(EnrollmentHooks& h, int ms) {
    const qint64 start = h.nowMs();
    while (h.nowMs() - start < ms) {
        if (!h.running())
            return false;
        h.sleep(int(std::min<qint64>(50, ms - (h.nowMs() - start))));
    }
    // The flag is read once more so that a dialog closed during the last chunk is noticed.
    return h.running();
}

QString Enrollment::duplicateOwner(const Feature& f, const QString& userid, const QString& dir) {
    for (;;) {
        // Asks again after each stale removal. removeUser drops at least entry i, so the table
        // shrinks each time and the loop ends.
        const int i = m_scanner->matchN(f, m_table);
        // Any index outside the table, -1 included, counts as no match.
        if (i < 0 || i >= m_table.count())
            return {};
        const QString owner = m_table.userid(i);
        // A match against the employee's own finger is not a duplicate, so re-enrolling is
        // allowed.
        if (owner == userid)
            return {};
        // An employee deleted, or a new one abandoned, since the entry was added has no
        // template file left: the entry no longer stands for anyone.
        if (!QFile::exists(templatePath(dir, owner, 0)) &&
            !QFile::exists(templatePath(dir, owner, 1))) {
            m_table.removeUser(owner);
            continue;
        }
        return owner;
    }
}

EnrollResult Enrollment::enrollFinger(const QString& dir, const QString& userid, int slot,
                                      bool enable1N, EnrollmentHooks& h) {
    EnrollResult r;
    // No employee number returns NotStarted with no attempt counted and no path.
    if (userid.isEmpty())
        return r;
    r.path = templatePath(dir, userid, slot);
    for (;;) {
        ++r.attempts;
        // Both pictures are cleared at the start of every attempt, retries included.
        h.showImage(0, {});
        h.showImage(1, {});
        h.info(store::text(texts::Msg94), InfoTone::Blue);

        Feature first{}, second{};
        Wait w = firstPress(h, first);
        if (w == Wait::Done) {
            h.showImage(0, m_scanner->imageBmp(m_image));
            h.info(store::text(texts::Msg150), InfoTone::Blue);
            w = secondPress(h, second);
        }
        if (w == Wait::Stopped) {
            r.outcome = EnrollOutcome::Stopped;
            return r;
        }
        if (w == Wait::TimedOut) {
            h.info(store::text(texts::Msg149), InfoTone::Blue);
            r.outcome = EnrollOutcome::TimedOut;
            return r;
        }
        // m_image still holds the second press's picture, because that was the last getImage
        // before process succeeded.
        h.showImage(1, m_scanner->imageBmp(m_image));

        QString refusal;
        if (!m_scanner->match(first, second))
            refusal = store::text(texts::Msg151);
        else if (enable1N && m_templatesLoaded && !duplicateOwner(second, userid, dir).isEmpty())
            refusal = store::text(texts::Msg152);
        if (!refusal.isEmpty()) {
            h.info(refusal, InfoTone::Red);
            // A refusal waits retryPauseMs so its message can be read, then starts a fresh
            // attempt. A close during the wait ends the enrollment as Stopped.
            if (!pause(h, m_timings.retryPauseMs)) {
                r.outcome = EnrollOutcome::Stopped;
                return r;
            }
            continue;
        }
        // A dialog closing meanwhile gets no file it would not know of.
        if (!h.running()) {
            r.outcome = EnrollOutcome::Stopped;
            return r;
        }

        // Keeps the feature whose first byte is larger; on a tie, the second press is kept.
        const Feature& kept = first[0] > second[0] ? first : second;
        const QByteArray half(reinterpret_cast<const char*>(kept.data()), kTemplateFeatureBytes);
        QDir().mkpath(dir);
        // The file holds the kept feature's first 169 bytes twice over.
        if (store::saveTemplateFile(r.path, half + half) != store::TemplateFileError::None) {
            h.info(store::text(texts::MsgTemplateNotWritten).arg(QDir::toNativeSeparators(r.path)),
                   InfoTone::Red);
            r.outcome = EnrollOutcome::NotWritten;
            return r;
        }
        // A full table still leaves the file written and the outcome Enrolled; only added is then
        // false.
        r.added = m_table.append(kept, userid);
        h.info(store::text(texts::Msg95), InfoTone::Blue);
        r.outcome = EnrollOutcome::Enrolled;
        return r;
    }
}

} // namespace mirelo::personnel
