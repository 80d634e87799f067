#pragma once
#include "personnel/employee.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace mirelo::ops {
class Prompter;
}
namespace mirelo::store {
class DataModule;
}

namespace mirelo::ui {

class CheckedDateEdit;
class DeptTreeCombo;

// What the employee dialog needs from the main window.
struct EditUserContext {
    store::DataModule* dm = nullptr;
    ops::Prompter* prompter = nullptr;
    int deviceType1 = 2;
    bool enable1N = false;
    QString templateDir;                          // ends in "/"
    int selectedDeptId = 0;                       // the department selected in the main tree
    std::function<QStringList()> tickedTerminals; // terminal numbers ticked in the list
    // The photo dialogs; a button without its dialog is disabled. Each gets the current photo
    // and returns the new one (a null image: unchanged).
    std::function<QImage(QWidget*, const QImage&)> pictureDialog; // from a file
    std::function<QImage(QWidget*)> cameraDialog;
};

// "增加/修改人员信息": adds or edits one employee.
class TFrmEditUser : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };

    // Edit mode works on `userid`.
    TFrmEditUser(const EditUserContext& ctx, Mode mode, const QString& userid = {},
                 QWidget* parent = nullptr);
    ~TFrmEditUser() override;

    Mode mode() const { return m_mode; }
    bool savedAny() const { return m_savedAny; }
    QString lastSavedUserid() const { return m_lastSaved; }

    // The photo shown in Img_P (the photo dialogs hand theirs back through it).
    void setPhoto(const QImage& image);
    bool hasPhoto() const { return !m_picture.isEmpty(); }

    // Enrollment writes a template file for the typed number: noted here, so that leaving an
    // unsaved new employee deletes exactly the files this dialog wrote.
    void noteTemplateWritten(int slot);
    // S_Enroll1Click / S_Enroll2Click: refuses a number that cannot be enrolled under;
    // true when enrollment may start.
    bool EnrollFinger(int slot);

public slots:
    void S_OKClick();
    void S_NewClick();
    void S_ExitClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    void FormShow();
    void applyDeviceType();
    void loadEmployee();
    void clearFields();
    personnel::Employee collect() const;
    void focusField(personnel::EmployeeField f);
    void L_bhExit();
    void L_khExit();
    void discardUnsavedTemplates();
    void showPicture();
    void refreshFingerBoxes();

    EditUserContext m_ctx;
    Mode m_mode;
    QString m_userid;
    bool m_shownOnce = false;
    bool m_savedAny = false;
    bool m_checking = false;
    QString m_lastSaved;
    personnel::EnrollmentFiles m_enrolled;
    int m_storedGroupid = 1; // edit mode: kept when the stored group is not in the list
    QByteArray m_picture;

    QTabWidget* m_pages = nullptr;
    QWidget* m_tab1 = nullptr;
    QWidget* m_tab2 = nullptr;
    QWidget* m_tab3 = nullptr;
    QLineEdit* L_bh = nullptr;
    QLineEdit* L_kh = nullptr;
    QLineEdit* L_xm = nullptr;
    QLineEdit* L_mm = nullptr;
    QComboBox* L_xb = nullptr;
    QComboBox* L_zh = nullptr;
    QComboBox* L_yhlx = nullptr;
    QComboBox* L_bdfs = nullptr;
    DeptTreeCombo* U_Dept = nullptr;
    QLineEdit* L_sfzh = nullptr;
    QComboBox* L_mz = nullptr;
    CheckedDateEdit* L_csrq = nullptr;
    CheckedDateEdit* L_pyrq = nullptr;
    QComboBox* L_gzzw = nullptr;
    QComboBox* L_xl = nullptr;
    QComboBox* L_zy = nullptr;
    QComboBox* L_zzmm = nullptr;
    QLineEdit* L_lxdh = nullptr;
    QLineEdit* L_sj = nullptr;
    QLineEdit* L_jg = nullptr;
    QLineEdit* L_lxdz = nullptr;
    QLabel* Img_P = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label20 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QLabel* L_Info = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CB_Finger1 = nullptr;
    QCheckBox* CB_Finger2 = nullptr;
    QPushButton* S_Enroll1 = nullptr;
    QPushButton* S_Enroll2 = nullptr;
    QPushButton* S_OK = nullptr;
    QPushButton* S_Exit = nullptr;
    QPushButton* S_New = nullptr;
};

} // namespace mirelo::ui
