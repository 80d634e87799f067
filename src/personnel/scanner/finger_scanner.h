#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

namespace mirelo::personnel {

// The scanner's image buffer and the feature extracted from it, in the sizes the scanner
// library works with.
constexpr int kScannerImageBytes = 78400;
constexpr int kFeatureBytes = 256;
// A template file keeps this much of a feature (both halves of the template are these bytes).
constexpr int kTemplateFeatureBytes = 169;
// The matching table holds at most this many features.
constexpr int kMatchTableCapacity = 10000;
// A template file is read into a buffer of this size before it is unpacked.
constexpr int kTemplateReadBuffer = 512;

using Feature = std::array<unsigned char, kFeatureBytes>;

// The features of the enrolled fingers, each with the employee number it belongs to, laid out
// as one block of 256-byte features so that a 1:N comparison is one call.
class MatchTable {
public:
    MatchTable();

    int count() const { return m_count; }
    bool full() const { return m_count >= kMatchTableCapacity; }
    // False (and nothing added) when the table is full.
    bool append(const Feature& f, const QString& userid);
    void clear();
    // Removes every entry of `userid`, keeping the order of the others.
    void removeUser(const QString& userid);

    const unsigned char* features() const { return m_features.data(); }
    Feature feature(int i) const;
    QString userid(int i) const { return m_userids.at(i); }

private:
    std::vector<unsigned char> m_features; // kMatchTableCapacity * kFeatureBytes
    QStringList m_userids;
    int m_count = 0;
};

// A desk fingerprint scanner: the calls enrollment relies on. Device index 0 is the first
// device found. An implementation is used by one thread at a time.
class FingerScanner {
public:
    virtual ~FingerScanner() = default;

    // The number of devices found; more than 0 means a scanner is present.
    virtual int findDevice() = 0;
    // Opens device `index`; `window` is the native handle of the panel the first press is shown
    // in (0 where there is none). False when the device cannot be opened.
    virtual bool openDevice(int index, quintptr window) = 0;
    virtual void closeDevice(int index) = 0;
    // Fills `image` (kScannerImageBytes) with the current picture of the sensor; true while a
    // finger lies on it.
    virtual bool getImage(int index, QByteArray& image) = 0;
    // Extracts the feature of `image`; false when none could be extracted.
    virtual bool process(const QByteArray& image, Feature& feature) = 0;
    // `image` as the bytes of a BMP file; empty when it cannot be made.
    virtual QByteArray imageBmp(const QByteArray& image) = 0;
    // True when the two features belong to the same finger.
    virtual bool match(const Feature& a, const Feature& b) = 0;
    // The index of an entry of `table` that belongs to the same finger as `f`, or -1.
    virtual int matchN(const Feature& f, const MatchTable& table) = 0;
    // The feature held in the bytes of a template file (at most kTemplateReadBuffer); false
    // when they hold none.
    virtual bool unpackFeature(const QByteArray& file, Feature& feature) = 0;

    // Why this scanner cannot work (its library is missing, for one); empty when nothing is
    // known to be wrong.
    virtual QString problem() const { return {}; }
};

// No scanner connected: no device is ever found.
class NoScanner : public FingerScanner {
public:
    explicit NoScanner(QString problem = {}) : m_problem(std::move(problem)) {}

    int findDevice() override { return 0; }
    bool openDevice(int, quintptr) override { return false; }
    void closeDevice(int) override {}
    bool getImage(int, QByteArray&) override { return false; }
    bool process(const QByteArray&, Feature&) override { return false; }
    QByteArray imageBmp(const QByteArray&) override { return {}; }
    bool match(const Feature&, const Feature&) override { return false; }
    int matchN(const Feature&, const MatchTable&) override { return -1; }
    bool unpackFeature(const QByteArray&, Feature&) override { return false; }
    QString problem() const override { return m_problem; }

private:
    QString m_problem;
};

// The scanner the settings name: the simulated scanner when `simulationFolder` is set (a
// relative folder is taken from `appDir`), else the maker's library `libraryFile` loaded when
// the scanner is first looked for. A simulation folder that cannot be read gives no scanner,
// with the reason as its problem.
std::unique_ptr<FingerScanner> makeFingerScanner(const QString& simulationFolder,
                                                 const QString& libraryFile, const QString& appDir);

} // namespace mirelo::personnel
