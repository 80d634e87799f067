/*
 * Checks the database connection dialog TFrmDB in three ways: a preset connection string comes
 * back unchanged when nothing is touched, edited fields produce a new string, and Test and OK
 * treat a missing SQLite file as an error unless a new file is asked for. Each test builds the
 * dialog from a preset string and the default file path. It finds child widgets by object name and
 * reads the result back through connectionString() or the result label.
 */
#include "store/database.h"
#include "support/test_support.h"
#include "ui/db_connection_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using mirelo::store::sameConnection;
using mirelo::ui::TFrmDB;

namespace {

// Default SQLite path given as the dialog's second argument; the Access case below expects this
// path to be offered when the preset cannot be kept.
const QString kDefaultFile = QStringLiteral("/opt/mirelo/Kadrix.db");

// Confirming the dialog without touching it gives back the connection it was opened with.
TEST(DbConnectionDialog, UntouchedFieldsDescribeThePresetConnection) {
    // Covers a missing port, an explicit port, an Options key, and lowercase keys with a braced
    // value that holds a semicolon; results are compared with sameConnection, not with string
    // equality.
    const QString presets[] = {
        QStringLiteral("Driver=QPSQL;Host=db;Database=att;User=clerk"), // port left to libpq
        QStringLiteral("Driver=QPSQL;Host=db;Port=5432;Database=att;User=clerk"),
        QStringLiteral("Driver=QPSQL;Host=db;Port=6543;Database=att;User=clerk;"
                       "Options=connect_timeout=3"),
        QStringLiteral("driver=qsqlite;database={/srv/a;b.db}"),
    };
    for (const QString& p : presets) {
        TFrmDB dlg(p, kDefaultFile);
        // On failure the message shows the preset and the string the dialog rebuilt from it.
        EXPECT_TRUE(sameConnection(dlg.connectionString(), p))
            << p.toStdString() << " -> " << dlg.connectionString().toStdString();
    }
}

TEST(DbConnectionDialog, EditedFieldsMakeTheNewString) {
    TFrmDB dlg(QStringLiteral("Driver=QPSQL;Host=db;Database=att;User=clerk"), kDefaultFile);
    // E_Port is the port spin box; the preset has no Port key, so setting 5433 makes Port=5433
    // appear between Host and Database in the expected string.
    auto* port = dlg.findChild<QSpinBox*>(QStringLiteral("E_Port"));
    ASSERT_NE(port, nullptr);
    port->setValue(5433);
    EXPECT_EQ(dlg.connectionString(),
              QStringLiteral("Driver=QPSQL;Host=db;Port=5433;Database=att;User=clerk"));

    // An old Access string cannot be kept: the dialog offers the SQLite file beside the program.
    TFrmDB jet(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Kadrix.mdb"),
               kDefaultFile);
    // RB1 is expected checked for an unreadable preset, and the resulting string is the SQLite one
    // naming kDefaultFile.
    EXPECT_TRUE(jet.findChild<QRadioButton*>(QStringLiteral("RB1"))->isChecked());
    EXPECT_EQ(jet.connectionString(), QStringLiteral("Driver=QSQLITE;Database=") + kDefaultFile);
    // Switching to RB2 and filling host and database yields a QPSQL string; the host " db2 " comes
    // out as db2, and the port and user, left empty, are not written.
    jet.findChild<QRadioButton*>(QStringLiteral("RB2"))->setChecked(true);
    jet.findChild<QLineEdit*>(QStringLiteral("E_Host"))->setText(QStringLiteral(" db2 "));
    jet.findChild<QLineEdit*>(QStringLiteral("E_Database"))->setText(QStringLiteral("att"));
    EXPECT_EQ(jet.connectionString(), QStringLiteral("Driver=QPSQL;Host=db2;Database=att"));
}

// A file that does not exist fails the test and OK, unless the operator asks for a new one; the
// dialog itself creates nothing.
TEST(DbConnectionDialog, AMissingFileIsAnErrorUnlessANewOneIsAskedFor) {
    // A misspelled file name in a fresh temporary directory, so the file does not exist.
    const QString typo = mirelo::testing::makeTempDir() + QStringLiteral("Kadrx.db");
    TFrmDB dlg(QStringLiteral("Driver=QSQLITE;Database=") + typo, kDefaultFile);
    auto* result = dlg.findChild<QLabel*>(QStringLiteral("L_Result"));
    dlg.findChild<QPushButton*>(QStringLiteral("S_Test"))->click();
    // The failure text starts with the dialog's failure prefix and carries the reason "does not
    // exist".
    EXPECT_TRUE(result->text().startsWith(QStringLiteral("连接失败：")))
        << result->text().toStdString();
    EXPECT_TRUE(result->text().contains(QStringLiteral("does not exist")));
    // OK is refused while the file is missing, so the dialog is not accepted.
    dlg.findChild<QPushButton*>(QStringLiteral("S_OK"))->click();
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    // With CB_New ticked, Test reports that an empty database will be created after OK, and OK
    // accepts; the last check shows the dialog itself wrote no file.
    dlg.findChild<QCheckBox*>(QStringLiteral("CB_New"))->setChecked(true);
    dlg.findChild<QPushButton*>(QStringLiteral("S_Test"))->click();
    EXPECT_EQ(result->text(), QStringLiteral("文件不存在，确定后将新建一个空数据库。"));
    dlg.findChild<QPushButton*>(QStringLiteral("S_OK"))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(typo));
}

} // namespace
