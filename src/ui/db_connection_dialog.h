#pragma once
#include <QDialog>
#include <QFutureWatcher>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;

namespace mirelo::ui {

// The database connection dialog of S_DB: an SQLite database file, or a PostgreSQL server,
// port, database and user (the password stays in the user's ~/.pgpass). It only builds the
// connection string; saving it, reopening and the messages are applyNewConnection's and the
// window's business.
class TFrmDB : public QDialog {
    Q_OBJECT
public:
    // `current` presets the fields; a string this program cannot use (such as an old Access
    // one) presets an SQLite file at `defaultSqlitePath`.
    TFrmDB(const QString& current, const QString& defaultSqlitePath, QWidget* parent = nullptr);
    ~TFrmDB() override;

    // The string the fields describe now.
    QString connectionString() const;

    // Shows the dialog modally; the chosen string, or `current` when the operator cancels.
    static QString chooseConnection(QWidget* parent, const QString& current,
                                    const QString& defaultSqlitePath);

public slots:
    void S_TestClick();
    void S_BrowseClick();
    void S_OKClick();
    void RBClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showResult(const QString& text, bool good);
    // Why the SQLite file chosen cannot be used as it stands: it does not exist and the
    // operator has not asked for a new one. Empty otherwise.
    QString missingFile() const;

    QString m_options;    // connect options of the preset string, kept as they were
    int m_presetPort = 0; // the preset string's port; 0 when it left the port to the driver
    QRadioButton* m_rb1 = nullptr;
    QRadioButton* m_rb2 = nullptr;
    QGroupBox* m_fileBox = nullptr;
    QGroupBox* m_serverBox = nullptr;
    QLineEdit* m_file = nullptr;
    QCheckBox* m_newFile = nullptr; // CB_New: a file that does not exist is to be created
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_user = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_result = nullptr;
    QFutureWatcher<QString> m_testWatcher;
};

} // namespace mirelo::ui
