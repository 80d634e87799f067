#include "ui/personnel_edit_user.h"

#include "ops/prompter.h"
#include "personnel/dept_tree.h"
#include "store/data_module.h"
#include "store/lang_text.h"
#include "store/texts.h"
#include "ui/lang_apply.h"
#include "ui/personnel_views.h"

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

const QString kSection = QStringLiteral("FrmEditUser");

QString lang(const QString& key, const QString& def) {
    return store::ReadLangText(kSection, key, def);
}

QStringList comboItems(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

void setItems(QComboBox* c, const QStringList& items) {
    const QString text = c->currentText();
    c->clear();
    c->addItems(items);
    if (c->isEditable())
        c->setEditText(text);
}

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
    // FormCreate: the department picker from the department table.
    if (m_ctx.dm)
        U_Dept->setTree(personnel::BuildDeptPicker(m_ctx.dm->db(), personnel::rootDeptName()));
}

TFrmEditUser::~TFrmEditUser() = default;

void TFrmEditUser::buildUi() {
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    // ---- TabSheet1: the basic data ----
    m_tab1 = new QWidget(m_pages);
    m_tab1->setObjectName(QStringLiteral("TabSheet1"));
    L_bh = lineEdit(m_tab1, "L_bh", 8);
    L_kh = lineEdit(m_tab1, "L_kh", 20);
    L_xm = lineEdit(m_tab1, "L_xm", 50);
    L_mm = lineEdit(m_tab1, "L_mm", 15);
    L_xb =
        freeTextCombo(m_tab1, "L_xb", {QString(), QStringLiteral("男"), QStringLiteral("女")}, 10);
    L_zh = new QComboBox(m_tab1);
    L_zh->setObjectName(QStringLiteral("L_zh"));
    for (int i = 0; i <= 16; ++i)
        L_zh->addItem(QString::number(i));
    L_yhlx = new QComboBox(m_tab1);
    L_yhlx->setObjectName(QStringLiteral("L_yhlx"));
    L_yhlx->addItems({QStringLiteral("普通用户"), QStringLiteral("管理员")});
    L_bdfs = new QComboBox(m_tab1);
    L_bdfs->setObjectName(QStringLiteral("L_bdfs"));
    L_bdfs->addItems(personnel::defaultVerifyModeItems());
    U_Dept = new DeptTreeCombo(m_tab1);
    U_Dept->setObjectName(QStringLiteral("U_Dept"));
    L_sfzh = lineEdit(m_tab1, "L_sfzh", 50);
    L_mz = freeTextCombo(m_tab1, "L_mz", {}, 50);
    L_csrq = new CheckedDateEdit(m_tab1);
    L_csrq->setObjectName(QStringLiteral("L_csrq"));
    L_pyrq = new CheckedDateEdit(m_tab1);
    L_pyrq->setObjectName(QStringLiteral("L_pyrq"));
    L_gzzw = freeTextCombo(m_tab1, "L_gzzw", {}, 50);
    L_xl = freeTextCombo(m_tab1, "L_xl", {}, 50);
    L_zy = freeTextCombo(m_tab1, "L_zy", {}, 50);
    L_zzmm = freeTextCombo(m_tab1, "L_zzmm",
                           {QString(), QStringLiteral("团员"), QStringLiteral("党员")}, 50);
    L_lxdh = lineEdit(m_tab1, "L_lxdh", 50);
    L_sj = lineEdit(m_tab1, "L_sj", 50);
    L_jg = lineEdit(m_tab1, "L_jg", 50);
    L_lxdz = lineEdit(m_tab1, "L_lxdz", 150);

    struct Field {
        const char* label;
        const char* caption;
        QWidget* editor;
    };
    const Field fields[] = {
        {"Label1", "编号:", L_bh},        {"Label7", "卡号:", L_kh},
        {"Label2", "姓名:", L_xm},        {"Label3", "考勤密码:", L_mm},
        {"Label4", "性别:", L_xb},        {"Label20", "组号:", L_zh},
        {"Label5", "用户类型:", L_yhlx},  {"Label6", "比对方式:", L_bdfs},
        {"Label8", "部门:", U_Dept},      {"Label9", "身份证号:", L_sfzh},
        {"Label10", "民族:", L_mz},       {"Label11", "出生日期:", L_csrq},
        {"Label12", "聘用日期:", L_pyrq}, {"Label13", "工作职务:", L_gzzw},
        {"Label14", "学历:", L_xl},       {"Label15", "专业:", L_zy},
        {"Label16", "政治面貌:", L_zzmm}, {"Label17", "联系电话:", L_lxdh},
        {"Label18", "手机:", L_sj},       {"Label19", "籍贯:", L_jg},
        {"Label21", "联系地址:", L_lxdz},
    };
    auto* grid = new QGridLayout(m_tab1);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const int n = int(std::size(fields));
    for (int i = 0; i < n; ++i) {
        auto* label = new QLabel(QString::fromUtf8(fields[i].caption), m_tab1);
        label->setObjectName(QString::fromLatin1(fields[i].label));
        label->setBuddy(fields[i].editor);
        if (label->objectName() == QLatin1String("Label7"))
            Label7 = label;
        if (label->objectName() == QLatin1String("Label20"))
            Label20 = label;
        fields[i].editor->setMinimumWidth(150);
        const bool last = i == n - 1; // the address takes the whole row
        const int row = i / 2;
        const int col = last ? 0 : (i % 2) * 2;
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(fields[i].editor, row, col + 1, 1, last ? 3 : 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The photo frame and its buttons.
    Img_P = new QLabel(m_tab1);
    Img_P->setObjectName(QStringLiteral("Img_P"));
    Img_P->setFixedSize(104, 124);
    Img_P->setFrameShape(QFrame::Box);
    Img_P->setAlignment(Qt::AlignCenter);
    Img_P->setStyleSheet(QStringLiteral("background: #f4f4f4"));
    auto photoButton = [&](const char* name, const char* text, const char* tip) {
        auto* b = new QToolButton(m_tab1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(tip));
        b->setMinimumWidth(30);
        return b;
    };
    SpeedButton1 = photoButton("SpeedButton1", "图", "从文件载入照片");
    SpeedButton2 = photoButton("SpeedButton2", "摄", "拍摄照片");
    SpeedButton3 = photoButton("SpeedButton3", "清", "清除照片");
    SpeedButton1->setEnabled(bool(m_ctx.pictureDialog));
    SpeedButton2->setEnabled(bool(m_ctx.cameraDialog));
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmEditUser::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrmEditUser::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrmEditUser::SpeedButton3Click);
    auto* photoButtons = new QHBoxLayout;
    photoButtons->setSpacing(4);
    photoButtons->addWidget(SpeedButton1);
    photoButtons->addWidget(SpeedButton2);
    photoButtons->addWidget(SpeedButton3);
    auto* photo = new QVBoxLayout;
    photo->addWidget(Img_P, 0, Qt::AlignHCenter);
    photo->addLayout(photoButtons);
    photo->addStretch(1);
    grid->addLayout(photo, 0, 4, 6, 1, Qt::AlignTop);
    m_pages->addTab(m_tab1, QStringLiteral("基本资料"));

    // ---- TabSheet2: kept for its caption key; never shown ----
    m_tab2 = new QWidget(m_pages);
    m_tab2->setObjectName(QStringLiteral("TabSheet2"));
    m_pages->addTab(m_tab2, QStringLiteral("其它资料"));
    m_pages->setTabVisible(1, false);

    // ---- TabSheet3: fingerprint enrollment at the desk scanner ----
    m_tab3 = new QWidget(m_pages);
    m_tab3->setObjectName(QStringLiteral("TabSheet3"));
    L_Info = new QLabel(QStringLiteral("指纹仪连接提示"), m_tab3);
    L_Info->setObjectName(QStringLiteral("L_Info"));
    GroupBox2 = new QGroupBox(QStringLiteral("指纹登记情况"), m_tab3);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    CB_Finger1 = new QCheckBox(QStringLiteral("第一枚指纹"), GroupBox2);
    CB_Finger1->setObjectName(QStringLiteral("CB_Finger1"));
    CB_Finger2 = new QCheckBox(QStringLiteral("第二枚指纹"), GroupBox2);
    CB_Finger2->setObjectName(QStringLiteral("CB_Finger2"));
    for (QCheckBox* cb : {CB_Finger1, CB_Finger2}) {
        cb->setAttribute(Qt::WA_TransparentForMouseEvents); // shows, never edits
        cb->setFocusPolicy(Qt::NoFocus);
    }
    S_Enroll1 = new QPushButton(QStringLiteral("登记"), GroupBox2);
    S_Enroll1->setObjectName(QStringLiteral("S_Enroll1"));
    S_Enroll2 = new QPushButton(QStringLiteral("登记"), GroupBox2);
    S_Enroll2->setObjectName(QStringLiteral("S_Enroll2"));
    connect(S_Enroll1, &QPushButton::clicked, this, [this] { EnrollFinger(0); });
    connect(S_Enroll2, &QPushButton::clicked, this, [this] { EnrollFinger(1); });
    auto* enrollGrid = new QGridLayout(GroupBox2);
    enrollGrid->addWidget(CB_Finger1, 0, 0);
    enrollGrid->addWidget(S_Enroll1, 0, 1);
    enrollGrid->addWidget(CB_Finger2, 1, 0);
    enrollGrid->addWidget(S_Enroll2, 1, 1);
    auto fingerPanel = [&](const char* panel, const char* image) {
        auto* p = new QFrame(m_tab3);
        p->setObjectName(QString::fromLatin1(panel));
        p->setFrameShape(QFrame::StyledPanel);
        p->setFixedSize(160, 190);
        auto* img = new QLabel(p);
        img->setObjectName(QString::fromLatin1(image));
        img->setAlignment(Qt::AlignCenter);
        auto* l = new QVBoxLayout(p);
        l->addWidget(img);
        return p;
    };
    auto* images = new QHBoxLayout;
    images->addWidget(fingerPanel("P_Finger", "Image2"));
    images->addWidget(fingerPanel("Panel2", "Image3"));
    images->addStretch(1);
    auto* tab3 = new QVBoxLayout(m_tab3);
    tab3->addWidget(L_Info);
    tab3->addWidget(GroupBox2);
    tab3->addLayout(images);
    tab3->addStretch(1);
    m_pages->addTab(m_tab3, QStringLiteral("指纹登记"));

    // ---- buttons ----
    S_New = new QPushButton(QStringLiteral("新增人员(&A)"), this);
    S_New->setObjectName(QStringLiteral("S_New"));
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

    L_bh->installEventFilter(this);
    L_kh->installEventFilter(this);
}

// ---- showing ----

void TFrmEditUser::showEvent(QShowEvent* e) {
    ApplyLangToForm(this);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
    QDialog::showEvent(e);
}

void TFrmEditUser::applyDeviceType() {
    const personnel::VerifyModeRule rule = personnel::verifyModeRule(m_ctx.deviceType1);
    Label7->setEnabled(!rule.cardDisabled);
    L_kh->setEnabled(!rule.cardDisabled);
    Label20->setEnabled(!rule.groupDisabled);
    L_zh->setEnabled(!rule.groupDisabled);
    if (!rule.itemsKey.isEmpty())
        setItems(L_bdfs, splitLangItems(lang(rule.itemsKey,
                                             personnel::defaultVerifyModeItems().join("\r\n"))));
    m_pages->setTabVisible(m_pages->indexOf(m_tab3), !rule.enrollmentHidden);
}

void TFrmEditUser::FormShow() {
    applyDeviceType();

    // No desk scanner is connected to this program yet: say so, enrollment stays disabled.
    if (m_ctx.deviceType1 != 3) {
        L_Info->setText(store::text(texts::Msg93));
        L_Info->setStyleSheet(QStringLiteral("color: red"));
    }
    GroupBox2->setEnabled(false);

    auto withEmptyFirst = [](QComboBox* c, const QString& key) {
        QStringList current = comboItems(c);
        if (!current.isEmpty() && current.first().isEmpty())
            current.removeFirst();
        setItems(c, QStringList{QString()} + splitLangItems(lang(key, current.join("\r\n"))));
    };
    withEmptyFirst(L_xb, QStringLiteral("L_xb.Items.Text"));
    withEmptyFirst(L_zzmm, QStringLiteral("L_zzmm.Items.Text"));
    setItems(L_yhlx, splitLangItems(lang(QStringLiteral("L_yhlx.Items.Text"),
                                         comboItems(L_yhlx).join("\r\n"))));

    if (m_mode == Mode::Add) {
        clearFields();
        U_Dept->selectDept(m_ctx.selectedDeptId);
        L_bh->setFocus();
    } else {
        L_bh->setEnabled(false);
        loadEmployee();
        L_xm->setFocus();
    }
}

void TFrmEditUser::clearFields() {
    L_bh->setEnabled(true);
    for (QLineEdit* e : {L_bh, L_kh, L_xm, L_mm, L_sfzh, L_lxdh, L_jg, L_lxdz, L_sj})
        e->clear();
    for (QComboBox* c : {L_mz, L_gzzw, L_xl, L_zzmm, L_zy}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    L_xb->setCurrentIndex(0);
    L_zh->setCurrentIndex(1);
    L_yhlx->setCurrentIndex(0);
    L_bdfs->setCurrentIndex(0);
    L_csrq->setChecked(false);
    L_pyrq->setDate(QDate::currentDate());
    L_pyrq->setChecked(false);
    m_picture.clear();
    showPicture();
    CB_Finger1->setChecked(false);
    CB_Finger2->setChecked(false);
}

void TFrmEditUser::loadEmployee() {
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
    L_bh->setText(e->userid);
    L_kh->setText(e->cardnum);
    L_sfzh->setText(e->idCard);
    L_xm->setText(e->name);
    setComboText(L_xb, e->sex);
    setComboText(L_mz, e->nation);
    setComboText(L_zzmm, e->polity);
    L_mm->setText(e->pwd);
    L_zh->setCurrentIndex(e->groupid >= 0 && e->groupid <= 16 ? e->groupid : -1);
    L_yhlx->setCurrentIndex(personnel::indexForMgFlag(e->mgFlag));
    m_storedGroupid = e->groupid;
    const int mode = personnel::indexForUserFlag(m_ctx.deviceType1, e->userFlag.value_or(0));
    if (mode >= 0)
        L_bdfs->setCurrentIndex(mode < L_bdfs->count() ? mode : -1);
    U_Dept->selectDept(e->deptid);
    L_csrq->setChecked(e->birthday.isValid());
    if (e->birthday.isValid())
        L_csrq->setDate(e->birthday);
    L_pyrq->setChecked(e->employDate.isValid());
    L_pyrq->setDate(e->employDate.isValid() ? e->employDate : QDate::currentDate());
    setComboText(L_gzzw, e->duty);
    setComboText(L_xl, e->educated);
    setComboText(L_zy, e->specialty);
    L_lxdh->setText(e->telephone);
    L_sj->setText(e->mobile);
    L_jg->setText(e->nativePlace);
    L_lxdz->setText(e->address);
    m_picture = e->picture;
    showPicture();
    refreshFingerBoxes();
}

void TFrmEditUser::refreshFingerBoxes() {
    const QString u = L_bh->text();
    CB_Finger1->setChecked(!u.isEmpty() &&
                           QFile::exists(personnel::templatePath(m_ctx.templateDir, u, 0)));
    CB_Finger2->setChecked(!u.isEmpty() &&
                           QFile::exists(personnel::templatePath(m_ctx.templateDir, u, 1)));
}

// ---- photo ----

void TFrmEditUser::showPicture() {
    QPixmap pm;
    if (!m_picture.isEmpty() && pm.loadFromData(m_picture))
        Img_P->setPixmap(
            pm.scaled(Img_P->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Img_P->clear();
}

void TFrmEditUser::setPhoto(const QImage& image) {
    m_picture.clear();
    if (!image.isNull()) {
        QBuffer buf(&m_picture);
        buf.open(QIODevice::WriteOnly);
        image.save(&buf, "BMP");
    }
    showPicture();
}

void TFrmEditUser::SpeedButton1Click() {
    if (!m_ctx.pictureDialog)
        return;
    QImage current;
    current.loadFromData(m_picture);
    const QImage chosen = m_ctx.pictureDialog(this, current);
    if (!chosen.isNull())
        setPhoto(chosen);
}

void TFrmEditUser::SpeedButton2Click() {
    if (!m_ctx.cameraDialog)
        return;
    const QImage taken = m_ctx.cameraDialog(this);
    if (!taken.isNull())
        setPhoto(taken);
}

void TFrmEditUser::SpeedButton3Click() {
    setPhoto(QImage());
}

// ---- checks on leaving a field ----

bool TFrmEditUser::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut && (o == L_bh || o == L_kh)) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        QWidget* next = QApplication::focusWidget();
        // Leaving for another window (a message box) is not leaving the field; the buttons do
        // their own checks.
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason && next != S_OK &&
            next != S_Exit && !m_checking && isVisible()) {
            QTimer::singleShot(0, this,
                               o == L_bh ? &TFrmEditUser::L_bhExit : &TFrmEditUser::L_khExit);
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmEditUser::L_bhExit() {
    const QString u = L_bh->text();
    if (u.isEmpty() || !L_bh->isEnabled() || m_checking || !isVisible() || !m_ctx.dm ||
        !m_ctx.prompter)
        return;
    personnel::FieldCheck c = personnel::checkUserid(u);
    if (c.ok() && personnel::useridExists(m_ctx.dm->db(), u))
        c.message = store::text(texts::Msg84);
    if (c.ok())
        return;
    m_checking = true;
    m_ctx.prompter->information(c.message);
    L_bh->setFocus();
    m_checking = false;
}

void TFrmEditUser::L_khExit() {
    if (L_kh->text().isEmpty() || m_checking || !isVisible() || !m_ctx.dm || !m_ctx.prompter)
        return;
    if (!personnel::cardTakenByOther(m_ctx.dm->db(), L_bh->text(), L_kh->text()))
        return;
    m_checking = true;
    m_ctx.prompter->information(store::text(texts::Msg160));
    L_kh->setFocus();
    m_checking = false;
}

// ---- saving ----

personnel::Employee TFrmEditUser::collect() const {
    personnel::Employee e;
    e.userid = L_bh->text();
    e.deptid = U_Dept->currentDeptId();
    e.cardnum = L_kh->text();
    e.idCard = L_sfzh->text();
    e.name = L_xm->text();
    e.sex = L_xb->currentText();
    e.nation = L_mz->currentText();
    e.polity = L_zzmm->currentText();
    e.pwd = L_mm->text();
    e.groupid = L_zh->currentIndex() >= 0 ? L_zh->currentIndex() : m_storedGroupid;
    e.mgFlag = personnel::mgFlagForIndex(L_yhlx->currentIndex());
    e.userFlag = personnel::userFlagForIndex(m_ctx.deviceType1, L_bdfs->currentIndex());
    e.birthday = L_csrq->value();
    e.employDate = L_pyrq->value();
    e.duty = L_gzzw->currentText();
    e.educated = L_xl->currentText();
    e.specialty = L_zy->currentText();
    e.telephone = L_lxdh->text();
    e.mobile = L_sj->text();
    e.nativePlace = L_jg->text();
    e.address = L_lxdz->text();
    e.picture = m_picture;
    return e;
}

void TFrmEditUser::focusField(personnel::EmployeeField f) {
    m_pages->setCurrentWidget(m_tab1);
    switch (f) {
    case personnel::EmployeeField::Userid:
        L_bh->setFocus();
        break;
    case personnel::EmployeeField::Cardnum:
        L_kh->setFocus();
        break;
    case personnel::EmployeeField::Pwd:
        L_mm->setFocus();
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
    const personnel::SaveResult r =
        adding ? personnel::addEmployee(m_ctx.dm->db(), e,
                                        m_ctx.tickedTerminals ? m_ctx.tickedTerminals()
                                                              : QStringList())
               : personnel::updateEmployee(m_ctx.dm->db(), e);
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
        m_mode = Mode::Edit;
        m_userid = e.userid;
        L_bh->setEnabled(false);
    }
    m_savedAny = true;
    m_lastSaved = e.userid;
    m_pages->setCurrentWidget(m_tab1);
    L_xm->setFocus();
    m_ctx.dm->requeryMachine();

    if (!adding) {
        accept();
        return;
    }
    if (p.confirm(store::text(texts::Msg100), ops::DefaultButton::Ok))
        S_NewClick();
    else
        accept();
}

void TFrmEditUser::S_NewClick() {
    m_mode = Mode::Add;
    m_userid.clear();
    m_pages->setCurrentWidget(m_tab1);
    clearFields(); // the department stays as it was
    L_bh->setFocus();
    S_New->setEnabled(false);
}

// ---- leaving ----

void TFrmEditUser::discardUnsavedTemplates() {
    if (m_mode == Mode::Add)
        m_enrolled.discardAll();
}

void TFrmEditUser::S_ExitClick() {
    reject();
}

// The exit button, Escape and the title bar all leave through here.
void TFrmEditUser::reject() {
    discardUnsavedTemplates();
    QDialog::reject();
}

void TFrmEditUser::noteTemplateWritten(int slot) {
    if (m_mode == Mode::Add && !L_bh->text().isEmpty())
        m_enrolled.noteWritten(personnel::templatePath(m_ctx.templateDir, L_bh->text(), slot));
    (slot == 0 ? CB_Finger1 : CB_Finger2)->setChecked(true);
}

bool TFrmEditUser::EnrollFinger(int slot) {
    Q_UNUSED(slot);
    if (L_bh->text().isEmpty() || !m_ctx.dm || !m_ctx.prompter)
        return false;
    // A new employee's fingers go under the typed number only when that number is free, so an
    // employee on file never gets someone else's templates (nor loses his own on cancel).
    if (m_mode == Mode::Add) {
        const personnel::FieldCheck c = personnel::checkEnrollNumber(m_ctx.dm->db(), L_bh->text());
        if (!c.ok()) {
            m_checking = true;
            m_ctx.prompter->information(c.message);
            focusField(personnel::EmployeeField::Userid);
            m_checking = false;
            return false;
        }
    }
    if (!GroupBox2->isEnabled()) {
        L_Info->setText(store::text(texts::Msg93));
        return false;
    }
    return true;
}

} // namespace mirelo::ui
