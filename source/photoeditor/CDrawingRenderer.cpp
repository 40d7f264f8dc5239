/*
 * Paints drawing objects onto a photo and writes the result to disk. renderFile loads the photo
 * through the bounded reader and hands it to render. It then writes the painted image through
 * FileReplacement::writeWholeFile. render converts formats the raster engine cannot paint on, sets
 * up one QPainter and sends each object, by its type, to a paint method. Each shape method first
 * calls applyObjectStyle for pen, brush and rotation. It then takes its geometry from the object's
 * rectangle, often inset by the stroke width, worked out in 64 bits and clamped to int.
 */
#include "photoeditor/CDrawingRenderer.h"

#include "photoeditor/CDrawingDynamicText.h"
#include "photoeditor/CDrawingImage.h"
#include "photoeditor/CDrawingText.h"

#include "helpers/BoundedImageReader.h"

#include "CLogger.h"
#include "FileReplacement.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QtMath>

#include <limits>

using Tovrin::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("DrawingRenderer");
// Font family set on the painter in render and set again for every text box in paintTextBox.
const QString FontFamily = QStringLiteral("Roboto");

// Template files may carry any numbers; geometry is worked out in 64 bits and held inside
// the int range so that nothing overflows.
int clampToInt(qint64 value)
{
    // Example: 3,000,000,000 becomes 2,147,483,647, and anything below the int minimum becomes
    // that minimum.
    return static_cast<int>(qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}

// Builds a rectangle from inclusive corners, clamping each coordinate on its own. QRect's corner
// constructor counts right and bottom as inside, so the width is right - left + 1.
QRect rectFromCorners(qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    return QRect(QPoint(clampToInt(left), clampToInt(top)), QPoint(clampToInt(right), clampToInt(bottom)));
}

// The raster engine cannot paint on palette, monochrome or single-channel images.
bool isPaintable(QImage::Format format)
{
    // Any format not listed counts as paintable. render converts the listed ones before it creates
    // the painter.
    switch (format) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return false;
    default:
        return true;
    }
}

// Inclusive edges of an object's rectangle, pulled in by the full stroke width on every side, plus
// the middle of that inset span. They are kept in 64 bits so that x + width cannot overflow before
// clamping.
struct InsetGeometry
{
    qint64 left;
    qint64 top;
    qint64 right;
    qint64 bottom;
    qint64 midX;
    qint64 midY;
};

InsetGeometry insetGeometry(const CDrawingObject& object)
{
    const qint64 s = object.strokeWidth();
    InsetGeometry g;
    g.left = qint64(object.x()) + s;
    g.top = qint64(object.y()) + s;
    g.right = qint64(object.x()) + object.width() - 1 - s;
    g.bottom = qint64(object.y()) + object.height() - 1 - s;
    // Example: x = 10, width = 20 and stroke 2 give left 12 and right 27, so midX = 12 + 16 / 2 =
    // 20.
    g.midX = g.left + (g.right - g.left + 1) / 2;
    g.midY = g.top + (g.bottom - g.top + 1) / 2;
    return g;
}

// Clamps both coordinates so that the draw calls always receive points in the int range.
QPoint point(qint64 x, qint64 y)
{
    return QPoint(clampToInt(x), clampToInt(y));
}

} // namespace

// Returns false and logs at the first failing step: an unreadable photo, a painter that cannot
// start, an output name without a suffix, or a failed write. The output format is taken from the
// output file's suffix alone, lower-cased, so "photo.JPG" is written as "jpg".
bool CDrawingRenderer::renderFile(const QString& inputFileName, const QString& outputFileName,
                                  const QVector<DrawingObjectPtr>& objects, const DynamicFieldData& fieldData) const
{
    QString readError;
    QImage image = BoundedImageReader::read(inputFileName, &readError);
    if (image.isNull()) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("Cannot load the photo %1: %2").arg(CLogger::quoted(inputFileName), readError));
        return false;
    }

    if (!render(objects, fieldData, image)) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("Cannot paint on the photo %1").arg(CLogger::quoted(inputFileName)));
        return false;
    }

    // The output is often the input itself, the only copy of the photo: write a new copy
    // beside it and put it in place only once it is complete and on the disk.
    const QByteArray format = QFileInfo(outputFileName).suffix().toLower().toLatin1();
    // With no suffix there is no format name to give the writer, so the method stops before any
    // file is touched.
    if (format.isEmpty()) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("Cannot write the photo %1: no suffix").arg(CLogger::quoted(outputFileName)));
        return false;
    }
    QString writerError;
    QString error;
    const bool written = FileReplacement::writeWholeFile(
        outputFileName,
        [&](QFileDevice& copy) {
            QImageWriter writer(&copy, format);
            // Quality -1 asks the writer for its own default quality for the chosen format.
            writer.setQuality(-1);
            if (writer.write(image))
                return true;
            // The writer's message is more specific than the replacement's, so the log below uses
            // it when it is set and falls back to the replacement error otherwise.
            writerError = writer.errorString();
            return false;
        },
        &error);
    if (!written) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("Cannot write the photo %1: %2")
                                .arg(CLogger::quoted(outputFileName), writerError.isEmpty() ? error : writerError));
        return false;
    }
    return true;
}

