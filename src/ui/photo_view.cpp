/*
 * PhotoCanvas draws a picture scaled by a zoom percent and lets the left mouse button draw, move
 * or size one selection whose height follows the aspect; PhotoView puts it in a centred scroll
 * area, and cropPhoto turns the picture and selection into the output photo. Mouse positions go to
 * picture pixels through toImage, and the selection is painted back through toWidget. updateSize
 * ties the widget's fixed size to the zoom, which gives the scroll area its range. A press picks
 * the drag mode and anchor, each move rebuilds the selection through setSelection, and the release
 * ends the drag.
 */
#include "ui/photo_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace mirelo::ui {

namespace {

// A press this close (in screen pixels) to the selection's lower right corner sizes it.
constexpr int kHandle = 6;

} // namespace

PhotoCanvas::PhotoCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImageEnView1"));
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
    // No picture is set yet, so the canvas starts at 1 by 1.
    updateSize();
}

void PhotoCanvas::setImage(const QImage& image) {
    m_image = image;
    // Ends any drag, so later moves do not apply an anchor taken on the old picture.
    m_drag = Drag::None;
    clearSelection();
    updateSize();
    update();
}

void PhotoCanvas::setSelection(const QRect& r) {
    // The clipped rectangle is what is stored and compared, so moves that clip to the same place
    // emit no signal.
    const QRect s = r.normalized().intersected(m_image.rect());
    if (s == m_selection)
        return;
    m_selection = s;
    update();
    emit selectionChanged(m_selection);
}

void PhotoCanvas::clearSelection() {
    setSelection(QRect());
}

void PhotoCanvas::setZoom(int percent) {
    // Out-of-range values are clamped, not rejected: 800 becomes 500, and the signal fires only
    // when the clamped value differs.
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    updateSize();
    update();
    emit zoomChanged(m_zoom);
}

QSize PhotoCanvas::sizeHint() const {
    return size();
}

void PhotoCanvas::updateSize() {
    // A 640x480 picture at 50 percent gives 320x240. The 1x1 floor keeps a tiny zoom from
    // producing an empty widget.
    const QSize s = m_image.isNull() ? QSize(1, 1) : m_image.size() * (m_zoom / 100.0);
    setFixedSize(s.expandedTo(QSize(1, 1)));
}

QPoint PhotoCanvas::toImage(QPointF p) const {
    // Flooring maps points just left of or above the widget to -1 rather than 0. At 200 percent,
    // widget x 5 maps to picture x 2.
    const double f = 100.0 / m_zoom;
    return QPoint(int(std::floor(p.x() * f)), int(std::floor(p.y() * f)));
}

QRect PhotoCanvas::toWidget(const QRect& r) const {
    // toRect rounds each value, so at 150 percent a selection at x 1 with width 3 shows at x 2
    // with width 5.
    const double f = m_zoom / 100.0;
    return QRectF(r.x() * f, r.y() * f, r.width() * f, r.height() * f).toRect();
}

QRect PhotoCanvas::aspectRect(QPoint anchor, QPoint to) const {
    const QRect bounds = m_image.rect();
    // A press beyond the picture can floor to -1 or land past the far edge, so the anchor is
    // pulled onto the border first.
    anchor.setX(std::clamp(anchor.x(), 0, bounds.width()));
    anchor.setY(std::clamp(anchor.y(), 0, bounds.height()));
    const int dx = to.x() - anchor.x();
    const int dy = to.y() - anchor.y();
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    // The larger of the two movements decides the size; the picture's edges limit it.
    double w = std::max(std::abs(dx) * 1.0, std::abs(dy) / m_aspect);
    const int roomX = sx > 0 ? bounds.width() - anchor.x() : anchor.x();
    const int roomY = sy > 0 ? bounds.height() - anchor.y() : anchor.y();
    // Picture 200x300, anchor (50,50), pointer (110,80), aspect 1.2: dx 60 and dy 30 give w =
    // max(60, 25) = 60. There is 150 pixels of room across and floor(250/1.2) = 208 down, so w
    // stays 60 and the height is 72.
    w = std::min({w, double(roomX), std::floor(roomY / m_aspect)});
    const int iw = int(w);
    const int ih = int(std::lround(iw * m_aspect));
    // A pointer on the anchor, or no room towards it, yields an empty rectangle, which clears the
    // selection.
    if (iw <= 0 || ih <= 0)
        return {};
    const int left = sx > 0 ? anchor.x() : anchor.x() - iw;
    const int top = sy > 0 ? anchor.y() : anchor.y() - ih;
    return QRect(left, top, iw, ih);
}

void PhotoCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_image.isNull()) {
        p.fillRect(rect(), palette().dark());
        return;
    }
    // Smoothing is used only when the picture is shrunk.
    p.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 100);
    p.drawImage(rect(), m_image);
    if (m_selection.isEmpty())
        return;
    const QRect r = toWidget(m_selection);
    p.setPen(QPen(Qt::white, 1));
    // A dashed black line over a solid white one. The -1 keeps the right and bottom lines inside
    // the selection's area.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // This square marks the corner where a press sizes the selection.
    p.fillRect(QRect(r.bottomRight() - QPoint(kHandle, kHandle), QSize(kHandle, kHandle)),
               Qt::white);
}

void PhotoCanvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || m_image.isNull())
        return QWidget::mousePressEvent(e);
    const QPoint at = toImage(e->position());
    const QRect shown = toWidget(m_selection);
    // The corner test runs first, so a press near the corner sizes rather than moves. It is
    // measured in screen pixels, within 12 Manhattan pixels, so the handle stays the same at any
    // zoom.
    if (!m_selection.isEmpty() &&
        (e->position().toPoint() - shown.bottomRight()).manhattanLength() <= 2 * kHandle) {
        m_drag = Drag::Size;
        // Sizing keeps the top-left fixed and rebuilds the rectangle through aspectRect, like a
        // fresh draw from that corner.
        m_anchor = m_selection.topLeft();
    } else if (m_selection.contains(at)) {
        m_drag = Drag::Move;
        m_anchor = at;
        m_moveStart = m_selection;
    } else {
        m_drag = Drag::Draw;
        m_anchor = at;
        // The selection clears at once, so a press and release without moving leaves nothing
        // selected.
        clearSelection();
    }
}

void PhotoCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = toImage(e->position());
    switch (m_drag) {
    case Drag::Draw:
    case Drag::Size:
        setSelection(aspectRect(m_anchor, at));
        break;
    case Drag::Move: {
        QRect r = m_moveStart.translated(at - m_anchor);
        // Stops the moved rectangle at the edges without changing its size; the selection already
        // fits the picture.
        r.moveLeft(std::clamp(r.left(), 0, m_image.width() - r.width()));
        r.moveTop(std::clamp(r.top(), 0, m_image.height() - r.height()));
        setSelection(r);
        break;
    }
    case Drag::None:
        QWidget::mouseMoveEvent(e);
        break;
    }
}

void PhotoCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (m_drag != Drag::None && e->button() == Qt::LeftButton)
        m_drag = Drag::None;
    QWidget::mouseReleaseEvent(e);
}

// Ctrl and the wheel zoom, as the zoom slider does.
void PhotoCanvas::wheelEvent(QWheelEvent* e) {
    if (!(e->modifiers() & Qt::ControlModifier) || e->angleDelta().y() == 0)
        return QWidget::wheelEvent(e);
    // Each notch multiplies the zoom by 1.25 or 0.8: from 100 that gives 125, then 156.
    const double step = e->angleDelta().y() > 0 ? 1.25 : 0.8;
    setZoom(int(std::lround(m_zoom * step)));
    e->accept();
}

PhotoView::PhotoView(QWidget* parent) : QWidget(parent) {
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Created without a parent; setWidget reparents it into the scroll area.
    m_canvas = new PhotoCanvas;
    m_scroll->setWidget(m_canvas);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

QImage cropPhoto(const QImage& image, const QRect& selection, int width) {
    const QRect r = selection.normalized().intersected(image.rect());
    // A selection outside the picture, or a width of 0 or less, gives a null image.
    if (r.isEmpty() || width <= 0)
        return {};
    const QImage piece = image.copy(r).convertToFormat(QImage::Format_RGB32);
    // The height follows the selection's own proportions: a 120x144 selection at width 100 gives
    // 120.
    const int height = std::max(1, int(std::lround(double(r.height()) * width / r.width())));
    QImage out = piece.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // 300 dots per inch both ways.
    const int dpm = int(std::lround(300 / 0.0254));
    out.setDotsPerMeterX(dpm);
    out.setDotsPerMeterY(dpm);
    return out;
}

} // namespace mirelo::ui
