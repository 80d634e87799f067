/*
 * Adds or edits one employee: the basic data, a photo, and fingerprint enrollment at the desk
 * scanner. The constructor builds the widgets, and the first showing runs FormShow, which adapts
 * the form to the device type, opens the scanner on the scanner's worker, reloads the language
 * lists, and then either clears the form for Add or loads the employee for Edit. Opening the
 * scanner, enrolling and loading the match table all run on that worker; m_enrolling and m_loading
 * are shared flags that closeScanner clears to stop them, and results return through scannerOpened
 * and enrollEnded. Template files written for a new employee who is not yet saved are tracked in
 * m_enrolled and deleted when the dialog is rejected. S_OKClick saves through addEmployee or
 * updateEmployee; after an add, the dialog switches to Edit mode and can start a new entry.
 */
#include "ui/personnel_edit_user.h"

#include "ops/prompter.h"
#include "personnel/dept_tree.h"
#include "store/data_module.h"
#include "store/lang_text.h"
#include "store/texts.h"
#include "ui/lang_apply.h"
#include "ui/personnel_views.h"
#include "ui/scanner_host.h"
#include "ui/window_job.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirelo::ui {

namespace {

// The language section used by lang() for this dialog's list texts.
const QString kSection = QStringLiteral("FrmEditUser");

// Reads the text stored under key in this dialog's section and passes def along as the default.
QString lang(const QString& key, const QString& def) {
    return store::ReadLangText(kSection, key, def);
}

// Copies a combo's entries in order so they can be joined into a default text.
QStringList comboItems(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Replaces a combo's entries; an editable combo gets its typed text back afterwards, so replacing
// its list does not wipe what the user entered.
void setItems(QComboBox* c, const QStringList& items) {
    const QString text = c->currentText();
    c->clear();
    c->addItems(items);
    if (c->isEditable())
        c->setEditText(text);
}

// An editable combo that starts with no selection and an empty text; the length limit applies to
// its line edit.
QComboBox* freeTextCombo(QWidget* parent, const char* name, const QStringList& items,
                         int maxLength) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    c->lineEdit()->setMaxLength(maxLength);
    return c;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// An exact match selects that entry; otherwise an editable combo shows the text as typed, and a
// non-editable combo keeps its current entry.
void setComboText(QComboBox* c, const QString& text) {
    const int i = c->findText(text);
    if (i >= 0)
        c->setCurrentIndex(i);
    else if (c->isEditable())
        c->setEditText(text);
}

} // namespace

TFrmEditUser::TFrmEditUser(const EditUserContext& ctx, Mode mode, const QString& userid,
                           QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_mode(mode), m_userid(userid) {
    setObjectName(QStringLiteral("TFrmEditUser"));
    setProperty("langSection", kSection);
    setWindowTitle(QStringLiteral("增加/修改人员信息"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildUi();
    // The department picker lists the departments as stored.
    if (m_ctx.dm)
        m_deptPicker->setTree(
            personnel::BuildDeptPicker(m_ctx.dm->db(), personnel::rootDeptName()));
}

TFrmEditUser::~TFrmEditUser() {
    // Closing here covers a dialog destroyed without done(); closeScanner posts nothing when no
    // open was posted.
    closeScanner();
}

void TFrmEditUser::buildUi() {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    // ---- TabSheet1: the basic data ----
    m_tab1 = new QWidget(m_pages);
    m_tab1->setObjectName(QStringLiteral("TabSheet1"));
    m_useridEdit = lineEdit(m_tab1, "L_bh", 8);
    m_cardEdit = lineEdit(m_tab1, "L_kh", 20);
    m_nameEdit = lineEdit(m_tab1, "L_xm", 50);
    m_passwordEdit = lineEdit(m_tab1, "L_mm", 15);
    m_sexBox =
        freeTextCombo(m_tab1, "L_xb", {QString(), QStringLiteral("男"), QStringLiteral("女")}, 10);
    m_groupNumberBox = new QComboBox(m_tab1);
    m_groupNumberBox->setObjectName(QStringLiteral("L_zh"));
    // The entries are 0 to 16, so an entry's index equals its group number; loadEmployee and
    // collect rely on this.
    for (int i = 0; i <= 16; ++i)
        m_groupNumberBox->addItem(QString::number(i));
    m_userTypeBox = new QComboBox(m_tab1);
    m_userTypeBox->setObjectName(QStringLiteral("L_yhlx"));
    m_userTypeBox->addItems({QStringLiteral("普通用户"), QStringLiteral("管理员")});
    m_verifyModeBox = new QComboBox(m_tab1);
    m_verifyModeBox->setObjectName(QStringLiteral("L_bdfs"));
    m_verifyModeBox->addItems(personnel::defaultVerifyModeItems());
    m_deptPicker = new DeptTreeCombo(m_tab1);
    m_deptPicker->setObjectName(QStringLiteral("U_Dept"));
    m_identityNumberEdit = lineEdit(m_tab1, "L_sfzh", 50);
    m_ethnicityBox = freeTextCombo(m_tab1, "L_mz", {}, 50);
    m_birthdayEdit = new CheckedDateEdit(m_tab1);
    m_birthdayEdit->setObjectName(QStringLiteral("L_csrq"));
    m_employDateEdit = new CheckedDateEdit(m_tab1);
    m_employDateEdit->setObjectName(QStringLiteral("L_pyrq"));
    m_dutyBox = freeTextCombo(m_tab1, "L_gzzw", {}, 50);
    m_educationBox = freeTextCombo(m_tab1, "L_xl", {}, 50);
    m_majorBox = freeTextCombo(m_tab1, "L_zy", {}, 50);
    m_politicsBox = freeTextCombo(m_tab1, "L_zzmm",
                                  {QString(), QStringLiteral("团员"), QStringLiteral("党员")}, 50);
    m_telephoneEdit = lineEdit(m_tab1, "L_lxdh", 50);
    m_mobileEdit = lineEdit(m_tab1, "L_sj", 50);
    m_nativePlaceEdit = lineEdit(m_tab1, "L_jg", 50);
    m_addressEdit = lineEdit(m_tab1, "L_lxdz", 150);

    // One row of the basic-data grid: the label's object name, its caption, and the editor that
    // the label is a buddy for.
    struct Field {
        const char* label;
        const char* caption;
        QWidget* editor;
    };
    const Field fields[] = {
        {"Label1", "编号:", m_useridEdit},
        {"Label7", "卡号:", m_cardEdit},
        {"Label2", "姓名:", m_nameEdit},
        {"Label3", "考勤密码:", m_passwordEdit},
        {"Label4", "性别:", m_sexBox},
        {"Label20", "组号:", m_groupNumberBox},
        {"Label5", "用户类型:", m_userTypeBox},
        {"Label6", "比对方式:", m_verifyModeBox},
        {"Label8", "部门:", m_deptPicker},
        {"Label9", "身份证号:", m_identityNumberEdit},
        {"Label10", "民族:", m_ethnicityBox},
        {"Label11", "出生日期:", m_birthdayEdit},
        {"Label12", "聘用日期:", m_employDateEdit},
        {"Label13", "工作职务:", m_dutyBox},
        {"Label14", "学历:", m_educationBox},
        {"Label15", "专业:", m_majorBox},
        {"Label16", "政治面貌:", m_politicsBox},
        {"Label17", "联系电话:", m_telephoneEdit},
        {"Label18", "手机:", m_mobileEdit},
        {"Label19", "籍贯:", m_nativePlaceEdit},
        {"Label21", "联系地址:", m_addressEdit},
    };
    auto* grid = new QGridLayout(m_tab1);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const int n = int(std::size(fields));
    for (int i = 0; i < n; ++i) {
        auto* label = new QLabel(QString::fromUtf8(fields[i].caption), m_tab1);
        label->setObjectName(QString::fromLatin1(fields[i].label));
        label->setBuddy(fields[i].editor);
        // The card and group labels are kept in members so that applyDeviceType can disable them
        // along with their editors.
        if (label->objectName() == QLatin1String("Label7"))
            m_cardLabel = label;
        if (label->objectName() == QLatin1String("Label20"))
            m_groupNumberLabel = label;
        fields[i].editor->setMinimumWidth(150);
        const bool last = i == n - 1; // the address takes the whole row
        // Two fields per row: i=0 goes to row 0, column 0; i=1 to row 0, column 2; i=2 to row 1,
        // column 0. The last field, i=20, lands on row 10, column 0, and its editor spans columns
        // 1 to 3.
        const int row = i / 2;
        const int col = last ? 0 : (i % 2) * 2;
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(fields[i].editor, row, col + 1, 1, last ? 3 : 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The photo frame and its buttons.
    m_photoLabel = new QLabel(m_tab1);
    m_photoLabel->setObjectName(QStringLiteral("Img_P"));
    m_photoLabel->setFixedSize(104, 124);
    m_photoLabel->setFrameShape(QFrame::Box);
    m_photoLabel->setAlignment(Qt::AlignCenter);
    m_photoLabel->setStyleSheet(QStringLiteral("background: #f4f4f4"));
    auto photoButton = [&](const char* name, const char* text, const char* tip) {
        auto* b = new QToolButton(m_tab1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(tip));
        b->setMinimumWidth(30);
        return b;
    };
    m_photoFromFile = photoButton("SpeedButton1", "图", "从文件载入照片");
    m_photoFromCamera = photoButton("SpeedButton2", "摄", "拍摄照片");
    m_clearPhoto = photoButton("SpeedButton3", "清", "清除照片");
    // Each button is enabled only when the context supplies the matching dialog function.
    m_photoFromFile->setEnabled(bool(m_ctx.pictureDialog));
    m_photoFromCamera->setEnabled(bool(m_ctx.cameraDialog));
    connect(m_photoFromFile, &QToolButton::clicked, this, &TFrmEditUser::loadPhotoFromFile);
    connect(m_photoFromCamera, &QToolButton::clicked, this, &TFrmEditUser::takePhoto);
    connect(m_clearPhoto, &QToolButton::clicked, this, &TFrmEditUser::clearPhoto);
    auto* photoButtons = new QHBoxLayout;
    photoButtons->setSpacing(4);
    photoButtons->addWidget(m_photoFromFile);
    photoButtons->addWidget(m_photoFromCamera);
    photoButtons->addWidget(m_clearPhoto);
    auto* photo = new QVBoxLayout;
    photo->addWidget(m_photoLabel, 0, Qt::AlignHCenter);
    photo->addLayout(photoButtons);
    photo->addStretch(1);
    // The photo column occupies column 4, rows 0 to 5, to the right of the field grid.
    grid->addLayout(photo, 0, 4, 6, 1, Qt::AlignTop);
    m_pages->addTab(m_tab1, QStringLiteral("基本资料"));

    // ---- TabSheet2: kept for its caption key; never shown ----
    m_tab2 = new QWidget(m_pages);
    m_tab2->setObjectName(QStringLiteral("TabSheet2"));
    m_pages->addTab(m_tab2, QStringLiteral("其它资料"));
    // Tab index 1 is the second sheet, added just above; it stays hidden.
    m_pages->setTabVisible(1, false);

    // ---- TabSheet3: fingerprint enrollment at the desk scanner ----
    m_tab3 = new QWidget(m_pages);
    m_tab3->setObjectName(QStringLiteral("TabSheet3"));
    m_scannerHint = new QLabel(QStringLiteral("指纹仪连接提示"), m_tab3);
    m_scannerHint->setObjectName(QStringLiteral("L_Info"));
    m_fingerBox = new QGroupBox(QStringLiteral("指纹登记情况"), m_tab3);
    m_fingerBox->setObjectName(QStringLiteral("GroupBox2"));
    CB_Finger1 = new QCheckBox(QStringLiteral("第一枚指纹"), m_fingerBox);
    CB_Finger1->setObjectName(QStringLiteral("CB_Finger1"));
    CB_Finger2 = new QCheckBox(QStringLiteral("第二枚指纹"), m_fingerBox);
    CB_Finger2->setObjectName(QStringLiteral("CB_Finger2"));
    for (QCheckBox* cb : {CB_Finger1, CB_Finger2}) {
        cb->setAttribute(Qt::WA_TransparentForMouseEvents); // shows, never edits
        cb->setFocusPolicy(Qt::NoFocus);
    }
    S_Enroll1 = new QPushButton(QStringLiteral("登记"), m_fingerBox);
    S_Enroll1->setObjectName(QStringLiteral("S_Enroll1"));
    S_Enroll2 = new QPushButton(QStringLiteral("登记"), m_fingerBox);
    S_Enroll2->setObjectName(QStringLiteral("S_Enroll2"));
    // Slot 0 is the first finger and slot 1 the second; the slot selects both the template file
    // and the tick box.
    connect(S_Enroll1, &QPushButton::clicked, this, [this] { EnrollFinger(0); });
    connect(S_Enroll2, &QPushButton::clicked, this, [this] { EnrollFinger(1); });
    auto* enrollGrid = new QGridLayout(m_fingerBox);
    enrollGrid->addWidget(CB_Finger1, 0, 0);
    enrollGrid->addWidget(S_Enroll1, 0, 1);
    enrollGrid->addWidget(CB_Finger2, 1, 0);
    enrollGrid->addWidget(S_Enroll2, 1, 1);
    // Returns the framed panel and stores its image label through the out parameter, which
    // showEnrollImage later fills.
    auto fingerPanel = [&](const char* panel, const char* image, QLabel** label) {
        auto* p = new QFrame(m_tab3);
        p->setObjectName(QString::fromLatin1(panel));
        p->setFrameShape(QFrame::StyledPanel);
        p->setFixedSize(160, 190);
        auto* img = new QLabel(p);
        img->setObjectName(QString::fromLatin1(image));
        img->setAlignment(Qt::AlignCenter);
        auto* l = new QVBoxLayout(p);
        l->addWidget(img);
        *label = img;
        return p;
    };
    auto* images = new QHBoxLayout;
    // This panel's native window handle is what OpenScanner passes to the scanner library on
    // Windows.
    m_fingerPanel = fingerPanel("P_Finger", "Image2", &m_firstImage);
    images->addWidget(m_fingerPanel);
    images->addWidget(fingerPanel("Panel2", "Image3", &m_secondImage));
    images->addStretch(1);
    auto* tab3 = new QVBoxLayout(m_tab3);
    tab3->addWidget(m_scannerHint);
    tab3->addWidget(m_fingerBox);
    tab3->addLayout(images);
    tab3->addStretch(1);
    m_pages->addTab(m_tab3, QStringLiteral("指纹登记"));

    // ---- buttons ----
    S_New = new QPushButton(QStringLiteral("新增人员(&A)"), this);
    S_New->setObjectName(QStringLiteral("S_New"));
    // Hidden and disabled; S_NewClick is reached only from S_OKClick after an added employee is
    // saved.
    S_New->setVisible(false);
    S_New->setEnabled(false);
    S_OK = new QPushButton(QStringLiteral("保存(&S)"), this);
    S_OK->setObjectName(QStringLiteral("S_OK"));
    S_Exit = new QPushButton(QStringLiteral("退出(&C)"), this);
    S_Exit->setObjectName(QStringLiteral("S_Exit"));
    connect(S_New, &QPushButton::clicked, this, &TFrmEditUser::S_NewClick);
    connect(S_OK, &QPushButton::clicked, this, &TFrmEditUser::S_OKClick);
    connect(S_Exit, &QPushButton::clicked, this, &TFrmEditUser::S_ExitClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(S_New);
    buttons->addStretch(1);
    buttons->addWidget(S_OK);
    buttons->addWidget(S_Exit);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_pages, 1);
    column->addLayout(buttons);

    // The dialog filters these two edits to check the number and card when focus leaves them.
    m_useridEdit->installEventFilter(this);
    m_cardEdit->installEventFilter(this);
}

// ---- showing ----

void TFrmEditUser::showEvent(QShowEvent* e) {
    // The language texts are applied on every showing; FormShow runs only on the first.
    ApplyLangToForm(this);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
    QDialog::showEvent(e);
}

void TFrmEditUser::applyDeviceType() {
    // The device type decides which fields are disabled, which verify-mode list is used and
    // whether the enrollment tab is shown.
    const personnel::VerifyModeRule rule = personnel::verifyModeRule(m_ctx.deviceType1);
    m_cardLabel->setEnabled(!rule.cardDisabled);
    m_cardEdit->setEnabled(!rule.cardDisabled);
    m_groupNumberLabel->setEnabled(!rule.groupDisabled);
    m_groupNumberBox->setEnabled(!rule.groupDisabled);
    // The verify-mode entries are replaced only when the rule names a key, with the default items
    // joined by CRLF as the fallback text.
    if (!rule.itemsKey.isEmpty())
        setItems(
            m_verifyModeBox,
            splitLangItems(lang(rule.itemsKey, personnel::defaultVerifyModeItems().join("\r\n"))));
    // Looked up with indexOf because the tab's position is not fixed in this method.
    m_pages->setTabVisible(m_pages->indexOf(m_tab3), !rule.enrollmentHidden);
}

void TFrmEditUser::FormShow() {
    applyDeviceType();

    // The finger box stays disabled until scannerOpened confirms that a device was opened.
    m_fingerBox->setEnabled(false);
    // Device type 3 never opens the scanner, so the box stays disabled and the hint keeps its
    // caption.
    if (m_ctx.deviceType1 != 3)
        OpenScanner();

    // Keeps one empty first entry. Example: ["", a, b] gives the fallback "a\r\nb", and the result
    // is "" followed by the language's entries.
    auto withEmptyFirst = [](QComboBox* c, const QString& key) {
        QStringList current = comboItems(c);
        if (!current.isEmpty() && current.first().isEmpty())
            current.removeFirst();
        setItems(c, QStringList{QString()} + splitLangItems(lang(key, current.join("\r\n"))));
    };
    withEmptyFirst(m_sexBox, QStringLiteral("L_xb.Items.Text"));
    withEmptyFirst(m_politicsBox, QStringLiteral("L_zzmm.Items.Text"));
    setItems(m_userTypeBox, splitLangItems(lang(QStringLiteral("L_yhlx.Items.Text"),
                                                comboItems(m_userTypeBox).join("\r\n"))));

    if (m_mode == Mode::Add) {
        clearFields();
        m_deptPicker->selectDept(m_ctx.selectedDeptId);
        m_useridEdit->setFocus();
    } else {
        // In Edit mode the number identifies the record and cannot change; a disabled edit also
        // makes useridFieldLeft skip its check.
        m_useridEdit->setEnabled(false);
        loadEmployee();
        m_nameEdit->setFocus();
    }
}

void TFrmEditUser::clearFields() {
    m_useridEdit->setEnabled(true);
    for (QLineEdit* e : {m_useridEdit, m_cardEdit, m_nameEdit, m_passwordEdit, m_identityNumberEdit,
                         m_telephoneEdit, m_nativePlaceEdit, m_addressEdit, m_mobileEdit})
        e->clear();
    for (QComboBox* c : {m_ethnicityBox, m_dutyBox, m_educationBox, m_politicsBox, m_majorBox}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    m_sexBox->setCurrentIndex(0);
    // Index 1 is group 1, the default for a new employee.
    m_groupNumberBox->setCurrentIndex(1);
    m_userTypeBox->setCurrentIndex(0);
    m_verifyModeBox->setCurrentIndex(0);
    m_birthdayEdit->setChecked(false);
    // The employ date shows today but stays unchecked, so no date is stored unless the user ticks
    // it.
    m_employDateEdit->setDate(QDate::currentDate());
    m_employDateEdit->setChecked(false);
    m_picture.clear();
    showPicture();
    CB_Finger1->setChecked(false);
    CB_Finger2->setChecked(false);
}

void TFrmEditUser::loadEmployee() {
    // Without a data module the form keeps its built-in values; when no employee is found, the
    // error, if any, is shown and the form is left unfilled.
    if (!m_ctx.dm)
        return;
    QString err;
    const std::optional<personnel::Employee> e =
        personnel::loadEmployee(m_ctx.dm->db(), m_userid, &err);
    if (!e) {
        if (!err.isEmpty() && m_ctx.prompter)
            m_ctx.prompter->information(err);
        return;
    }
    m_useridEdit->setText(e->userid);
    m_cardEdit->setText(e->cardnum);
    m_identityNumberEdit->setText(e->idCard);
    m_nameEdit->setText(e->name);
    setComboText(m_sexBox, e->sex);
    setComboText(m_ethnicityBox, e->nation);
    setComboText(m_politicsBox, e->polity);
    m_passwordEdit->setText(e->pwd);
    // A group outside 0 to 16 leaves the box empty; m_storedGroupid keeps the original, so collect
    // writes it back unchanged.
    m_groupNumberBox->setCurrentIndex(e->groupid >= 0 && e->groupid <= 16 ? e->groupid : -1);
    m_userTypeBox->setCurrentIndex(personnel::indexForMgFlag(e->mgFlag));
    m_storedGroupid = e->groupid;
    // A missing user flag counts as 0; a negative index leaves the box as it is, and an index past
    // the end clears the selection.
    const int mode = personnel::indexForUserFlag(m_ctx.deviceType1, e->userFlag.value_or(0));
    if (mode >= 0)
        m_verifyModeBox->setCurrentIndex(mode < m_verifyModeBox->count() ? mode : -1);
    m_deptPicker->selectDept(e->deptid);
    m_birthdayEdit->setChecked(e->birthday.isValid());
    if (e->birthday.isValid())
        m_birthdayEdit->setDate(e->birthday);
    m_employDateEdit->setChecked(e->employDate.isValid());
    // An invalid date is shown as today but unchecked, so it is not saved as a date.
    m_employDateEdit->setDate(e->employDate.isValid() ? e->employDate : QDate::currentDate());
    setComboText(m_dutyBox, e->duty);
    setComboText(m_educationBox, e->educated);
    setComboText(m_majorBox, e->specialty);
    m_telephoneEdit->setText(e->telephone);
    m_mobileEdit->setText(e->mobile);
    m_nativePlaceEdit->setText(e->nativePlace);
    m_addressEdit->setText(e->address);
    m_picture = e->picture;
    showPicture();
    // The tick boxes reflect which template files exist for this number.
    refreshFingerBoxes();
}

void TFrmEditUser::refreshFingerBoxes() {
    // One file per number and slot; with an empty number both boxes stay unticked.
    const QString u = m_useridEdit->text();
    CB_Finger1->setChecked(!u.isEmpty() &&
                           QFile::exists(personnel::templatePath(m_ctx.templateDir, u, 0)));
    CB_Finger2->setChecked(!u.isEmpty() &&
                           QFile::exists(personnel::templatePath(m_ctx.templateDir, u, 1)));
}

// ---- desk scanner ----

void TFrmEditUser::OpenScanner() {
    m_scannerOpen = false;
    // Without a scanner nothing is posted, so m_scannerPosted stays false and closeScanner posts
    // no close.
    if (!m_ctx.scanner) {
        showEnrollInfo(store::text(texts::Msg93), int(personnel::InfoTone::Red));
        return;
    }
    // The library may draw the live picture into the first press's panel.
#ifdef Q_OS_WIN
    const quintptr window = quintptr(m_fingerPanel->winId());
#else
    // Other platforms pass 0, so no live picture is drawn into the panel.
    const quintptr window = 0;
#endif
    auto enrollment = m_ctx.scanner->enrollment();
    auto result = std::make_shared<personnel::OpenResult>();
    // Set before posting, so closeScanner knows a close must follow, and scannerOpened can tell
    // whether the dialog closed meanwhile.
    m_scannerPosted = true;
    postJob(
        m_ctx.scanner->worker(), this,
        [enrollment, result, window](ops::OperationContext&) {
            *result = enrollment->openScanner(window);
        },
        [this, result](const QString&) { scannerOpened(*result); });
}

void TFrmEditUser::scannerOpened(const personnel::OpenResult& r) {
    if (!m_scannerPosted)
        return; // closed meanwhile: the close follows the open on the scanner's worker
    // The library's problem text, if any, is shown as the hint's tooltip.
    m_scannerHint->setToolTip(r.problem);
    // No device found, a device that failed to open, and a successful open are reported
    // differently; only the last enables enrollment.
    if (r.devices <= 0) {
        showEnrollInfo(store::text(texts::Msg93), int(personnel::InfoTone::Red));
        return;
    }
    if (!r.opened) {
        m_scannerHint->setText(store::text(texts::Msg93));
        return;
    }
    m_scannerOpen = true;
    showEnrollInfo(store::text(texts::Msg92), int(personnel::InfoTone::Blue));
    m_fingerBox->setEnabled(true);
    // With 1:N matching on and no templates loaded yet, the match table is loaded in the
    // background.
    if (m_ctx.enable1N && !r.templatesLoaded)
        loadMatchTable();
}

void TFrmEditUser::loadMatchTable() {
    // Loading is ended by the dialog's close; the table is then loaded at the next showing.
    m_loading->store(true);
    // Posted without a completion; the job checks again on the worker because a load posted
    // earlier may already have filled the table.
    m_ctx.scanner->worker().post([enrollment = m_ctx.scanner->enrollment(), flag = m_loading,
                                  dir = m_ctx.templateDir](ops::OperationContext& ctx) {
        if (enrollment->templatesLoaded())
            return;
        personnel::LoadReport report;
        // The load asks this flag whether to continue, so closeScanner storing false stops it
        // midway.
        report.running = [flag] { return flag->load(); };
        report.status = [&ctx](const QString& t) { ctx.statusText(t); };
        report.progress = [&ctx](int max, int pos) {
            ctx.progressMaximum(max);
            ctx.progressPosition(pos);
        };
        enrollment->loadMatchTable(dir, report);
    });
}

bool TFrmEditUser::EnrollFinger(int slot) {
    // Without a number, data module or prompter, nothing happens and no message is shown.
    if (m_useridEdit->text().isEmpty() || !m_ctx.dm || !m_ctx.prompter)
        return false;
    // A new employee's fingers go under the typed number only when that number is free, so an
    // employee on file never gets someone else's templates (nor loses his own on cancel).
    if (m_mode == Mode::Add) {
        const personnel::FieldCheck c =
            personnel::checkEnrollNumber(m_ctx.dm->db(), m_useridEdit->text());
        if (!c.ok()) {
            // m_checking stops the focus-out filter from starting a second check while the message
            // box holds the focus.
            m_checking = true;
            m_ctx.prompter->information(c.message);
            focusField(personnel::EmployeeField::Userid);
            m_checking = false;
            return false;
        }
    }
    if (!m_fingerBox->isEnabled() || !m_ctx.scanner) {
        m_scannerHint->setText(store::text(texts::Msg93));
        return false;
    }
    // Only one enrollment runs at a time; a click during one is ignored.
    if (m_enrollJob != 0)
        return false;
    const QString userid = m_useridEdit->text();
    // The pages and the save button stay disabled until enrollEnded, so the number cannot change
    // during an enrollment.
    m_pages->setEnabled(false);
    S_OK->setEnabled(false);
    // Noted before the file exists: leaving the dialog while the file is being written still
    // deletes it (the deletion runs after the enrollment on the scanner's worker).
    if (m_mode == Mode::Add)
        m_enrolled.noteWritten(personnel::templatePath(m_ctx.templateDir, userid, slot));
    m_enrolling->store(true);

    // The relay carries info and image updates from the worker to the dialog; it is connected
    // before the job is posted, so no update is missed.
    std::shared_ptr<EnrollRelay> relay = makeEnrollRelay();
    connect(relay.get(), &EnrollRelay::info, this, &TFrmEditUser::showEnrollInfo);
    connect(relay.get(), &EnrollRelay::image, this, &TFrmEditUser::showEnrollImage);
    auto result = std::make_shared<personnel::EnrollResult>();
    m_enrollJob = postJob(
        m_ctx.scanner->worker(), this,
        [enrollment = m_ctx.scanner->enrollment(), relay, flag = m_enrolling,
         dir = m_ctx.templateDir, userid, slot, enable1N = m_ctx.enable1N,
         result](ops::OperationContext&) mutable {
            // The hooks give the enrollment the running flag and the relay; clearing the flag in
            // closeScanner makes the enrollment stop.
            RelayHooks hooks(flag, relay.get());
            *result = enrollment->enrollFinger(dir, userid, slot, enable1N, hooks);
            // The job drops its hold on the relay before it returns.
            relay.reset();
        },
        [this, result, slot](const QString& failure) { enrollEnded(*result, slot, failure); });
    return true;
}

void TFrmEditUser::enrollEnded(const personnel::EnrollResult& r, int slot, const QString& failure) {
    // Cleared first, so even a stopped enrollment allows a later one and lets
    // discardUnsavedTemplates delete at once.
    m_enrollJob = 0;
    if (r.outcome == personnel::EnrollOutcome::Stopped)
        return; // the dialog is closing
    // Reset for the next enrollment.
    m_enrolling->store(false);
    if (r.outcome == personnel::EnrollOutcome::Enrolled) {
        // Records the file for a new employee and ticks the slot's box.
        noteTemplateWritten(slot);
        m_enrolledAny = true;
    }
    m_pages->setEnabled(true);
    S_OK->setEnabled(true);
    // A failure reported by the job is shown after the form is usable again.
    if (!failure.isEmpty() && m_ctx.prompter)
        m_ctx.prompter->information(failure);
}

void TFrmEditUser::showEnrollInfo(const QString& text, int tone) {
    m_scannerHint->setText(text);
    // Only the red tone is distinguished; any other value shows blue.
    m_scannerHint->setStyleSheet(tone == int(personnel::InfoTone::Red)
                                     ? QStringLiteral("color: red")
                                     : QStringLiteral("color: blue"));
}

void TFrmEditUser::showEnrollImage(int press, const QByteArray& bmp) {
    // Press 0 goes to the first panel and any other press to the second.
    QLabel* label = press == 0 ? m_firstImage : m_secondImage;
    QPixmap pm;
    // Empty or undecodable data clears the image.
    if (!bmp.isEmpty() && pm.loadFromData(bmp))
        label->setPixmap(pm.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        label->clear();
}

void TFrmEditUser::closeScanner() {
    // Both flags are cleared even when no open was posted, so a running enrollment or load stops.
    m_enrolling->store(false);
    m_loading->store(false);
    if (!m_scannerPosted || !m_ctx.scanner)
        return;
    m_scannerPosted = false;
    m_scannerOpen = false;
    // The close goes through the same worker, so it runs after the open and any enrollment posted
    // before it.
    m_ctx.scanner->worker().post([enrollment = m_ctx.scanner->enrollment()](
                                     ops::OperationContext&) { enrollment->closeScanner(); });
}

// ---- photo ----

void TFrmEditUser::showPicture() {
    QPixmap pm;
    // m_picture holds encoded bytes; empty or undecodable data shows an empty frame.
    if (!m_picture.isEmpty() && pm.loadFromData(m_picture))
        m_photoLabel->setPixmap(pm.scaled(m_photoLabel->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation));
    else
        m_photoLabel->clear();
}

void TFrmEditUser::setPhoto(const QImage& image) {
    // The photo is stored as BMP bytes; a null image leaves the picture empty, meaning no photo.
    m_picture.clear();
    if (!image.isNull()) {
        QBuffer buf(&m_picture);
        buf.open(QIODevice::WriteOnly);
        image.save(&buf, "BMP");
    }
    showPicture();
}

void TFrmEditUser::loadPhotoFromFile() {
    if (!m_ctx.pictureDialog)
        return;
    QImage current;
    // The current photo is passed so the dialog can show it; an empty picture gives a null image.
    current.loadFromData(m_picture);
    const QImage chosen = m_ctx.pictureDialog(this, current);
    if (!chosen.isNull())
        setPhoto(chosen);
}

void TFrmEditUser::takePhoto() {
    if (!m_ctx.cameraDialog)
        return;
    const QImage taken = m_ctx.cameraDialog(this);
    if (!taken.isNull())
        setPhoto(taken);
}

void TFrmEditUser::clearPhoto() {
    setPhoto(QImage());
}

// ---- checks on leaving a field ----

bool TFrmEditUser::eventFilter(QObject* o, QEvent* e) {
    // Only focus leaving the number or card edit is checked.
    if (e->type() == QEvent::FocusOut && (o == m_useridEdit || o == m_cardEdit)) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        QWidget* next = QApplication::focusWidget();
        // Leaving for another window (a message box) is not leaving the field; the buttons do
        // their own checks.
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && next != S_OK &&
            next != S_Exit && !m_checking && isVisible()) {
            // Queued with a zero delay, so the check runs after the focus change has finished
            // rather than inside the focus event.
            QTimer::singleShot(0, this,
                               o == m_useridEdit ? &TFrmEditUser::useridFieldLeft
                                                 : &TFrmEditUser::cardFieldLeft);
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmEditUser::useridFieldLeft() {
    const QString u = m_useridEdit->text();
    // Skipped for an empty or disabled number, during another check, and once the dialog is
    // hidden.
    if (u.isEmpty() || !m_useridEdit->isEnabled() || m_checking || !isVisible() || !m_ctx.dm ||
        !m_ctx.prompter)
        return;
    personnel::FieldCheck c = personnel::checkUserid(u);
    // The format is checked first; only a well-formed number is looked up, and an existing one
    // reports Msg84.
    if (c.ok() && personnel::useridExists(m_ctx.dm->db(), u))
        c.message = store::text(texts::Msg84);
    if (c.ok())
        return;
    m_checking = true;
    m_ctx.prompter->information(c.message);
    m_useridEdit->setFocus();
    m_checking = false;
}

void TFrmEditUser::cardFieldLeft() {
    if (m_cardEdit->text().isEmpty() || m_checking || !isVisible() || !m_ctx.dm || !m_ctx.prompter)
        return;
    // The current number is passed so the employee's own card is not reported as taken.
    if (!personnel::cardTakenByOther(m_ctx.dm->db(), m_useridEdit->text(), m_cardEdit->text()))
        return;
    m_checking = true;
    m_ctx.prompter->information(store::text(texts::Msg160));
    m_cardEdit->setFocus();
    m_checking = false;
}

// ---- saving ----

personnel::Employee TFrmEditUser::collect() const {
    personnel::Employee e;
    e.userid = m_useridEdit->text();
    e.deptid = m_deptPicker->currentDeptId();
    e.cardnum = m_cardEdit->text();
    e.idCard = m_identityNumberEdit->text();
    e.name = m_nameEdit->text();
    e.sex = m_sexBox->currentText();
    e.nation = m_ethnicityBox->currentText();
    e.polity = m_politicsBox->currentText();
    e.pwd = m_passwordEdit->text();
    // With no group selected, the group read from the record is saved unchanged.
    e.groupid =
        m_groupNumberBox->currentIndex() >= 0 ? m_groupNumberBox->currentIndex() : m_storedGroupid;
    e.mgFlag = personnel::mgFlagForIndex(m_userTypeBox->currentIndex());
    e.userFlag = personnel::userFlagForIndex(m_ctx.deviceType1, m_verifyModeBox->currentIndex());
    e.birthday = m_birthdayEdit->value();
    e.employDate = m_employDateEdit->value();
    e.duty = m_dutyBox->currentText();
    e.educated = m_educationBox->currentText();
    e.specialty = m_majorBox->currentText();
    e.telephone = m_telephoneEdit->text();
    e.mobile = m_mobileEdit->text();
    e.nativePlace = m_nativePlaceEdit->text();
    e.address = m_addressEdit->text();
    e.picture = m_picture;
    return e;
}

void TFrmEditUser::focusField(personnel::EmployeeField f) {
    // The first tab is shown first, so the focused field is visible.
    m_pages->setCurrentWidget(m_tab1);
    switch (f) {
    case personnel::EmployeeField::Userid:
        m_useridEdit->setFocus();
        break;
    case personnel::EmployeeField::Cardnum:
        m_cardEdit->setFocus();
        break;
    case personnel::EmployeeField::Pwd:
        m_passwordEdit->setFocus();
        break;
    case personnel::EmployeeField::None:
        break;
    }
}

void TFrmEditUser::S_OKClick() {
    if (!m_ctx.dm || !m_ctx.prompter)
        return;
    ops::Prompter& p = *m_ctx.prompter;
    const personnel::Employee e = collect();
    const bool adding = m_mode == Mode::Add;
    // A new employee is sent to the ticked terminals when the context can list them; otherwise an
    // empty list is passed.
    const personnel::SaveResult r =
        adding ? personnel::addEmployee(m_ctx.dm->db(), e,
                                        m_ctx.tickedTerminals ? m_ctx.tickedTerminals()
                                                              : QStringList())
               : personnel::updateEmployee(m_ctx.dm->db(), e);
    // On failure the message names the problem, and the field named in the result gets the focus.
    if (!r.ok) {
        m_checking = true;
        p.information(r.message);
        focusField(r.focus);
        m_checking = false;
        return;
    }
    if (adding) {
        // The templates enrolled so far now belong to the employee on file.
        m_enrolled.clear();
        // From now on the saved record is edited, so a second save updates it instead of adding it
        // again.
        m_mode = Mode::Edit;
        m_userid = e.userid;
        m_useridEdit->setEnabled(false);
    }
    // Records that at least one save succeeded during this dialog.
    m_savedAny = true;
    m_pages->setCurrentWidget(m_tab1);
    m_nameEdit->setFocus();
    // The data module requeries after the save.
    m_ctx.dm->requeryMachine();

    if (!adding) {
        accept();
        return;
    }
    // After an add, Msg100 asks whether to enter another employee; yes clears the form, no closes
    // the dialog.
    if (p.askYesNo(store::text(texts::Msg100)))
        S_NewClick();
    else
        accept();
}

void TFrmEditUser::S_NewClick() {
    // Back to Add mode with no stored number, so the next save adds a new record.
    m_mode = Mode::Add;
    m_userid.clear();
    m_pages->setCurrentWidget(m_tab1);
    clearFields(); // the department stays as it was
    m_useridEdit->setFocus();
    // Disabled again; it is reached only through the question after a save.
    S_New->setEnabled(false);
}

// ---- leaving ----

void TFrmEditUser::discardUnsavedTemplates() {
    // In Edit mode the templates belong to the employee on file and are kept.
    if (m_mode != Mode::Add)
        return;
    if (m_enrollJob != 0 && m_ctx.scanner) {
        // After the enrollment, which may be writing one of them.
        m_ctx.scanner->worker().post(
            [files = m_enrolled](ops::OperationContext&) mutable { files.discardAll(); });
        // The posted copy deletes the files; clearing the list here keeps a later call from
        // deleting them again.
        m_enrolled.clear();
        return;
    }
    // No enrollment is running, so the files are deleted at once.
    m_enrolled.discardAll();
}

void TFrmEditUser::S_ExitClick() {
    reject();
}

// The exit button, Escape and the title bar all leave through here.
void TFrmEditUser::reject() {
    // Unsaved templates are deleted before the dialog closes; the accept path keeps them.
    discardUnsavedTemplates();
    QDialog::reject();
}

void TFrmEditUser::done(int r) {
    // done() covers both accept and reject, so the scanner closes however the dialog ends.
    closeScanner();
    QDialog::done(r);
}

void TFrmEditUser::noteTemplateWritten(int slot) {
    // Files are recorded only for a new employee with a number; either way the slot's box is
    // ticked.
    if (m_mode == Mode::Add && !m_useridEdit->text().isEmpty())
        m_enrolled.noteWritten(
            personnel::templatePath(m_ctx.templateDir, m_useridEdit->text(), slot));
    (slot == 0 ? CB_Finger1 : CB_Finger2)->setChecked(true);
}

} // namespace mirelo::ui