// Paints the objects in list order, so later objects cover earlier ones. Null entries and Invalid
// objects are skipped. Returns false only for a null image or when the painter cannot begin; a
// failure inside one object does not stop the loop.
bool CDrawingRenderer::render(const QVector<DrawingObjectPtr>& objects, const DynamicFieldData& fieldData,
                              QImage& image) const
{
    if (image.isNull()) {
        return false;
    }
    if (!isPaintable(image.format())) {
        // Keeps transparency when the source has an alpha channel and otherwise uses an opaque
        // 32-bit format. The caller's image is replaced by the converted copy.
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    }

    QPainter painter;
    if (!painter.begin(&image)) {
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QFont font = painter.font();
    font.setFamily(FontFamily);
    painter.setFont(font);

    for (const DrawingObjectPtr& object : objects) {
        if (!object) {
            continue;
        }
        // Every paint method changes the pen, brush, font or transform. Restoring afterwards
        // brings back the hints and font set above before the next object is painted.
        painter.save();
        switch (object->type()) {
        case CDrawingObject::Image:
            paintImage(painter, *object);
            break;
        case CDrawingObject::Text:
            paintText(painter, *object);
            break;
        case CDrawingObject::Rectangle:
            paintRectangle(painter, *object);
            break;
        case CDrawingObject::Ellipse:
            paintEllipse(painter, *object);
            break;
        case CDrawingObject::Line:
            paintLine(painter, *object);
            break;
        case CDrawingObject::Cross:
            paintCross(painter, *object);
            break;
        case CDrawingObject::Arrow:
            paintArrow(painter, *object);
            break;
        case CDrawingObject::DynamicText:
            paintDynamicText(painter, *object, fieldData);
            break;
        case CDrawingObject::Invalid:
            break;
        }
        painter.restore();
    }
    painter.end();
    return true;
}

// With inset, each edge moves inward by the full stroke width. For example, x = 0, width = 10 and
// stroke 3 give a rectangle from 3 to 6 inclusive. Without inset, the result is the object's whole
// rectangle.
QRect CDrawingRenderer::strokeInsetRect(const CDrawingObject& object, bool inset)
{
    const qint64 s = inset ? object.strokeWidth() : 0;
    return rectFromCorners(qint64(object.x()) + s, qint64(object.y()) + s,
                           qint64(object.x()) + object.width() - 1 - s, qint64(object.y()) + object.height() - 1 - s);
}

// A negative stroke width becomes a zero pen width. The brush is always solid, so an object shows
// no fill only when its background colour is transparent.
void CDrawingRenderer::applyObjectStyle(QPainter& painter, const CDrawingObject& object) const
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    QPen pen = painter.pen();
    pen.setColor(object.strokeColor());
    pen.setStyle(Qt::SolidLine);
    pen.setWidth(qMax(0, object.strokeWidth()));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);

    QBrush brush = painter.brush();
    brush.setColor(object.backgroundColor());
    brush.setStyle(Qt::SolidPattern);
    painter.setBrush(brush);

    // The object turns about the centre of its own rectangle; the transform replaces any
    // other so that objects do not influence each other.
    const qint64 cx = (qint64(object.x()) + (qint64(object.x()) + object.width() - 1)) / 2;
    const qint64 cy = (qint64(object.y()) + (qint64(object.y()) + object.height() - 1)) / 2;
    QTransform transform;
    transform.translate(cx, cy);
    transform.rotate(object.rotation());
    transform.translate(-cx, -cy);
    painter.setTransform(transform, false);
}

void CDrawingRenderer::paintRectangle(QPainter& painter, const CDrawingObject& object) const
{
    applyObjectStyle(painter, object);
    painter.drawRect(strokeInsetRect(object, true));
}

void CDrawingRenderer::paintEllipse(QPainter& painter, const CDrawingObject& object) const
{
    applyObjectStyle(painter, object);
    painter.drawEllipse(strokeInsetRect(object, true));
}

// Fills the whole object rectangle with the background colour. It then draws one horizontal stroke
// across the inset span at its vertical middle; the object's rotation turns that stroke to any
// angle.
void CDrawingRenderer::paintLine(QPainter& painter, const CDrawingObject& object) const
{
    applyObjectStyle(painter, object);
    painter.fillRect(strokeInsetRect(object, false), painter.brush());
    const InsetGeometry g = insetGeometry(object);
    painter.drawLine(point(g.left, g.midY), point(g.right, g.midY));
}

// Same background fill as a line, with a horizontal and a vertical stroke crossing at the middle
// of the inset span.
void CDrawingRenderer::paintCross(QPainter& painter, const CDrawingObject& object) const
{
    applyObjectStyle(painter, object);
    painter.fillRect(strokeInsetRect(object, false), painter.brush());
    const InsetGeometry g = insetGeometry(object);
    painter.drawLine(point(g.left, g.midY), point(g.right, g.midY));
    painter.drawLine(point(g.midX, g.top), point(g.midX, g.bottom));
}

