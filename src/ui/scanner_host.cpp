/*
 * Builds the scanner host around a shared enrollment and its own worker, and makes relays whose
 * shared pointer hands deletion to deleteLater instead of deleting directly.
 */
#include "ui/scanner_host.h"

namespace mirelo::ui {

ScannerHost::ScannerHost(std::unique_ptr<personnel::FingerScanner> scanner, QObject* parent)
    : QObject(parent), m_enrollment(std::make_shared<personnel::Enrollment>(std::move(scanner))),
      m_worker(std::make_unique<ops::OperationWorker>()) {}

ScannerHost::~ScannerHost() {
    m_worker.reset();
}

std::shared_ptr<EnrollRelay> makeEnrollRelay() {
    return std::shared_ptr<EnrollRelay>(new EnrollRelay, [](EnrollRelay* r) { r->deleteLater(); });
}

} // namespace mirelo::ui
