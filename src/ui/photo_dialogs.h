#pragma once
#include <QDialog>
#include <QImage>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSlider;
class QVBoxLayout;
class QWidget;

namespace mirelo::ops {
class Prompter;
}

namespace mirelo::ui {

class PhotoView;

// What the camera dialog and the file dialog share: the picture view with its portrait
// selection, the zoom slider and the crop, restore, save and close buttons. Crop copies the
// selection to the clipboard and makes it the whole picture, 100 pixels wide; restore goes back
// to the working picture (as taken or chosen); save takes only a picture 100 pixels wide.
class PhotoDialog : public QDialog {
    Q_OBJECT
public:
    // The picture save hands back: null until saved.
    QImage photo() const { return m_photo; }
    // The picture shown now.
    QImage picture() const;
    PhotoView* view() const { return m_view; }
    // AppDir + "Temp.bmp": the picture as taken or handed over.
    QString workingFilePath() const;

    static constexpr int kPhotoWidth = 100;
    static constexpr double kAspect = 1.2; // selection height per width

public slots:
    void S_CutClick();
    void S_RestoreClick();
    void S_SaveClick();
    void S_ExitClick();
    void TrackBar1Change(int value);

protected:
    PhotoDialog(const QString& objectName, const QString& title, ops::Prompter& prompter,
                const QString& appDir, QWidget* parent);
    void showEvent(QShowEvent* e) override;

    // Makes `image` the working picture (what restore returns to) and shows it.
    void setWorkingPicture(const QImage& image);
    // Writes `image` to the working file and makes what it reads back the working picture;
    // the picture itself when the file cannot be written.
    void useThroughWorkingFile(const QImage& image);
    bool hasPicture() const { return !m_working.isNull(); }

    QPushButton* addButton(const char* name, const char* caption);

    ops::Prompter& m_prompter;
    QString m_appDir;
    bool m_restoreResetsZoom = false;
    PhotoView* m_view = nullptr;
    QWidget* m_side = nullptr; // the column beside the picture
    QVBoxLayout* m_sideLayout = nullptr;
    QWidget* m_buttonPanel = nullptr; // Panel1: the buttons that work on a picture
    QVBoxLayout* m_buttonLayout = nullptr;
    QGroupBox* GroupBox1 = nullptr; // "缩放"
    QSlider* TrackBar1 = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "Fit", no function
    QPushButton* S_Cut = nullptr;
    QPushButton* S_Restore = nullptr;
    QPushButton* S_Save = nullptr;
    QPushButton* S_Exit = nullptr;

private:
    QImage m_working;
    QImage m_photo;
};

// "照片处理": a photo from a picture file, or the employee's photo handed over.
class TFrmPicture : public PhotoDialog {
    Q_OBJECT
public:
    // A `current` photo is written to the working file and shown.
    TFrmPicture(ops::Prompter& prompter, const QString& appDir, const QImage& current = {},
                QWidget* parent = nullptr);

    // Makes the file the working picture; false (and a message) when it is no picture Qt reads.
    bool selectFile(const QString& path);
    // "一般图像文件 (*.bmp *.gif ...)": every format this system's Qt can read.
    static QString openFilter();

public slots:
    void S_SelectClick();

private:
    QPushButton* S_Select = nullptr;
};

} // namespace mirelo::ui
