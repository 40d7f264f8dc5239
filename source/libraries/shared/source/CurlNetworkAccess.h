#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTimer>

#include <curl/curl.h>

class QSocketNotifier;

namespace Tovrin {
namespace Shared {

class CurlNetworkReply;

// A network access whose HTTP(S) is carried by libcurl's multi interface instead of Qt's own
// transport; other schemes are Qt's. Every HTTP client of the program uses it: the web client,
// the updater, the camera, the boards, the map's tiles, the media view and the QML engine.
//
// Why libcurl: Qt takes a head in whole before it tells anything of it, on a thread of its own
// whose abort may wait behind a head that never ends. libcurl hands over every head line as it
// comes, a transfer's end returns at once from its callbacks, and removing a transfer closes its
// own connection before the call returns, nothing else.
//
// How it runs: one multi handle per manager, driven on the manager's thread by a socket notifier
// per socket libcurl watches and one timer for libcurl's time-outs; no other thread. Every reply
// (CurlNetworkReply) is the manager's child and its transfer one easy handle in the multi handle.
// Bounds: a head ends at CurlNetworkReply::HeadBoundBytes; a body waits at the socket (the
// transfer is paused) while the reply holds its read buffer's worth unread; connections are
// reused and at most six run to one peer at a time, as Qt's; redirects are never followed; no
// compression is asked for unless the client asks (and what comes is handed over as it came).
// TLS trusts what the request's SSL configuration trusts (QSslConfiguration::defaultConfiguration()
// unless the client sets another) besides the system's certificates, read once for the process;
// a new connection resumes a TLS session of the manager's where the peer offers it.
class CurlNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit CurlNetworkAccess(QObject* parent = nullptr);
    ~CurlNetworkAccess() override;

    // For the replies.
    CURLM* multi() const { return m_multi; }
    // Where the transfers keep their TLS sessions, so that a new connection resumes one.
    CURLSH* share() const { return m_share; }
    void forget(CurlNetworkReply* reply);
    // Drives what libcurl may do now (after a reply paused or resumed its transfer) and hands
    // out what the transfers brought.
    void drive(curl_socket_t socket = CURL_SOCKET_TIMEOUT, int events = 0);
    void changed(CurlNetworkReply* reply);
    // Credentials that a peer took, by its scheme, host and port, with the challenge they
    // answered: later requests to the peer carry them from the start.
    QPair<QString, QString> credentialsFor(const QUrl& url) const;
    void keepCredentials(const QUrl& url, const QString& user, const QString& password, const QByteArray& challenge);
    // The challenge the peer's credentials answered (empty if none is known), and the use number
    // of its nonce that the next request takes.
    QByteArray challengeFor(const QUrl& url, quint32* nonceCount);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body) override;

private:
    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void watchSocket(curl_socket_t socket, int what);
    void deliverChanges();

    struct Notifiers
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    CURLM* m_multi = nullptr;
    CURLSH* m_share = nullptr;
    QTimer m_timer;
    QHash<curl_socket_t, Notifiers> m_sockets;
    QSet<CurlNetworkReply*> m_replies;
    QList<CurlNetworkReply*> m_changed;
    bool m_driving = false;
    QHash<QString, QPair<QString, QString>> m_credentials;
    struct Challenge
    {
        QByteArray text;
        quint32 nonceCount = 0;
    };
    QHash<QString, Challenge> m_challenges;
};

} // namespace Shared
} // namespace Tovrin
