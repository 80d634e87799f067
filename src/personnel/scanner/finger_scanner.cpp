/*
 * Holds the in-memory table of enrolled features and chooses which scanner implementation to
 * create. MatchTable keeps its features in one preallocated contiguous block, with a parallel list
 * of employee numbers that shares the same index. makeFingerScanner picks the simulated scanner or
 * the library scanner from the settings.
 */
#include "personnel/scanner/finger_scanner.h"

#include "personnel/scanner/library_scanner.h"
#include "personnel/scanner/simulated_scanner.h"

#include <QDir>

#include <cstring>

namespace mirelo::personnel {

// Room for 10000 features of 256 bytes each, 2,560,000 bytes, is allocated once, so appends never
// reallocate.
MatchTable::MatchTable() : m_features(size_t(kMatchTableCapacity) * kFeatureBytes, 0) {}

bool MatchTable::append(const Feature& f, const QString& userid) {
    if (full())
        return false;
    std::memcpy(m_features.data() + size_t(m_count) * kFeatureBytes, f.data(), kFeatureBytes);
    m_userids.append(userid);
    ++m_count;
    return true;
}

void MatchTable::clear() {
    // Only the count and the numbers are reset. The feature bytes stay and are overwritten by
    // later appends.
    m_count = 0;
    m_userids.clear();
}

void MatchTable::removeUser(const QString& userid) {
    int kept = 0;
    // Example: with A removed, entries A, B, A, C become B, C, moved down in their order.
    for (int i = 0; i < m_count; ++i) {
        if (m_userids.at(i) == userid)
            continue;
        if (kept != i) {
            std::memmove(m_features.data() + size_t(kept) * kFeatureBytes,
                         m_features.data() + size_t(i) * kFeatureBytes, kFeatureBytes);
            m_userids[kept] = m_userids.at(i);
        }
        ++kept;
    }
    m_userids.resize(kept);
    m_count = kept;
}

Feature MatchTable::feature(int i) const {
    Feature f;
    std::memcpy(f.data(), m_features.data() + size_t(i) * kFeatureBytes, kFeatureBytes);
    return f;
}

std::unique_ptr<FingerScanner> makeFingerScanner(const QString& simulationFolder,
                                                 const QString& libraryFile,
                                                 const QString& appDir) {
    if (simulationFolder.isEmpty())
        return std::make_unique<LibraryScanner>(libraryFile);
    const QString dir = QDir::isAbsolutePath(simulationFolder)
                            ? simulationFolder
                            : QDir(appDir).filePath(simulationFolder);
    QString why;
    // A folder that cannot be used becomes a NoScanner carrying the reason, so the caller always
    // receives a scanner.
    std::unique_ptr<FingerScanner> s = SimulatedScanner::fromFolder(dir, &why);
    if (!s)
        return std::make_unique<NoScanner>(why);
    return s;
}

} // namespace mirelo::personnel
