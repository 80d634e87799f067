// The record tab of the main window over a seeded SQLite database: the query into the grid,
// the format-dependent fields and the export flow with its messages, stop and progress.
#include "ops/operation_worker.h"
#include "records/export_texts.h"
#include "records/sql_record_source.h"
#include "scripted_prompter.h"
#include "store/database.h"
#include "store/language.h"
#include "store/status_cache.h"
#include "ui/main_window.h"
#include "ui/record_grid_model.h"
#include "ui/record_tab.h"
#include "ui/ribbon.h"
#include "window_sim_support.h"

#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QValidator>
#include <future>
#include <gtest/gtest.h>
#include <memory>

using namespace mirelo::testing;
using mirelo::ui::RecordGridModel;
using mirelo::ui::RecordTab;
using mirelo::ui::TFrmMain;

namespace {

// Only this day's three punches fall inside a one-day query; the other seeded punches lie before
// or after it.
const QDate kDay(2024, 3, 5);

// A file that cannot be opened reads as empty, so a missing export compares equal to an empty
// QByteArray.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RecordTabTest : public ::testing::Test {
protected:
    // Each test gets its own application directory and database.
    void SetUp() override { m_dir = freshAppDir(); }
    void TearDown() override {
        // The window goes first, so nothing it owns still uses the language state when that state
        // is reset.
        m_window.reset();
        mirelo::store::resetLanguageState();
    }

    // Three employees punching on kDay (stored in this order: 56, 123456789, 7, the last one at
    // its first midnight), one punch the day before and `extra` more punches from noon of the
    // day after.
    void seed(int extra = 0) {
        // The seeding writes to m_dir's database before any window opens it.
        seedDatabase(m_dir, [extra](QSqlDatabase& db) {
            QSqlQuery q(db);
            auto exec = [&](const QString& sql, const QVariantList& params = {}) {
                ASSERT_TRUE(mirelo::store::execSql(q, sql, params)) << sql.toStdString();
            };
            exec("insert into Dept (DeptName, SupDeptid) values ('Office', 0)");
            exec("insert into FingerClient (Clientid, ClientName, ClientNumber) "
                 "values ('777', 'Gate', '3')");
            // The two named statuses come before EnsureStatusRows, so 'I' and 'O' read "In" and
            // "Out" in the grid.
            exec("insert into Status (Statusid, StatusChar, StatusText) values (0, 'I', 'In')");
            exec("insert into Status (Statusid, StatusChar, StatusText) values (1, 'O', 'Out')");
            ASSERT_TRUE(mirelo::store::EnsureStatusRows(db));
            for (const char* id : {"56", "123456789", "7"})
                exec("insert into Userinfo (Userid, Name, Deptid, Duty) values (?, 'Ann', 1, "
                     "'Clerk')",
                     {QString::fromLatin1(id)});
            const QString punch = "insert into Checkinout (Userid, CheckTime, CheckType, "
                                  "Sensorid, WorkType, AttFlag) values (?, ?, ?, '3', 0, ?)";
            // This punch lies one second before kDay's midnight, and the one at 530 lies exactly
            // on it. AttFlag values 9, 4 and 77 are drawn by the verification column at 619-621.
            exec(punch, {"7", "2024-03-04 23:59:59", "I", 1});
            exec(punch, {"56", "2024-03-05 08:00:00", "I", 9});
            exec(punch, {"123456789", "2024-03-05 12:30:00", "O", 4});
            exec(punch, {"7", "2024-03-05 00:00:00", "O", 77});
            // The extra punches go in one transaction, which keeps the 3000-punch seed quick.
            ASSERT_TRUE(db.transaction());
            // A second apart: the database refuses a punch stored twice.
            for (int i = 0; i < extra; ++i)
                exec(punch, {"56",
                             QDateTime(QDate(2024, 3, 6), QTime(12, 0))
                                 .addSecs(i)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             "I", 1});
            ASSERT_TRUE(db.commit());
        });
    }

