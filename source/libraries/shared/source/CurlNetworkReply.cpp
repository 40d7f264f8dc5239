#include "CurlNetworkReply.h"

#include "CurlNetworkAccess.h"
#include "DigestAuthorization.h"
#include "TransferWatchdog.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QSslConfiguration>

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstring>

namespace Tovrin {
namespace Shared {

// libcurl's own bound on a whole head (Debian's 7.88.1 and every libcurl since 8.3).
const qint64 CurlNetworkReply::HeadBoundBytes = qMin<qint64>(TransferWatchdog::MaxHeadBytes, 300 * 1024);

namespace {
const char kLogCategoryProperty[] = "cxLogCategory";
const qint64 ProgressEveryMs = 100;

QString categoryOf(const QNetworkReply* reply)
{
    const QString category = reply->property(kLogCategoryProperty).toString();
    return category.isEmpty() ? QStringLiteral("TovrinWeb") : category;
}

// The certificates a request trusts as PEM, made again only when they change.
QByteArray trustedPem(const QSslConfiguration& configuration)
{
    static QMutex lock;
    static QList<QSslCertificate> madeFor;
    static QByteArray made;
    static const QByteArray system = [] {
        QByteArray pem;
        for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates())
            pem += certificate.toPem();
        return pem;
    }();
    const QList<QSslCertificate> certificates = configuration.caCertificates();
    QMutexLocker locker(&lock);
    if (made.isEmpty() || certificates != madeFor) {
        made = system;
        for (const QSslCertificate& certificate : certificates)
            made += certificate.toPem();
        madeFor = certificates;
    }
    return made;
}

// The system's trust (OpenSSL's default places, where libcurl and Qt find it; SSL_CERT_FILE and
// SSL_CERT_DIR heeded) and the certificates a configuration adds, as one store made once for each
// list of added certificates: libcurl would read the whole trust again for each new connection.
// Kept for the process's life; OpenSSL counts the connections that hold it.
X509_STORE* trustStore(const QList<QSslCertificate>& added)
{
    static QMutex lock;
    static QHash<QByteArray, X509_STORE*> made;
    QByteArray key;
    for (const QSslCertificate& certificate : added)
        key += certificate.digest(QCryptographicHash::Sha256);
    QMutexLocker locker(&lock);
    X509_STORE*& store = made[key];
    if (store)
        return store;
    store = X509_STORE_new();
    X509_STORE_set_default_paths(store);
    // As libcurl sets up its own: a trusted intermediate certificate anchors a chain.
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    for (const QSslCertificate& certificate : added) {
        const QByteArray pem = certificate.toPem();
        BIO* bio = BIO_new_mem_buf(pem.constData(), pem.size());
        if (X509* x509 = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store, x509);
            X509_free(x509);
        }
        BIO_free(bio);
    }
    return store;
}

// A store is handed over only to the OpenSSL this program links.
bool curlSpeaksOurOpenSsl()
{
    static const bool same = QByteArray(curl_version_info(CURLVERSION_NOW)->ssl_version)
                                 .startsWith("OpenSSL/" + QByteArray::number(int(OPENSSL_VERSION_NUMBER >> 28)) + '.');
    return same;
}

CURLcode useTrustStore(CURL*, void* context, void* store)
{
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        break;
    }
    if (status > 599)
        return QNetworkReply::ProtocolUnknownError;
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    if (status >= 400)
        return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

// As Qt's own transport reports the same ends.
QNetworkReply::NetworkError errorOfResult(CURLcode result)
{
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QNetworkReply::ProxyNotFoundError;
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QNetworkReply::SslHandshakeFailedError;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QNetworkReply::RemoteHostClosedError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return QNetworkReply::ProtocolFailure;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QNetworkReply::ProtocolUnknownError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest& request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return QByteArrayLiteral("HEAD");
    case QNetworkAccessManager::GetOperation:
        return QByteArrayLiteral("GET");
    case QNetworkAccessManager::PutOperation:
        return QByteArrayLiteral("PUT");
    case QNetworkAccessManager::PostOperation:
        return QByteArrayLiteral("POST");
    case QNetworkAccessManager::DeleteOperation:
        return QByteArrayLiteral("DELETE");
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}
} // namespace

