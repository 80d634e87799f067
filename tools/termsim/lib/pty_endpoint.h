#pragma once
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace mirelo::termsim {

class SimService;
class StreamSession;

// A serial line as a pseudo-terminal: the console opens path() like any serial port. The
// simulator keeps the far side open itself so the line survives the console closing it.
class PtyEndpoint : public QObject {
    Q_OBJECT
public:
    PtyEndpoint(SimService& service, int pacingBytesPerSecond, QObject* parent);
    ~PtyEndpoint() override;
    bool open(QString* error);
    QString path() const { return m_path; }

private:
    void readMaster();

    SimService& m_service;
    int m_pacing;
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QSocketNotifier* m_notifier = nullptr;
    StreamSession* m_session = nullptr;
};

} // namespace mirelo::termsim