    // Seeds first, because the window reads the database as it opens. The save dialog is replaced
    // by a chooser that records the filter it was given and returns m_chosen. An empty m_chosen
    // acts as a cancelled dialog.
    TFrmMain& open(int extraPunches = 0) {
        seed(extraPunches);
        m_window = std::make_unique<TFrmMain>(&m_prompter);
        m_tab = &m_window->recordTab();
        EXPECT_NE(m_tab, nullptr);
        m_tab->setSaveFileChooser([this](QWidget*, const QString& filter) {
            m_filters << filter;
            return m_chosen;
        });
        // The connection uses the tab as context, so it ends with the tab when the window is
        // reset.
        QObject::connect(m_tab, &RecordTab::exportEnded, m_tab,
                         [this](const mirelo::records::ExportResult& r, const QString&) {
                             m_results.push_back(r);
                         });
        return *m_window;
    }
    // Looks widgets up by objectName anywhere under the window; it returns null if no child of
    // that name and type exists.
    template <class T = QObject> T* child(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    void query(const QDate& from, const QDate& to) {
        child<QDateEdit>("E_From")->setDate(from);
        child<QDateEdit>("E_To")->setDate(to);
        child<QToolButton>("S_Search")->click();
    }
    // The wait needs a result beyond the ones already collected, so an earlier export cannot
    // satisfy it.
    void exportAndWait() {
        const size_t before = m_results.size();
        child<QToolButton>("S_Export")->click();
        ASSERT_TRUE(waitFor([&] { return m_results.size() > before; }));
    }
    // Reads only the rows fetched so far.
    QStringList column(int c) const {
        QStringList out;
        const auto* m = m_tab->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, c).data().toString();
        return out;
    }

    QString m_dir;
    ScriptedPrompter m_prompter;
    std::unique_ptr<TFrmMain> m_window;
    RecordTab* m_tab = nullptr;
    QString m_chosen;
    QStringList m_filters;
    std::vector<mirelo::records::ExportResult> m_results;
};

TEST_F(RecordTabTest, QueryShowsWholeDaysSortedByNumberAndEnablesExportOnlyWithRecords) {
    TFrmMain& w = open();
    auto* exportButton = child<QToolButton>("S_Export");
    auto* grid = child<QTableView>("cxGrid3");
    // Export stays off until a query has returned records.
    EXPECT_FALSE(exportButton->isEnabled());
    // Tab 3 is the one whose query stays open; switching to tab 0 at the end closes it.
    w.ribbon()->setCurrentTab(3);

    // A range with no punches leaves the grid empty and export still off.
    query(kDay.addDays(5), kDay.addDays(6));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(exportButton->isEnabled());

    // The day from its midnight up to the next one; sorted by the number as text, not by
    // download order.
    query(kDay, kDay);
    EXPECT_TRUE(exportButton->isEnabled());
    // As text, "123456789" < "56" < "7", which is neither numeric nor insertion order.
    EXPECT_EQ(column(RecordGridModel::ColUserid), QStringList({"123456789", "56", "7"}));
    EXPECT_EQ(column(RecordGridModel::ColCheckTime),
              QStringList({"2024-03-05 12:30:00", "2024-03-05 08:00:00", "2024-03-05 00:00:00"}));
    // Every punch comes from Sensorid '3', which maps to the terminal registered as Clientid
    // '777'.
    EXPECT_EQ(column(RecordGridModel::ColClientid), QStringList({"777", "777", "777"}));
    EXPECT_EQ(column(RecordGridModel::ColStatusText), QStringList({"Out", "In", "Out"}));

    // The drawn verification column; the stored flags stay hidden.
    EXPECT_TRUE(grid->isColumnHidden(RecordGridModel::ColAttFlag));
    QAbstractItemDelegate* d = grid->itemDelegateForColumn(RecordGridModel::ColAttFlagText);
    ASSERT_NE(d, nullptr);
    auto* kind = dynamic_cast<QStyledItemDelegate*>(d);
    ASSERT_NE(kind, nullptr);
    const auto drawn = [&](int row) {
        return kind->displayText(grid->model()->index(row, RecordGridModel::ColAttFlagText).data(),
                                 QLocale());
    };
    // In the grid's order, flag 4 (user 123456789) draws as one text and flag 9 (user 56) as
    // another. Flag 77 (user 7) draws nothing.
    EXPECT_EQ(drawn(0), QStringLiteral("密码"));
    EXPECT_EQ(drawn(1), QStringLiteral("卡+指纹1"));
    EXPECT_EQ(drawn(2), QString());
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Another order is asked of the database.
    grid->sortByColumn(RecordGridModel::ColCheckTime, Qt::DescendingOrder);
    EXPECT_EQ(column(RecordGridModel::ColUserid), QStringList({"123456789", "56", "7"}));

    // The day before ends before kDay's midnight: that punch is kDay's only.
    query(kDay.addDays(-1), kDay.addDays(-1));
    EXPECT_EQ(column(RecordGridModel::ColCheckTime), QStringList({"2024-03-04 23:59:59"}));

    // Leaving the tab closes the query: nothing left to export.
    w.ribbon()->setCurrentTab(0);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(exportButton->isEnabled());
}