CurlNetworkReply::CurlNetworkReply(CurlNetworkAccess* manager, QNetworkAccessManager::Operation operation,
                                   const QNetworkRequest& request, QIODevice* body)
    : QNetworkReply(manager)
    , m_manager(manager)
    , m_verb(verbOf(operation, request))
    , m_body(body)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly);
    if (body) {
        const QVariant length = request.header(QNetworkRequest::ContentLengthHeader);
        if (!body->isSequential())
            m_bodyStart = body->pos();
        if (length.isValid())
            m_bodySize = length.toLongLong();
        else if (!body->isSequential())
            m_bodySize = body->size() - m_bodyStart;
    }
    const int transferTimeout = request.transferTimeout() > 0 ? request.transferTimeout() : manager->transferTimeout();
    if (transferTimeout > 0) {
        m_transferTimer.setSingleShot(true);
        m_transferTimer.setInterval(transferTimeout);
        connect(&m_transferTimer, &QTimer::timeout, this, &CurlNetworkReply::abort);
        m_transferTimer.start();
    }
    m_sinceProgress.start();
    m_easy = curl_easy_init();
    // As with Qt's own transport, a request with a body starts once the event loop turns, one
    // without at once: a request made beside an upload (the project list asked for as a photo
    // goes) takes the connection kept from before and is on a slow link ahead of the upload's
    // body, instead of making a new connection through a queue that the body keeps full.
    if (body && m_easy) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_manager && m_easy && !m_finished && !start())
                    finishWith(QNetworkReply::UnknownNetworkError, tr("The transfer could not be started"));
            },
            Qt::QueuedConnection);
    } else if (!m_easy || !start()) {
        QMetaObject::invokeMethod(
            this, [this] { finishWith(QNetworkReply::UnknownNetworkError, tr("The transfer could not be started")); },
            Qt::QueuedConnection);
    }
}

CurlNetworkReply::~CurlNetworkReply()
{
    release();
    if (m_manager)
        m_manager->forget(this);
}

bool CurlNetworkReply::start()
{
    setUpRequest(request());
    return curl_multi_add_handle(m_manager->multi(), m_easy) == CURLM_OK;
}

