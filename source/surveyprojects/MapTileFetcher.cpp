/*
 * Fetches map tiles by id, keeping one request per id in m_requests with the bytes read so far.
 * fetch starts a GET over a CurlNetworkAccess made on first use, then wires readyRead and finished
 * to onReplyData and onReplyFinished. Both handlers look the id up again, so once drop has removed
 * a request, its reply is ignored. The body grows chunk by chunk until it passes
 * MapTileCache::MaxTileBytes, and then the reply goes to TransferWatchdog::refuse. When the reply
 * finishes, fetched or failed is emitted exactly once for the id.
 */
#include "surveyprojects/MapTileFetcher.h"

#include "surveyprojects/MapTileCache.h"

#include "CLogger.h"
#include "CurlNetworkAccess.h"
#include "TransferWatchdog.h"
#include "communication/PeerAnswers.h"

#include <QNetworkReply>

using Tovrin::Logging::CLogger;
using Tovrin::Shared::TransferWatchdog;

MapTileFetcher::MapTileFetcher(QObject* parent)
    : QObject(parent)
{
}

MapTileFetcher::~MapTileFetcher()
{
    // The keys are copied first because drop erases from m_requests while the loop runs.
    const QStringList ids = m_requests.keys();
    for (const QString& id : ids)
        drop(id);
}

void MapTileFetcher::fetch(const QString& id, const QUrl& url)
{
    // A second fetch for an id still in flight is ignored, and the first reply and its body stay.
    if (m_requests.contains(id))
        return;
    if (!m_network)
        m_network = new Tovrin::Shared::CurlNetworkAccess(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Culvertix"));
    Ulx::Communication::askForStoredAnswer(&request);
    QNetworkReply* reply = m_network->get(request);
    Ulx::Communication::boundPeerAnswer(reply, MapTileCache::MaxTileBytes, Tovrin::Shared::TransferLimits());
    m_requests[id].reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, id] { onReplyData(id); });
    // The reply is passed along so that onReplyFinished acts only while it is still the one stored
    // for the id.
    connect(reply, &QNetworkReply::finished, this, [this, id, reply] { onReplyFinished(id, reply); });
}

void MapTileFetcher::drop(const QString& id)
{
    const auto request = m_requests.find(id);
    if (request == m_requests.end())
        return;
    QNetworkReply* reply = request->reply;
    m_requests.erase(request);
    // Disconnecting first keeps the dropped reply's readyRead and finished from reaching this
    // object again.
    reply->disconnect(this);
    TransferWatchdog::drop(reply);
}

void MapTileFetcher::onReplyData(const QString& id)
{
    const auto request = m_requests.find(id);
    if (request == m_requests.end() || request->reply->isFinished())
        return;
    QNetworkReply* reply = request->reply;
    // Taken as it comes, so that nothing waits on the read buffer filling up to the bound.
    request->body += reply->readAll();
    // The comparison is strict: a body of exactly MaxTileBytes passes, and one byte more is
    // refused.
    if (request->body.size() > MapTileCache::MaxTileBytes)
        TransferWatchdog::refuse(reply,
                                 QStringLiteral("Map tile %1 longer than the %2 bytes a tile may have; given up.")
                                     .arg(reply->url().toString())
                                     .arg(MapTileCache::MaxTileBytes),
                                 QStringLiteral("MapTiles"));
}

void MapTileFetcher::onReplyFinished(const QString& id, QNetworkReply* reply)
{
    // Deletion is scheduled before anything else, so every return below frees the reply once
    // control is back in the event loop.
    reply->deleteLater();
    const auto request = m_requests.find(id);
    // If the id is no longer held, or is held by another reply, nothing is emitted.
    if (request == m_requests.end() || request->reply != reply)
        return;
    // An ended reply is closed: only one that finished has anything left to read.
    const QByteArray bytes = request->body + (reply->isOpen() ? reply->readAll() : QByteArray());
    m_requests.erase(request);
    const QString url = reply->url().toString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A transport error or any status other than 200, even 204 or 304, fails the tile and drops
    // the bytes read.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // The watchdog and the size bound log what they gave up.
        if (!TransferWatchdog::refused(reply) && !TransferWatchdog::timedOut(reply))
            CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("MapTiles"), "Map tile not fetched.",
                                {CLogger::quoted(url), status, CLogger::quoted(reply->errorString())});
        emit failed(id);
        return;
    }
    const QByteArray encoding = TransferWatchdog::contentEncoding(reply);
    // Any content encoding the watchdog reports fails the tile, even with status 200.
    if (!encoding.isEmpty()) {
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("MapTiles"), "Map tile refused.",
                            {url, QStringLiteral("encoded as %1").arg(QString::fromLatin1(encoding))});
        emit failed(id);
        return;
    }
    emit fetched(id, bytes, url);
}
