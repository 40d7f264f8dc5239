#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches the map's tiles on the thread it lives on (the model's own, not the GUI thread): the
// transfers are driven where their network access lives. Each answer is held to a tile's size
// and to the transfer watchdog's limits; what came whole is handed over, a failure is logged.
class MapTileFetcher : public QObject
{
    Q_OBJECT

public:
    explicit MapTileFetcher(QObject* parent = nullptr);
    ~MapTileFetcher() override;

public slots:
    void fetch(const QString& id, const QUrl& url);
    // Ends the tile's request, if it is still on its way.
    void drop(const QString& id);

signals:
    // The tile's answer came whole, ready to be cached.
    void fetched(const QString& id, const QByteArray& bytes, const QString& url);
    void failed(const QString& id);

private:
    struct Request
    {
        QNetworkReply* reply = nullptr;
        QByteArray body;
    };

    void onReplyData(const QString& id);
    void onReplyFinished(const QString& id, QNetworkReply* reply);

    QNetworkAccessManager* m_network = nullptr;
    QHash<QString, Request> m_requests;
};
