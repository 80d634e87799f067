#include "ops/live_columns.h"
#include "store/app_dir.h"
#include "store/language.h"
#include "support/test_support.h"

#include <gtest/gtest.h>


using namespace mirelo;

namespace {

// The window's live grid and `mirelo-cli monitor` share these captions, so the CLI's header
// follows the language as the grid does.
TEST(LiveColumns, CaptionsFollowTheLanguage) {
    const QString langDir =
        mirelo::testing::shippedLangDir();
    store::setAppDir(mirelo::testing::makeTempDir());
    store::setShippedLanguageDir(langDir);
    store::resetLanguageState();
    EXPECT_EQ(ops::liveColumnCaptions(), ops::liveColumnDefaultCaptions());
    ASSERT_EQ(ops::liveColumnObjectNames().size(), 12);
    EXPECT_EQ(ops::liveColumnObjectNames().last(), "cxGrid1DBTableView1Column12");

    ASSERT_TRUE(store::switchLanguage(QStringLiteral("English")).ok);
    const QStringList english = ops::liveColumnCaptions();
    EXPECT_EQ(english.first(), "Number");
    EXPECT_EQ(english.at(2), "Date/time");
    EXPECT_EQ(english.last(), "Verification");

    store::resetLanguageState();
    store::setShippedLanguageDir({});
    store::setAppDir({});
}

} // namespace
