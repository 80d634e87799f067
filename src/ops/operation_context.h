#pragma once
#include "session/command_context.h"
#include "store/mem_table.h"

#include <QString>
#include <utility>
#include <memory>

namespace mirelo::ops {

// A command context that also walks the terminal list: the runners mark the row of the
// terminal in hand and keep the model read from it in that row's cache.
class OperationContext : public session::CommandContext {
public:
    // Marks a terminal list row answered ("1", image 0) or not ("0", image 1).
    virtual void markTerminal(int row, bool answered) = 0;
    // Stores the model read from a terminal in the row's cache (sub-item 9).
    virtual void cacheModel(int row, const QString& model) = 0;

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int r) { m_currentRow = r; }

    // A routine that skips its terminal for want of the feature (the model rule) leaves the
    // row's answered mark as it was; the visit then only closes the link.
    void leaveMark() { m_leaveMark = true; }
    bool takeLeaveMark() { return std::exchange(m_leaveMark, false); }

    // MemUser: the users read from one terminal by a backup. Made on first use on the thread
    // that runs the job, and kept for the context's life (one batch).
    store::MemTable& memUser() {
        if (!m_memUser) {
            m_memUser = std::make_unique<store::MemTable>();
            store::defineMemUser(*m_memUser);
        }
        return *m_memUser;
    }

protected:
    int m_currentRow = -1;
    bool m_leaveMark = false;
    std::unique_ptr<store::MemTable> m_memUser;
};

} // namespace mirelo::ops
