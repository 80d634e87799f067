/*
 * Shared base of the photo dialogs: a zoomable picture view on the left, and a side column with
 * the zoom box, a button panel that subclasses extend, and the close button. A picture enters as
 * the working picture, kept for restore, either directly or through useThroughWorkingFile, which
 * round-trips it through Temp.bmp in the application directory. Cut replaces the canvas image with
 * the selection resampled to the photo width. Save accepts only a picture of exactly that width
 * and keeps it as the result. TFrmPicture adds a browse button that loads a file and starts from
 * the employee's current photo.
 */
#include "ui/photo_dialogs.h"

#include "ops/prompter.h"
#include "store/texts.h"
#include "ui/dialog_parts.h"
#include "ui/lang_apply.h"
#include "ui/photo_view.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace mirelo::ui {

PhotoDialog::PhotoDialog(const QString& objectName, const QString& title, ops::Prompter& prompter,
                         const QString& appDir, QWidget* parent)
    : QDialog(parent), m_prompter(prompter), m_appDir(appDir) {
    initDialog(this, objectName, title);
    m_view = new PhotoView(this);
    m_view->setMinimumSize(360, 320);
    m_view->canvas()->setAspect(kAspect);

    m_side = new QWidget(this);
    m_side->setMinimumWidth(150);
    m_sideLayout = new QVBoxLayout(m_side);
    m_sideLayout->setContentsMargins(0, 0, 0, 0);

    GroupBox1 = new QGroupBox(QStringLiteral("缩放"), m_side);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    TrackBar1 = new QSlider(Qt::Horizontal, GroupBox1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(PhotoCanvas::kMinZoom, PhotoCanvas::kMaxZoom);
    // The slider starts at 100 percent, within the canvas's zoom range.
    TrackBar1->setValue(100);
    CheckBox1 = new QCheckBox(QStringLiteral("Fit"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* zoomRow = new QHBoxLayout(GroupBox1);
    zoomRow->addWidget(TrackBar1, 1);
    zoomRow->addWidget(CheckBox1);
    connect(TrackBar1, &QSlider::valueChanged, this, &PhotoDialog::TrackBar1Change);
    // Zooming the view moves the slider.
    connect(m_view->canvas(), &PhotoCanvas::zoomChanged, this, [this](int percent) {
        // The blocker stops this update from calling TrackBar1Change, which would set the canvas
        // zoom again.
        const QSignalBlocker block(TrackBar1);
        TrackBar1->setValue(percent);
    });

    m_buttonPanel = new QWidget(m_side);
    m_buttonPanel->setObjectName(QStringLiteral("Panel1"));
    m_buttonLayout = new QVBoxLayout(m_buttonPanel);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    // Added in order cut, restore, save; subclasses insert their own buttons at index 0, above
    // these.
    S_Cut = addButton("S_Cut", "裁剪");
    S_Restore = addButton("S_Restore", "恢复");
    S_Save = addButton("S_Save", "保存");
    // The close button is a child of the side column, not of the button panel, so it stays usable
    // when the panel is disabled.
    S_Exit = new QPushButton(QStringLiteral("关闭"), m_side);
    S_Exit->setObjectName(QStringLiteral("S_Exit"));
    S_Exit->setAutoDefault(false);
    connect(S_Cut, &QPushButton::clicked, this, &PhotoDialog::S_CutClick);
    connect(S_Restore, &QPushButton::clicked, this, &PhotoDialog::S_RestoreClick);
    connect(S_Save, &QPushButton::clicked, this, &PhotoDialog::S_SaveClick);
    connect(S_Exit, &QPushButton::clicked, this, &PhotoDialog::S_ExitClick);

    m_sideLayout->addWidget(GroupBox1);
    m_sideLayout->addWidget(m_buttonPanel);
    m_sideLayout->addStretch(1);
    m_sideLayout->addWidget(S_Exit);

    auto* row = new QHBoxLayout(this);
    row->addWidget(m_view, 1);
    row->addWidget(m_side);
}

QPushButton* PhotoDialog::addButton(const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), m_buttonPanel);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    m_buttonLayout->addWidget(b);
    return b;
}

QImage PhotoDialog::picture() const {
    return m_view->canvas()->image();
}

QString PhotoDialog::workingFilePath() const {
    // The file name is fixed, so every dialog given the same directory uses the same file.
    return QDir(m_appDir).filePath(QStringLiteral("Temp.bmp"));
}

void PhotoDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ApplyLangToForm(this);
    m_view->canvas()->setAspect(kAspect);
}

