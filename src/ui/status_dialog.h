#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QPushButton;
class QTableView;

namespace mirelo::ui {

class TFrmMain;

// The attendance status list: the Status table in a grid (codes and descriptions editable,
// written at once), S_Set sending the descriptions to every ticked terminal as a batch, and
// the hidden S_Get reading them back from the first ticked terminal. Closing it reloads the
// status cache, so the live grid and new records use the new codes and texts from then on.
class TFrmStatus : public QDialog {
    Q_OBJECT
public:
    explicit TFrmStatus(TFrmMain& window, QWidget* parent = nullptr);

    // The grid's descriptions by status number (what S_Set sends).
    std::array<QString, 16> descriptions() const;

signals:
    // The cache reload posted on close has run.
    void statusCacheReloaded();
    // S_Get has ended (successfully or not).
    void statusListRead();

public slots:
    void S_SetClick();
    void S_GetClick();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void FormClose();
    void batchEnded();

    TFrmMain& m_window;
    bool m_shown = false;
    bool m_closed = false;
    bool m_batchStarted = false;
    QTableView* m_grid = nullptr;
    QPushButton* m_set = nullptr;
    QPushButton* m_get = nullptr;
};

} // namespace mirelo::ui
