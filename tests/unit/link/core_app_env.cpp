// The link runs in threads that have Qt's event machinery (a worker QThread or the CLI's main
// thread); give the test's main thread the same.
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class CoreAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "test_link";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

} // namespace
