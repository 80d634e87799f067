/*
 * Tests how language files change Qt widgets. ApplyLangToForm translates one dialog from the
 * section matched to its object name, and ChangeLanguage switches language and relabels a main
 * window with its ribbon, tree and captions. applyLangItems replaces combo box items, and
 * installQtTranslations follows the current language. Each test points the app directory at a
 * fresh temporary directory, writes .ind files there as UTF-16LE, and switches to them. TearDown
 * restores the built-in language and Qt translations so no later test sees these files.
 */
#include "store/app_dir.h"
#include "store/language.h"
#include "support/test_support.h"
#include "ui/app_state.h"
#include "ui/lang_apply.h"
#include "ui/qt_translations.h"
#include "ui/ribbon.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ui = mirelo::ui;
namespace store = mirelo::store;

namespace {

class LangApplyTest : public ::testing::Test {
protected:
    // Fresh temporary directory per test, used as the application directory that holds the
    // language files.
    QString dir = mirelo::testing::makeTempDir();

    void SetUp() override {
        store::setAppDir(dir);
        store::resetLanguageState();
    }
    void TearDown() override {
        // The built-in language is restored before Qt translations are reinstalled, so the
        // installed catalogue matches it; the app directory is cleared last.
        store::applyBuiltInLanguage();
        ui::installQtTranslations();
        store::setAppDir({});
    }
    // Writes dir + name + ".ind" as UTF-16 little-endian after the FF FE byte-order mark, each
    // code unit low byte first; for example u"A" (0x0041) becomes 41 00.
    void writeLang(const QString& name, const char16_t* text) {
        QFile f(dir + name + ".ind");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray out("\xFF\xFE", 2);
        for (QChar c : QString::fromUtf16(text)) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        f.write(out);
    }
};

// Creates a T child with the given object name and adds it to the parent's layout, so the parent
// must already have a layout.
template <typename T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(w);
    return w;
}

TEST_F(LangApplyTest, DialogKeysFromObjectNames) {
    // Besides keys that apply, the file holds keys that must not: Label1 without .Caption, keys
    // for the inner dialog and a qt_ name, and a tree item; a literal \r\n in a value is expected
    // to become a real CR LF.
    writeLang("English", u"[LanguageOptions]\r\nFontName=DejaVu Sans\r\nFontSize=11\r\n"
                         u"[FrmBaseSet]\r\nFrmBaseSet.Caption=Basic settings\r\n"
                         u"Label1=no suffix: ignored\r\nLabel1.Caption=Serial\\r\\ntimeout\r\n"
                         u"S_OK.Caption=&OK\r\nCB1.Caption=Auto\r\nGroupBox1.Caption=Basics\r\n"
                         u"TabSheet1.Caption=Page one\r\nColA.Caption=Number\r\n"
                         u"Inner.Caption=must not change\r\nqt_x.Caption=must not change\r\n"
                         u"Tree1.Items[0].Text=dialogs keep their nodes\r\n");
    ASSERT_TRUE(store::switchLanguage("English").ok);

    QDialog form;
    // Object name TFrmBaseSet is expected to map to section FrmBaseSet, as langSectionOf confirms
    // below.
    form.setObjectName("TFrmBaseSet");
    form.setWindowTitle(QString::fromUtf16(u"基本参数设置"));
    new QVBoxLayout(&form);
    auto* label = named<QLabel>(&form, "Label1");
    auto* ok = named<QPushButton>(&form, "S_OK");
    ok->setText(QString::fromUtf16(u"确定(&O)"));
    auto* cancel = named<QPushButton>(&form, "S_Exit");
    cancel->setText(QString::fromUtf16(u"取消(&C)"));
    auto* group = named<QGroupBox>(&form, "GroupBox1");
    auto* cb = new QCheckBox(group);
    cb->setObjectName("CB1");
    // An empty object name and the qt_ prefix are both skipped, so these labels keep their text.
    auto* unnamed = named<QLabel>(&form, "");
    unnamed->setText("as is");
    auto* internal = named<QLabel>(&form, "qt_x");
    internal->setText("as is");
    auto* tabs = named<QTabWidget>(&form, "PageControl1");
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    tabs->addTab(page, QString::fromUtf16(u"基本"));
    auto* table = named<QTableView>(&form, "cxGrid1");
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QString::fromUtf16(u"编号"), QString::fromUtf16(u"姓名")});
    table->setModel(&model);
    // langColumns names the table's columns in order: ColA is in the file and renames column 0,
    // ColB is not and column 1 keeps its header.
    table->setProperty("langColumns", QStringList({"ColA", "ColB"}));
    auto* tree = named<QTreeWidget>(&form, "Tree1");
    // The file has a Tree1 item key, yet in a dialog the node is expected to keep its text.
    auto* node = new QTreeWidgetItem(tree, {QString::fromUtf16(u"节点")});
    // A dialog opened on top of this one is not part of it.
    QDialog inner(&form);
    new QVBoxLayout(&inner);
    auto* innerLabel = named<QLabel>(&inner, "Inner");
    innerLabel->setText("as is");

    ui::ApplyLangToForm(&form);

    EXPECT_EQ(ui::langSectionOf(&form), "FrmBaseSet");
    EXPECT_EQ(form.windowTitle(), "Basic settings");
    EXPECT_EQ(label->text(), "Serial\r\ntimeout");
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_EQ(cancel->text(), QString::fromUtf16(u"取消(&C)")); // no key: unchanged
    EXPECT_EQ(group->title(), "Basics");
    EXPECT_EQ(cb->text(), "Auto");
    EXPECT_EQ(unnamed->text(), "as is");
    EXPECT_EQ(internal->text(), "as is");
    EXPECT_EQ(innerLabel->text(), "as is");
    EXPECT_EQ(tabs->tabText(0), "Page one");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Number");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf16(u"姓名"));
    EXPECT_EQ(node->text(0), QString::fromUtf16(u"节点"));
    // FontSize=11 from LanguageOptions is applied to the form's font.
    EXPECT_EQ(form.font().pointSize(), 11);
}