void CurlNetworkReply::setUpRequest(const QNetworkRequest& request)
{
    CURL* easy = m_easy;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_URL, request.url().toEncoded(QUrl::RemoveFragment).constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A transfer ended while its name is still being looked up leaves the lookup's thread to end
    // by itself: a name server that does not answer would otherwise hold the abort, the reply's
    // or the manager's end until the resolver gives up.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    // The proxy Qt's own transport would take (the application's, from the environment on
    // Linux), and never one libcurl finds by itself.
    QNetworkProxy proxy = m_manager->proxy();
    if (proxy.type() == QNetworkProxy::DefaultProxy) {
        const QNetworkProxyQuery query(request.url());
        const QList<QNetworkProxy> proxies = m_manager->proxyFactory() ? m_manager->proxyFactory()->queryProxy(query)
                                                                       : QNetworkProxyFactory::proxyForQuery(query);
        proxy = proxies.value(0, QNetworkProxy(QNetworkProxy::NoProxy));
    }
    QByteArray proxyUrl;
    if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy)
        proxyUrl = "http://";
    else if (proxy.type() == QNetworkProxy::Socks5Proxy)
        proxyUrl = "socks5h://";
    if (!proxyUrl.isEmpty()) {
        proxyUrl += QUrl::toAce(proxy.hostName()) + ':' + QByteArray::number(proxy.port());
        // A proxy without a user gets no credentials at all, not empty ones.
        if (!proxy.user().isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user().toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password().toUtf8().constData());
        }
    }
    m_proxied = !proxyUrl.isEmpty();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyUrl.constData());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Bytes as they came: every limit counts what the peer sent.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlNetworkReply::onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlNetworkReply::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &CurlNetworkReply::onUpload);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &CurlNetworkReply::onSeek);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlNetworkReply::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlNetworkReply::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const curl_off_t size = m_body ? curl_off_t(m_bodySize) : 0;
    if (m_verb == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (m_verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (m_verb == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
    } else if (m_verb == "PUT" || m_body) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, size);
    }
    if (m_verb != "GET" && m_verb != "HEAD" && m_verb != "POST" && m_verb != "PUT")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m_verb.constData());

    QList<QByteArray> names;
    for (const QByteArray& name : request.rawHeaderList()) {
        names.append(name.toLower());
        const QByteArray value = request.rawHeader(name);
        m_headers = curl_slist_append(m_headers, (value.isEmpty() ? name + ';' : name + ": " + value).constData());
    }
    const auto add = [this, &names](const QByteArray& name, const QByteArray& line) {
        if (!names.contains(name))
            m_headers = curl_slist_append(m_headers, line.constData());
    };
    // As Qt sends them; a body goes out at once, without waiting for a 100 Continue.
    add("user-agent", "User-Agent: Mozilla/5.0");
    add("expect", "Expect:");
    QNetworkCookieJar* jar = m_manager->cookieJar();
    if (jar && request.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt() != QNetworkRequest::Manual) {
        QByteArray cookies;
        for (const QNetworkCookie& cookie : jar->cookiesForUrl(request.url()))
            cookies += (cookies.isEmpty() ? "" : "; ") + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
        if (!cookies.isEmpty())
            add("cookie", "Cookie: " + cookies);
    }
    if (!names.contains("authorization"))
        presentKnownCredentials();
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers);

    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        const QSslConfiguration configuration = request.sslConfiguration();
        curl_easy_setopt(easy, CURLOPT_SHARE, m_manager->share());
        if (curlSpeaksOurOpenSsl()) {
            const QList<QSslCertificate> added = configuration.caCertificates();
            curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, trustStore(added));
            // Only what is added: libcurl keeps connections and TLS sessions apart by it, and
            // reads these few certificates alone.
            QByteArray pem;
            for (const QSslCertificate& certificate : added)
                pem += certificate.toPem();
            curl_blob blob {const_cast<char*>(pem.constData()), size_t(pem.size()), CURL_BLOB_COPY};
            if (!pem.isEmpty())
                curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        } else {
            const QByteArray pem = trustedPem(configuration);
            curl_blob blob {const_cast<char*>(pem.constData()), size_t(pem.size()), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
        if (configuration.peerVerifyMode() == QSslSocket::VerifyNone) {
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        }
    }
}