// The status bar says how many punches of the queried range the grid leaves out, and why.
TEST_F(RecordTabTest, TheStatusBarCountsThePunchesTheGridDoesNotShow) {
    TFrmMain& w = open();
    w.ribbon()->setCurrentTab(3);
    auto* status = child<QLabel>("SB_Panel0");
    ASSERT_NE(status, nullptr);
    {
        // A second, separately named connection writes the hidden punches; it is closed before the
        // query so the window's own connection reads them.
        mirelo::store::OpenResult r =
            mirelo::store::Database::open(mirelo::store::defaultConnectionString(m_dir), "hidden");
        ASSERT_TRUE(r.ok());
        QSqlQuery q(r.db);
        const QString punch = "insert into Checkinout (Userid, CheckTime, CheckType, "
                              "Sensorid, WorkType, AttFlag) values (?, ?, ?, ?, 0, 1)";
        // An employee not in the register (twice), a terminal not registered, a status beyond
        // the list; the last one outside the range.
        for (const QVariantList& p : {QVariantList{"999", "2024-03-05 09:00:00", "I", "3"},
                                      QVariantList{"999", "2024-03-05 09:01:00", "I", "3"},
                                      QVariantList{"56", "2024-03-05 09:02:00", "I", "4"},
                                      QVariantList{"56", "2024-03-05 09:03:00", "16", "3"},
                                      QVariantList{"999", "2024-03-06 00:00:00", "I", "3"}})
            ASSERT_TRUE(mirelo::store::execSql(q, punch, p));
    }
    mirelo::store::Database::close("hidden");
    query(kDay, kDay);
    // Four of the five punches fall in the range; the fifth is on the 6th. Two are by unknown
    // employee 999, one comes from unregistered terminal 4 and one has status 16.
    mirelo::records::HiddenRecords expected;
    expected.total = 4;
    expected.unknownEmployee = 2;
    expected.unknownTerminal = 1;
    expected.unknownStatus = 1;
    const QString text = mirelo::records::hiddenRecordsText(expected);
    // The text is compared by waiting, so the status bar may fill in after the query returns.
    EXPECT_TRUE(waitFor([&] { return status->text() == text; })) << status->text().toStdString();
    // The hidden punches change only the status text; the grid still shows the three seeded ones.
    EXPECT_EQ(m_tab->model()->rowCount(), 3);
}

// The 3000 extra punches start at noon on the 6th, inside the two-day range, giving 3003 rows in
// all.
TEST_F(RecordTabTest, LargeRangeIsReadAsTheGridScrolls) {
    open(3000);
    query(kDay, kDay.addDays(1));
    RecordGridModel* m = m_tab->model();
    // The grid holds fewer than 1000 rows right after the query; the rest are read only as more is
    // fetched.
    EXPECT_LT(m->rowCount(), 1000);
    EXPECT_TRUE(m->canFetchMore());
    while (m->canFetchMore())
        m->fetchMore();
    EXPECT_EQ(m->rowCount(), 3003);
}

TEST_F(RecordTabTest, TextFormatAloneUsesSeparatorFieldsAndLengthsTakeDigitsOnly) {
    open();
    auto* format = child<QComboBox>("E_Format");
    auto* space = child<QComboBox>("E_Space");
    auto* slength = child<QLineEdit>("E_SLength");
    auto* ulength = child<QLineEdit>("E_ULength");
    // The third format is Excel; only the first one leaves the separator and length fields
    // enabled.
    EXPECT_EQ(format->itemText(2), QStringLiteral("Excel 文件(*.xlsx)"));
    EXPECT_TRUE(space->isEnabled());
    for (int i : {1, 2}) {
        format->setCurrentIndex(i);
        EXPECT_FALSE(space->isEnabled()) << i;
        EXPECT_FALSE(slength->isEnabled()) << i;
    }
    format->setCurrentIndex(0);
    EXPECT_TRUE(space->isEnabled());
    EXPECT_TRUE(slength->isEnabled());

    for (QLineEdit* e : {ulength, slength}) {
        ASSERT_NE(e->validator(), nullptr);
        // A letter, a trailing sign, a space and a leading plus are each rejected outright.
        for (const char* typed : {"a", "1-", " ", "+1"}) {
            QString s = QString::fromLatin1(typed);
            int pos = int(s.size());
            EXPECT_EQ(e->validator()->validate(s, pos), QValidator::Invalid) << typed;
        }
        QString digits = QStringLiteral("12");
        int pos = 2;
        EXPECT_EQ(e->validator()->validate(digits, pos), QValidator::Acceptable);
    }
    // This is the default field selection; NoFieldOrCancelledDialogWritesNothing restores the same
    // value.
    EXPECT_EQ(child<mirelo::ui::RibbonCheckList>("E_Field")->checkedBits(), 45u);
}

