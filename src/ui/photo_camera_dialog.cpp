/*
 * Camera-capture variant of PhotoDialog: it adds a device combo box and a take button to the
 * base's side panels and puts a video widget at the left of the base's row. FormCreate lists the
 * cameras; only when at least one exists does it create the capture session and the camera, send
 * the output to the video widget and keep each frame the widget's sink receives. Choosing a device
 * restarts the camera on it. Take converts the last frame and passes it through the base's working
 * file into the view. done stops the camera and deletes the working file, and the destructor stops
 * the camera too.
 */
#include "ui/photo_camera_dialog.h"

#include "ui/photo_view.h"

#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>

namespace mirelo::ui {

TFrmPhoto::TFrmPhoto(ops::Prompter& prompter, const QString& appDir, QWidget* parent)
    : PhotoDialog(QStringLiteral("TFrmPhoto"), QStringLiteral("照片拍摄"), prompter, appDir,
                  parent) {
    Label1 = new QLabel(QStringLiteral("摄像头设备"), m_side);
    Label1->setObjectName(QStringLiteral("Label1"));
    C_sxt = new QComboBox(m_side);
    C_sxt->setObjectName(QStringLiteral("C_sxt"));
    m_sideLayout->insertWidget(0, Label1);
    m_sideLayout->insertWidget(1, C_sxt);
    S_Take = new QPushButton(QStringLiteral("拍照"), m_buttonPanel);
    S_Take->setObjectName(QStringLiteral("S_Take"));
    S_Take->setAutoDefault(false);
    m_buttonLayout->insertWidget(0, S_Take);
    connect(S_Take, &QPushButton::clicked, this, &TFrmPhoto::S_TakeClick);

    VideoWindow1 = new QVideoWidget(this);
    VideoWindow1->setObjectName(QStringLiteral("VideoWindow1"));
    VideoWindow1->setMinimumSize(320, 240);
    // The base dialog lays itself out in a QHBoxLayout, so index 0 puts the video to the left of
    // the picture view, with stretch 1.
    if (auto* row = qobject_cast<QHBoxLayout*>(layout()))
        row->insertWidget(0, VideoWindow1, 1);
    // Runs after VideoWindow1 exists, because that widget becomes the session's video output.
    FormCreate();
}

TFrmPhoto::~TFrmPhoto() {
    if (m_camera)
        m_camera->stop();
}

// The cameras the system lists; with none, nothing on the button panel works.
void TFrmPhoto::FormCreate() {
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    for (const QCameraDevice& d : devices)
        C_sxt->addItem(d.description(), QVariant::fromValue(d));
    if (devices.isEmpty()) {
        // Disables cut, restore, save and take together; close lives outside this panel and still
        // works.
        m_buttonPanel->setEnabled(false);
        C_sxt->setEnabled(false);
        return;
    }
    m_session = std::make_unique<QMediaCaptureSession>();
    m_camera = std::make_unique<QCamera>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoOutput(VideoWindow1);
    // The last frame shown is what take grabs.
    connect(VideoWindow1->videoSink(), &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame& f) { m_lastFrame = f; });
    connect(C_sxt, &QComboBox::currentIndexChanged, this, &TFrmPhoto::C_sxtChange);
    // Adding the first item already made index 0 current before the signal was connected, so the
    // change signal will not fire here; the direct call starts the camera.
    C_sxt->setCurrentIndex(0);
    C_sxtChange(0);
}

bool TFrmPhoto::hasCamera() const {
    return m_camera != nullptr;
}

void TFrmPhoto::C_sxtChange(int index) {
    if (!m_camera || index < 0)
        return;
    // The last frame is cleared so that take cannot grab a frame from the previous device before
    // the new one delivers.
    m_camera->stop();
    m_lastFrame = QVideoFrame();
    m_camera->setCameraDevice(C_sxt->itemData(index).value<QCameraDevice>());
    m_camera->start();
}

void TFrmPhoto::S_TakeClick() {
    // Does nothing until a first frame has arrived.
    if (!m_camera || !m_lastFrame.isValid())
        return;
    takePicture(m_lastFrame.toImage());
}

void TFrmPhoto::takePicture(const QImage& frame) {
    if (frame.isNull())
        return;
    // The frame is converted to RGB32 before it is saved as BMP and reloaded.
    useThroughWorkingFile(frame.convertToFormat(QImage::Format_RGB32));
    m_view->setFocus();
}

void TFrmPhoto::done(int r) {
    if (m_camera)
        m_camera->stop();
    // The working file is removed whether the dialog was accepted or rejected.
    QFile::remove(workingFilePath());
    PhotoDialog::done(r);
}

} // namespace mirelo::ui
