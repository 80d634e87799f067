#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirelo::ops {
class Prompter;
}

namespace mirelo::ui {

class HeldLink;

// The counts and firmware version of one terminal, read over the link the dialog holds open
// (see HeldLink) for as long as it is shown. S_Get reads again.
class TFrmUnitInfo : public QDialog {
    Q_OBJECT
public:
    // Takes `link` (opened) as its child; closing the dialog closes the link.
    TFrmUnitInfo(HeldLink* link, ops::Prompter& prompter, int deviceType1,
                 QWidget* parent = nullptr);

public slots:
    void S_GetClick();
    void S_ExitClick() { reject(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();

    HeldLink* m_link;
    ops::Prompter& m_prompter;
    int m_deviceType1;
    bool m_shown = false;
    QLabel* m_label[7] = {};
    QLineEdit* m_edit[7] = {};
    QPushButton* m_get = nullptr;
};

} // namespace mirelo::ui