void CDrawingRenderer::paintArrow(QPainter& painter, const CDrawingObject& object) const
{
    applyObjectStyle(painter, object);
    painter.fillRect(strokeInsetRect(object, false), painter.brush());
    const InsetGeometry g = insetGeometry(object);
    // The base of the head sits at 70 % of the inset width, rounded to the nearest pixel. For left
    // 0 and right 99: 100 * 0.7 + 0.5 = 70.5, floored to 70, so headX = 70.
    const qint64 headX = g.left + static_cast<qint64>(std::floor(double(g.right - g.left + 1) * 0.7 + 0.5));
    const QPoint tip = point(g.right, g.midY);
    painter.drawLine(point(g.left, g.midY), tip);
    painter.drawLine(tip, point(headX, g.top));
    painter.drawLine(tip, point(headX, g.bottom));
}

void CDrawingRenderer::paintText(QPainter& painter, const CDrawingObject& object) const
{
    // An object whose class is not CDrawingText is skipped without painting anything.
    if (auto text = qobject_cast<const CDrawingText*>(&object)) {
        paintTextBox(painter, *text, text->text());
    }
}

void CDrawingRenderer::paintDynamicText(QPainter& painter, const CDrawingObject& object,
                                        const DynamicFieldData& fieldData) const
{
    if (auto text = qobject_cast<const CDrawingDynamicText*>(&object)) {
        // The text is looked up in fieldData by the field's integer value. A missing key gives an
        // empty string, so only the box is drawn.
        paintTextBox(painter, *text, fieldData.value(static_cast<int>(text->field())));
    }
}

// Draws the styled box first, then switches to no brush and a pen in the text colour so the text
// lands on the box without a second fill. A font size of zero or less keeps the painter's current
// size. The text is centred in the inset box and wraps at word boundaries.
void CDrawingRenderer::paintTextBox(QPainter& painter, const CDrawingBaseText& object, const QString& text) const
{
    applyObjectStyle(painter, object);
    const QRect box = strokeInsetRect(object, true);
    painter.drawRect(box);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(object.textColor()));
    QFont font = painter.font();
    font.setFamily(FontFamily);
    if (object.fontSize() > 0) {
        font.setPixelSize(object.fontSize());
    }
    painter.setFont(font);
    if (!text.isEmpty()) {
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
    }
}

// The picture is read from its source path through the bounded reader on every render. An empty
// source, a failed cast or an unreadable file paints nothing.
void CDrawingRenderer::paintImage(QPainter& painter, const CDrawingObject& object) const
{
    auto imageObject = qobject_cast<const CDrawingImage*>(&object);
    if (!imageObject) {
        return;
    }
    if (imageObject->source().isEmpty()) {
        return;
    }
    QString readError;
    const QImage picture = BoundedImageReader::read(imageObject->source(), &readError);
    if (picture.isNull()) {
        // A missing picture leaves no trace, not even its box.
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                            QStringLiteral("Cannot load the picture %1: %2").arg(CLogger::quoted(imageObject->source()), readError));
        return;
    }

    applyObjectStyle(painter, object);
    painter.drawRect(strokeInsetRect(object, true));

    const InsetGeometry g = insetGeometry(object);
    const qint64 half = object.strokeWidth() / 2;
    // The picture area shrinks by a further half stroke on each side so that it sits inside the
    // drawn border. For left 12, right 27 and stroke 2, half is 1 and the width is 26 - 13 + 1 =
    // 14.
    const qint64 boxWidth = (g.right - half) - (g.left + half) + 1;
    const qint64 boxHeight = (g.bottom - half) - (g.top + half) + 1;
    if (boxWidth <= 0 || boxHeight <= 0) {
        return;
    }
    // Fits the picture inside the box and keeps its aspect ratio. For example, 400 x 200 in a 14 x
    // 14 box becomes 14 x 7.
    const QSize target = picture.size().scaled(QSize(clampToInt(boxWidth), clampToInt(boxHeight)), Qt::KeepAspectRatio);
    if (target.isEmpty()) {
        return;
    }
    // The picture is centred on the object's full rectangle, not on the inset box. Because the
    // insets are equal on both sides, the two centres agree up to integer rounding.
    const qint64 left = qint64(object.x()) + (qint64(object.width()) - target.width()) / 2;
    const qint64 top = qint64(object.y()) + (qint64(object.height()) - target.height()) / 2;

    // A picture far larger than the photo (numbers from a damaged template) would need a
    // resampled copy of gigabytes; the painter then scales it on the fly instead.
    const qint64 photoArea = qint64(painter.device()->width()) * painter.device()->height();
    const qint64 targetArea = qint64(target.width()) * target.height();
    // The limit is four times the photo's area but never less than 2^20 pixels, so a small photo
    // still gets smooth scaling for pictures of moderate size.
    if (targetArea > qMax<qint64>(4 * photoArea, 1 << 20)) {
        painter.drawImage(QRect(point(left, top), target), picture);
        return;
    }
    const QImage scaled = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(point(left, top), scaled);
}
