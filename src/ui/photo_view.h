#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QScrollArea;

namespace mirelo::ui {

// The picture of the photo dialogs at a zoom in percent, with one selection rectangle drawn by
// the mouse. The selection keeps its height at `aspect` times its width (a portrait frame) while
// it is drawn, moved or sized, and stays inside the picture.
class PhotoCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PhotoCanvas(QWidget* parent = nullptr);

    void setImage(const QImage& image); // clears the selection
    const QImage& image() const { return m_image; }

    // In picture pixels; empty when nothing is selected.
    QRect selection() const { return m_selection; }
    void setSelection(const QRect& r); // kept inside the picture, aspect as given
    void clearSelection();

    void setAspect(double heightPerWidth) { m_aspect = heightPerWidth; }
    double aspect() const { return m_aspect; }

    int zoom() const { return m_zoom; }
    void setZoom(int percent); // 1 to 500

    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 500;

    QSize sizeHint() const override;

signals:
    void zoomChanged(int percent);
    void selectionChanged(const QRect& r);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    enum class Drag { None, Draw, Move, Size };
    QPoint toImage(QPointF widgetPos) const;
    QRect toWidget(const QRect& imageRect) const;
    // The rectangle from `anchor` towards `to` with the selection's aspect, inside the picture.
    QRect aspectRect(QPoint anchor, QPoint to) const;
    void updateSize();

    QImage m_image;
    QRect m_selection;
    double m_aspect = 1.2;
    int m_zoom = 100;
    Drag m_drag = Drag::None;
    QPoint m_anchor;   // Draw, Size: the fixed corner; Move: the press point
    QRect m_moveStart; // Move: the selection when the press came
};

// The canvas in a scroll area: "ImageEnView1" of the photo dialogs.
class PhotoView : public QWidget {
    Q_OBJECT
public:
    explicit PhotoView(QWidget* parent = nullptr);
    PhotoCanvas* canvas() const { return m_canvas; }

private:
    QScrollArea* m_scroll = nullptr;
    PhotoCanvas* m_canvas = nullptr;
};

// The crop of the photo dialogs: the selected part, resampled to `width` pixels wide with the
// height following the aspect of the selection, at 300 dots per inch.
QImage cropPhoto(const QImage& image, const QRect& selection, int width = 100);

} // namespace mirelo::ui
