#include "termsim/lib/sim_host.h"

#include "termsim/lib/sim_service.h"

#include <QCoreApplication>
#include <QThread>

namespace mirelo::termsim {

struct SimHost::Impl {
    QThread thread;
    SimService* service = nullptr;
    bool ok = false;
    quint16 port = 0;
    QString pty;

    // Runs fn on the simulator's thread and waits for it.
    void onSimThread(const std::function<void()>& fn) const {
        QMetaObject::invokeMethod(service, fn, Qt::BlockingQueuedConnection);
    }
};

namespace {

// Qt delivers no events on any thread before an application object exists. Tests built on
// gtest's own main have none, so the first simulator makes one and keeps it for the rest of
// the process (held by a static pointer on purpose: destroying it during static destruction
// would outlive parts of Qt).
void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "mirelo-termsim-host";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

} // namespace

SimHost::SimHost(const SimOptions& options) : d(std::make_unique<Impl>()) {
    ensureApplication();
    d->thread.setObjectName(QStringLiteral("termsim"));
    d->service = new SimService(options);
    d->service->moveToThread(&d->thread);
    d->thread.start();
    d->onSimThread([this] {
        d->ok = d->service->start();
        d->port = d->service->tcpPort();
        d->pty = d->service->ptyPath();
    });
}

SimHost::~SimHost() {
    d->onSimThread([this] { d->service->stop(); });
    d->thread.quit();
    d->thread.wait();
    // The thread has finished and the service holds nothing that needs it any more.
    delete d->service;
}

quint16 SimHost::tcpPort() const {
    return d->port;
}
QString SimHost::ptyPath() const {
    return d->pty;
}
void SimHost::setFaults(const Faults& f) {
    d->service->setFaults(f);
}
int SimHost::framesReceived() const {
    return d->service->framesReceived();
}
bool SimHost::ok() const {
    return d->ok;
}

QString SimHost::errorString() const {
    QString e;
    d->onSimThread([&] { e = d->service->errorString(); });
    return e;
}

TerminalState SimHost::state() const {
    TerminalState s;
    d->onSimThread([&] { s = d->service->simulator().state(); });
    return s;
}

void SimHost::editState(const std::function<void(TerminalState&)>& edit) {
    d->onSimThread([&] { d->service->simulator().editState(edit); });
}

} // namespace mirelo::termsim
