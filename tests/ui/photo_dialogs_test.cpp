// The photo dialogs: a file picture cropped to 100 pixels wide, the save refusal for any other
// width, restore after two crops, the portrait selection, and the camera dialog without a camera.
#include "scripted_prompter.h"
#include "store/app_dir.h"
#include "store/language.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/personnel_edit_user.h"
#include "ui/personnel_panel.h"
#include "ui/photo_camera_dialog.h"
#include "ui/photo_dialogs.h"
#include "ui/photo_view.h"
#include "window_sim_support.h"

#include <QApplication>
#include <QCameraDevice>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace mirelo::testing;
using mirelo::ui::PhotoCanvas;
using mirelo::ui::TFrmPhoto;
using mirelo::ui::TFrmPicture;

namespace {

const QString kNoArea = QStringLiteral("尚未选择任何区域！");
const QString kWrongSize = QStringLiteral("照片尺寸不对，请选择合适的图片范围裁剪后保存！");

// 400 x 300: red on the left half, blue on the right, a green square at (200, 100)-(259, 159).
QImage testPicture() {
    QImage img(400, 300, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 200, 300, Qt::red);
    p.fillRect(200, 0, 200, 300, Qt::blue);
    p.fillRect(200, 100, 60, 60, Qt::green);
    return img;
}

class PhotoDialogsTest : public ::testing::Test {
protected:
    QString m_dir = mirelo::testing::makeTempDir();
    ScriptedPrompter m_prompter;

    QString pictureFile(const char* format = "PNG") {
        const QString path = m_dir + QStringLiteral("picture.") + QString::fromLatin1(format);
        EXPECT_TRUE(testPicture().save(path, format));
        return path;
    }
    template <class T = QPushButton> static T* child(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(PhotoDialogsTest, FilePictureIsCroppedToExactly100PixelsWide) {
    TFrmPicture dlg(m_prompter, m_dir);
    // Nothing chosen yet: crop, restore and save do nothing.
    for (const char* b : {"S_Cut", "S_Restore", "S_Save"})
        child(&dlg, b)->click();
    EXPECT_TRUE(m_prompter.informations.isEmpty());

    ASSERT_TRUE(dlg.selectFile(pictureFile()));
    EXPECT_EQ(dlg.picture().size(), QSize(400, 300));
    // Save refuses any width but 100; crop wants a selection.
    child(&dlg, "S_Save")->click();
    child(&dlg, "S_Cut")->click();
    EXPECT_EQ(m_prompter.informations, (QStringList{kWrongSize, kNoArea}));
    EXPECT_TRUE(dlg.photo().isNull());
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    // A 50 x 60 selection over the green square's corner, crossing into the red half.
    dlg.view()->canvas()->setSelection(QRect(180, 90, 50, 60));
    dlg.show();
    shot(&dlg, "TFrmPicture");
    child(&dlg, "S_Cut")->click();
    const QImage cut = dlg.picture();
    EXPECT_EQ(cut.size(), QSize(100, 120));
    EXPECT_EQ(cut.pixelColor(10, 60), QColor(Qt::red));
    EXPECT_EQ(cut.pixelColor(90, 100), QColor(Qt::green));
    EXPECT_EQ(cut.pixelColor(90, 5), QColor(Qt::blue));
    EXPECT_NEAR(cut.dotsPerMeterX() * 0.0254, 300, 0.5);
    EXPECT_TRUE(dlg.view()->canvas()->selection().isEmpty());
    // The selection, as it was, is on the clipboard.
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(50, 60));
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(Qt::red));

