#include "uiengine/CQmlNetworkAccessFactory.h"

#include "CLogger.h"
#include "CurlNetworkAccess.h"

#include <QNetworkRequest>

using Tovrin::Logging::CLogger;

namespace {

// The program's own network access, so that nothing of it would speak HTTP through Qt's transport.
class LocalOnlyNetworkAccess : public Tovrin::Shared::CurlNetworkAccess
{
public:
    using CurlNetworkAccess::CurlNetworkAccess;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override
    {
        const QUrl url = request.url();
        // The program's own files and resources, read by Qt's own backends: the program's network
        // access takes nothing but http and https.
        if (url.isLocalFile() || url.scheme() == QLatin1String("qrc"))
            return QNetworkAccessManager::createRequest(operation, request, outgoingData);
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("CulvertixApplication"),
                            QStringLiteral("Refused a network request of the QML engine"),
                            {CLogger::quoted(url.toString(QUrl::RemoveUserInfo))});
        // A scheme no backend knows makes a reply that fails without touching the network: asked
        // for as a GET with a host, since Qt's file backend takes a PUT to "refused:" for a file
        // of that name in the current folder.
        return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl(QStringLiteral("refused://refused"))),
                                                    nullptr);
    }
};

} // namespace

QNetworkAccessManager* CQmlNetworkAccessFactory::create(QObject* parent)
{
    return new LocalOnlyNetworkAccess(parent);
}
