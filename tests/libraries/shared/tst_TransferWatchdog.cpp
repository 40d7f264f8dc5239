#include <QtTest>

#include "CurlNetworkAccess.h"
#include "CurlNetworkAccess.h"
#include "TransferWatchdog.h"
#include "support/QmlWarningCollector.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include "CLogger.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <vector>

using Tovrin::Shared::CurlNetworkAccess;
using Tovrin::Shared::CurlNetworkAccess;
using Tovrin::Shared::TransferLimits;
using Tovrin::Shared::TransferWatchdog;

using Tovrin::Logging::CLogger;

namespace {
int unreadBytes(const QTcpSocket& socket)
{
    int unread = 0;
    return ::ioctl(int(socket.socketDescriptor()), FIONREAD, &unread) == 0 ? unread : -1;
}

// A peer that answers /file with a body of its size and anything else only when told.
class FileAndSilencePeer : public QTcpServer
{
public:
    explicit FileAndSilencePeer(qint64 fileBytes)
        : m_fileBytes(fileBytes)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray& request = m_requests[socket];
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    if (!request.startsWith("GET /file ")) {
                        m_held.append(socket);
                        return;
                    }
                    request.clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_fileBytes) + "\r\n\r\n");
                    socket->write(QByteArray(int(m_fileBytes), 'x'));
                });
            }
        });
    }

    void answerTheHeld()
    {
        for (QTcpSocket* socket : qAsConst(m_held))
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        m_held.clear();
    }

private:
    qint64 m_fileBytes;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QList<QTcpSocket*> m_held;
};
// A peer that answers /endless with header lines without end, as fast as they are taken,
// and holds every other request unanswered.
class EndlessHeadPeer : public QTcpServer
{
public:
    EndlessHeadPeer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] { closed.append(socket); });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (request.startsWith("GET /sound ")) {
                        socket->write(soundAnswer());
                        return;
                    }
                    if (!request.startsWith("GET /endless "))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\n");
                    connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { more(socket); });
                    endless = socket;
                    more(socket);
                });
            }
        });
    }

    qint64 written = 0;
    QPointer<QTcpSocket> endless;
    QList<QTcpSocket*> closed;

    // A head as real servers send it: 500 lines, 60 KB of them cookies.
    static QByteArray soundAnswer()
    {
        QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
        for (int line = 0; line < 485; ++line)
            answer += "X-Field-" + QByteArray::number(line) + ": " + QByteArray(40, 'v') + "\r\n";
        for (int cookie = 0; cookie < 15; ++cookie)
            answer += "Set-Cookie: c" + QByteArray::number(cookie) + "=" + QByteArray(4000, 'k') + "; Path=/\r\n";
        return answer + "\r\nok";
    }

private:
    void more(QTcpSocket* socket)
    {
        // At most 64 MiB a connection, far past any bound, a little at a time.
        qint64 own = socket->property("written").toLongLong();
        while (socket->bytesToWrite() < 64 * 1024 && own < 64 * 1024 * 1024) {
            const QByteArray line = "X-Line-" + QByteArray::number(own) + ": " + QByteArray(200, 'a') + "\r\n";
            const qint64 sent = socket->write(line);
            own += sent;
            written += sent;
        }
        socket->setProperty("written", own);
    }
};
} // namespace

