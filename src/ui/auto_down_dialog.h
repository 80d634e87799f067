#pragma once
#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace mirelo::ops {
class Prompter;
}
namespace mirelo::store {
struct TextKey;
}

namespace mirelo::ui {

// The schedule dialog: switches the scheduled record download on or off and keeps its times
// of day (at most five, in the order added) in the first BasePara row.
class TFrmAutoDown : public QDialog {
    Q_OBJECT
public:
    // `saved` runs after OK has written the row (the window computes the next download).
    TFrmAutoDown(const QSqlDatabase& db, ops::Prompter& prompter, std::function<void()> saved,
                 QWidget* parent = nullptr);

public slots:
    void CB1Click();
    void S_AddClick();
    void S_ClearClick();
    void S_OKClick();
    void S_ExitClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void inform(const store::TextKey& text);
    // Names the entries of the time list that are not times (the schedule skips them).
    void showInvalidTimes();

    QSqlDatabase m_db;
    ops::Prompter& m_prompter;
    std::function<void()> m_saved;
    bool m_shown = false;

    QCheckBox* m_cb1 = nullptr;
    QGroupBox* m_group = nullptr;
    QLineEdit* m_times = nullptr;
    QLabel* m_invalid = nullptr; // L_Invalid, hidden while every entry is a time
    QTimeEdit* m_time = nullptr;
};

} // namespace mirelo::ui
