// A give-up while a name is being looked up, against a name server that never answers: the
// test runs in a user, mount and network namespace of its own, where /etc/resolv.conf names
// the test's own name server on the loopback network. Whether an end waited on the lookup is
// told by order: the resolver asks again only once its first question has timed out, so an end
// that returns before the name server has been asked twice did not wait.
#include "CurlNetworkAccess.h"
#include "surveyprojects/CMapTileModel.h"
#include "update/SoftwareUpdater.h"

#include <QHash>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool writeFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

QByteArray failed(const char* what)
{
    return QByteArray(what) + ": " + QByteArray(std::strerror(errno));
}

// Before any thread exists (a user namespace is entered only by a process with one thread).
// Returns why the namespace could not be made, or nothing.
QByteArray enterNamespaceWithSilentNameServer()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
        return failed("no user, mount and network namespace here");
    if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
        || !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
        return failed("the namespace's identities could not be set");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("the mounts could not be made private");
    const char* tmp = std::getenv("TMPDIR");
    QByteArray path = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/resolv.conf.XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return failed("no resolver configuration could be written");
    // One question at a time, asked again only after 30 s.
    const QByteArray configuration = "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n";
    const bool written = ::write(fd, configuration.constData(), size_t(configuration.size())) == configuration.size();
    ::close(fd);
    if (!written || ::mount(path.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        return failed("the resolver configuration could not be put in place");
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = socket >= 0 && ::ioctl(socket, SIOCGIFFLAGS, &request) == 0
        && (request.ifr_flags |= IFF_UP, ::ioctl(socket, SIOCSIFFLAGS, &request) == 0);
    if (socket >= 0)
        ::close(socket);
    if (!up)
        return failed("the namespace's loopback could not be brought up");
    return QByteArray();
}

QByteArray g_unavailable = "not set up";

// Takes every question and answers none; counts how often each name was asked, by type.
class SilentNameServer
{
public:
    bool listen() { return m_socket.bind(QHostAddress::LocalHost, 53); }

    // Every question that has come so far, whether or not the event loop has turned.
    void take()
    {
        while (m_socket.hasPendingDatagrams()) {
            QByteArray datagram(int(qMax<qint64>(m_socket.pendingDatagramSize(), 0)), '\0');
            m_socket.readDatagram(datagram.data(), datagram.size());
            int at = 12;
            QByteArray name;
            while (at < datagram.size() && datagram.at(at) > 0) {
                const int length = datagram.at(at);
                name += (name.isEmpty() ? "" : ".") + datagram.mid(at + 1, length);
                at += length + 1;
            }
            const QByteArray type = datagram.mid(at + 1, 2).toHex();
            ++m_asked[name.toLower() + '/' + type];
        }
    }

    // How often the name's most asked question came.
    int asked(const QByteArray& name)
    {
        take();
        int most = 0;
        for (auto it = m_asked.cbegin(); it != m_asked.cend(); ++it) {
            if (it.key().startsWith(name + '/'))
                most = qMax(most, it.value());
        }
        return most;
    }

private:
    QUdpSocket m_socket;
    QHash<QByteArray, int> m_asked;
};

} // namespace

class tst_GiveUpDuringNameLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!g_unavailable.isEmpty())
            QSKIP(g_unavailable.constData());
        QVERIFY(m_nameServer.listen());
        QVERIFY(m_temporary.isValid());
    }

    // The reply aborted, the reply deleted, the manager deleted: each while its name is asked.
    void transfersEndWithoutWaitingOnTheLookup()
    {
        auto* access = new Tovrin::Shared::CurlNetworkAccess;
        const auto ask = [access](const char* name) {
            return access->get(QNetworkRequest(QUrl(QStringLiteral("http://%1/x").arg(QLatin1String(name)))));
        };
        QNetworkReply* aborted = ask("aborted.culvertix.test");
        QNetworkReply* deleted = ask("deleted.culvertix.test");
        QNetworkReply* withManager = ask("manager.culvertix.test");
        QTRY_VERIFY_WITH_TIMEOUT(m_nameServer.asked("aborted.culvertix.test") == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_nameServer.asked("deleted.culvertix.test") == 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_nameServer.asked("manager.culvertix.test") == 1, 20000);

        aborted->abort();
        QCOMPARE(m_nameServer.asked("aborted.culvertix.test"), 1);
        QVERIFY(aborted->isFinished());
        QCOMPARE(aborted->error(), QNetworkReply::OperationCanceledError);
        delete aborted;
        delete deleted;
        QCOMPARE(m_nameServer.asked("deleted.culvertix.test"), 1);
        QPointer<QNetworkReply> child(withManager);
        delete access;
        QCOMPARE(m_nameServer.asked("manager.culvertix.test"), 1);
        QVERIFY(!child);
    }

    // The map screen closes while its tile's server name is asked.
    void mapModelGoesWithoutWaitingOnTheLookup()
    {
        auto model = std::make_unique<CMapTileModel>(QStringLiteral("http://tiles.culvertix.test/"),
                                                     m_temporary.filePath(QStringLiteral("tiles")));
        model->showArea(QGeoCoordinate(50, 7), QGeoCoordinate(49, 8), 0);
        QCOMPARE(model->rowCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(m_nameServer.asked("tiles.culvertix.test") == 1, 20000);
        model.reset();
        QCOMPARE(m_nameServer.asked("tiles.culvertix.test"), 1);
    }

    // The operator cancels the update check while the update server's name is asked; the
    // updater's manager, replaced at the cancel, goes as well.
    void updateCheckCancelledWithoutWaitingOnTheLookup()
    {
        SoftwareUpdater updater;
        updater.setBaseUrl(QUrl(QStringLiteral("http://updates.culvertix.test/")));
        updater.checkForUpdate();
        QCOMPARE(updater.state(), int(SoftwareUpdater::StateChecking));
        QTRY_VERIFY_WITH_TIMEOUT(m_nameServer.asked("updates.culvertix.test") == 1, 20000);
        updater.cancelUpdateCheck();
        QCOMPARE(m_nameServer.asked("updates.culvertix.test"), 1);
        QCOMPARE(updater.state(), int(SoftwareUpdater::StateIdle));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_nameServer.asked("updates.culvertix.test"), 1);
    }

private:
    SilentNameServer m_nameServer;
    QTemporaryDir m_temporary;
};

int main(int argc, char** argv)
{
    g_unavailable = enterNamespaceWithSilentNameServer();
    QCoreApplication application(argc, argv);
    tst_GiveUpDuringNameLookup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GiveUpDuringNameLookup.moc"
