#pragma once
#include "personnel/enrollment.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace mirelo::testing {

// Enrollment hooks on a clock of their own: a sleep moves the clock on at once, so a
// 10-second timeout passes without waiting. Records the texts and pictures shown.
class VirtualHooks : public personnel::EnrollmentHooks {
public:
    bool running() const override { return run && (!stopAt || now < stopAt); }
    void info(const QString& text, personnel::InfoTone tone) override {
        infos << text;
        tones << tone;
    }
    void showImage(int press, const QByteArray& bmp) override {
        if (!bmp.isEmpty())
            (press == 0 ? firstImage : secondImage) = bmp;
    }
    void sleep(int ms) override { now += ms; }
    qint64 nowMs() override { return now; }
    // For a scanner that follows a script on this clock.
    std::function<qint64()> clock() {
        return [this] { return now; };
    }

    qint64 now = 0;
    qint64 stopAt = 0; // when set, the running flag drops at this time
    bool run = true;
    QStringList infos;
    QList<personnel::InfoTone> tones;
    QByteArray firstImage, secondImage;
};

} // namespace mirelo::testing
