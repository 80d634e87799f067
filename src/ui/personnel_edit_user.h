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

    // The photo shown in the photo frame (the photo dialogs hand theirs back through it).
    void setPhoto(const QImage& image);
    bool hasPhoto() const { return !m_picture.isEmpty(); }

    // Enrollment writes a template file for the typed number: noted here, so that leaving an
    // unsaved new employee deletes exactly the files this dialog wrote.
    void noteTemplateWritten(int slot);
    // A finger's enroll button: refuses a number that cannot be enrolled under; true when
    // enrollment may start.
    bool EnrollFinger(int slot);

public slots:
    void S_OKClick();
    void S_NewClick();
    void S_ExitClick();
    void loadPhotoFromFile();
    void takePhoto();
    void clearPhoto();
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
    void useridFieldLeft();
    void cardFieldLeft();
    void discardUnsavedTemplates();
    void showPicture();
    void refreshFingerBoxes();

    EditUserContext m_ctx;
    Mode m_mode;
    QString m_userid;
    bool m_shownOnce = false;
    bool m_savedAny = false;
    bool m_checking = false;
    personnel::EnrollmentFiles m_enrolled;
    int m_storedGroupid = 1; // edit mode: kept when the stored group is not in the list
    QByteArray m_picture;

    QTabWidget* m_pages = nullptr;
    QWidget* m_tab1 = nullptr;
    QWidget* m_tab2 = nullptr;
    QWidget* m_tab3 = nullptr;
    QLineEdit* m_useridEdit = nullptr;
    QLineEdit* m_cardEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QComboBox* m_sexBox = nullptr;
    QComboBox* m_groupNumberBox = nullptr;
    QComboBox* m_userTypeBox = nullptr;
    QComboBox* m_verifyModeBox = nullptr;
    DeptTreeCombo* m_deptPicker = nullptr;
    QLineEdit* m_identityNumberEdit = nullptr;
    QComboBox* m_ethnicityBox = nullptr;
    CheckedDateEdit* m_birthdayEdit = nullptr;
    CheckedDateEdit* m_employDateEdit = nullptr;
    QComboBox* m_dutyBox = nullptr;
    QComboBox* m_educationBox = nullptr;
    QComboBox* m_majorBox = nullptr;
    QComboBox* m_politicsBox = nullptr;
    QLineEdit* m_telephoneEdit = nullptr;
    QLineEdit* m_mobileEdit = nullptr;
    QLineEdit* m_nativePlaceEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLabel* m_photoLabel = nullptr;
    QLabel* m_cardLabel = nullptr;
    QLabel* m_groupNumberLabel = nullptr;
    QToolButton* m_photoFromFile = nullptr;
    QToolButton* m_photoFromCamera = nullptr;
    QToolButton* m_clearPhoto = nullptr;
    QLabel* m_scannerHint = nullptr;
    QGroupBox* m_fingerBox = nullptr;
    QCheckBox* CB_Finger1 = nullptr;
    QCheckBox* CB_Finger2 = nullptr;
    QPushButton* S_Enroll1 = nullptr;
    QPushButton* S_Enroll2 = nullptr;
    QPushButton* S_OK = nullptr;
    QPushButton* S_Exit = nullptr;
    QPushButton* S_New = nullptr;
};

} // namespace mirelo::ui
