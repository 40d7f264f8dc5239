/*
 * Checks that CurlNetworkAccess sends a proxy's credentials only when the proxy has a user,
 * refuses any scheme other than http and https before reading or writing, and carries its
 * transfers on the thread it has been moved to. Each test builds its own access object against
 * local QTcpServer peers. Each peer gathers the request bytes and answers a fixed two-byte "ok"
 * once the blank line ending the head has arrived. The test then waits on the reply with QTRY or
 * qWaitFor, so the sockets are served by the test's own event loop.
 */
#include "CurlNetworkAccess.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

class tst_CurlNetworkAccess : public QObject
{
    Q_OBJECT

private slots:
    // A proxy's user and password go to it; a proxy without a user gets no
    // Proxy-Authorization at all.
    void aProxyWithoutAUserGetsNoCredentials_data()
    {
        // The Proxy-Authorization value expected at the proxy; an empty QByteArray means the
        // header must be absent.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("no user") << QString() << QByteArray();
        // The expected Basic value is fixed here for this user name and the password "secret" that
        // the test passes when a user is given.
        QTest::newRow("user and password") << QStringLiteral("field") << QByteArray("Basic ZmllbGQ6c2VjcmV0");
    }

    void aProxyWithoutAUserGetsNoCredentials()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, expected);
        // The server acts as an HTTP proxy, so the request reaches it in absolute form and is
        // never forwarded.
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        QByteArray request;
        // Captures by reference are sound because the reply is finished and checked before proxy
        // and request go out of scope.
        connect(&proxy, &QTcpServer::newConnection, this, [&proxy, &request] {
            QTcpSocket* socket = proxy.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &request] {
                request += socket->readAll();
                // A GET has no body, so the head's closing blank line ends the request;
                // Content-Length 2 lets the client end the reply right after "ok".
                if (request.contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            });
        });
        Tovrin::Shared::CurlNetworkAccess access;
        // The password is set only together with a user, so the "no user" row sends neither.
        access.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort(), user,
                                      user.isEmpty() ? QString() : QStringLiteral("secret")));
        // The ".invalid" host can never resolve, so an "ok" can only have come through the proxy.
        std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(QUrl(QStringLiteral("http://service.invalid/x")))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("ok"));
        // The absolute-form target shows the request was sent as a proxy request and not directly.
        QVERIFY(request.startsWith("GET http://service.invalid/x "));
        QByteArray sent;
        // Splitting on '\n' leaves a trailing '\r', which trimmed() removes. If the header is
        // missing, sent stays empty and matches the "no user" row.
        for (const QByteArray& line : request.split('\n')) {
            // Header names are case-insensitive, so the line is lowered before matching.
            if (line.toLower().startsWith("proxy-authorization:"))
                sent = line.mid(line.indexOf(':') + 1).trimmed();
        }
        QCOMPARE(sent, expected);
    }

    // Addresses of other schemes than http and https fail at once, whatever Qt's own backends
    // would do with them: nothing read, nothing written.
    void onlyHttpAndHttpsAreReached()
    {
        // A real file with content gives a file backend something it could return, so an empty
        // read proves nothing was read.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString local = dir.filePath(QStringLiteral("local.txt"));
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("local") == 5);
        file.close();
        Tovrin::Shared::CurlNetworkAccess access;
        // These are a local file, ftp to a port nobody serves, a data URL that carries its own
        // body, and a Qt resource path: each would give bytes through some Qt backend.
        const QList<QUrl> addresses{QUrl::fromLocalFile(local), QUrl(QStringLiteral("ftp://127.0.0.1:1/x")),
                                    QUrl(QStringLiteral("data:text/plain,data")), QUrl(QStringLiteral("qrc:/x"))};
        for (const QUrl& url : addresses) {
            std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(url)));
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
            // The URL is the failure message, so a failing run names the scheme that got through.
            QVERIFY2(reply->readAll().isEmpty(), qPrintable(url.toString()));
        }
        const QString written = dir.filePath(QStringLiteral("written.txt"));
        // A put to a file URL must fail without creating the file. This is checked next, so
        // nothing is written.
        std::unique_ptr<QNetworkReply> put(access.put(QNetworkRequest(QUrl::fromLocalFile(written)), QByteArray("put")));
        QTRY_VERIFY(put->isFinished());
        QCOMPARE(put->error(), QNetworkReply::ProtocolUnknownError);
        QVERIFY(!QFile::exists(written));
    }

    // A manager made on one thread and moved to the thread that drives it (the web client's
    // worker): its transfers start and end there.
    void aManagerMovedToItsThreadCarriesItsTransfers()
    {
        QTcpServer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        // Several connections may arrive, so each socket keeps its partial request in a dynamic
        // property and not in a shared variable.
        connect(&peer, &QTcpServer::newConnection, this, [&peer] {
            QTcpSocket* socket = peer.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                socket->setProperty("request", request);
                if (request.contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            });
        });
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/x").arg(peer.serverPort()));
        QThread thread;
        // The object is made on the heap because it is moved to the worker thread and must be
        // deleted there, by deleteLater once the thread finishes.
        auto* access = new Tovrin::Shared::CurlNetworkAccess;
        access->moveToThread(&thread);
        // The deleteLater call for the finished signal runs on the worker thread before it ends,
        // so the access object never dies on the test thread.
        connect(&thread, &QThread::finished, access, &QObject::deleteLater);
        thread.start();
        // The guard quits and joins the worker thread on every return, including an early return
        // from a failed QVERIFY.
        const auto stop = qScopeGuard([&thread] {
            thread.quit();
            thread.wait();
        });
        QAtomicInt done(0);
        QByteArray answer;
        // The functor goes to an object living on another thread, so it is queued and runs on the
        // worker. Both get and the finished handling therefore happen on the manager's own thread.
        QMetaObject::invokeMethod(access, [access, url, &answer, &done] {
            QNetworkReply* reply = access->get(QNetworkRequest(url));
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &answer, &done] {
                // On failure the error text becomes the answer, so the QCOMPARE below shows why
                // the transfer failed.
                answer = reply->error() == QNetworkReply::NoError ? reply->readAll() : reply->errorString().toUtf8();
                reply->deleteLater();
                // The release store pairs with the acquire load in the wait below, so the test
                // thread sees the answer written on the worker thread.
                done.storeRelease(1);
            });
        });
        // The generous 30 s allows for thread start-up and the round trip on a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(done.loadAcquire() == 1, 30000);
        QCOMPARE(answer, QByteArray("ok"));
    }
};

// The guiless main needs no GUI, so a QCoreApplication event loop is enough for sockets and
// threads.
QTEST_GUILESS_MAIN(tst_CurlNetworkAccess)
#include "tst_CurlNetworkAccess.moc"