class tst_TransferWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QmlWarningCollector::install(); }
    void cleanupTestCase() { QmlWarningCollector::uninstall(); }

    // A reply whose peer refused it, dropped by its owner (a map that closes, a view that moves
    // on) after its error and before its end: ended without a second error, which Qt reports as
    // an internal problem, and deleted.
    void aFailedReplyIsDroppedWithoutASecondError()
    {
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/tile.png").arg(gone.serverPort()));
        gone.close();
        CurlNetworkAccess access;
        QPointer<QNetworkReply> reply = access.get(QNetworkRequest(url));
        bool droppedBeforeItsEnd = false;
        connect(reply, &QNetworkReply::errorOccurred, this, [&] {
            droppedBeforeItsEnd = !reply->isFinished();
            reply->disconnect(this);
            TransferWatchdog::drop(reply);
        });
        QVERIFY(QTest::qWaitFor([&] { return reply.isNull(); }, 10000));
        QVERIFY(droppedBeforeItsEnd);
        QVERIFY2(QmlWarningCollector::warnings().isEmpty(), qPrintable(QmlWarningCollector::warnings().join('\n')));
    }

    // A request given up before its head ends the reading of its own connection only: another
    // answer from the same peer, held unread by a reader that is busy elsewhere, arrives whole.
    void aGiveUpBeforeTheHeadLeavesTheOtherAnswersOfItsPeer()
    {
        const qint64 fileBytes = 32 * 1024 * 1024;
        FileAndSilencePeer peer(fileBytes);
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        QTcpSocket busy;
        // Takes a byte and leaves the rest in the kernel until it reads again.
        busy.setReadBufferSize(1);
        busy.connectToHost(QHostAddress::LocalHost, peer.serverPort());
        QVERIFY(busy.waitForConnected(20000));
        busy.write("GET /file HTTP/1.1\r\nHost: peer\r\n\r\n");
        // Looked at on its own socket only: the system's tables hold every other process's too.
        QVERIFY(QTest::qWaitFor([&] { return unreadBytes(busy) > 0; }, 20000));
        CurlNetworkAccess access;
        const QUrl silentUrl(QStringLiteral("http://127.0.0.1:%1/silent").arg(peer.serverPort()));
        QScopedPointer<QNetworkReply> silent(access.get(QNetworkRequest(silentUrl)));
        TransferLimits limits;
        limits.headMs = 100;
        TransferWatchdog::watch(silent.data(), limits, QStringLiteral("Test"));
        QVERIFY(QTest::qWaitFor([&] { return silent->isFinished(); }, 20000));
        QCOMPARE(TransferWatchdog::errorOf(silent.data()), QNetworkReply::TimeoutError);
        busy.setReadBufferSize(0);
        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += busy.readAll();
                const int headEnd = answer.indexOf("\r\n\r\n");
                return (headEnd >= 0 && answer.size() - headEnd - 4 >= fileBytes)
                    || busy.state() != QAbstractSocket::ConnectedState;
            },
            60000));
        QVERIFY2(busy.error() == QAbstractSocket::UnknownSocketError, qPrintable(busy.errorString()));
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK"));
        QCOMPARE(answer.size() - answer.indexOf("\r\n\r\n") - 4, fileBytes);
    }

    // What other answers on the port bring while a reply waits for its head is theirs: files far
    // larger than any head, one after another, each ended between two looks or amid one, leave
    // the waiting reply to take its head when it comes.
    void answersBesideAWaitingReplyAreNotTakenForItsHead() { fileAnswersBesideAWaitingReply(6); }

    // A head without end beside 255 replies waiting for theirs (a map's tiles) is refused at its
    // bound, its connection closed while the peer still sends; the others wait on, the next
    // request to the peer takes a sound head of 60 KB and 500 lines, and a give-up touches
    // nothing the process holds but the transfer's own connection: another connection to the
    // same peer, a socket pair and a file still work.
    void anEndlessHeadBesideManyWaitingRepliesIsRefusedAtItsBound()
    {
        EndlessHeadPeer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        QTcpSocket other;
        other.connectToHost(QHostAddress::LocalHost, peer.serverPort());
        QVERIFY(other.waitForConnected(20000));
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const auto closePair = qScopeGuard([&pair] { ::close(pair[0]); ::close(pair[1]); });
        QTemporaryFile file;
        QVERIFY(file.open());

        CurlNetworkAccess access;
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(peer.serverPort());
        QScopedPointer<QNetworkReply> endless(access.get(QNetworkRequest(QUrl(base + QStringLiteral("endless")))));
        TransferWatchdog::watch(endless.data(), TransferLimits(), QStringLiteral("Test"));
        std::vector<std::unique_ptr<QNetworkReply>> waiting;
        for (int tile = 0; tile < 255; ++tile) {
            waiting.emplace_back(access.get(QNetworkRequest(QUrl(base + QStringLiteral("tile%1").arg(tile)))));
            TransferWatchdog::watch(waiting.back().get(), TransferLimits(), QStringLiteral("Test"));
        }
        QVERIFY(QTest::qWaitFor([&] { return endless->isFinished(); }, 60000));
        QVERIFY(TransferWatchdog::refused(endless.data()));
        QVERIFY(QTest::qWaitFor([&] { return peer.endless && peer.closed.contains(peer.endless.data()); }, 20000));
        QVERIFY2(peer.written < TransferWatchdog::MaxHeadBytes, qPrintable(QString::number(peer.written)));
        for (const auto& reply : waiting)
            QVERIFY(!reply->isFinished());

        QCOMPARE(other.state(), QAbstractSocket::ConnectedState);
        QVERIFY(!peer.closed.isEmpty());
        QCOMPARE(::write(pair[0], "p", 1), ssize_t(1));
        char byte = 0;
        QCOMPARE(::read(pair[1], &byte, 1), ssize_t(1));
        QCOMPARE(byte, 'p');
        QCOMPARE(file.write("still mine"), qint64(10));
        QVERIFY(file.flush());
        QVERIFY(file.seek(0));
        QCOMPARE(file.readAll(), QByteArray("still mine"));
        // Once the waiting ones are dropped (the map moved on), the next request to the peer is
        // answered, its sound head taken whole.
        waiting.clear();
        QScopedPointer<QNetworkReply> sound(access.get(QNetworkRequest(QUrl(base + QStringLiteral("sound")))));
        TransferWatchdog::watch(sound.data(), TransferLimits(), QStringLiteral("Test"));
        QVERIFY(QTest::qWaitFor([&] { return sound->isFinished(); }, 20000));
        QCOMPARE(TransferWatchdog::errorOf(sound.data()), QNetworkReply::NoError);
        QCOMPARE(sound->rawHeader("X-Field-484"), QByteArray(40, 'v'));
        QCOMPARE(sound->rawHeader("Set-Cookie").count('\n'), 14);
        QCOMPARE(sound->readAll(), QByteArray("ok"));
        // The other connection to the peer is still the peer's to answer on.
        other.write("GET /endless HTTP/1.1\r\nHost: peer\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return other.bytesAvailable() > 0; }, 20000));
        QVERIFY(other.readAll().startsWith("HTTP/1.1 200 OK"));
    }

    // Many give-ups (heads without end refused) touch nothing the process holds but their own
    // connections: a TCP connection to another port, a file at its position, and socket pairs,
    // one opened after each give-up on the lowest free descriptor, the one the give-up let go
    // of, still carry what is written through them.
    void giveUpsTouchNoOtherDescriptor()
    {
        EndlessHeadPeer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        QTcpServer elsewhere;
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
        QTcpSocket near;
        near.connectToHost(QHostAddress::LocalHost, elsewhere.serverPort());
        QVERIFY(near.waitForConnected(20000));
        QVERIFY(QTest::qWaitFor([&] { return elsewhere.hasPendingConnections(); }, 20000));
        QScopedPointer<QTcpSocket> far(elsewhere.nextPendingConnection());
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write("0123456789"), qint64(10));
        QVERIFY(file.flush());
        const int held = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        const auto closeFile = qScopeGuard([held] { ::close(held); });
        QCOMPARE(::lseek(held, 4, SEEK_SET), off_t(4));
        std::vector<std::array<int, 2>> pairs;
        const auto closePairs = qScopeGuard([&pairs] {
            for (const auto& pair : pairs) {
                ::close(pair[0]);
                ::close(pair[1]);
            }
        });

        CurlNetworkAccess access;
        const QUrl endlessUrl(QStringLiteral("http://127.0.0.1:%1/endless").arg(peer.serverPort()));
        for (int giveUp = 0; giveUp < 32; ++giveUp) {
            QScopedPointer<QNetworkReply> endless(access.get(QNetworkRequest(endlessUrl)));
            TransferWatchdog::watch(endless.data(), TransferLimits(), QStringLiteral("Test"));
            QVERIFY(QTest::qWaitFor([&] { return endless->isFinished(); }, 60000));
            QVERIFY(TransferWatchdog::refused(endless.data()));
            QVERIFY(QTest::qWaitFor([&] { return peer.endless && peer.closed.contains(peer.endless.data()); }, 20000));
            std::array<int, 2> pair {};
            QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair.data()), 0);
            pairs.push_back(pair);
        }

        for (const auto& pair : pairs) {
            char byte = 0;
            QCOMPARE(::write(pair[0], "p", 1), ssize_t(1));
            QCOMPARE(::read(pair[1], &byte, 1), ssize_t(1));
            QCOMPARE(byte, 'p');
            QCOMPARE(::write(pair[1], "q", 1), ssize_t(1));
            QCOMPARE(::read(pair[0], &byte, 1), ssize_t(1));
            QCOMPARE(byte, 'q');
        }
        near.write("n");
        QVERIFY(QTest::qWaitFor([&] { return far->bytesAvailable() > 0; }, 20000));
        QCOMPARE(far->readAll(), QByteArray("n"));
        far->write("f");
        QVERIFY(QTest::qWaitFor([&] { return near.bytesAvailable() > 0; }, 20000));
        QCOMPARE(near.readAll(), QByteArray("f"));
        char rest[8] = {};
        QCOMPARE(::read(held, rest, sizeof rest), ssize_t(6));
        QCOMPARE(QByteArray(rest, 6), QByteArray("456789"));
    }

