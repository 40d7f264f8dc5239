/*
 * Deletes a file on the camera through its CGI configuration call, naming the file by its encoded
 * camera path with "$" in place of each "/". A path that fails the camera-path check ends the
 * command as InternalError, and no request is sent.
 */
#include "hx/CDeleteFileCommand.h"

#include "hx/TetronCameraUrls.h"

#include "CLogger.h"

namespace Ulx {
namespace Communication {

CDeleteFileCommand::CDeleteFileCommand(const QString& fileUrl)
    : CAbstractSetCommand(DeleteFile)
    , m_fileUrl(fileUrl)
{
}

CDeleteFileCommand::~CDeleteFileCommand() = default;

QString CDeleteFileCommand::requestUrl() const
{
    // The camera names the file by its path with "$" for "/"; a "$" inside a name stays encoded.
    QString property = encodedCameraPath(cameraFilePath(m_fileUrl));
    property.replace(QLatin1Char('/'), QLatin1Char('$'));
    return cameraBaseUrl() + QStringLiteral("/cgi-bin/Config.cgi?action=del&property=") + property;
}

void CDeleteFileCommand::execute(QNetworkAccessManager* manager)
{
    // Checked before the base class sends anything, so a refused URL never reaches the network;
    // the command still ends through setResult() and complete(), as it would after a reply.
    if (!isSafeCameraPath(cameraFilePath(m_fileUrl))) {
        Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelWarning,
                                             QStringLiteral("UlxSystemsLibrary"),
                                             QStringLiteral("[DeleteFile] Refused file URL %1.")
                                                 .arg(Tovrin::Logging::CLogger::quoted(m_fileUrl)));
        setResult(InternalError);
        complete();
        return;
    }
    CAbstractSetCommand::execute(manager);
}

} // namespace Communication
} // namespace Ulx