TEST_F(RecordTabTest, ExportWritesTheQueryOrderAndTellsWhereAfterAskingAboutAnExistingFile) {
    open();
    query(kDay, kDay);
    child<QComboBox>("E_Format")->setCurrentIndex(1);

    // The name gets the format's extension, exactly spelled.
    m_chosen = m_dir + "out.CSV";
    const QString path = m_dir + "out.csv";
    exportAndWait();
    ASSERT_EQ(m_filters.size(), 1);
    EXPECT_EQ(m_filters[0], mirelo::records::saveDialogFilter(mirelo::records::ExportFormat::Csv));
    // The file did not exist yet, so no overwrite question was asked.
    EXPECT_TRUE(m_prompter.confirmations.empty());
    ASSERT_TRUE(m_results.back().ok()) << m_results.back().error.toStdString();
    // The three in-range punches were written.
    EXPECT_EQ(m_results.back().rowsWritten, 3);
    // Download order (the grid's sorting does not apply); UTF-8 CSV with its mark.
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBF"
                                        "编号,日期/时间,机器号,状态\r\n"
                                        "000056,2024-03-05 08:00:00,3,I\r\n"
                                        "456789,2024-03-05 12:30:00,3,O\r\n"
                                        "000007,2024-03-05 00:00:00,3,O\r\n"));
    ASSERT_FALSE(m_prompter.informations.isEmpty());
    // The closing information names the written file with native separators.
    EXPECT_EQ(m_prompter.informations.last(),
              mirelo::records::exportDoneText(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(child<QPushButton>("SP_Stop")->isEnabled());
    EXPECT_TRUE(m_window->ribbon()->isEnabled());
    // After the export, Stop is off again, the ribbon is back, the worker is idle and the progress
    // bar stands at 3 of 3.
    EXPECT_FALSE(m_window->worker().running());
    EXPECT_EQ(child<QProgressBar>("PB_")->maximum(), 3);
    EXPECT_EQ(child<QProgressBar>("PB_")->value(), 3);

    // The file exists now: Cancel leaves it as it is, OK replaces it.
    QFile::resize(path, 10);
    // The scripted answer false is Cancel to the overwrite question.
    m_prompter.answers = {false};
    const int shown = int(m_prompter.informations.size());
    child<QToolButton>("S_Export")->click();
    ASSERT_EQ(m_prompter.confirmations.size(), 1u);
    EXPECT_EQ(m_prompter.confirmations[0].text, mirelo::records::fileExistQuestion("out.csv"));
    // The question names the file alone, set off by a quote and a space on each side.
    EXPECT_TRUE(m_prompter.confirmations[0].text.contains("\" out.csv \""));
    EXPECT_EQ(QFileInfo(path).size(), 10);
    // After Cancel the file is untouched and no further information is shown.
    EXPECT_EQ(m_prompter.informations.size(), shown);

    m_prompter.answers = {true};
    exportAndWait();
    // The replaced file holds the header plus three records: four CRLF line ends.
    EXPECT_EQ(readAll(path).count("\r\n"), 4);
}

TEST_F(RecordTabTest, NoFieldOrCancelledDialogWritesNothing) {
    open();
    query(kDay, kDay);
    auto* fields = child<mirelo::ui::RibbonCheckList>("E_Field");
    // With no field checked, export stops at a message before any save dialog opens.
    fields->setCheckedBits(0);
    child<QToolButton>("S_Export")->click();
    EXPECT_EQ(m_prompter.informations, QStringList({"请选择导出的字段！"}));
    EXPECT_TRUE(m_filters.isEmpty());

    fields->setCheckedBits(45);
    // An empty name is the cancelled dialog. The filter was still asked for, but no export starts
    // and no second information appears.
    m_chosen.clear();
    child<QToolButton>("S_Export")->click();
    EXPECT_EQ(m_filters.size(), 1);
    EXPECT_FALSE(m_tab->exporting());
    EXPECT_FALSE(m_window->worker().running());
    EXPECT_EQ(m_prompter.informations.size(), 1);
}

TEST_F(RecordTabTest, StoppedExportKeepsWhatWasWrittenAndStillTellsWhere) {
    TFrmMain& w = open();
    query(kDay, kDay);
    child<QComboBox>("E_Format")->setCurrentIndex(1);
    m_chosen = m_dir + "stopped.csv";

    // Hold the worker so the stop lands before the first record.
    std::promise<void> release;
    // The blocking job occupies the worker, so the export queues behind it and is still pending
    // when Stop is pressed.
    std::shared_future<void> released = release.get_future().share();
    w.worker().post([released](mirelo::ops::OperationContext&) { released.wait(); });
    // Busy: the button waits; the handler itself is what the test drives.
    EXPECT_TRUE(waitFor([&] { return !child<QToolButton>("S_Export")->isEnabled(); }));
    // The handler is called directly because the button is disabled while the worker is busy.
    m_tab->S_ExportClick();
    auto* stop = child<QPushButton>("SP_Stop");
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(w.worker().running());
    EXPECT_FALSE(w.ribbon()->isEnabled());
    // The terminal list's menu would start jobs that wait behind the export.
    EXPECT_FALSE(child<QWidget>("cxListView1")->isEnabled());
    EXPECT_FALSE(child<QWidget>("cxTreeView2")->isEnabled());
    EXPECT_FALSE(child<QToolButton>("S_Export")->isEnabled());
    stop->click(); // Msg109, answered OK
    // The block lifts only after the stop, so the export sees the stop before its first record.
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return !m_results.empty(); }));

    // A stopped export still counts as ok. It wrote the header but no records, and it still
    // reports the file's location.
    EXPECT_TRUE(m_results[0].stopped);
    EXPECT_TRUE(m_results[0].ok());
    EXPECT_EQ(m_results[0].rowsWritten, 0);
    EXPECT_EQ(readAll(m_dir + "stopped.csv"), QByteArray("\xEF\xBB\xBF"
                                                         "编号,日期/时间,机器号,状态\r\n"));
    EXPECT_EQ(m_prompter.informations.last(),
              mirelo::records::exportDoneText(QDir::toNativeSeparators(m_dir + "stopped.csv")));
    EXPECT_FALSE(stop->isEnabled());
    // Once the export ends, every control it disabled is enabled again.
    EXPECT_TRUE(w.ribbon()->isEnabled());
    EXPECT_TRUE(child<QWidget>("cxListView1")->isEnabled());
    EXPECT_TRUE(child<QWidget>("cxTreeView2")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("S_Export")->isEnabled());
}

