// What the bounded reader lets a decoder set aside, from headers made in the test: a 16-bit PNG
// takes sixteen bytes a pixel (its image and the scaler's copy), a grey or palette PNG five (its
// image and a 32-bit copy), a progressive JPEG (or one whose first scan holds one component)
// also two bytes a coefficient for the whole image at each component's own sampling (about
// three bytes a pixel at 4:2:0, six at 4:4:4), a baseline JPEG only its image.
#include "helpers/BoundedImageReader.h"

#include "support/GiantImages.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtTest>

namespace {

// A small colour JPEG (4:2:0, as Qt writes it) whose frame header then claims width x height;
// with fullChroma its components are all sampled alike (4:4:4).
QByteArray colourJpeg(int width, int height, bool progressive, bool fullChroma = false)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(small))
        return QByteArray();
    QByteArray data = buffer.data();
    const int sof = data.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
    if (sof < 0)
        return QByteArray();
    qToBigEndian<quint16>(quint16(height), data.data() + sof + 5);
    qToBigEndian<quint16>(quint16(width), data.data() + sof + 7);
    if (uchar(data[sof + 9]) != 3 || uchar(data[sof + 11]) != 0x22)
        return QByteArray();
    if (fullChroma)
        data[sof + 11] = 0x11;
    return data;
}

// The PNG's header with its interlace method set (Adam7), its checksum made anew.
QByteArray interlaced(QByteArray png)
{
    png[28] = 1;
    const QByteArray typed = png.mid(12, 17);
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
                          png.data() + 29);
    return png;
}

} // namespace

class tst_BoundedImageReader : public QObject
{
    Q_OBJECT

private slots:
    void decodersAreBoundedByWhatTheySetAside_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("refusal");
        const QString none;
        QTest::newRow("8-bit PNG, 8000 x 8000") << GiantImages::png(8000, 8000) << none;
        QTest::newRow("16-bit PNG, 5000 x 5000") << GiantImages::png(5000, 5000, 16) << none;
        // Decoded whole, then copied by the scaler or converted for painting, at the same size.
        QTest::newRow("16-bit PNG, 7500 x 7500") << GiantImages::png(7500, 7500, 16) << QStringLiteral("900 MB");
        QTest::newRow("16-bit RGBA PNG, 5200 x 5300") << GiantImages::png(5200, 5300, 16, GiantImages::Rgba) << none;
        QTest::newRow("16-bit RGBA PNG, 5300 x 5300")
            << GiantImages::png(5300, 5300, 16, GiantImages::Rgba) << QStringLiteral("449 MB");
        QTest::newRow("grey PNG, 8000 x 8000") << GiantImages::png(8000, 8000, 8, GiantImages::Grey) << none;
        QTest::newRow("palette PNG, 8000 x 8000") << GiantImages::png(8000, 8000, 8, GiantImages::Palette) << none;
        QTest::newRow("interlaced PNG, 7400 x 7400") << interlaced(GiantImages::png(7400, 7400)) << none;
        QTest::newRow("interlaced PNG, 8000 x 8000") << interlaced(GiantImages::png(8000, 8000))
                                                     << QStringLiteral("512 MB");
        QTest::newRow("baseline JPEG, 8000 x 8000") << colourJpeg(8000, 8000, false) << none;
        QTest::newRow("progressive 4:2:0 JPEG, 8000 x 6000") << colourJpeg(8000, 6000, true) << none;
        QTest::newRow("progressive 4:2:0 JPEG, 8000 x 8000") << colourJpeg(8000, 8000, true) << none;
        QTest::newRow("progressive 4:4:4 JPEG, 6500 x 6500") << colourJpeg(6500, 6500, true, true) << none;
        QTest::newRow("progressive 4:4:4 JPEG, 7000 x 7000") << colourJpeg(7000, 7000, true, true)
                                                         << QStringLiteral("490 MB");
        QTest::newRow("progressive JPEG, 8001 x 8000") << colourJpeg(8001, 8000, true)
                                                   << QStringLiteral("more than the 64 megapixels");
        QTest::newRow("progressive grey JPEG, 8000 x 8000") << GiantImages::jpeg(8000, 8000) << none;
        QTest::newRow("PNG without its header") << QByteArray("\x89PNG\r\n\x1A\n", 8) << QStringLiteral("tells no size");
    }

    void decodersAreBoundedByWhatTheySetAside()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, refusal);
        QVERIFY(!file.isEmpty());
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImageReader reader(&buffer);
        const QString reason = BoundedImageReader::refusal(reader);
        if (refusal.isEmpty())
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else
            QVERIFY2(reason.contains(refusal), qPrintable(reason));
    }

    // A frame header whose component claims a sampling factor the decoder does not take (0, or
    // more than 4) is refused before anything is counted or decoded from it; factors in range
    // that make too many blocks a unit are refused by the decoder, with its reason.
    void jpegSamplingOutOfRangeIsRefused()
    {
        for (const bool progressive : {false, true}) {
            for (const uchar sampling : {0x02, 0x20, 0x00, 0x51, 0x44}) {
                QByteArray file = colourJpeg(640, 480, progressive);
                QVERIFY(!file.isEmpty());
                const int sof = file.indexOf(progressive ? "\xFF\xC2" : "\xFF\xC0");
                file[sof + 11] = char(sampling); // the first component's
                QBuffer buffer(&file);
                QVERIFY(buffer.open(QIODevice::ReadOnly));
                QImageReader reader(&buffer);
                QString error;
                const QImage image = BoundedImageReader::readWithin(reader, QSize(64, 64), &error);
                QVERIFY(image.isNull());
                if (sampling == 0x44)
                    QVERIFY(!error.isEmpty());
                else
                    QVERIFY2(error.contains(QStringLiteral("tells no size")), qPrintable(error));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_BoundedImageReader)
#include "tst_BoundedImageReader.moc"
