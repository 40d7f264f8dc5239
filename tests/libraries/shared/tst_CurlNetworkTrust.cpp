// Whom a TLS connection trusts: the system's certificates (here the test's environment names
// them, as OpenSSL reads the system's trust) and those a client adds in its SSL configuration,
// against the web-service simulator in its TLS mode with certificates of three throw-away CAs.
#include "peers/webservice/WebServiceSimulator.h"

#include "CurlNetworkAccess.h"

#include <QDir>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QtTest>

class tst_CurlNetworkTrust : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QStringList names = {QStringLiteral("system"), QStringLiteral("own"), QStringLiteral("stranger")};
        for (const QString& name : names) {
            WebServiceSimulator::Tls tls;
            QString error;
            QVERIFY(QDir(m_dir.path()).mkpath(name));
            if (!WebServiceSimulator::makeCertificates(m_dir.filePath(name), &tls, &error,
                                                       QStringLiteral("Culvertix %1 CA").arg(name)))
                QSKIP(qPrintable(QStringLiteral("openssl could not make test certificates: ") + error));
            m_tls.insert(name, tls);
            auto* peer = new WebServiceSimulator;
            m_peers.insert(name, peer);
            QVERIFY(peer->start(QJsonObject{{QStringLiteral("accounts"), QJsonArray()}, {QStringLiteral("projects"), QJsonArray()}},
                                tls));
        }
        // The system's trust is the "system" CA alone, before any connection reads it.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("no-certificates")));
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_tls.value(QStringLiteral("system")).caFile));
        qputenv("SSL_CERT_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("no-certificates"))));
    }

    void cleanupTestCase() { qDeleteAll(m_peers); }

    void systemTrustKeptBesideTheClientsOwn_data()
    {
        QTest::addColumn<bool>("ownAdded");
        QTest::newRow("system's trust alone") << false;
        QTest::newRow("own CA added") << true;
        QTest::newRow("system's trust alone again") << false;
    }

    void systemTrustKeptBesideTheClientsOwn()
    {
        QFETCH(bool, ownAdded);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        if (ownAdded)
            QVERIFY(configuration.addCaCertificates(m_tls.value(QStringLiteral("own")).caFile));
        Tovrin::Shared::CurlNetworkAccess access;
        const auto errorFrom = [&](const QString& name) {
            QNetworkRequest request(QUrl(m_peers.value(name)->rootUrl() + QStringLiteral("nothing-here")));
            request.setSslConfiguration(configuration);
            QNetworkReply* reply = access.get(request);
            QSignalSpy finished(reply, &QNetworkReply::finished);
            if (!reply->isFinished())
                finished.wait(20000);
            const QNetworkReply::NetworkError error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
            delete reply;
            return error;
        };
        // The simulator answers 404 to what it does not know: the connection was trusted.
        QCOMPARE(errorFrom(QStringLiteral("system")), QNetworkReply::ContentNotFoundError);
        QCOMPARE(errorFrom(QStringLiteral("own")),
                 ownAdded ? QNetworkReply::ContentNotFoundError : QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(errorFrom(QStringLiteral("stranger")), QNetworkReply::SslHandshakeFailedError);
    }

private:
    QTemporaryDir m_dir;
    QHash<QString, WebServiceSimulator::Tls> m_tls;
    QHash<QString, WebServiceSimulator*> m_peers;
};

QTEST_GUILESS_MAIN(tst_CurlNetworkTrust)
#include "tst_CurlNetworkTrust.moc"