TEST_F(RecordTabTest, ExcelChoiceWritesAWorkbookEvenWhenNamedXls) {
    open();
    query(kDay, kDay);
    child<QComboBox>("E_Format")->setCurrentIndex(2);
    // The Excel choice replaces a ".xls" name with ".xlsx", so no .xls file is ever created.
    m_chosen = m_dir + "book.xls";
    exportAndWait();
    ASSERT_TRUE(m_results.back().ok()) << m_results.back().error.toStdString();
    EXPECT_FALSE(QFile::exists(m_dir + "book.xls"));
    // An .xlsx workbook is a ZIP archive, which begins with the bytes "PK".
    EXPECT_TRUE(readAll(m_dir + "book.xlsx").startsWith("PK"));
    EXPECT_EQ(m_prompter.informations.last(),
              mirelo::records::exportDoneText(QDir::toNativeSeparators(m_dir + "book.xlsx")));
}

TEST_F(RecordTabTest, UnwritableFileIsReportedInsteadOfSuccess) {
    open();
    query(kDay, kDay);
    // The folder does not exist, so the file cannot be created.
    m_chosen = m_dir + "no-such-folder/out.txt";
    exportAndWait();
    EXPECT_FALSE(m_results.back().ok());
    EXPECT_FALSE(m_prompter.informations.last().startsWith(QStringLiteral("记录已成功导出")));
    // The failure's own error text is what the user sees in place of the success message.
    EXPECT_EQ(m_prompter.informations.last(), m_results.back().error);
}

} // namespace
