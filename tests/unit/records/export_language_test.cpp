// The export's texts in the shipped language files and in a language file of the earlier
// program.
#include "records/export_texts.h"
#include "store/app_dir.h"
#include "store/language.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace mirelo::records {
namespace {

class ExportLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = mirelo::testing::makeTempDir();
        store::setAppDir(m_dir);
        store::resetLanguageState();
    }
    void TearDown() override {
        store::resetLanguageState();
        store::setShippedLanguageDir({});
        store::setAppDir({});
    }
    // Every text of the export the operator may see, in a fixed order.
    static QStringList texts() {
        return QStringList{noExportFieldText(),
                           fileExistQuestion(QStringLiteral("/tmp/a.txt")),
                           exportDoneText(QStringLiteral("/tmp/a.txt")),
                           saveDialogFilter(ExportFormat::Text),
                           saveDialogFilter(ExportFormat::Csv),
                           saveDialogFilter(ExportFormat::Xlsx),
                           verificationKindText(12),
                           noWorkbookWriterText()} +
               exportFieldTextsFromLanguage();
    }
    QString m_dir;
};

// Chinese keeps the built-in texts; English has its own for each, so an English operator does
// not meet a Chinese message.
TEST_F(ExportLanguage, ShippedFilesCarryEveryText) {
    store::setShippedLanguageDir(
        mirelo::testing::shippedLangDir());
    const QStringList builtIn = texts();
    ASSERT_TRUE(store::switchLanguage(QStringLiteral("Chinese")).ok);
    EXPECT_EQ(texts(), builtIn);
    ASSERT_TRUE(store::switchLanguage(QStringLiteral("English")).ok);
    const QStringList english = texts();
    ASSERT_EQ(english.size(), builtIn.size());
    for (qsizetype i = 0; i < english.size(); ++i)
        EXPECT_NE(english[i], builtIn[i]) << i << ": " << english[i].toStdString();
    EXPECT_EQ(noExportFieldText(), QStringLiteral("Select the fields to export."));
}

TEST_F(ExportLanguage, AnEarlierFilesWorkbookFilterListsTheFilesSaved) {
    QFile f(m_dir + "Old.ind");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString text = QStringLiteral("[Resource]\r\n"
                                        "Savedialog1.Filter3=Excel 文件 (*.XLS)|*.XLS\r\n");
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    f.close();
    ASSERT_TRUE(store::switchLanguage(QStringLiteral("Old")).ok);
    EXPECT_EQ(saveDialogFilter(ExportFormat::Xlsx), QStringLiteral("Excel 文件 (*.xlsx)"));
    // The other formats are left as the file has them.
    EXPECT_EQ(saveDialogFilter(ExportFormat::Csv), QStringLiteral("CSV文件 (*.csv)"));
}

} // namespace
} // namespace mirelo::records
