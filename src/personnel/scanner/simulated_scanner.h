#pragma once
#include "personnel/scanner/finger_scanner.h"

#include <QHash>
#include <QMutex>
#include <functional>
#include <optional>

namespace mirelo::personnel {

// A scanner without hardware, for the tests and the demo. Each finger has an image (a raw
// 8-bit grey picture of 280 x 280 pixels, kScannerImageBytes) and a feature; features match
// when the part a template file keeps (the first kTemplateFeatureBytes) is equal. A finger is
// placed and lifted by place() / lift(), or by a script of timed steps that repeats.
//
// From a folder (fromFolder): <name>.raw is a finger's image and <name>.fea its feature (256
// bytes); a finger with only one of the two gets the other made from it. script.txt, when
// present, is the script (see parseScript).
class SimulatedScanner : public FingerScanner {
public:
    static constexpr int kSide = 280; // kSide * kSide == kScannerImageBytes

    // One step of a script: `finger` lies on the sensor for `ms` (empty finger: none does).
    struct Step {
        QString finger;
        int ms = 0;
    };

    SimulatedScanner();

    // Adds (or replaces) a finger. An empty image is made from the feature.
    void addFinger(const QString& name, const Feature& feature, QByteArray image = {});
    // A feature made from a name, for fingers that have no file of their own.
    static Feature featureOf(const QString& name);
    QStringList fingers() const;

    // Places a known finger on the sensor (an unknown name places nothing) or lifts it; either
    // ends a script.
    void place(const QString& finger);
    void lift();
    // Runs `steps` from now on, from the first step again after the last; `clock` gives
    // milliseconds (by default a steady clock of the process).
    void setScript(QList<Step> steps);
    void setClock(std::function<qint64()> clock);

    // Lines "place NAME MS" and "lift MS"; blank lines and lines starting with "#" are skipped.
    // Empty with `error` set for anything else, or when no step lasts.
    static QList<Step> parseScript(const QString& text, QString* error = nullptr);
    // The fingers and script of a folder; null with `error` set when it holds no finger.
    static std::unique_ptr<SimulatedScanner> fromFolder(const QString& dir, QString* error);

    // What a test may change: how many devices are found and whether opening fails.
    void setDeviceCount(int n);
    void setOpenFails(bool fails);
    bool isOpen() const;
    int openCount() const;
    int closeCount() const;

    int findDevice() override;
    bool openDevice(int index, quintptr window) override;
    void closeDevice(int index) override;
    bool getImage(int index, QByteArray& image) override;
    bool process(const QByteArray& image, Feature& feature) override;
    QByteArray imageBmp(const QByteArray& image) override;
    bool match(const Feature& a, const Feature& b) override;
    int matchN(const Feature& f, const MatchTable& table) override;
    bool unpackFeature(const QByteArray& file, Feature& feature) override;

    // The BMP file of a raw 280 x 280 grey image.
    static QByteArray greyBmp(const QByteArray& raw);

private:
    QString fingerNow(); // under m_mutex

    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_images;  // finger name -> image
    QHash<QByteArray, Feature> m_byImage; // image -> feature
    QString m_placed;
    QList<Step> m_script;
    qint64 m_scriptStart = 0;
    qint64 m_scriptLength = 0;
    std::function<qint64()> m_clock;
    int m_devices = 1;
    bool m_openFails = false;
    bool m_open = false;
    int m_opens = 0;
    int m_closes = 0;
};

} // namespace mirelo::personnel