// As from Qt's transport: a peer whose challenge is known gets the credentials it took from the
// start, not after a refusal (which sends a request with a body twice).
void CurlNetworkReply::presentKnownCredentials()
{
    quint32 nonceCount = 0;
    const QByteArray challenge = m_manager->challengeFor(url(), &nonceCount);
    const QPair<QString, QString> credentials = m_manager->credentialsFor(url());
    if (challenge.isEmpty() || (credentials.first.isEmpty() && credentials.second.isEmpty()))
        return;
    if (challenge.trimmed().toLower().startsWith("basic")) {
        curl_easy_setopt(m_easy, CURLOPT_USERNAME, credentials.first.toUtf8().constData());
        curl_easy_setopt(m_easy, CURLOPT_PASSWORD, credentials.second.toUtf8().constData());
        curl_easy_setopt(m_easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    } else {
        // libcurl answers a digest only after a challenge of its own transfer; a proxy is sent the
        // whole URL, which the answer would have to name.
        QByteArray target = url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        const QByteArray answer = m_proxied ? QByteArray()
                                            : DigestAuthorization::answer(challenge, credentials.first, credentials.second,
                                                                          m_verb, target.isEmpty() ? "/" : target, nonceCount);
        if (answer.isEmpty())
            return;
        m_headers = curl_slist_append(m_headers, ("Authorization: " + answer).constData());
        m_presetAuthorization = true;
    }
    m_credentials = credentials;
    m_challenge = challenge;
    m_usedCredentials = true;
}

size_t CurlNetworkReply::onHeaderLine(char* data, size_t size, size_t count, void* self)
{
    auto* reply = static_cast<CurlNetworkReply*>(self);
    const size_t length = size * count;
    // Trailers of a chunked body count with the head: libcurl keeps them all, and bounds them not.
    reply->m_headBytes += qint64(length);
    if (reply->m_headBytes > HeadBoundBytes) {
        reply->m_headRefused = true;
        return 0;
    }
    if (reply->m_headWhole)
        return length;
    QByteArray line(data, int(length));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        reply->m_statusLine = line;
        reply->m_headLines.clear();
        const QList<QByteArray> parts = line.split(' ');
        reply->m_status = parts.size() > 1 ? parts.at(1).toInt() : 0;
    } else if (line.isEmpty()) {
        // An interim answer (100 Continue) is followed by the real one.
        if (reply->m_status >= 100 && reply->m_status < 200)
            return length;
        reply->m_headWhole = true;
        reply->noteChange();
        // Asked outside libcurl's call; the transfer goes on with credentials, or ends as it is.
        if (reply->m_status == 401 && reply->m_manager) {
            for (const auto& header : qAsConst(reply->m_headLines)) {
                if (header.first.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0) {
                    reply->m_authenticationAsked = true;
                    return 0;
                }
            }
        }
    } else if ((line.startsWith(' ') || line.startsWith('\t')) && !reply->m_headLines.isEmpty()) {
        reply->m_headLines.last().second += ' ' + line.trimmed();
    } else {
        const int colon = line.indexOf(':');
        if (colon > 0)
            reply->m_headLines.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return length;
}

size_t CurlNetworkReply::onBody(char* data, size_t size, size_t count, void* self)
{
    auto* reply = static_cast<CurlNetworkReply*>(self);
    const qint64 limit = reply->readBufferSize();
    // The peer waits at the socket until the reader has taken what is held.
    if (limit > 0 && reply->m_buffered >= limit) {
        reply->m_downloadPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const size_t length = size * count;
    reply->m_chunks.append(QByteArray(data, int(length)));
    reply->m_buffered += qint64(length);
    reply->m_received += qint64(length);
    reply->m_newData = true;
    reply->noteChange();
    return length;
}

size_t CurlNetworkReply::onUpload(char* data, size_t size, size_t count, void* self)
{
    auto* reply = static_cast<CurlNetworkReply*>(self);
    QIODevice* body = reply->m_body;
    if (!body)
        return 0;
    const qint64 read = body->read(data, qint64(size * count));
    if (read < 0)
        return CURL_READFUNC_ABORT;
    if (read == 0 && body->isSequential() && !body->atEnd()) {
        reply->m_uploadPaused = true;
        QObject::connect(body, &QIODevice::readyRead, reply, [reply] { reply->resume(CURLPAUSE_SEND); },
                         Qt::UniqueConnection);
        return CURL_READFUNC_PAUSE;
    }
    return size_t(read);
}

// Not handed to a process the program starts (an installer, a helper): a connection given up
// closes when libcurl closes it, not when the last child holding it ends.
curl_socket_t CurlNetworkReply::onOpenSocket(void*, curlsocktype, curl_sockaddr* address)
{
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int CurlNetworkReply::onSeek(void* self, curl_off_t offset, int origin)
{
    auto* reply = static_cast<CurlNetworkReply*>(self);
    QIODevice* body = reply->m_body;
    if (!body || body->isSequential() || origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    return body->seek(reply->m_bodyStart + offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

int CurlNetworkReply::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadNow)
{
    auto* reply = static_cast<CurlNetworkReply*>(self);
    if (qint64(uploadNow) != reply->m_uploaded) {
        reply->m_uploaded = qint64(uploadNow);
        reply->noteChange();
    }
    return 0;
}

void CurlNetworkReply::noteChange()
{
    if (m_manager)
        m_manager->changed(this);
}

void CurlNetworkReply::transferDone(CURLcode result)
{
    m_done = true;
    m_result = result;
    noteChange();
}

void CurlNetworkReply::headEnded()
{
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_status);
    const int space = m_statusLine.indexOf(' ', m_statusLine.indexOf(' ') + 1);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, space > 0 ? m_statusLine.mid(space + 1) : QByteArray());
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute,
                 url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
    setAttribute(QNetworkRequest::HttpPipeliningWasUsedAttribute, false);
    QList<QByteArray> names;
    QList<QByteArray> values;
    for (const auto& header : qAsConst(m_headLines)) {
        const int known = names.indexOf(header.first);
        if (known < 0) {
            names.append(header.first);
            values.append(header.second);
        } else {
            // As Qt joins repeated fields: cookies by line, others by comma.
            values[known] += (header.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0 ? "\n" : ", ") + header.second;
        }
    }
    for (int i = 0; i < names.size(); ++i)
        setRawHeader(names.at(i), values.at(i));
    const QByteArray location = rawHeader("Location");
    if (m_status >= 300 && m_status < 400 && !location.isEmpty())
        setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(location));
    QNetworkCookieJar* jar = m_manager ? m_manager->cookieJar() : nullptr;
    if (jar && request().attribute(QNetworkRequest::CookieSaveControlAttribute).toInt() != QNetworkRequest::Manual) {
        const QList<QNetworkCookie> cookies = header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
        if (!cookies.isEmpty())
            jar->setCookiesFromUrl(cookies, url());
    }
    if (m_usedCredentials && m_status != 401 && m_manager)
        m_manager->keepCredentials(url(), m_credentials.first, m_credentials.second, m_challenge);
    m_headAnnounced = true;
}

void CurlNetworkReply::deliver()
{
    if (m_finished)
        return;
    QPointer<CurlNetworkReply> self(this);
    const auto gone = [&self, this] { return !self || m_finished; };
    if (m_headWhole && !m_headAnnounced && !m_authenticationAsked) {
        headEnded();
        m_transferTimer.isActive() ? m_transferTimer.start() : void();
        emit metaDataChanged();
        if (gone())
            return;
    }
    if (m_uploaded != m_announcedUploaded) {
        m_announcedUploaded = m_uploaded;
        m_transferTimer.isActive() ? m_transferTimer.start() : void();
        emit uploadProgress(m_uploaded, m_bodySize);
        if (gone())
            return;
    }
    if (m_newData) {
        m_newData = false;
        m_transferTimer.isActive() ? m_transferTimer.start() : void();
        emit readyRead();
        if (gone())
            return;
        if (m_sinceProgress.elapsed() >= ProgressEveryMs || m_done) {
            m_sinceProgress.restart();
            m_announcedReceived = m_received;
            emit downloadProgress(m_received, header(QNetworkRequest::ContentLengthHeader).toLongLong() ?: -1);
            if (gone())
                return;
        }
    }
    if (!m_done)
        return;
    if (m_authenticationAsked) {
        m_authenticationAsked = false;
        if (askForCredentials() || gone())
            return;
        headEnded();
        emit metaDataChanged();
        if (gone())
            return;
        // No credentials to answer the challenge with (none given, or a scheme such as Bearer
        // that takes none): refused, as by Qt's own transport.
        finishWith(AuthenticationRequiredError, tr("Host requires authentication"));
        return;
    }
    // libcurl's own bounds: a line past 100 KiB, a head past 300 KiB.
    const bool headTooLarge = m_headRefused
        || (!m_headWhole
            && (m_result == CURLE_OUT_OF_MEMORY
                || (m_result == CURLE_RECV_ERROR && qstrncmp(m_errorText, "Too large response headers", 26) == 0)));
    if (headTooLarge) {
        release();
        TransferWatchdog::refuse(this,
                                 (m_headWhole ? QStringLiteral("The trailers from %1 took the head past %2 bytes; the answer is refused.")
                                              : QStringLiteral("The head from %1 went on past %2 bytes; the answer is refused."))
                                     .arg(url().authority())
                                     .arg(HeadBoundBytes),
                                 categoryOf(this));
        return;
    }
    if (sendAgainOnNewConnection())
        return;
    if (m_result == CURLE_OK && !m_headWhole) {
        finishWith(RemoteHostClosedError, tr("Connection closed"));
    } else if (m_result == CURLE_OK) {
        const QNetworkReply::NetworkError error = errorOfStatus(m_status);
        finishWith(error, error == NoError ? QString() : QString::fromLatin1(attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()));
    } else {
        finishWith(errorOfResult(m_result),
                   m_errorText[0] ? QString::fromLatin1(m_errorText) : QString::fromLatin1(curl_easy_strerror(m_result)));
    }
}

bool CurlNetworkReply::askForCredentials()
{
    QByteArray challenge;
    for (const auto& header : qAsConst(m_headLines)) {
        if (header.first.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0)
            challenge = header.second;
    }
    // Those the peer took before are tried first, once; then the client is asked, as by Qt. A
    // digest nonce gone stale is answered once more with the same credentials.
    QPair<QString, QString> credentials = m_manager->credentialsFor(url());
    const bool stale = m_usedCredentials && !m_staleAnswered && DigestAuthorization::isStale(challenge);
    if (stale) {
        m_staleAnswered = true;
        credentials = m_credentials;
    } else if (m_usedCredentials || (credentials.first.isEmpty() && credentials.second.isEmpty())) {
        QAuthenticator authenticator;
        QPointer<CurlNetworkReply> self(this);
        emit m_manager->authenticationRequired(this, &authenticator);
        if (!self || m_finished)
            return true;
        const QPair<QString, QString> given(authenticator.user(), authenticator.password());
        if ((given.first.isEmpty() && given.second.isEmpty()) || (m_usedCredentials && given == m_credentials))
            return false;
        credentials = given;
    }
    if (m_body && (m_body->isSequential() || !m_body->seek(m_bodyStart)))
        return false;
    m_credentials = credentials;
    m_challenge = challenge;
    m_usedCredentials = true;
    if (m_presetAuthorization) {
        // libcurl answers the new challenge itself.
        m_presetAuthorization = false;
        curl_slist* kept = nullptr;
        for (curl_slist* line = m_headers; line; line = line->next) {
            if (qstrnicmp(line->data, "Authorization:", 14) != 0)
                kept = curl_slist_append(kept, line->data);
        }
        curl_slist_free_all(m_headers);
        m_headers = kept;
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
    }
    curl_easy_setopt(m_easy, CURLOPT_USERNAME, credentials.first.toUtf8().constData());
    curl_easy_setopt(m_easy, CURLOPT_PASSWORD, credentials.second.toUtf8().constData());
    curl_easy_setopt(m_easy, CURLOPT_HTTPAUTH, challenge.trimmed().toLower().startsWith("digest") ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
    return restart();
}

bool CurlNetworkReply::restart()
{
    curl_multi_remove_handle(m_manager->multi(), m_easy);
    m_statusLine.clear();
    m_headLines.clear();
    m_headBytes = 0;
    m_headWhole = false;
    m_status = 0;
    m_done = false;
    m_errorText[0] = 0;
    return curl_multi_add_handle(m_manager->multi(), m_easy) == CURLM_OK;
}

// As Qt's own transport does: a request on a kept connection that the peer had closed meanwhile
// is sent once more on a new one, where nothing of an answer came and the body can be sent again.
bool CurlNetworkReply::sendAgainOnNewConnection()
{
    if (m_sentAgain || m_headBytes > 0 || m_received > 0 || !m_easy || !m_manager
        || (m_result != CURLE_RECV_ERROR && m_result != CURLE_SEND_ERROR && m_result != CURLE_GOT_NOTHING))
        return false;
    long connects = 0;
    curl_easy_getinfo(m_easy, CURLINFO_NUM_CONNECTS, &connects);
    if (connects > 0 || (m_body && (m_body->isSequential() || !m_body->seek(m_bodyStart))))
        return false;
    m_sentAgain = true;
    curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, 1L);
    return restart();
}

void CurlNetworkReply::finishWith(QNetworkReply::NetworkError error, const QString& text)
{
    if (m_finished)
        return;
    QPointer<CurlNetworkReply> self(this);
    release();
    m_transferTimer.stop();
    m_finished = true;
    if (m_announcedReceived != m_received && error == NoError) {
        m_announcedReceived = m_received;
        emit downloadProgress(m_received, m_received);
        if (!self)
            return;
    }
    // As Qt's own: the error comes while the reply is not finished yet.
    if (error != NoError) {
        setError(error, text);
        emit errorOccurred(error);
        if (!self)
            return;
    }
    setFinished(true);
    emit readChannelFinished();
    if (!self)
        return;
    // The manager tells its own finished() from this one, as for any reply of its.
    emit finished();
}

void CurlNetworkReply::abort()
{
    if (m_finished)
        return;
    release();
    QNetworkReply::close();
    m_chunks.clear();
    m_buffered = 0;
    finishWith(OperationCanceledError, tr("Operation canceled"));
}

void CurlNetworkReply::release()
{
    if (!m_easy)
        return;
    // Removing an unfinished transfer closes its connection, and nothing else, before it returns.
    // A transfer ended before its end (a paused one included) never leaves its connection to
    // another.
    if (!m_done)
        curl_easy_setopt(m_easy, CURLOPT_FORBID_REUSE, 1L);
    if (m_manager)
        curl_multi_remove_handle(m_manager->multi(), m_easy);
    curl_easy_cleanup(m_easy);
    m_easy = nullptr;
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
}

void CurlNetworkReply::detach()
{
    release();
    m_manager = nullptr;
}

void CurlNetworkReply::resume(int what)
{
    if (what == CURLPAUSE_SEND)
        m_uploadPaused = false;
    else
        m_downloadPaused = false;
    if (!m_easy || !m_manager)
        return;
    curl_easy_pause(m_easy, (m_uploadPaused ? CURLPAUSE_SEND : 0) | (m_downloadPaused ? CURLPAUSE_RECV : 0));
    m_manager->drive();
}

qint64 CurlNetworkReply::readData(char* data, qint64 maxSize)
{
    if (m_buffered == 0)
        return m_finished ? -1 : 0;
    qint64 copied = 0;
    while (copied < maxSize && !m_chunks.isEmpty()) {
        const QByteArray& chunk = m_chunks.first();
        const qint64 take = qMin(maxSize - copied, qint64(chunk.size()) - m_chunkOffset);
        std::memcpy(data + copied, chunk.constData() + m_chunkOffset, size_t(take));
        copied += take;
        m_chunkOffset += take;
        if (m_chunkOffset == chunk.size()) {
            m_chunks.removeFirst();
            m_chunkOffset = 0;
        }
    }
    m_buffered -= copied;
    setReadBufferSize(readBufferSize());
    return copied;
}

qint64 CurlNetworkReply::bytesAvailable() const
{
    return m_buffered + QNetworkReply::bytesAvailable();
}

void CurlNetworkReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    // Resumed from the event loop: the reader may be inside a signal of this reply.
    if (m_downloadPaused && !m_resumeQueued && (size <= 0 || m_buffered < size)) {
        m_resumeQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_resumeQueued = false;
                if (m_downloadPaused && (readBufferSize() <= 0 || m_buffered < readBufferSize()))
                    resume(CURLPAUSE_RECV);
            },
            Qt::QueuedConnection);
    }
}

qint64 CurlNetworkReply::unacknowledgedBytes() const
{
    // A proxy takes the body at once and may hold all of it.
    if (m_socket == CURL_SOCKET_BAD || m_proxied)
        return -1;
    int queued = 0;
    if (::ioctl(m_socket, SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

void CurlNetworkReply::setSocket(curl_socket_t socket)
{
    m_socket = socket;
}

} // namespace Shared
} // namespace Tovrin
