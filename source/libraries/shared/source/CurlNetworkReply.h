#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <curl/curl.h>

namespace Tovrin {
namespace Shared {

class CurlNetworkAccess;

// One HTTP(S) transfer of a CurlNetworkAccess, carried by a libcurl easy handle in the
// manager's multi handle, and seen by its client as any QNetworkReply. libcurl calls back only
// from inside the manager's drive of the multi handle, on the manager's thread: the callbacks
// only take note, and the signals go out once the drive has returned (deliver()), where a client
// may abort, delete or start replies. The reply is the manager's child, as Qt's are; it lets go
// of its easy handle when it ends, is aborted or goes, and when the manager goes first.
class CurlNetworkReply : public QNetworkReply
{
    Q_OBJECT

public:
    // The most a head may take, status line and every line of it counted as sent: the program's
    // bound or libcurl's own (300 KiB in its whole head), whichever is lower.
    static const qint64 HeadBoundBytes;

    CurlNetworkReply(CurlNetworkAccess* manager, QNetworkAccessManager::Operation operation,
                     const QNetworkRequest& request, QIODevice* body);
    ~CurlNetworkReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

    // What the kernel still holds of what was written towards the peer on the transfer's own
    // connection; -1 while it has none.
    qint64 unacknowledgedBytes() const;

    // For the manager's drive.
    CURL* easy() const { return m_easy; }
    void setSocket(curl_socket_t socket);
    void transferDone(CURLcode result);
    void deliver();
    // The manager goes: the transfer ends without a word.
    void detach();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static size_t onHeaderLine(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onUpload(char* data, size_t size, size_t count, void* self);
    static int onSeek(void* self, curl_off_t offset, int origin);
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                          curl_off_t uploadNow);

    bool start();
    void setUpRequest(const QNetworkRequest& request);
    void headEnded();
    void finishWith(QNetworkReply::NetworkError error, const QString& text);
    void release();
    void resume(int what);
    void noteChange();
    bool askForCredentials();
    void presentKnownCredentials();
    bool restart();
    bool sendAgainOnNewConnection();

    QPointer<CurlNetworkAccess> m_manager;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    char m_errorText[CURL_ERROR_SIZE] = {};
    QByteArray m_verb;
    QPointer<QIODevice> m_body;
    qint64 m_bodyStart = 0;
    qint64 m_bodySize = -1;
    bool m_uploadPaused = false;

    // The head as it comes, announced once whole.
    QByteArray m_statusLine;
    QList<QPair<QByteArray, QByteArray>> m_headLines;
    qint64 m_headBytes = 0;
    bool m_headWhole = false;
    bool m_headAnnounced = false;
    bool m_headRefused = false;
    bool m_authenticationAsked = false;
    bool m_usedCredentials = false;
    QPair<QString, QString> m_credentials;
    // The challenge the credentials answer; the Authorization made from it, if one is in the head.
    QByteArray m_challenge;
    bool m_presetAuthorization = false;
    bool m_staleAnswered = false;
    curl_socket_t m_socket = CURL_SOCKET_BAD;
    bool m_proxied = false;
    bool m_sentAgain = false;
    int m_status = 0;

    // Body bytes not read yet, in the chunks they came in.
    QList<QByteArray> m_chunks;
    qint64 m_chunkOffset = 0;
    qint64 m_buffered = 0;
    bool m_downloadPaused = false;
    bool m_resumeQueued = false;
    qint64 m_received = 0;
    qint64 m_announcedReceived = -1;
    QElapsedTimer m_sinceProgress;
    qint64 m_uploaded = 0;
    qint64 m_announcedUploaded = 0;
    bool m_newData = false;

    bool m_done = false;
    CURLcode m_result = CURLE_OK;
    bool m_finished = false;
    // Restarted by every byte that moves, where the request or manager asks for it.
    QTimer m_transferTimer;
};

} // namespace Shared
} // namespace Tovrin
