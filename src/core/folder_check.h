#pragma once
#include <QString>

namespace mirelo {

// Why no new file can be made in the folder `dir`, or empty when one can. The check creates
// and removes a scratch file, so it finds what the process may really do (a read-only folder
// or mount, a full disk, missing rights) whatever the permission bits say.
QString folderWriteProblem(const QString& dir);

} // namespace mirelo
