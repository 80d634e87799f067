/*
 * Simulates a fingerprint scanner in memory so that enrollment and matching can run without
 * hardware. Each finger is kept twice: by name to its image, and by image to its feature, so
 * getImage() hands out a stored image and process() gets the feature back by looking up those
 * exact bytes. Which finger lies on the sensor comes from place()/lift() or from a looping script
 * timed by a replaceable clock, and the state these change is read and written under m_mutex.
 * Matching compares only the first kTemplateFeatureBytes of a feature.
 */
#include "personnel/scanner/simulated_scanner.h"

#include "store/template_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mirelo::personnel {

namespace {

// Concentric ridges around a centre that the feature decides: a picture that looks like a
// finger and differs between fingers.
QByteArray ridgeImage(const Feature& f) {
    QByteArray img(kScannerImageBytes, '\0');
    // The feature's first three bytes choose the centre and the ring spacing: bytes 5, 30 and 7
    // give the centre (105, 140) and a pitch of 4 + 7 % 3 = 5 pixels.
    const double cx = 100 + f[0] % 80;
    const double cy = 110 + f[1] % 80;
    const double pitch = 4.0 + f[2] % 3;
    const int side = SimulatedScanner::kSide;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Scaling the vertical distance by 0.8 stretches the rings vertically.
            const double dx = x - cx, dy = (y - cy) * 0.8;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double ellipse = (x - 140.0) * (x - 140.0) / (120.0 * 120.0) +
                                   (y - 140.0) * (y - 140.0) / (135.0 * 135.0);
            // Outside an ellipse centred at (140, 140) with half-axes 120 and 135 the pixel is
            // white (255); inside, the sine of the distance gives grey levels from 50 to 250, one
            // period per pitch pixels.
            const int v = ellipse > 1.0 ? 255 : int(150 + 100 * std::sin(r * 6.2832 / pitch));
            img[y * side + x] = char(v);
        }
    }
    return img;
}

bool sameFinger(const Feature& a, const Feature& b) {
    // Bytes past kTemplateFeatureBytes never affect whether two features match.
    return std::memcmp(a.data(), b.data(), kTemplateFeatureBytes) == 0;
}

} // namespace

SimulatedScanner::SimulatedScanner() {
    // The shared pointer keeps the timer alive inside the copied lambda, so by default the clock
    // gives milliseconds since construction.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return timer->elapsed(); };
}

void SimulatedScanner::addFinger(const QString& name, const Feature& feature, QByteArray image) {
    if (image.size() != kScannerImageBytes)
        image = ridgeImage(feature);
    QMutexLocker lock(&m_mutex);
    // Replacing a finger first drops its old image from the reverse map, so the old image no
    // longer yields a feature; two fingers with identical images share one entry, which holds the
    // feature added last.
    if (m_images.contains(name))
        m_byImage.remove(m_images.value(name));
    m_images.insert(name, image);
    m_byImage.insert(image, feature);
}

Feature SimulatedScanner::featureOf(const QString& name) {
    Feature f{};
    QByteArray seed = name.toUtf8();
    int at = 0;
    // Joins SHA-256 digests of the name's UTF-8 followed by round numbers "0", "1", and so on
    // until kFeatureBytes are filled (eight 32-byte digests for 256 bytes); the same name always
    // gives the same feature.
    for (int round = 0; at < kFeatureBytes; ++round) {
        const QByteArray h =
            QCryptographicHash::hash(seed + QByteArray::number(round), QCryptographicHash::Sha256);
        for (int i = 0; i < h.size() && at < kFeatureBytes; ++i)
            f[at++] = static_cast<unsigned char>(h[i]);
    }
    return f;
}

QStringList SimulatedScanner::fingers() const {
    QMutexLocker lock(&m_mutex);
    QStringList names = m_images.keys();
    // Sorted because QHash keys come in no fixed order.
    names.sort();
    return names;
}

void SimulatedScanner::place(const QString& finger) {
    QMutexLocker lock(&m_mutex);
    m_script.clear();
    // An unknown name clears the placed finger instead of keeping the previous one.
    m_placed = m_images.contains(finger) ? finger : QString();
}

void SimulatedScanner::lift() {
    QMutexLocker lock(&m_mutex);
    m_script.clear();
    m_placed.clear();
}

void SimulatedScanner::setScript(QList<Step> steps) {
    QMutexLocker lock(&m_mutex);
    m_script = std::move(steps);
    m_scriptLength = 0;
    // Negative durations count as zero; if nothing lasts, the script is dropped, so fingerNow
    // never takes a modulo by zero.
    for (const Step& s : std::as_const(m_script))
        m_scriptLength += std::max(0, s.ms);
    if (m_scriptLength == 0)
        m_script.clear();
    // The script's time starts at this call, and any placed finger is lifted.
    m_scriptStart = m_clock();
    m_placed.clear();
}

