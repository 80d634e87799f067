#include "support/test_support.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace mirelo::testing {

QString makeTempDir() {
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path() + QLatin1Char('/');
}

} // namespace mirelo::testing
