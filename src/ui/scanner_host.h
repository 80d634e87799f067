#pragma once
#include "ops/operation_worker.h"
#include "personnel/enrollment.h"

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <memory>

namespace mirelo::ui {

// The desk scanner for the whole run: the enrollment state (scanner, matching table) and the
// worker whose thread makes every call to the scanner, so that waiting for a finger never
// holds up the window nor a terminal operation on the window's worker.
class ScannerHost : public QObject {
    Q_OBJECT
public:
    explicit ScannerHost(std::unique_ptr<personnel::FingerScanner> scanner,
                         QObject* parent = nullptr);
    ~ScannerHost() override;

    ops::OperationWorker& worker() { return *m_worker; }
    // For jobs on worker() only.
    std::shared_ptr<personnel::Enrollment> enrollment() const { return m_enrollment; }

private:
    std::shared_ptr<personnel::Enrollment> m_enrollment;
    std::unique_ptr<ops::OperationWorker> m_worker; // ends its thread before the state goes
};

// Carries what an enrollment reports from the scanner's worker to the dialog (queued). Made on
// the window's thread; the job holds it by makeEnrollRelay's pointer, which deletes it on that
// thread once the job lets go.
class EnrollRelay : public QObject {
    Q_OBJECT
signals:
    void info(const QString& text, int tone); // personnel::InfoTone
    void image(int press, const QByteArray& bmp);
};
std::shared_ptr<EnrollRelay> makeEnrollRelay();

// The enrollment's hooks in a job: the dialog's enrollment-running flag and the relay.
class RelayHooks : public personnel::EnrollmentHooks {
public:
    RelayHooks(std::shared_ptr<std::atomic<bool>> running, EnrollRelay* relay)
        : m_running(std::move(running)), m_relay(relay) {}
    bool running() const override { return m_running->load(); }
    void info(const QString& text, personnel::InfoTone tone) override {
        emit m_relay->info(text, int(tone));
    }
    void showImage(int press, const QByteArray& bmp) override { emit m_relay->image(press, bmp); }

private:
    std::shared_ptr<std::atomic<bool>> m_running;
    EnrollRelay* m_relay;
};

} // namespace mirelo::ui