private:
    void fileAnswersBesideAWaitingReply(int files)
    {
        const qint64 fileBytes = 24 * 1024 * 1024;
        FileAndSilencePeer peer(fileBytes);
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        CurlNetworkAccess access;
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(peer.serverPort());
        QScopedPointer<QNetworkReply> waiting(access.get(QNetworkRequest(QUrl(base + QStringLiteral("later")))));
        TransferWatchdog::watch(waiting.data(), TransferLimits(), QStringLiteral("Test"));
        for (int file = 0; file < files; ++file) {
            QScopedPointer<QNetworkReply> reply(access.get(QNetworkRequest(QUrl(base + QStringLiteral("file")))));
            TransferWatchdog::watch(reply.data(), TransferLimits(), QStringLiteral("Test"));
            qint64 read = 0;
            connect(reply.data(), &QNetworkReply::readyRead, this, [&] { read += reply->readAll().size(); });
            QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 60000));
            read += reply->readAll().size();
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(read, fileBytes);
            QVERIFY(!waiting->isFinished());
        }
        peer.answerTheHeld();
        QVERIFY(QTest::qWaitFor([&] { return waiting->isFinished(); }, 60000));
        QCOMPARE(TransferWatchdog::errorOf(waiting.data()), QNetworkReply::NoError);
        QCOMPARE(waiting->readAll(), QByteArray("ok"));
    }
};

QTEST_GUILESS_MAIN(tst_TransferWatchdog)
#include "tst_TransferWatchdog.moc"
