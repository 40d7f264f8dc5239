/*
 * Makes size-bounded thumbnails for photo URLs and answers each request by signal with the URL it
 * came for. Only local files are read, through BoundedImageReader so the decoder scales down while
 * reading. cancel sets an atomic flag that another thread may set; after it, every request fails
 * at once instead of decoding.
 */
#include "gallery/CPhotoThumbnailWorker.h"

#include "helpers/BoundedImageReader.h"

#include "CLogger.h"

#include <QImageReader>
#include <QUrl>

using Tovrin::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("CulvertixApplication");

} // namespace

CPhotoThumbnailWorker::CPhotoThumbnailWorker(int maxWidth, int maxHeight, QObject* parent)
    : QObject(parent)
    , m_maxWidth(maxWidth)
    , m_maxHeight(maxHeight)
{
}

void CPhotoThumbnailWorker::cancel()
{
    // Relaxed ordering is enough: the flag carries no other data, it only makes later requests
    // fail.
    m_cancelled.storeRelaxed(1);
}

bool CPhotoThumbnailWorker::isCancelled() const
{
    return m_cancelled.loadRelaxed() != 0;
}

QImage CPhotoThumbnailWorker::loadScaled(const QString& localPath, const QSize& maxSize)
{
    QImageReader reader(localPath);
    // A 12-megapixel JPEG decodes several times faster when the decoder itself scales it down,
    // and the full image is never held; its coefficients still are, at the claimed size.
    QString refusal;
    QImage image = BoundedImageReader::readWithin(reader, maxSize, &refusal);
    if (image.isNull()) {
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                            QStringLiteral("No thumbnail for photo %1: %2").arg(CLogger::quoted(localPath), refusal));
        return image;
    }
    // Shrinks whatever the reader returns that is still too large, keeping the aspect ratio:
    // 4000x3000 with a 400x400 limit ends as 400x300.
    if (image.width() > maxSize.width() || image.height() > maxSize.height())
        image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    return image;
}

void CPhotoThumbnailWorker::generateThumbnail(QString fileUrl)
{
    // A cancelled request still emits a failure, so whoever waits for this URL gets an answer.
    if (isCancelled()) {
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    const QUrl url(fileUrl);
    // A URL that is not a local file gives a null image and so a failure.
    const QImage image = url.isLocalFile() ? loadScaled(url.toLocalFile(), QSize(m_maxWidth, m_maxHeight)) : QImage();
    if (image.isNull()) {
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, QStringLiteral("No thumbnail for photo"),
                            {CLogger::quoted(fileUrl)});
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    emit thumbnailReady(fileUrl, image);
}
