// The adapter for the scanner maker's library, against a fake library of our own
// (tests/fake_scanner): loading, a missing library, a missing call and an enrollment.
#include "enroll_hooks.h"
#include "personnel/employee.h"
#include "personnel/enrollment.h"
#include "personnel/scanner/library_scanner.h"
#include "store/lang_text.h"
#include "store/template_file.h"
#include "store/texts.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <gtest/gtest.h>

using namespace mirelo::personnel;
using mirelo::testing::VirtualHooks;
namespace store = mirelo::store;
namespace texts = mirelo::texts;

namespace {

// The fake's own controls, from the same loaded library.
struct FakeControls {
    explicit FakeControls(const char* path) : lib(QString::fromUtf8(path)) {
        if (!lib.load())
            return;
        setSequence = reinterpret_cast<void (*)(const char*)>(lib.resolve("FakeKvrSetSequence"));
        setOpenResult = reinterpret_cast<void (*)(int)>(lib.resolve("FakeKvrSetOpenResult"));
        setDevices = reinterpret_cast<void (*)(int)>(lib.resolve("FakeKvrSetDevices"));
        closeCount = reinterpret_cast<int (*)()>(lib.resolve("FakeKvrCloseCount"));
    }
    bool ok() const { return setSequence && setOpenResult && setDevices && closeCount; }

    QLibrary lib;
    void (*setSequence)(const char*) = nullptr;
    void (*setOpenResult)(int) = nullptr;
    void (*setDevices)(int) = nullptr;
    int (*closeCount)() = nullptr;
};

Feature fingerFeature(unsigned char finger) {
    Feature f;
    f.fill(finger);
    return f;
}

TEST(LibraryScanner, AMissingLibraryIsNoScannerWithItsReason) {
    Enrollment e(std::make_unique<LibraryScanner>(mirelo::testing::makeTempDir() +
                                                  QStringLiteral("/KvrScanner.dll")));
    const OpenResult r = e.openScanner(0);
    EXPECT_EQ(r.devices, 0);
    EXPECT_FALSE(r.opened);
    EXPECT_FALSE(r.problem.isEmpty());
    EXPECT_EQ(QString::fromLatin1(LibraryScanner::kDefaultLibrary), "KvrScanner.dll");
}

TEST(LibraryScanner, ALibraryWithoutACallIsNotUsed) {
    LibraryScanner s(QString::fromUtf8(FAKE_KVR_PARTIAL));
    EXPECT_FALSE(s.load());
    EXPECT_TRUE(s.problem().contains("KvrMatchN")) << s.problem().toStdString();
    EXPECT_EQ(s.findDevice(), 0);
    EXPECT_FALSE(s.openDevice(0, 0));
}

TEST(LibraryScanner, EnrollsThroughTheLibrary) {
    FakeControls fake(FAKE_KVR_LIBRARY);
    ASSERT_TRUE(fake.ok()) << fake.lib.errorString().toStdString();
    fake.setDevices(1);

    // An open that returns -1 leaves the scanner closed.
    fake.setOpenResult(-1);
    {
        Enrollment e(std::make_unique<LibraryScanner>(QString::fromUtf8(FAKE_KVR_LIBRARY)));
        EXPECT_FALSE(e.openScanner(0).opened);
    }
    fake.setOpenResult(0);

    const QString dir = mirelo::testing::makeTempDir() + QStringLiteral("/Template/");
    QDir().mkpath(dir);
    const QByteArray half(kTemplateFeatureBytes, '\x03');
    ASSERT_EQ(store::saveTemplateFile(templatePath(dir, "7", 0), half + half),
              store::TemplateFileError::None);
    QFile junk(dir + "9_0.ftm");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a template");
    junk.close();

    Enrollment e(std::make_unique<LibraryScanner>(QString::fromUtf8(FAKE_KVR_LIBRARY)));
    const OpenResult opened = e.openScanner(0);
    ASSERT_TRUE(opened.opened) << opened.problem.toStdString();
    const LoadResult loaded = e.loadMatchTable(dir, {});
    EXPECT_EQ(loaded.loaded, 1);
    EXPECT_EQ(loaded.unreadable, QStringList{"9_0.ftm"});
    EXPECT_EQ(e.table().feature(0), fingerFeature(3));

    // Finger 3 (employee 7's) twice: refused under 1:N; then finger 4 twice, the second press
    // after a finger held on was lifted.
    fake.setSequence("33"
                     "0"
                     "33"
                     "44"
                     "4"
                     "0"
                     "44");
    VirtualHooks hooks;
    const EnrollResult r = e.enrollFinger(dir, "8", 1, true, hooks);
    ASSERT_EQ(r.outcome, EnrollOutcome::Enrolled);
    EXPECT_EQ(r.attempts, 2);
    EXPECT_TRUE(hooks.infos.contains(store::text(texts::Msg152)));
    EXPECT_EQ(store::loadTemplateFile(dir + "8_1.ftm").tmpl, QByteArray(338, '\x04'));
    EXPECT_EQ(hooks.secondImage.left(2), "BM");
    EXPECT_EQ(hooks.secondImage.at(54), '\x04');
    ASSERT_EQ(e.table().count(), 2);
    EXPECT_EQ(e.table().feature(1), fingerFeature(4));

    const int closes = fake.closeCount();
    e.closeScanner();
    EXPECT_EQ(fake.closeCount(), closes + 1);
}

} // namespace
