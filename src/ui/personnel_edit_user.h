#pragma once
#include "personnel/employee.h"
#include "personnel/enrollment.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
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
class ScannerHost;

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
    // The desk scanner; without one the enrollment page says none is connected. Its worker
    // reports the matching table's loading to the window's status and progress bars.
    ScannerHost* scanner = nullptr;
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
    // A finger was enrolled (the grid's fingerprint columns may have changed).
    bool enrolledAny() const { return m_enrolledAny; }

    // The photo shown in the photo frame (the photo dialogs hand theirs back through it).
    void setPhoto(const QImage& image);
    bool hasPhoto() const { return !m_picture.isEmpty(); }

    // Enrollment writes a template file for the typed number: noted here, so that leaving an
    // unsaved new employee deletes exactly the files this dialog wrote.
    void noteTemplateWritten(int slot);
    // A finger's enroll button: refuses a number that cannot be enrolled under; true when the
    // enrollment started (on the scanner's worker; the page and the save button stay disabled
    // until it ends).
    bool EnrollFinger(int slot);
    // The scanner was found and opened when the dialog was shown.
    bool scannerOpen() const { return m_scannerOpen; }
    // An enrollment is waiting for a finger.
    bool enrolling() const { return m_enrollJob != 0; }

public slots:
    void S_OKClick();
    void S_NewClick();
    void S_ExitClick();
    void loadPhotoFromFile();
    void takePhoto();
    void clearPhoto();
    void reject() override;
    void done(int r) override;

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
    void OpenScanner();
    void scannerOpened(const personnel::OpenResult& r);
    void loadMatchTable();
    void enrollEnded(const personnel::EnrollResult& r, int slot, const QString& failure);
    void showEnrollInfo(const QString& text, int tone);
    void showEnrollImage(int press, const QByteArray& bmp);
    // FormClose: ends the waits of an enrollment and of the table's loading, closes the scanner.
    void closeScanner();

    EditUserContext m_ctx;
    Mode m_mode;
    QString m_userid;
    bool m_shownOnce = false;
    bool m_savedAny = false;
    bool m_enrolledAny = false;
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
    QFrame* m_fingerPanel = nullptr; // P_Finger
    QLabel* m_firstImage = nullptr;  // Image2
    QLabel* m_secondImage = nullptr; // Image3
    bool m_scannerOpen = false;
    bool m_scannerPosted = false; // the open went to the scanner's worker; a close follows it
    int m_enrollJob = 0;
    // The enrollment-running flag and that of the table's loading, read by their jobs.
    std::shared_ptr<std::atomic<bool>> m_enrolling = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_loading = std::make_shared<std::atomic<bool>>(false);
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
