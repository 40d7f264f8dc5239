/*
 * Serves the QML image provider "Photo". It decodes each image id through
 * BoundedImageReader::readWithin at the size the Image asks for. An id is either a local file URL,
 * or "held/<n>" for bytes that hold() put into a process-wide table guarded by a mutex, where they
 * stay until release() removes them. A refusal or decode failure is logged and yields a null
 * image.
 */
#include "helpers/CPhotoImageProvider.h"

#include "helpers/BoundedImageReader.h"

#include "CLogger.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

using Tovrin::Logging::CLogger;

namespace {

const QString HeldPrefix = QStringLiteral("held/");

// lastId only counts up, so a released id is not issued again during the run.
struct HeldPhotos
{
    QMutex mutex;
    QHash<quint64, QByteArray> photos;
    quint64 lastId = 0;
};

HeldPhotos& heldPhotos()
{
    static HeldPhotos store;
    return store;
}

QImage decode(const QString& id, const QSize& requestedSize, QString* error)
{
    if (id.startsWith(HeldPrefix)) {
        QByteArray bytes;
        {
            HeldPhotos& store = heldPhotos();
            QMutexLocker lock(&store.mutex);
            // A text after "held/" that is not a number reads as 0, an id hold() never issues
            // since it starts at 1, so the lookup yields empty bytes.
            bytes = store.photos.value(id.mid(HeldPrefix.size()).toULongLong());
        }
        // A released id and held empty bytes are refused alike.
        if (bytes.isEmpty()) {
            *error = QStringLiteral("it is no longer held");
            return QImage();
        }
        // The buffer reads this function's own copy of the bytes, so a release() on another thread
        // while decoding goes on does not affect it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        return BoundedImageReader::readWithin(reader, requestedSize, error);
    }
    const QUrl url(id);
    if (!url.isLocalFile()) {
        *error = QStringLiteral("it is not a local file");
        return QImage();
    }
    // Checked and decoded through this one handle: a file renamed over it meanwhile is not read.
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return QImage();
    }
    QImageReader reader(&file);
    return BoundedImageReader::readWithin(reader, requestedSize, error);
}

} // namespace

QString CPhotoImageProvider::name()
{
    return QStringLiteral("Photo");
}

CPhotoImageProvider::CPhotoImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

QImage CPhotoImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QString error;
    const QImage image = decode(id, requestedSize, &error);
    if (image.isNull())
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("CulvertixApplication"),
                            QStringLiteral("Not showing the photo %1: %2").arg(CLogger::quoted(id), error));
    if (size)
        *size = image.size();
    return image;
}

QUrl CPhotoImageProvider::sourceOfFile(const QString& path)
{
    if (path.isEmpty())
        return QUrl();
    return QUrl(QStringLiteral("image://%1/").arg(name()) + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

QUrl CPhotoImageProvider::hold(const QByteArray& bytes)
{
    HeldPhotos& store = heldPhotos();
    QMutexLocker lock(&store.mutex);
    const quint64 id = ++store.lastId;
    store.photos.insert(id, bytes);
    return QUrl(QStringLiteral("image://%1/%2%3").arg(name(), HeldPrefix).arg(id));
}

void CPhotoImageProvider::release(const QUrl& source)
{
    const QString prefix = QStringLiteral("image://%1/").arg(name()) + HeldPrefix;
    const QString text = source.toString();
    // The prefix is compared without case because QUrl lowercases the host, so "Photo" comes back
    // as "photo"; a source from anywhere else is ignored.
    if (!text.startsWith(prefix, Qt::CaseInsensitive))
        return;
    HeldPhotos& store = heldPhotos();
    QMutexLocker lock(&store.mutex);
    store.photos.remove(text.mid(prefix.size()).toULongLong());
}