TEST_F(LangApplyTest, MainWindowRibbonTreeCaptionsAndTwoSwitches) {
    // The window title expected after each switch carries a version suffix; the Message section
    // sets the information caption.
    writeLang("English",
              u"[LanguageOptions]\r\nPageCode=0\r\nFontName=DejaVu Sans\r\n"
              u"[FrmMain]\r\nFrmMain.Caption=Mirelo Console\r\n"
              u"dxRibbon1Tab1.Caption=Terminals\r\ndxBarManager1Bar1.Caption=Registry\r\n"
              u"S_AddC.Caption=Add terminal\r\nS_DelC.Caption=Delete\r\nS_DelC.Hint=Delete it\r\n"
              u"E_Format.Caption=Format\r\nE_Format.Items.Text=Text\\r\\nCSV\\r\\nExcel\r\n"
              u"E_Field.Caption=Fields\r\nE_Field.Items[1].Description=Name\r\n"
              u"E_Uid.Caption=Number\r\nS_Exit.Caption=Exit\r\nS_blue.Caption=Blue\r\n"
              u"SP_Stop.Caption=Stop\r\ncxTreeView2.Items[1].Text=Child\r\n"
              u"[Message]\r\nMsgCaption1=Information\r\n");
    writeLang("Chinese", u"[LanguageOptions]\r\nPageCode=936\r\n");

    QWidget win;
    win.setObjectName("TFrmMain");
    new QVBoxLayout(&win);
    auto* ribbon = new ui::Ribbon(&win);
    win.layout()->addWidget(ribbon);
    // Ribbon tabs, groups and buttons carry the object names looked up in section FrmMain.
    QWidget* tab = ribbon->addTab("dxRibbon1Tab1", QString::fromUtf16(u"考勤机管理"));
    ui::RibbonGroup* g =
        ribbon->addGroup(tab, "dxBarManager1Bar1", QString::fromUtf16(u"终端管理"));
    auto* add = ribbon->addLargeButton(g, "S_AddC", QString::fromUtf16(u"增加终端"));
    auto* del = ribbon->addLargeButton(g, "S_DelC", QString::fromUtf16(u"删除终端"));
    QComboBox* format =
        ribbon->addDropDown(g, "E_Format", QString::fromUtf16(u"导出格式"),
                            {QString::fromUtf16(u"文本文件"), "CSV", "Excel"}, false, 100);
    // Index 1 is selected before the switch; E_Format.Items.Text replaces all three items and the
    // selection is expected to survive.
    format->setCurrentIndex(1);
    ui::RibbonCheckList* fields =
        ribbon->addCheckList(g, "E_Field", QString::fromUtf16(u"导出字段"),
                             {QString::fromUtf16(u"编号"), QString::fromUtf16(u"姓名")}, 100);
    QLineEdit* uid = ribbon->addEdit(g, "E_Uid", QString::fromUtf16(u"人员编号"), 60);
    QAction* exit = ribbon->addMenuAction("S_Exit", QString::fromUtf16(u"退出系统"));
    QToolButton* blue = ribbon->addQuickButton("S_blue", QString::fromUtf16(u"蓝色风格"), {});
    auto* stop = named<QPushButton>(&win, "SP_Stop");
    stop->setText(QString::fromUtf16(u"停止"));
    auto* tree = named<QTreeWidget>(&win, "cxTreeView2");
    auto* root = new QTreeWidgetItem(tree, {QString::fromUtf16(u"全部")});
    auto* child = new QTreeWidgetItem(root, {QString::fromUtf16(u"分组")});

    QString error;
    ASSERT_TRUE(ui::ChangeLanguage(&win, "English", &error)) << error.toStdString();
    EXPECT_EQ(ribbon->tabCaption(0), "Terminals");
    EXPECT_EQ(g->caption(), "Registry");
    EXPECT_EQ(add->text(), "Add terminal");
    // A button with no Hint key takes its new caption as tooltip; S_DelC has a Hint and uses it.
    EXPECT_EQ(add->toolTip(), "Add terminal"); // no hint key: the new caption
    EXPECT_EQ(del->toolTip(), "Delete it");
    EXPECT_EQ(ui::ribbonCaption(format), "Format");
    EXPECT_EQ(format->itemText(0), "Text");
    EXPECT_EQ(format->currentIndex(), 1);
    // Items[1].Description renames only the second check-list item; item 0 is not in the file.
    EXPECT_EQ(ui::ribbonCaption(fields), "Fields");
    EXPECT_EQ(fields->itemText(0), QString::fromUtf16(u"编号"));
    EXPECT_EQ(fields->itemText(1), "Name");
    EXPECT_EQ(ui::ribbonCaption(uid), "Number");
    EXPECT_EQ(uid->toolTip(), "Number");
    EXPECT_EQ(exit->text(), "Exit");
    EXPECT_EQ(blue->text(), "Blue");
    EXPECT_EQ(blue->toolTip(), "Blue");
    EXPECT_EQ(stop->text(), "Stop");
    // Items[1] is the child node, with the root at 0; the root is absent from the file and keeps
    // its text.
    EXPECT_EQ(root->text(0), QString::fromUtf16(u"全部"));
    EXPECT_EQ(child->text(0), "Child");
    EXPECT_EQ(win.windowTitle(), "Mirelo Console V2.8.3");
    EXPECT_EQ(ui::applicationTitle(), "Mirelo Console");
    EXPECT_EQ(store::InfoCaption(), "Information");
    // ConfirmCaption has no key in the English file and keeps its built-in text.
    EXPECT_EQ(store::ConfirmCaption(), QString::fromUtf16(u"请确认..."));

    ASSERT_TRUE(ui::ChangeLanguage(&win, "Chinese"));
    // The Chinese file has no FrmMain section, yet the window title, application title and
    // information caption return to Chinese, while widget texts it does not name keep the English.
    EXPECT_EQ(win.windowTitle(), QString::fromUtf16(u"Mirelo 通讯软件 V2.8.3"));
    EXPECT_EQ(ui::applicationTitle(), win.windowTitle());
    EXPECT_EQ(store::InfoCaption(), QString::fromUtf16(u"系统提示"));
    // Texts the Chinese file lacks keep what is shown: a language file names what it changes.
    EXPECT_EQ(add->text(), "Add terminal");

    ASSERT_TRUE(ui::ChangeLanguage(&win, "English"));
    EXPECT_EQ(win.windowTitle(), "Mirelo Console V2.8.3");
}

