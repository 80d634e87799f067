#pragma once
// Developers' diagnostics of the store, silent unless QT_LOGGING_RULES turns them on
// (e.g. "mirelo.db.debug=true").
#include <QLoggingCategory>

namespace mirelo::store {

// Connections opened and closed, and statements the database refused.
Q_DECLARE_LOGGING_CATEGORY(lcDb)

} // namespace mirelo::store
