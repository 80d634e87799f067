#pragma once
#include "personnel/scanner/finger_scanner.h"

#include <QLibrary>

namespace mirelo::personnel {

// The scanner maker's library, loaded at run time. The library is looked for when a device is
// first looked for; a library that is missing or lacks one of the calls enrollment uses leaves
// the scanner as "none connected", with the reason as its problem. Every call goes to the
// library on the thread that makes it: use one thread.
class LibraryScanner : public FingerScanner {
public:
    static constexpr const char* kDefaultLibrary = "KvrScanner.dll";

    explicit LibraryScanner(QString fileName = QString::fromLatin1(kDefaultLibrary));
    ~LibraryScanner() override;

    // Loads the library and resolves its calls (once); false when it cannot be used.
    bool load();
    bool loaded() const { return m_calls != nullptr; }

    int findDevice() override;
    bool openDevice(int index, quintptr window) override;
    void closeDevice(int index) override;
    bool getImage(int index, QByteArray& image) override;
    bool process(const QByteArray& image, Feature& feature) override;
    QByteArray imageBmp(const QByteArray& image) override;
    bool match(const Feature& a, const Feature& b) override;
    int matchN(const Feature& f, const MatchTable& table) override;
    bool unpackFeature(const QByteArray& file, Feature& feature) override;
    QString problem() const override { return m_problem; }

private:
    struct Calls;

    QLibrary m_library;
    Calls* m_calls = nullptr;
    bool m_tried = false;
    QString m_problem;
    QByteArray m_work; // the work buffer of feature extraction
};

} // namespace mirelo::personnel
