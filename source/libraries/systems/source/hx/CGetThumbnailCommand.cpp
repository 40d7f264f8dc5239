/*
 * Fetches a file's JPEG thumbnail from the camera's "/thumb" path and decodes it into m_image. The
 * answer is read whole into a buffer, and its header size is checked against MaximumPixels before
 * any pixels are decoded. The result is NetworkError, InternalError (refused path, oversized or
 * undecodable picture) or Success.
 */
#include "hx/CGetThumbnailCommand.h"

#include "hx/TetronCameraUrls.h"

#include "CLogger.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkReply>

namespace Ulx {
namespace Communication {

CGetThumbnailCommand::CGetThumbnailCommand(const QString& fileUrl)
    : CAbstractGetCommand(GetThumbnail)
    , m_fileUrl(fileUrl)
{
}

CGetThumbnailCommand::~CGetThumbnailCommand() = default;

QString CGetThumbnailCommand::requestUrl() const
{
    return cameraBaseUrl() + QStringLiteral("/thumb") + encodedCameraPath(cameraFilePath(m_fileUrl));
}

void CGetThumbnailCommand::processNetworkReply(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        setResult(NetworkError);
    } else {
        QBuffer buffer;
        buffer.setData(reply->readAll());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        const QSize size = reader.size();
        // The width is widened to qint64 before the multiply, so 65536 x 65536 gives 4294967296
        // instead of overflowing int; a header whose size cannot be read falls through to read(),
        // which then decides.
        if (size.isValid() && qint64(size.width()) * size.height() > MaximumPixels) {
            Tovrin::Logging::CLogger::logMessage(
                Tovrin::Logging::CLogger::LogLevelWarning, QStringLiteral("UlxSystemsLibrary"),
                QStringLiteral("[GetThumbnail] Refused a thumbnail of %1 x %2 pixels.").arg(size.width()).arg(size.height()));
        } else {
            m_image = reader.read();
        }
        // A refused oversized picture never calls read(), leaving m_image null, so it ends as
        // InternalError just like one that failed to decode.
        setResult(m_image.isNull() ? InternalError : Success);
    }
    complete();
}

void CGetThumbnailCommand::execute(QNetworkAccessManager* manager)
{
    if (!isSafeCameraPath(cameraFilePath(m_fileUrl))) {
        Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelWarning,
                                             QStringLiteral("UlxSystemsLibrary"),
                                             QStringLiteral("[GetThumbnail] Refused file URL %1.")
                                                 .arg(Tovrin::Logging::CLogger::quoted(m_fileUrl)));
        setResult(InternalError);
        complete();
        return;
    }
    CAbstractGetCommand::execute(manager);
}

} // namespace Communication
} // namespace Ulx
