/*
 * Turns a connection string into the fields of an SQLite or PostgreSQL form, and the fields back
 * into a string. The constructor presets the fields and RBClick enables the chosen engine's group.
 * connectionString rebuilds the string, which the test and OK both parse again and check. A real
 * connection test runs on another thread through QtConcurrent; m_testWatcher reports its result on
 * the window's thread, and the destructor waits for it.
 */
#include "ui/db_connection_dialog.h"

#include "store/database.h"
#include "store/texts.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace mirelo::ui {

namespace {

constexpr int kDefaultPgPort = 5432;

QLabel* label(const char* name, const char* caption, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(260);
    return e;
}

} // namespace

// The signal connections are made before the radio buttons are checked, so checking RB1 further
// down already runs RBClick.
TFrmDB::TFrmDB(const QString& current, const QString& defaultSqlitePath, QWidget* parent)
    : QDialog(parent) {
    initDialog(this, QStringLiteral("TFrmDB"), QStringLiteral("设置数据库连接"));

    auto* kind = new QGroupBox(QStringLiteral("数据库类型"), this);
    kind->setObjectName(QStringLiteral("GroupBox1"));
    m_rb1 = new QRadioButton(QStringLiteral("SQLite 数据库文件"), kind);
    m_rb1->setObjectName(QStringLiteral("RB1"));
    m_rb2 = new QRadioButton(QStringLiteral("PostgreSQL 数据库服务器"), kind);
    m_rb2->setObjectName(QStringLiteral("RB2"));
    auto* kindRow = new QHBoxLayout(kind);
    kindRow->addWidget(m_rb1);
    kindRow->addWidget(m_rb2);
    kindRow->addStretch(1);

    m_fileBox = new QGroupBox(QStringLiteral("SQLite"), this);
    m_fileBox->setObjectName(QStringLiteral("GroupBox2"));
    m_file = edit("E_File", m_fileBox);
    auto* browse = new QPushButton(QStringLiteral("浏览..."), m_fileBox);
    browse->setObjectName(QStringLiteral("S_Browse"));
    m_newFile = new QCheckBox(QStringLiteral("新建数据库文件"), m_fileBox);
    m_newFile->setObjectName(QStringLiteral("CB_New"));
    auto* fileColumn = new QVBoxLayout(m_fileBox);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(label("Label1", "数据库文件：", m_fileBox));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    fileColumn->addLayout(fileRow);
    fileColumn->addWidget(m_newFile);

    m_serverBox = new QGroupBox(QStringLiteral("PostgreSQL"), this);
    m_serverBox->setObjectName(QStringLiteral("GroupBox3"));
    m_host = edit("E_Host", m_serverBox);
    m_port = new QSpinBox(m_serverBox);
    m_port->setObjectName(QStringLiteral("E_Port"));
    // The range starts at 1, so the field cannot hold 0; a preset without a port is remembered in
    // m_presetPort instead.
    m_port->setRange(1, 65535);
    m_port->setValue(kDefaultPgPort);
    m_database = edit("E_Database", m_serverBox);
    m_user = edit("E_User", m_serverBox);
    auto* grid = new QGridLayout(m_serverBox);
    grid->addWidget(label("Label2", "服务器：", m_serverBox), 0, 0);
    grid->addWidget(m_host, 0, 1);
    grid->addWidget(label("Label3", "端口：", m_serverBox), 1, 0);
    grid->addWidget(m_port, 1, 1, Qt::AlignLeft);
    grid->addWidget(label("Label4", "数据库：", m_serverBox), 2, 0);
    grid->addWidget(m_database, 2, 1);
    grid->addWidget(label("Label5", "用户名：", m_serverBox), 3, 0);
    grid->addWidget(m_user, 3, 1);
    auto* note = label("Label6", "密码不保存在程序中，请写入用户的 ~/.pgpass 文件。", m_serverBox);
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 2);

    m_test = new QPushButton(QStringLiteral("测试连接"), this);
    m_test->setObjectName(QStringLiteral("S_Test"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("L_Result"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addWidget(m_result, 1);

    const OkCancelRow row = makeOkCancelRow(this);

    auto* column = new QVBoxLayout(this);
    column->addWidget(kind);
    column->addWidget(m_fileBox);
    column->addWidget(m_serverBox);
    column->addLayout(testRow);
    column->addLayout(row.layout);

    // Only RB1 is connected: the two buttons exclude each other, so every switch between engines
    // toggles RB1 one way or the other.
    connect(m_rb1, &QRadioButton::toggled, this, &TFrmDB::RBClick);
    connect(browse, &QPushButton::clicked, this, &TFrmDB::S_BrowseClick);
    connect(m_test, &QPushButton::clicked, this, &TFrmDB::S_TestClick);
    connect(row.ok, &QPushButton::clicked, this, &TFrmDB::S_OKClick);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An empty result means the connection worked; otherwise the error text follows the failure
    // message.
    connect(&m_testWatcher, &QFutureWatcher<QString>::finished, this, [this] {
        m_test->setEnabled(true);
        const QString error = m_testWatcher.result();
        if (error.isEmpty())
            showResult(store::text(texts::FrmDB::TestOK), true);
        else
            showResult(store::text(texts::FrmDB::TestFail) + error, false);
    });

    // A PostgreSQL preset still puts the default path in the file field. A preset port of 0 leaves
    // the spin box at 5432.
    const store::ConnectionSettings s = store::parseConnectionString(current);
    if (s.usable() && s.engine == store::DbEngine::PostgreSQL) {
        m_rb2->setChecked(true);
        m_host->setText(s.host);
        m_presetPort = s.port;
        if (s.port > 0)
            m_port->setValue(s.port);
        m_database->setText(s.database);
        m_user->setText(s.user);
        m_options = s.options;
        m_file->setText(defaultSqlitePath);
    } else {
        // A usable SQLite preset keeps its path and options; an unusable string of either engine
        // falls back to the default file.
        m_rb1->setChecked(true);
        if (s.usable()) {
            m_file->setText(s.database);
            m_options = s.options;
        } else {
            m_file->setText(defaultSqlitePath);
        }
    }
    // Needed when RB2 was checked: RB1 stayed unchecked, so no toggled signal fired. It comes
    // before the message below because RBClick clears the result label.
    RBClick();
    // A blank preset gets no complaint; a non-blank one that is unusable shows why.
    if (!s.usable() && !current.trimmed().isEmpty())
        showResult(store::text(texts::FrmDB::CurrentUnusable) + s.error, false);
}

// Closing during a slow server test blocks until testConnection returns.
TFrmDB::~TFrmDB() {
    m_testWatcher.waitForFinished();
}

void TFrmDB::showEvent(QShowEvent* e) {
    ApplyLangToForm(this);
    QDialog::showEvent(e);
}

// Only the checked engine's fields are read, and the preset's options are carried over in both
// cases. Port example: a preset without a port gives m_presetPort 0, so a field still at 5432
// writes 0 and a field at 5433 writes 5433. A preset that named 5432 explicitly keeps 5432.
QString TFrmDB::connectionString() const {
    store::ConnectionSettings s;
    if (m_rb2->isChecked()) {
        s.engine = store::DbEngine::PostgreSQL;
        s.driver = QStringLiteral("QPSQL");
        s.host = m_host->text().trimmed();
        // A string that left the port to the driver keeps doing so while the field still
        // shows the driver's usual port, so confirming the dialog unchanged changes nothing.
        s.port = m_presetPort == 0 && m_port->value() == kDefaultPgPort ? 0 : m_port->value();
        s.database = m_database->text().trimmed();
        s.user = m_user->text().trimmed();
    } else {
        s.engine = store::DbEngine::SQLite;
        s.driver = QStringLiteral("QSQLITE");
        s.database = m_file->text().trimmed();
    }
    s.options = m_options;
    return store::buildConnectionString(s);
}

QString TFrmDB::chooseConnection(QWidget* parent, const QString& current,
                                 const QString& defaultSqlitePath) {
    // The string is read after exec returns, while the widgets still exist. Cancelling returns
    // `current` untouched, not a rebuilt string.
    TFrmDB dlg(current, defaultSqlitePath, parent);
    return dlg.exec() == QDialog::Accepted ? dlg.connectionString() : current;
}

// Clears the result label because an earlier test message may describe the other engine.
void TFrmDB::RBClick() {
    const bool file = m_rb1->isChecked();
    m_fileBox->setEnabled(file);
    m_serverBox->setEnabled(!file);
    m_result->clear();
}

void TFrmDB::S_BrowseClick() {
    const QString start = m_file->text().trimmed();
    // A file that does not exist yet is allowed: it becomes a new, empty database.
    const QString f = QFileDialog::getSaveFileName(this, store::text(texts::FrmDB::BrowseCaption),
                                                   start, store::text(texts::FrmDB::BrowseFilter),
                                                   nullptr, QFileDialog::DontConfirmOverwrite);
    if (f.isEmpty())
        return;
    // The field always gets an absolute path. The check box is only ever switched on here, never
    // off, so picking an existing file later leaves it on.
    m_file->setText(QFileInfo(f).absoluteFilePath());
    // A name typed into the file chooser that does not exist yet asks for a new database.
    if (!QFileInfo::exists(f))
        m_newFile->setChecked(true);
}

// Checks the string connectionString builds, so it sees the same trimmed path the test and OK use.
// A server, or a file the operator asked to create, is never reported missing.
QString TFrmDB::missingFile() const {
    if (m_rb2->isChecked() || m_newFile->isChecked())
        return {};
    return store::missingDatabaseFile(connectionString(), QString());
}

void TFrmDB::S_TestClick() {
    if (m_testWatcher.isRunning())
        return;
    const QString conn = connectionString();
    const store::ConnectionSettings s = store::parseConnectionString(conn);
    if (!s.usable()) {
        showResult(store::text(texts::FrmDB::TestFail) + s.error, false);
        return;
    }
    // Opening a file that does not exist would create it: the test says so instead.
    if (const QString missing = missingFile(); !missing.isEmpty()) {
        showResult(store::text(texts::FrmDB::TestFail) + missing, false);
        return;
    }
    // No connection is tried for a requested new file that does not exist yet, so testing never
    // creates it; the notice is shown as good.
    if (s.engine == store::DbEngine::SQLite && m_newFile->isChecked() &&
        !QFileInfo::exists(s.database)) {
        showResult(store::text(texts::FrmDB::WillCreate), true);
        return;
    }
    // The job captures only the string, so the worker thread never touches widgets. The finished
    // handler turns the button back on.
    m_test->setEnabled(false);
    showResult(store::text(texts::FrmDB::Testing), true);
    // A server that does not answer takes a while; the dialog stays responsive meanwhile.
    m_testWatcher.setFuture(QtConcurrent::run([conn] { return store::testConnection(conn); }));
}

// Runs the same parse and missing-file checks as the test, showing the bare reason without the
// failure prefix. It never connects, so a server that does not answer can still be accepted.
void TFrmDB::S_OKClick() {
    const store::ConnectionSettings s = store::parseConnectionString(connectionString());
    if (!s.usable()) {
        showResult(s.error, false);
        return;
    }
    if (const QString missing = missingFile(); !missing.isEmpty()) {
        showResult(missing, false);
        return;
    }
    accept();
}

void TFrmDB::showResult(const QString& t, bool good) {
    m_result->setStyleSheet(good ? QString() : QStringLiteral("color: #c00000;"));
    m_result->setText(t);
}

} // namespace mirelo::ui
