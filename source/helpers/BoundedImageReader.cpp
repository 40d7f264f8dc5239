#include "helpers/BoundedImageReader.h"

#include <QImageReader>
#include <QIODevice>
#include <QPixelFormat>
#include <QtEndian>

namespace BoundedImageReader {

namespace {

QByteArray formatOf(const QByteArray& head)
{
    if (head.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8)))
        return QByteArrayLiteral("png");
    if (head.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return QByteArrayLiteral("jpeg");
    return QByteArray();
}

// Bytes the JPEG decoder sets aside beside its image: a progressive JPEG, or one whose first
// scan carries only some of its components, is decoded from the coefficients of the whole
// image, 64 of two bytes for each 8 x 8 block of each component at that component's own
// sampling (a 4:2:0 photo about three bytes a pixel, a 4:4:4 one six). 0 for a JPEG decoded
// scan by scan; -1 when no frame and scan header are found or the frame's sampling is not one
// the decoder takes.
qint64 frameCoefficientBytes(const QByteArray& frame)
{
    // Precision, height, width, component count, then three bytes a component.
    if (frame.size() < 6)
        return -1;
    const qint64 height = qFromBigEndian<quint16>(frame.constData() + 1);
    const qint64 width = qFromBigEndian<quint16>(frame.constData() + 3);
    const int components = uchar(frame[5]);
    if (components == 0 || frame.size() < 6 + 3 * components)
        return -1;
    int maxH = 1;
    int maxV = 1;
    for (int i = 0; i < components; ++i) {
        const int h = uchar(frame[6 + 3 * i + 1]) >> 4;
        const int v = uchar(frame[6 + 3 * i + 1]) & 0x0F;
        if (h < 1 || h > 4 || v < 1 || v > 4)
            return -1;
        maxH = qMax(maxH, h);
        maxV = qMax(maxV, v);
    }
    const auto blocks = [](qint64 extent, int factor, int maxFactor) {
        const qint64 count = (extent * factor + 8 * maxFactor - 1) / (8 * maxFactor);
        // The whole-image buffer holds whole rows and columns of the component's blocks.
        return (count + factor - 1) / factor * factor;
    };
    qint64 bytes = 0;
    for (int i = 0; i < components; ++i) {
        const int h = uchar(frame[6 + 3 * i + 1]) >> 4;
        const int v = uchar(frame[6 + 3 * i + 1]) & 0x0F;
        bytes += blocks(width, h, maxH) * blocks(height, v, maxV) * 64 * 2;
    }
    return bytes;
}

qint64 jpegCoefficientBytes(QIODevice* device)
{
    const qint64 start = device->pos();
    qint64 at = start + 2;
    QByteArray frame;
    bool progressive = false;
    qint64 result = -1;
    for (int segment = 0; segment < 512 && at + 4 <= device->size() && device->seek(at); ++segment) {
        const QByteArray head = device->read(4);
        if (head.size() < 4 || uchar(head[0]) != 0xFF)
            break;
        const uchar marker = uchar(head[1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        const int length = qFromBigEndian<quint16>(head.constData() + 2);
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            frame = device->read(qMax(0, length - 2));
            progressive = (marker & 0x03) == 0x02; // progressive frames: C2, C6, CA, CE
        } else if (marker == 0xDA) {
            const QByteArray scanComponents = device->read(1);
            if (frame.size() >= 6 && scanComponents.size() == 1) {
                const bool wholeImage = progressive || uchar(scanComponents[0]) < uchar(frame[5]);
                result = frameCoefficientBytes(frame);
                if (!wholeImage && result > 0)
                    result = 0;
            }
            break;
        }
        at += 2 + length;
    }
    device->seek(start);
    return result;
}

// Bytes a pixel that the image takes once more beside what the decoder gives: a PNG that Qt
// cannot scale while it reads (grey, palette, 16-bit or interlaced) is decoded whole and copied
// into the smooth scaler's 32-bit (or 64-bit) format, and an image of another depth than 32
// bits is copied into one before it is painted on or shown.
int convertedBytesPerPixel(const QByteArray& format, const QByteArray& head, int bits)
{
    const int converted = bits > 32 ? 8 : 4;
    if (bits != 32)
        return converted;
    // The IHDR's last byte, the interlace method, at a fixed place after the signature.
    const bool interlaced = format == "png" && (head.size() < 29 || head[28] != 0);
    return interlaced ? converted : 0;
}

} // namespace

Verdict check(QImageReader& reader)
{
    Verdict verdict;
    // Nothing to read is nothing to decode: reading fails, and the caller says so.
    QIODevice* device = reader.device();
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return verdict;
    const QByteArray head = device->peek(29);
    const QByteArray format = formatOf(head);
    if (format.isEmpty()) {
        verdict.kind = Verdict::NotAnImage;
        verdict.reason = QStringLiteral("it is not a PNG or JPEG image");
        return verdict;
    }
    // That format's decoder only, whatever the name says or another plugin would take it for.
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    reader.setFormat(format);
    const qint64 coefficientBytes = format == "jpeg" ? jpegCoefficientBytes(device) : 0;
    // A header the decoder refuses (a sampling factor of 0) leaves the image format it reports
    // unset: a frame the walk refused is never handed to the decoder, and the format is taken
    // only from a header that gave a size.
    const QSize size = coefficientBytes < 0 ? QSize() : reader.size();
    const QImage::Format imageFormat = size.isEmpty() ? QImage::Format_Invalid : reader.imageFormat();
    const int bits = imageFormat > QImage::Format_Invalid && imageFormat < QImage::NImageFormats
        ? QImage::toPixelFormat(imageFormat).bitsPerPixel()
        : 0;
    if (size.isEmpty() || bits <= 0 || coefficientBytes < 0) {
        verdict.kind = Verdict::NoSize;
        verdict.reason = QStringLiteral("its %1 header tells no size or depth").arg(QString::fromLatin1(format.toUpper()));
        return verdict;
    }
    verdict.size = size;
    const qint64 pixels = qint64(size.width()) * size.height();
    verdict.bytes = pixels * bits / 8 + coefficientBytes + pixels * convertedBytesPerPixel(format, head, bits);
    if (pixels > MaximumPixels) {
        verdict.kind = Verdict::TooManyPixels;
        verdict.reason = QStringLiteral("it claims %1 x %2 pixels, more than the %3 megapixels an image may have")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(MaximumPixels / 1000000);
    } else if (verdict.bytes > MaximumBytes) {
        verdict.kind = Verdict::TooMuchMemory;
        verdict.reason =
            QStringLiteral("it claims %1 x %2 pixels that decode into %3 MB, more than the %4 MB an image may take")
                .arg(size.width())
                .arg(size.height())
                .arg(verdict.bytes / 1000000)
                .arg(MaximumBytes / 1000000);
    }
    return verdict;
}

QString refusal(QImageReader& reader)
{
    return check(reader).reason;
}

QImage read(const QString& fileName, QString* error)
{
    QImageReader reader(fileName);
    return readWithin(reader, QSize(), error);
}

Verdict checkFile(const QString& fileName)
{
    QImageReader reader(fileName);
    return check(reader);
}

QSize claimedSize(const QString& fileName, QString* error)
{
    const Verdict verdict = checkFile(fileName);
    if (error)
        *error = verdict.reason;
    return verdict.reason.isEmpty() ? verdict.size : QSize();
}

QImage readWithin(QImageReader& reader, const QSize& bound, QString* error)
{
    QString reason = refusal(reader);
    QImage image;
    if (reason.isEmpty()) {
        const QSize full = reader.size();
        const QSize limit(bound.width() > 0 ? bound.width() : full.width(),
                          bound.height() > 0 ? bound.height() : full.height());
        // The decoder itself scales a JPEG down, so the whole image is never held; never up.
        if (full.width() > limit.width() || full.height() > limit.height())
            reader.setScaledSize(full.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        image = reader.read();
        if (image.isNull())
            reason = reader.errorString();
    }
    if (error)
        *error = reason;
    return image;
}

} // namespace BoundedImageReader