void PhotoDialog::setWorkingPicture(const QImage& image) {
    m_working = image;
    m_view->canvas()->setImage(image);
}

// If saving or reloading fails, the image is used as it was given; otherwise the picture is what
// reading the BMP back returns.
void PhotoDialog::useThroughWorkingFile(const QImage& image) {
    const QString path = workingFilePath();
    QImage stored;
    if (image.save(path, "BMP"))
        stored.load(path, "BMP");
    setWorkingPicture(stored.isNull() ? image : stored);
}

void PhotoDialog::S_CutClick() {
    if (!hasPicture())
        return;
    PhotoCanvas* canvas = m_view->canvas();
    const QRect sel = canvas->selection();
    // An empty selection shows Msg96 and leaves the picture unchanged.
    if (sel.isEmpty()) {
        m_prompter.information(store::text(texts::Msg96));
        return;
    }
    // The selection goes to the clipboard as it is; the picture becomes the selection,
    // resampled to the photo width.
    const QImage piece = canvas->image().copy(sel);
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setImage(piece);
    // The working picture is not changed, so restore brings back the picture from before the cut.
    canvas->setImage(cropPhoto(piece, piece.rect(), kPhotoWidth));
}

void PhotoDialog::S_RestoreClick() {
    if (!hasPicture())
        return;
    m_view->canvas()->setImage(m_working);
    // Only TFrmPicture sets this flag.
    if (m_restoreResetsZoom)
        m_view->canvas()->setZoom(100);
}

void PhotoDialog::S_SaveClick() {
    if (!hasPicture())
        return;
    // A picture that has not been cut is saved only if it already has exactly kPhotoWidth pixels
    // of width; otherwise Msg97 is shown.
    if (picture().width() != kPhotoWidth) {
        m_prompter.information(store::text(texts::Msg97));
        return;
    }
    m_photo = picture();
    accept();
}

void PhotoDialog::S_ExitClick() {
    reject();
}

void PhotoDialog::TrackBar1Change(int value) {
    // The slider value is the zoom in percent.
    m_view->canvas()->setZoom(value);
}

// ---- from a file ----

TFrmPicture::TFrmPicture(ops::Prompter& prompter, const QString& appDir, const QImage& current,
                         QWidget* parent)
    : PhotoDialog(QStringLiteral("TFrmPicture"), QStringLiteral("照片处理"), prompter, appDir,
                  parent) {
    // Restore also returns the zoom to 100 percent in this dialog.
    m_restoreResetsZoom = true;
    S_Select = new QPushButton(QStringLiteral("浏览"), m_buttonPanel);
    S_Select->setObjectName(QStringLiteral("S_Select"));
    S_Select->setAutoDefault(false);
    m_buttonLayout->insertWidget(0, S_Select);
    connect(S_Select, &QPushButton::clicked, this, &TFrmPicture::S_SelectClick);
    // The photo the employee has now is where the work starts; the file stays after closing.
    if (!current.isNull())
        useThroughWorkingFile(current);
}

QString TFrmPicture::openFilter() {
    QStringList patterns;
    // Example: the formats png, jpg and JPG give *.png *.jpg *.jpg; the duplicate is then removed,
    // and the filter reads as the label followed by " (*.png *.jpg)".
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f).toLower();
    patterns.removeDuplicates();
    return store::text(texts::FrmPicture::OpenPictureDialog1_Filter) + QStringLiteral(" (") +
           patterns.join(u' ') + u')';
}

void TFrmPicture::S_SelectClick() {
    const QString path = QFileDialog::getOpenFileName(this, windowTitle(), QString(), openFilter());
    if (!path.isEmpty())
        selectFile(path);
}

bool TFrmPicture::selectFile(const QString& path) {
    QImageReader reader(path);
    // Orientation metadata in the file, such as the EXIF rotation, is applied while reading.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        QString msg = store::text(texts::FrmPicture::NotAPicture);
        // The %s in the message text becomes the path with native separators.
        msg.replace(QLatin1String("%s"), QDir::toNativeSeparators(path));
        m_prompter.information(msg);
        return false;
    }
    // A file that has been read becomes the working picture directly, without going through the
    // working file.
    setWorkingPicture(image);
    m_view->setFocus();
    return true;
}

} // namespace mirelo::ui
