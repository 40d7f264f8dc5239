#include "CurlNetworkAccess.h"

#include "CurlNetworkReply.h"
#include "TransferWatchdog.h"

#include "CLogger.h"

#include <QSocketNotifier>

namespace Tovrin {
namespace Shared {

namespace {
// As many as Qt's own transport opens to one peer.
const long ConnectionsPerPeer = 6;

QString peerOf(const QUrl& url)
{
    return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}
} // namespace

CurlNetworkAccess::CurlNetworkAccess(QObject* parent)
    : QNetworkAccessManager(parent)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlNetworkAccess::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlNetworkAccess::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, ConnectionsPerPeer);
    // Used on the manager's thread alone: no locks.
    m_share = curl_share_init();
    curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // A child, so that it moves with the manager to the thread that drives it.
    m_timer.setParent(this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { drive(); });
}

CurlNetworkAccess::~CurlNetworkAccess()
{
    // Replies that outlive their manager (or go with it as its children, after this) end here,
    // their connections closed at once.
    const QSet<CurlNetworkReply*> replies = m_replies;
    for (CurlNetworkReply* reply : replies)
        reply->detach();
    m_replies.clear();
    m_changed.clear();
    curl_multi_cleanup(m_multi);
    curl_share_cleanup(m_share);
    for (const Notifiers& notifiers : qAsConst(m_sockets)) {
        delete notifiers.read;
        delete notifiers.write;
    }
}

QNetworkReply* CurlNetworkAccess::createRequest(Operation operation, const QNetworkRequest& request, QIODevice* body)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // Qt's own backends would read and write local files, log in to FTP servers and serve
        // data: addresses for whatever address a peer gave.
        Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelError, QStringLiteral("TovrinWeb"),
                                             QStringLiteral("Refused a request that is neither http nor https"),
                                             {Tovrin::Logging::CLogger::quoted(request.url().toString(QUrl::RemoveUserInfo))});
        // A scheme no backend knows makes a reply that fails without touching anything: asked for
        // as a GET with a host, which Qt's file backend never takes for a file of its own.
        return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl(QStringLiteral("refused://refused"))),
                                                    nullptr);
    }
    auto* reply = new CurlNetworkReply(this, operation, request, body);
    m_replies.insert(reply);
    // Before any byte of the answer can come: the first read happens once this has returned.
    reply->setReadBufferSize(TransferWatchdog::ReadBufferBytes);
    return reply;
}

void CurlNetworkAccess::forget(CurlNetworkReply* reply)
{
    m_replies.remove(reply);
    m_changed.removeAll(reply);
}

void CurlNetworkAccess::changed(CurlNetworkReply* reply)
{
    if (!m_changed.contains(reply))
        m_changed.append(reply);
}

QPair<QString, QString> CurlNetworkAccess::credentialsFor(const QUrl& url) const
{
    return m_credentials.value(peerOf(url));
}

void CurlNetworkAccess::keepCredentials(const QUrl& url, const QString& user, const QString& password,
                                        const QByteArray& challenge)
{
    const QString peer = peerOf(url);
    m_credentials.insert(peer, {user, password});
    Challenge& kept = m_challenges[peer];
    // libcurl answered a new challenge's nonce once.
    if (kept.text != challenge)
        kept = Challenge {challenge, 2};
}

QByteArray CurlNetworkAccess::challengeFor(const QUrl& url, quint32* nonceCount)
{
    const auto kept = m_challenges.find(peerOf(url));
    if (kept == m_challenges.end())
        return QByteArray();
    *nonceCount = kept->nonceCount++;
    return kept->text;
}

void CurlNetworkAccess::drive(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlNetworkReply* reply = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &reply);
        if (reply && m_replies.contains(reply))
            reply->transferDone(message->data.result);
    }
    deliverChanges();
}

// libcurl has returned: whatever a client does at a signal is safe now.
void CurlNetworkAccess::deliverChanges()
{
    while (!m_changed.isEmpty()) {
        CurlNetworkReply* reply = m_changed.takeFirst();
        reply->deliver();
    }
}

int CurlNetworkAccess::onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void*)
{
    CurlNetworkReply* reply = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &reply);
    if (reply)
        reply->setSocket(what == CURL_POLL_REMOVE ? CURL_SOCKET_BAD : socket);
    static_cast<CurlNetworkAccess*>(self)->watchSocket(socket, what);
    return 0;
}

int CurlNetworkAccess::onTimer(CURLM*, long timeoutMs, void* self)
{
    QTimer& timer = static_cast<CurlNetworkAccess*>(self)->m_timer;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(timeoutMs));
    return 0;
}

void CurlNetworkAccess::watchSocket(curl_socket_t socket, int what)
{
    Notifiers& notifiers = m_sockets[socket];
    const auto watch = [this, socket](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool wanted) {
        if (!wanted) {
            // Not deleted here: its own signal may be what drives libcurl now.
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
                notifier = nullptr;
            }
            return;
        }
        if (notifier)
            return;
        notifier = new QSocketNotifier(socket, type, this);
        const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        connect(notifier, &QSocketNotifier::activated, this, [this, socket, events] { drive(socket, events); });
    };
    watch(notifiers.read, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch(notifiers.write, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    if (what == CURL_POLL_REMOVE)
        m_sockets.remove(socket);
}

} // namespace Shared
} // namespace Tovrin