TEST_F(LangApplyTest, BadOptionAppliesNothing) {
    // FontSize=big is not a number; the switch fails, the error names the bad value, and the
    // caption in the same file is not applied.
    writeLang("Broken", u"[LanguageOptions]\r\nFontSize=big\r\n[FrmMain]\r\nSP_Stop.Caption=X\r\n");
    QWidget win;
    new QVBoxLayout(&win);
    auto* stop = named<QPushButton>(&win, "SP_Stop");
    stop->setText("Stop");
    QString error;
    EXPECT_FALSE(ui::ChangeLanguage(&win, "Broken", &error));
    EXPECT_TRUE(error.contains("big"));
    EXPECT_EQ(stop->text(), "Stop");
}

TEST_F(LangApplyTest, ComboItemsAndQtTranslations) {
    writeLang("Chinese", u"[LanguageOptions]\r\nPageCode=936\r\n"
                         u"[FrmSet]\r\nE_Ver.Items.Text=甲\\r\\n乙\\r\\n\r\n");
    writeLang("English", u"[LanguageOptions]\r\nPageCode=0\r\n");
    QComboBox combo;
    combo.addItems({"A", "B"});
    combo.setCurrentIndex(1);
    ASSERT_TRUE(store::switchLanguage("Chinese").ok);
    ui::applyLangItems(&combo, "FrmSet", "E_Ver.Items.Text", false);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QString::fromUtf16(u"乙"));
    // With the last argument false the selection is cleared to -1 after the items are replaced.
    EXPECT_EQ(combo.currentIndex(), -1);
    // A key missing from the section leaves the items as they are, here with the last argument
    // true.
    ui::applyLangItems(&combo, "FrmSet", "Missing", true);
    EXPECT_EQ(combo.count(), 2);

    // Skipped where no Qt Chinese translation is found on the machine.
    if (ui::findQtTranslation("zh_CN").isEmpty())
        GTEST_SKIP() << "Qt's Chinese translation is not installed";
    // With Chinese active the zh_CN Qt catalogue is installed and Qt's own button text changes;
    // after switching to English none is installed, an empty name is returned, and Qt's text is
    // its source again.
    EXPECT_EQ(ui::installQtTranslations(), "zh_CN");
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    ASSERT_TRUE(store::switchLanguage("English").ok);
    EXPECT_EQ(ui::installQtTranslations(), "");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

} // namespace