void SimulatedScanner::setClock(std::function<qint64()> clock) {
    QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
    // The start is re-read from the new clock, since times from different clocks cannot be
    // subtracted.
    m_scriptStart = m_clock();
}

QString SimulatedScanner::fingerNow() {
    if (m_script.isEmpty())
        return m_placed;
    // Elapsed time wraps into one cycle: steps "A 300" and "lift 200" make a 500 ms cycle, and
    // 1250 ms after the start t is 250, which falls in A.
    qint64 t = (m_clock() - m_scriptStart) % m_scriptLength;
    // A clock that steps backwards gives a negative remainder, which is moved into range here.
    if (t < 0)
        t += m_scriptLength;
    for (const Step& s : std::as_const(m_script)) {
        // A step of zero or negative ms never matches, since t is at least zero.
        if (t < s.ms)
            return s.finger;
        t -= std::max(0, s.ms);
    }
    return {};
}

QList<SimulatedScanner::Step> SimulatedScanner::parseScript(const QString& text, QString* error) {
    QList<Step> steps;
    qint64 total = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Words are split on spaces only, so a finger name cannot contain a space, and a tab
        // inside a line stays part of a word.
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        Step s;
        if (w.size() == 3 && w[0] == QLatin1String("place")) {
            s.finger = w[1];
            s.ms = w[2].toInt(&ok);
        } else if (w.size() == 2 && w[0] == QLatin1String("lift")) {
            s.ms = w[1].toInt(&ok);
        }
        // ok stays false for an unknown verb or a wrong word count as well as for a non-number:
        // "place thumb" (two words) is rejected.
        if (!ok || s.ms < 0) {
            if (error)
                *error =
                    QStringLiteral("line %1: expected \"place NAME MS\" or \"lift MS\"").arg(i + 1);
            // One bad line rejects the whole script and reports its 1-based line number.
            return {};
        }
        total += s.ms;
        steps << s;
    }
    // Empty text, or steps that all last zero, would never advance, so they are refused.
    if (total == 0) {
        if (error)
            *error = QStringLiteral("the script has no step that lasts");
        return {};
    }
    return steps;
}

std::unique_ptr<SimulatedScanner> SimulatedScanner::fromFolder(const QString& dir, QString* error) {
    const QDir d(dir);
    QHash<QString, QByteArray> raws, features;
    // Files are read in name order; a .raw must be exactly kScannerImageBytes and a .fea exactly
    // kFeatureBytes, and anything else is skipped without an error.
    for (const QFileInfo& fi : d.entryInfoList({QStringLiteral("*.raw"), QStringLiteral("*.fea")},
                                               QDir::Files, QDir::Name)) {
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // Reading one byte more than an image lets an oversized file show up as the wrong size.
        const QByteArray bytes = f.read(kScannerImageBytes + 1);
        if (fi.suffix() == QLatin1String("raw") && bytes.size() == kScannerImageBytes)
            raws.insert(fi.completeBaseName(), bytes);
        else if (fi.suffix() == QLatin1String("fea") && bytes.size() == kFeatureBytes)
            features.insert(fi.completeBaseName(), bytes);
    }
    auto s = std::make_unique<SimulatedScanner>();
    QStringList names = raws.keys() + features.keys();
    names.removeDuplicates();
    for (const QString& name : std::as_const(names)) {
        // A finger with only a feature gets an empty image here, which addFinger replaces with a
        // ridge picture.
        const QByteArray image = raws.value(name);
        Feature f{};
        if (features.contains(name)) {
            std::memcpy(f.data(), features.value(name).constData(), kFeatureBytes);
        } else {
            // A feature that follows from the picture: the same picture, the same finger.
            const QByteArray h = QCryptographicHash::hash(image, QCryptographicHash::Sha256);
            f = featureOf(QString::fromLatin1(h.toHex()));
        }
        s->addFinger(name, f, image);
    }
    if (names.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 holds no finger (*.raw or *.fea)").arg(dir);
        return nullptr;
    }
    QFile script(d.filePath(QStringLiteral("script.txt")));
    // A missing script is fine, but an unreadable or invalid one fails the whole load, and the
    // scanner built so far is discarded.
    if (script.exists()) {
        if (!script.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("%1 cannot be read").arg(script.fileName());
            return nullptr;
        }
        QString why;
        QList<Step> steps = parseScript(QString::fromUtf8(script.readAll()), &why);
        // parseScript returns an empty list only together with an error, so empty means the script
        // was rejected.
        if (steps.isEmpty()) {
            if (error)
                *error = script.fileName() + QStringLiteral(": ") + why;
            return nullptr;
        }
        s->setScript(std::move(steps));
    }
    return s;
}

