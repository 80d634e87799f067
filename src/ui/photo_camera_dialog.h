#pragma once
#include "ui/photo_dialogs.h"

#include <QVideoFrame>
#include <memory>

class QCamera;
class QComboBox;
class QLabel;
class QMediaCaptureSession;
class QVideoWidget;

namespace mirelo::ui {

// "照片拍摄": takes the photo with a camera. The live picture runs in the video window; take
// grabs its current frame into the picture view through the working file, which closing the
// dialog removes. Without a camera the buttons stay disabled.
class TFrmPhoto : public PhotoDialog {
    Q_OBJECT
public:
    TFrmPhoto(ops::Prompter& prompter, const QString& appDir, QWidget* parent = nullptr);
    ~TFrmPhoto() override;

    bool hasCamera() const;
    // What take does with the grabbed frame: through the working file into the view.
    void takePicture(const QImage& frame);

public slots:
    void C_sxtChange(int index);
    void S_TakeClick();
    void done(int r) override;

private:
    void FormCreate();

    QLabel* Label1 = nullptr;
    QComboBox* C_sxt = nullptr;
    QVideoWidget* VideoWindow1 = nullptr;
    QPushButton* S_Take = nullptr;
    // Made only when a camera is listed.
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    QVideoFrame m_lastFrame;
};

} // namespace mirelo::ui