    m_prompter.informations.clear();
    child(&dlg, "S_Save")->click();
    EXPECT_TRUE(m_prompter.informations.isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.photo().size(), QSize(100, 120));
}

// The second crop works on the first one's result; restore goes back to the file as chosen and
// to 100 % zoom. A picture 100 pixels wide is saved as it is.
TEST_F(PhotoDialogsTest, RestoreAfterTwoCropsGivesTheChosenPicture) {
    TFrmPicture dlg(m_prompter, m_dir);
    ASSERT_TRUE(dlg.selectFile(pictureFile("BMP")));
    PhotoCanvas* canvas = dlg.view()->canvas();
    canvas->setSelection(QRect(200, 100, 100, 120));
    child(&dlg, "S_Cut")->click();
    ASSERT_EQ(dlg.picture().size(), QSize(100, 120));
    canvas->setSelection(QRect(0, 0, 25, 30)); // inside the green square
    child(&dlg, "S_Cut")->click();
    EXPECT_EQ(dlg.picture().size(), QSize(100, 120));
    EXPECT_EQ(dlg.picture().pixelColor(50, 60), QColor(Qt::green));
    EXPECT_EQ(dlg.picture().pixelColor(99, 119), QColor(Qt::green));

    child<QSlider>(&dlg, "TrackBar1")->setValue(250);
    EXPECT_EQ(canvas->zoom(), 250);
    child(&dlg, "S_Restore")->click();
    EXPECT_EQ(dlg.picture(), testPicture());
    EXPECT_EQ(canvas->zoom(), 100);
    EXPECT_EQ(child<QSlider>(&dlg, "TrackBar1")->value(), 100);
    EXPECT_TRUE(m_prompter.informations.isEmpty());
}

// The photo the employee has is handed over through Temp.bmp, which stays after closing; a
// picture already 100 pixels wide is saved without a crop. A file Qt cannot read is refused.
TEST_F(PhotoDialogsTest, HandedOverPhotoAndUnreadableFiles) {
    QImage photo(100, 120, QImage::Format_RGB32);
    photo.fill(Qt::yellow);
    {
        TFrmPicture dlg(m_prompter, m_dir, photo);
        EXPECT_EQ(dlg.picture(), photo);
        EXPECT_TRUE(QFile::exists(m_dir + QStringLiteral("Temp.bmp")));

        QFile junk(m_dir + QStringLiteral("junk.png"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();
        EXPECT_FALSE(dlg.selectFile(junk.fileName()));
        ASSERT_EQ(m_prompter.informations.size(), 1);
        EXPECT_TRUE(m_prompter.informations[0].contains(QStringLiteral("junk.png")));
        EXPECT_EQ(dlg.picture(), photo);

        child(&dlg, "S_Save")->click();
        EXPECT_EQ(dlg.photo(), photo);
    }
    EXPECT_TRUE(QFile::exists(m_dir + QStringLiteral("Temp.bmp")));
    EXPECT_TRUE(TFrmPicture::openFilter().contains(QStringLiteral("*.png")));
    EXPECT_TRUE(TFrmPicture::openFilter().contains(QStringLiteral("*.bmp")));
}

// Drawn, sized or moved by the mouse, the selection keeps its height at 1.2 times its width and
// stays inside the picture; the zoom slider and the view follow each other.
TEST_F(PhotoDialogsTest, SelectionKeepsItsAspectAndZoomFollowsTheSlider) {
    TFrmPicture dlg(m_prompter, m_dir);
    ASSERT_TRUE(dlg.selectFile(pictureFile()));
    PhotoCanvas* c = dlg.view()->canvas();
    auto mouse = [c](QEvent::Type t, QPoint p, Qt::MouseButtons held) {
        QMouseEvent e(t, QPointF(p), c->mapToGlobal(QPointF(p)),
                      t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &e);
    };
    auto drag = [&](QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    drag(QPoint(10, 10), QPoint(110, 40));
    EXPECT_EQ(c->selection(), QRect(10, 10, 100, 120));
    drag(QPoint(60, 60), QPoint(360, 260)); // moved inside: stops at the edges
    EXPECT_EQ(c->selection(), QRect(300, 180, 100, 120));
    drag(QPoint(150, 200), QPoint(0, 0)); // drawn up and left from (150, 200)
    EXPECT_EQ(c->selection(), QRect(0, 20, 150, 180));
    drag(QPoint(390, 290), QPoint(390, 290)); // a click outside clears it
    EXPECT_TRUE(c->selection().isEmpty());

    c->setZoom(50);
    EXPECT_EQ(child<QSlider>(&dlg, "TrackBar1")->value(), 50);
    EXPECT_EQ(c->size(), QSize(200, 150));
    drag(QPoint(0, 0), QPoint(50, 1000)); // at 50 %: picture pixels are twice the screen's
    EXPECT_EQ(c->selection(), QRect(0, 0, 250, 300));
}

// Offscreen there is no camera: the dialog opens with its buttons disabled but can be closed. A
// frame taken goes through Temp.bmp, which closing removes.
TEST_F(PhotoDialogsTest, CameraDialogWithoutACamera) {
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "a camera is attached";
    TFrmPhoto dlg(m_prompter, m_dir);
    dlg.show();
    QApplication::processEvents();
    EXPECT_FALSE(dlg.hasCamera());
    for (const char* b : {"S_Take", "S_Cut", "S_Restore", "S_Save"})
        EXPECT_FALSE(child(&dlg, b)->isEnabled()) << b;
    EXPECT_TRUE(child(&dlg, "S_Exit")->isEnabled());

    QImage frame = testPicture();
    dlg.takePicture(frame);
    EXPECT_TRUE(QFile::exists(dlg.workingFilePath()));
    EXPECT_EQ(dlg.picture(), frame);
    dlg.view()->canvas()->setSelection(QRect(0, 0, 200, 240));
    shot(&dlg, "TFrmPhoto");
    dlg.S_CutClick();
    EXPECT_EQ(dlg.picture().size(), QSize(100, 120));
    dlg.S_RestoreClick();
    EXPECT_EQ(dlg.picture(), frame);
    child(&dlg, "S_Exit")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(QFile::exists(m_dir + QStringLiteral("Temp.bmp")));
    EXPECT_TRUE(dlg.photo().isNull());
}

// The employee dialog's buttons, as the window wires them: the file dialog's saved photo shows
// in the photo box, and the clear button empties it.
TEST_F(PhotoDialogsTest, EmployeeDialogTakesThePhotoFromTheFileDialog) {
    mirelo::store::setAppDir(m_dir);
    mirelo::store::resetLanguageState();
    const QString file = pictureFile();
    mirelo::ui::TFrmMain w(&m_prompter);
    ASSERT_TRUE(w.startupComplete());
    int stage = 0;
    bool shown = false;
    bool cleared = false;
    QTimer poll;
    poll.setInterval(5);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        // A step that never comes: close what is open rather than hang.
        if (++ticks > 3000) {
            if (auto* dlg = qobject_cast<QDialog*>(top))
                dlg->reject();
            return;
        }
        auto* edit = qobject_cast<mirelo::ui::TFrmEditUser*>(top);
        auto* picture = qobject_cast<TFrmPicture*>(top);
        if (stage == 0 && edit) {
            stage = 1;
            QTimer::singleShot(0, edit,
                               [edit] { edit->findChild<QToolButton*>("SpeedButton1")->click(); });
        } else if (stage == 1 && picture) {
            stage = 2;
            picture->selectFile(file);
            picture->view()->canvas()->setSelection(QRect(0, 0, 50, 60));
            child(picture, "S_Cut")->click();
            child(picture, "S_Save")->click();
        } else if (stage == 2 && edit) {
            stage = 3;
            shown = edit->hasPhoto() && !edit->findChild<QLabel*>("Img_P")->pixmap().isNull();
            edit->findChild<QToolButton*>("SpeedButton3")->click();
            cleared = !edit->hasPhoto();
            edit->reject();
            poll.stop();
        }
    });
    poll.start();
    w.personnelPanel().S_AddUClick();
    EXPECT_EQ(stage, 3);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(m_prompter.informations.isEmpty())
        << m_prompter.informations.join('|').toStdString();
    mirelo::store::resetLanguageState();
}

} // namespace