void SimulatedScanner::setDeviceCount(int n) {
    QMutexLocker lock(&m_mutex);
    m_devices = n;
}

void SimulatedScanner::setOpenFails(bool fails) {
    QMutexLocker lock(&m_mutex);
    m_openFails = fails;
}

bool SimulatedScanner::isOpen() const {
    QMutexLocker lock(&m_mutex);
    return m_open;
}

int SimulatedScanner::openCount() const {
    QMutexLocker lock(&m_mutex);
    return m_opens;
}

int SimulatedScanner::closeCount() const {
    QMutexLocker lock(&m_mutex);
    return m_closes;
}

int SimulatedScanner::findDevice() {
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

bool SimulatedScanner::openDevice(int index, quintptr) {
    QMutexLocker lock(&m_mutex);
    // Opening fails when told to or for an index outside 0..count-1, so setDeviceCount(0) makes
    // every open fail.
    if (m_openFails || index < 0 || index >= m_devices)
        return false;
    m_open = true;
    ++m_opens;
    return true;
}

void SimulatedScanner::closeDevice(int) {
    QMutexLocker lock(&m_mutex);
    // Only a close that follows an open is counted, so repeated closes do not raise closeCount().
    if (m_open)
        ++m_closes;
    m_open = false;
}

bool SimulatedScanner::getImage(int, QByteArray& image) {
    QMutexLocker lock(&m_mutex);
    // A closed device reads as no finger, whatever was placed or scripted.
    const QString finger = m_open ? fingerNow() : QString();
    if (finger.isEmpty()) {
        // fill with a size also resizes the buffer to a full image.
        image.fill(char(255), kScannerImageBytes); // an empty sensor is white
        return false;
    }
    image = m_images.value(finger);
    return true;
}

bool SimulatedScanner::process(const QByteArray& image, Feature& feature) {
    QMutexLocker lock(&m_mutex);
    // The lookup uses the exact image bytes, so only images that getImage handed out, or identical
    // ones, yield a feature.
    const auto it = m_byImage.constFind(image);
    if (it == m_byImage.cend())
        return false;
    feature = *it;
    return true;
}

QByteArray SimulatedScanner::imageBmp(const QByteArray& image) {
    return greyBmp(image);
}

bool SimulatedScanner::match(const Feature& a, const Feature& b) {
    return sameFinger(a, b);
}

int SimulatedScanner::matchN(const Feature& f, const MatchTable& table) {
    for (int i = 0; i < table.count(); ++i) {
        // Entries lie kFeatureBytes apart, but only the first kTemplateFeatureBytes are compared,
        // as in sameFinger; the first equal entry wins.
        if (std::memcmp(table.features() + qsizetype(i) * kFeatureBytes, f.data(),
                        kTemplateFeatureBytes) == 0)
            return i;
    }
    return -1;
}

bool SimulatedScanner::unpackFeature(const QByteArray& file, Feature& feature) {
    const store::TemplateLoad t = store::decodeTemplateFile(file);
    if (!t.ok() || t.tmpl.size() < kTemplateFeatureBytes)
        return false;
    // Bytes past the prefix kept in the template file are zeroed, so leftovers from an earlier
    // feature cannot remain.
    feature.fill(0);
    std::memcpy(feature.data(), t.tmpl.constData(), kTemplateFeatureBytes);
    return true;
}

QByteArray SimulatedScanner::greyBmp(const QByteArray& raw) {
    if (raw.size() != kScannerImageBytes)
        return {};
    // A 14-byte file header, a 40-byte info header and a palette of 256 four-byte entries make
    // 1078 bytes before the pixels.
    constexpr int headers = 14 + 40 + 256 * 4;
    QByteArray bmp(headers + kScannerImageBytes, '\0');
    auto* p = reinterpret_cast<uchar*>(bmp.data());
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, p + at); };
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, p + at); };
    p[0] = 'B';
    p[1] = 'M';
    put32(2, quint32(bmp.size()));
    put32(10, headers);
    put32(14, 40);
    // A positive height means rows are stored bottom up, hence the flipped copy below; compression
    // and the other unset fields stay 0 from the zero fill.
    put32(18, kSide);
    put32(22, kSide);
    put16(26, 1);
    put16(28, 8);
    put32(34, kScannerImageBytes);
    put32(46, 256);
    // Entry i is grey level i in blue, green and red, with the fourth byte zero, so each pixel
    // value shows as its own grey.
    for (int i = 0; i < 256; ++i) {
        uchar* e = p + 54 + i * 4;
        e[0] = e[1] = e[2] = uchar(i);
    }
    // Rows bottom up; 280 bytes a row needs no padding.
    for (int y = 0; y < kSide; ++y)
        std::memcpy(p + headers + (kSide - 1 - y) * kSide, raw.constData() + y * kSide, kSide);
    return bmp;
}

} // namespace mirelo::personnel
