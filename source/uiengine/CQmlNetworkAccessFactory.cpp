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
        if (url.isLocalFile() || url.scheme() == QLatin1String("qrc"))
            return CurlNetworkAccess::createRequest(operation, request, outgoingData);
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("CulvertixApplication"),
                            QStringLiteral("Refused a network request of the QML engine"),
                            {CLogger::quoted(url.toString(QUrl::RemoveUserInfo))});
        // A scheme no backend knows makes a reply that fails without touching the network.
        return QNetworkAccessManager::createRequest(operation, QNetworkRequest(QUrl(QStringLiteral("refused:"))),
                                                    nullptr);
    }
};

} // namespace

QNetworkAccessManager* CQmlNetworkAccessFactory::create(QObject* parent)
{
    return new LocalOnlyNetworkAccess(parent);
}
