// What the image bound counts for a photo against the process's peak while each reader takes it:
// the thumbnail worker, the photo provider (as the media view asks it) and the editor's renderer,
// which paints on the whole photo and writes it. PNGs that Qt decodes whole before it scales or
// converts them (16-bit RGBA, 8-bit grey and palette) and a colour JPEG, each at the bound.
#include "gallery/CPhotoThumbnailWorker.h"
#include "helpers/BoundedImageReader.h"
#include "helpers/CPhotoImageProvider.h"
#include "photoeditor/CDrawingRenderer.h"

#include "support/GiantImages.h"
#include "support/PeakMemory.h"

#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Beside the counted bytes and the image handed back: the decoders' rows and tables, the
// writer's buffers and the allocator's slack.
constexpr qint64 MarginBytes = 24 * 1024 * 1024;

// What the process holds for bytes it allocates: under AddressSanitizer also their shadow, an
// eighth of them.
qint64 heldFor(qint64 bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    return bytes + bytes / 8;
#else
    return bytes;
#endif
}

} // namespace

class tst_ImageDecodePeaks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!PeakMemory::resetPeak() || PeakMemory::peakBytes() <= 0)
            QSKIP("This kernel does not let the process reset and read its peak");
        QVERIFY(m_folder.isValid());
    }

    void everyReaderStaysWithinWhatTheBoundCounts_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("suffix");
        // Heights in hundreds of rows, as GiantImages writes them; each just within the bound.
        QTest::newRow("16-bit RGBA PNG, 5200 x 5300") << GiantImages::png(5200, 5300, 16, GiantImages::Rgba) << "png";
        QTest::newRow("grey PNG, 8000 x 8000") << GiantImages::png(8000, 8000, 8, GiantImages::Grey) << "png";
        QTest::newRow("palette PNG, 8000 x 8000") << GiantImages::png(8000, 8000, 8, GiantImages::Palette) << "png";
        QImage photo(8000, 6000, QImage::Format_RGB888);
        photo.fill(QColor(30, 110, 60));
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        QImageWriter writer(&jpeg, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setQuality(50);
        QVERIFY(writer.write(photo));
        QTest::newRow("progressive JPEG, 8000 x 6000") << jpeg.data() << "jpg";
    }

    void everyReaderStaysWithinWhatTheBoundCounts()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, suffix);
        const QString path = m_folder.filePath(QStringLiteral("photo.") + suffix);
        const QString edited = m_folder.filePath(QStringLiteral("edited.") + suffix);
        QVERIFY(GiantImages::write(path, file));
        file.clear();
        const BoundedImageReader::Verdict verdict = BoundedImageReader::checkFile(path);
        QVERIFY2(verdict.reason.isEmpty(), qPrintable(verdict.reason));

        // Each reader from a settled start; what it hands back is the caller's, at the size asked.
        const auto peakOf = [](const std::function<qint64()>& read) {
            const qint64 start = PeakMemory::residentBytes();
            if (!PeakMemory::resetPeak())
                return qint64(-1);
            const qint64 kept = read();
            return kept < 0 ? kept : PeakMemory::peakBytes() - start - heldFor(kept);
        };
        const qint64 allowed = heldFor(verdict.bytes) + MarginBytes;
        const auto check = [&](const char* reader, qint64 peak) {
            QVERIFY2(peak >= 0, reader);
            qInfo("%s: %lld MB beyond its image, %lld MB counted", reader, peak / 1000000, verdict.bytes / 1000000);
            QVERIFY2(peak <= allowed, qPrintable(QStringLiteral("%1 took %2 MB beyond its image, %3 MB counted")
                                                     .arg(QLatin1String(reader))
                                                     .arg(peak / 1000000)
                                                     .arg(verdict.bytes / 1000000)));
        };

        check("the thumbnail worker", peakOf([&path] {
                  const QImage thumbnail = CPhotoThumbnailWorker::loadScaled(path, QSize(640, 360));
                  return thumbnail.isNull() ? qint64(-1) : qint64(thumbnail.sizeInBytes());
              }));
        check("the photo provider", peakOf([&path] {
                  CPhotoImageProvider provider;
                  QSize size;
                  const QImage shown = provider.requestImage(QUrl::fromLocalFile(path).toString(), &size, QSize(2560, 1600));
                  return shown.isNull() ? qint64(-1) : qint64(shown.sizeInBytes());
              }));
        check("the editor", peakOf([&path, &edited] {
                  return CDrawingRenderer().renderFile(path, edited, {}, {}) ? qint64(0) : qint64(-1);
              }));
        QCOMPARE(QImageReader(edited).size(), verdict.size);
    }

private:
    QTemporaryDir m_folder;
};

QTEST_MAIN(tst_ImageDecodePeaks)
#include "tst_ImageDecodePeaks.moc"
