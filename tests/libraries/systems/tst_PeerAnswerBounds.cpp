// Peers of a camera system whose answers never end, measured as the process's peak resident
// memory: the camera's status answers, file list and thumbnail, the encoder boards' answers to a
// read, a change and an overlay update, each endless (in chunks, with a length, closed by the
// peer), trickling, compressed, nested without end or claiming a picture of billions of
// pixels; and a command link that sends bytes making no answer, fast or at a trickle. Each
// request ends as the failure it is and the camera's command queue goes on, each link is ended,
// a few MiB above where it began. Heads without end come at loopback speed and, in a network
// namespace of the test's own, behind links of a field camera's rate.

#include "CameraSimulator.h"
#include "EncoderBoardSimulator.h"

#include "hx/CAbstractTetronCommand.h"
#include "hx/CGetCameraAlertCommand.h"
#include "hx/CGetCameraInfoCommand.h"
#include "hx/CGetFileInfoCommand.h"
#include "hx/CGetThumbnailCommand.h"
#include "hx/CHXMediaDownload.h"
#include "hx/CLoginCommand.h"
#include "hx/CTetronCommandRunner.h"
#include "hx/TetronCameraUrls.h"
#include "hx/TetronValueTables.h"
#include "multimedia/CBrennicVideoStreamConfigLogic.h"
#include "multimedia/CZPXVideoStreamConfigLogic.h"
#include "rvq/CRVQNetworkCommunicator.h"
#include "rvq/RVQMessages.h"
#include "videooverlay/CBrennicOverlayLayout.h"
#include "videooverlay/CBrennicOverlayUpdate.h"
#include "videooverlay/IOverlayObjectStore.h"

#include "CLogger.h"
#include "PeerConnections.h"
#include "CurlNetworkAccess.h"
#include "TransferWatchdog.h"
#include "support/PeakMemory.h"
#include "support/ShapedLoopback.h"

#include <QElapsedTimer>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

using namespace Ulx;
using namespace Ulx::Communication;
using Ulx::Multimedia::CAbstractMediaDownload;
using Ulx::Multimedia::CHXMediaDownload;
using Ulx::Multimedia::CRemoteFileInfo;

namespace {
const qint64 kMiB = 1024 * 1024;
const qint64 kAllowedGrowth = 64 * kMiB;
// The peers send for longer than a test waits: an answer that is not given up fails it.
const int kWaitMs = 30000;
// What an outcome may take at the heaviest load, which no outcome comes near when it is sound.
const int kOutcomeWaitMs = 180000;
// Short enough that a trickle ends within seconds, long enough that an endless answer the
// program took in whole would show.
const int kBoardDeadlineMs = 3000;
// As many files as a large card holds: the list may take 10 MiB.
const int kListedFiles = 10000;

// Overlay updates here change the board's state only: nothing is looked up or confirmed.
class NoObjects : public VideoOverlay::IOverlayObjectStore
{
public:
    quint64 imageHandle(const void*) const override { return 0; }
    void storeImage(const void*, quint64, const VideoOverlay::CVideoOverlayImage&) override {}
    void updateImage(const void*, const VideoOverlay::CVideoOverlayImage&) override {}
    quint64 textHandle(const void*) const override { return 0; }
    void storeText(const void*, quint64, const VideoOverlay::CVideoOverlayText&) override {}
    void updateText(const void*, const VideoOverlay::CVideoOverlayText&) override {}
    void clear() override {}
    std::shared_ptr<const VideoOverlay::CVideoOverlayImage> confirmedImage(const void*) const override { return {}; }
    std::shared_ptr<const VideoOverlay::CVideoOverlayText> confirmedText(const void*) const override { return {}; }
};

// What this process's own connections to the port hold unread.
qint64 ownUnreadFrom(quint16 port)
{
    qint64 unread = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    while (const dirent* entry = ::readdir(folder)) {
        const int descriptor = std::atoi(entry->d_name);
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        int queued = 0;
        if (descriptor > 2 && ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0
            && peer.sin_family == AF_INET && ntohs(peer.sin_port) == port && ::ioctl(descriptor, FIONREAD, &queued) == 0)
            unread += queued;
    }
    ::closedir(folder);
    return unread;
}

QString keyOf(MultimediaTypes::StreamConfigError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<MultimediaTypes::StreamConfigError>().valueToKey(error));
}
} // namespace

class tst_PeerAnswerBounds : public QObject
{
    Q_OBJECT

public:
    explicit tst_PeerAnswerBounds(bool isolated)
        : m_isolated(isolated)
    {
    }

private:
    const bool m_isolated;
    bool m_shaped = false;
    int m_nextClass = 20;
    std::unique_ptr<CameraSimulator> m_camera;
    std::unique_ptr<EncoderBoardSimulator> m_brennic;
    std::unique_ptr<EncoderBoardSimulator> m_zpx;

    // The result of a command whose answer has the fault, then that of the next command.
    // With the runner's shipped limits unless told otherwise. "dir" lists the files of a large
    // card, "dir of a million" those of a camera that claims a million.
    QString cameraOutcome(const QString& route, const QString& fault, bool shippedLimits = false)
    {
        const bool million = route == QLatin1String("dir of a million");
        if (!m_camera->fault(million ? QStringLiteral("dir") : route, fault))
            return QStringLiteral("peer not steered");
        CTetronCommandRunner runner;
        // The camera's own limits, with a window of a second: a trickle ends within seconds.
        if (!shippedLimits)
            runner.setTransferLimits({5000, 5000, 16 * 1024, 1000});
        CAbstractTetronCommand* command = nullptr;
        if (route == QLatin1String("login"))
            command = new CLoginCommand();
        else if (route == QLatin1String("alert"))
            command = new CGetCameraAlertCommand();
        else if (route == QLatin1String("get"))
            command = new CGetCameraInfoCommand({TetronTables::ParameterBatteryLevel});
        else if (route == QLatin1String("dir"))
            command = new CGetFileInfoCommand(0, kListedFiles);
        else if (million)
            command = new CGetFileInfoCommand(0, 1000000);
        else
            command = new CGetThumbnailCommand(cameraFileUrl(QStringLiteral("/SD/DCIM/100MEDIA/IMG0001.JPG")));
        QStringList results;
        auto record = [&results](CAbstractTetronCommand* finished) {
            results.append(CAbstractTetronCommand::resultName(finished->result()));
        };
        // The next command waits for its answer as the shipped limits let it: under load, the
        // camera may well take longer than a second to answer.
        connect(command, &CAbstractTetronCommand::finished, this, [command, record, &runner] {
            record(command);
            runner.setTransferLimits(Tovrin::Shared::TransferLimits());
        });
        auto* next = new CGetCameraAlertCommand();
        connect(next, &CAbstractTetronCommand::finished, this, [next, record] { record(next); });
        // Logged in, the camera answers every route with what it keeps, not with a refusal.
        if (route != QLatin1String("login"))
            runner.enqueueCommand(new CLoginCommand());
        runner.enqueueCommand(command);
        runner.enqueueCommand(next);
        if (!QTest::qWaitFor([&] { return results.size() == 2; }, kOutcomeWaitMs))
            results.append(QStringLiteral("still running"));
        runner.abortAllCommands();
        return results.join(QStringLiteral(", then "));
    }

    // The result of a download of one of the camera's files whose answer has the fault.
    QString downloadOutcome(const QString& fault)
    {
        const QString path = QStringLiteral("/SD/DCIM/100MEDIA/MOV0001.MP4");
        if (!m_camera->fault(QStringLiteral("file"), fault))
            return QStringLiteral("peer not steered");
        QTemporaryDir folder;
        CHXMediaDownload download({CRemoteFileInfo(QStringLiteral("MOV0001.MP4"), cameraFileUrl(path), QDateTime::currentDateTime(),
                                                   65536, RemoteMediaTypes::FileTypeVideo)},
                                  {folder.filePath(QStringLiteral("MOV0001.MP4"))});
        download.setTransferLimits({5000, 5000, 16 * 1024, 1000});
        QSignalSpy finished(&download, &CAbstractMediaDownload::finished);
        download.start();
        if (!QTest::qWaitFor([&] { return !finished.isEmpty(); }, kWaitMs))
            return QStringLiteral("still running");
        return QString::fromLatin1(QMetaEnum::fromType<CHXMediaDownload::DownloadResult>().valueToKey(download.result()));
    }

    // The request's outcome against the peer's fault, the peer's connections left with nothing
    // unread, and the process's peak a few MiB above where it was.
    void checkBounded(const QString& peer, const QString& route, const QString& fault, const QString& expected)
    {
        if (fault == QLatin1String("endless-trailers"))
            QVERIFY(m_camera->clearLog());
        QVERIFY(PeakMemory::resetPeak());
        const qint64 before = PeakMemory::residentBytes();
        QString outcome;
        int port = 0;
        if (peer == QLatin1String("camera")) {
            outcome = cameraOutcome(route, fault);
            port = m_camera->port();
        } else if (peer == QLatin1String("download")) {
            outcome = downloadOutcome(fault);
            port = m_camera->port();
        } else if (peer == QLatin1String("brennic")) {
            outcome = boardOutcome(*m_brennic, route, fault);
            port = m_brennic->port();
        } else if (peer == QLatin1String("zpx")) {
            outcome = boardOutcome(*m_zpx, route, fault);
            port = m_zpx->port();
        } else {
            outcome = linkOutcome(fault);
        }
        // Whatever ended the request ended the reading of its connection as well.
        if (port > 0)
            QVERIFY(QTest::qWaitFor([port] { return PeakMemory::unreadBytesFrom(port) == 0; }, kWaitMs));
        const qint64 grown = PeakMemory::peakBytes() - before;
        qInfo("peak %lld KiB above the start", grown / 1024);
        QCOMPARE(outcome, expected);
        // A list held to its cap is there up to three times while the reader lags (the reply's
        // buffer, as much again on its way from Qt's network thread, and that thread's own), however
        // loaded the machine; one that took what a million files may claim would hold a GiB.
        const qint64 allowed = route == QLatin1String("dir of a million")
            ? 3 * CGetFileInfoCommand::MaximumAnswerBytes + kAllowedGrowth
            : kAllowedGrowth;
        QVERIFY2(grown < allowed, qPrintable(QStringLiteral("peak %1 MiB above the start").arg(grown / kMiB)));
        // The camera saw its connection closed by the client, not ended by its own bounds.
        if (fault == QLatin1String("endless-trailers")) {
            const auto endedBy = [&] {
                const QList<QJsonObject> requests = m_camera->requestsTo(route);
                return requests.isEmpty() ? QString() : requests.first().value(QStringLiteral("ended")).toString();
            };
            QVERIFY(QTest::qWaitFor([&] { return !endedBy().isEmpty(); }, kWaitMs));
            QCOMPARE(endedBy(), QStringLiteral("client"));
        }
    }

    // The error a board's stream configuration reports for a query or change whose answer has
    // the fault, or "finished" for an overlay update that ended.
    QString boardOutcome(EncoderBoardSimulator& board, const QString& route, const QString& fault)
    {
        if (!board.fault(route, fault))
            return QStringLiteral("peer not steered");
        if (route == QLatin1String("overlay")) {
            Tovrin::Shared::CurlNetworkAccess manager;
            NoObjects store;
            VideoOverlay::CBrennicOverlayLayout layout;
            VideoOverlay::CBrennicOverlayUpdate update(&store, &layout, &manager);
            update.setTransferTimeout(kBoardDeadlineMs);
            update.addClearChange();
            QSignalSpy finished(&update, &VideoOverlay::CBrennicOverlayUpdate::finished);
            update.send();
            return QTest::qWaitFor([&] { return !finished.isEmpty(); }, kWaitMs) ? QStringLiteral("finished")
                                                                                 : QStringLiteral("still running");
        }
        std::unique_ptr<Multimedia::CEncoderBoardStreamConfigLogic> logic;
        if (board.host() == Flavors::SystemHost::BrennicEncoderBoard)
            logic = std::make_unique<Multimedia::CBrennicVideoStreamConfigLogic>(nullptr);
        else
            logic = std::make_unique<Multimedia::CZPXVideoStreamConfigLogic>(nullptr);
        logic->setTransferTimeout(kBoardDeadlineMs);
        QSignalSpy errors(logic.get(), &Multimedia::CAbstractVideoStreamConfigLogic::errorOccurred);
        if (route == QLatin1String("change") || route == QLatin1String("form"))
            logic->changeActiveConfig(MultimediaTypes::VideoConfig720P30FPS);
        else
            logic->queryActiveConfig();
        if (!QTest::qWaitFor([&] { return !errors.isEmpty(); }, kWaitMs))
            return QStringLiteral("no error");
        return keyOf(errors.first().first().value<MultimediaTypes::StreamConfigError>());
    }

    // Whether a link to a peer that sends the shape is ended.
    QString linkOutcome(const QString& shape)
    {
        PeerProcess peer;
        const int port = peer.start(QStringLiteral(CX_PYTHON3),
                                    {QStringLiteral(CX_SOURCE_ROOT "/tests/peers/hostile_answers.py"),
                                     QStringLiteral("--link"), shape});
        if (port <= 0)
            return QStringLiteral("peer not started");
        bool connected = false;
        CRVQNetworkCommunicator link;
        link.setHost(QStringLiteral("127.0.0.1"));
        link.setPort(quint16(port));
        QSignalSpy errors(&link, &CAbstractRVQCommunicator::communicationErrorOccurred);
        // Asked again and again, as a session polls: something is always in flight.
        QTimer poll;
        poll.setInterval(100);
        connect(&poll, &QTimer::timeout, &link, [&] { link.sendMessage(createRVQBatteryQueryMessage()); });
        connect(&link, &CAbstractRVQCommunicator::stateChanged, this, [&] {
            if (link.state() != CAbstractRVQCommunicator::StateConnected)
                return;
            connected = true;
            link.sendMessage(createRVQBatteryQueryMessage());
            poll.start();
        });
        link.connectToSystem();
        const bool ended = QTest::qWaitFor(
            [&] { return connected && link.state() == CAbstractRVQCommunicator::StateDisconnected; }, kWaitMs);
        if (!ended)
            return connected ? QStringLiteral("still connected") : QStringLiteral("never connected");
        if (errors.isEmpty())
            return QStringLiteral("ended without an error");
        return QString::fromLatin1(QMetaEnum::fromType<CAbstractRVQCommunicator::Error>().valueToKey(
            errors.first().first().value<CAbstractRVQCommunicator::Error>()));
    }

private slots:
    void initTestCase()
    {
        Tovrin::Logging::CLogger::setPrintToConsole(false);
        CAbstractRVQCommunicator::registerMetaTypes();
        qRegisterMetaType<MultimediaTypes::StreamConfigError>();
        if (!PeakMemory::resetPeak() || PeakMemory::peakBytes() <= 0)
            QSKIP("this kernel offers no resettable peak of a process's resident memory");
        // A namespace's own loopback starts down; its links are shaped only when a test asks.
        if (m_isolated)
            QCOMPARE(ShapedLoopback::runTool(QStringLiteral("ip"), {"link", "set", "lo", "up"}), QString());
        m_camera = std::make_unique<CameraSimulator>();
        m_brennic = std::make_unique<EncoderBoardSimulator>(EncoderBoardSimulator::Brennic);
        m_zpx = std::make_unique<EncoderBoardSimulator>(EncoderBoardSimulator::ZPX);
        QVERIFY(m_camera->start());
        QVERIFY(m_brennic->start());
        QVERIFY(m_zpx->start());
    }

    void cleanupTestCase()
    {
        m_camera.reset();
        m_brennic.reset();
        m_zpx.reset();
    }

    // A status answer trickling at 320 B/s, met with the limits the program ships with: given
    // up within the rate's window, and the camera's queue goes on.
    void theShippedLimitsEndATricklingCamera()
    {
        QCOMPARE(cameraOutcome(QStringLiteral("alert"), QStringLiteral("trickle"), true), QStringLiteral("NetworkError, then Success"));
    }

    void answersWithoutEndEndInBoundedMemory_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        const QString failed = QStringLiteral("NetworkError, then Success");
        const QString unreadable = QStringLiteral("InternalError, then Success");
        const QString timeOut = QStringLiteral("StreamConfigErrorTimeOut");
        const QString ended = QStringLiteral("ErrorConnection");
        QTest::newRow("camera status poll, endless in chunks") << "camera" << "alert" << "endless" << failed;
        QTest::newRow("camera status poll, endless with a length") << "camera" << "alert" << "endless-length" << failed;
        QTest::newRow("camera status poll, endless until closed") << "camera" << "alert" << "endless-close" << failed;
        QTest::newRow("camera status poll, trickling") << "camera" << "alert" << "trickle" << failed;
        QTest::newRow("camera status poll, unpacking to 256 MiB") << "camera" << "alert" << "gzip-bomb" << failed;
        QTest::newRow("camera status poll, status line without end") << "camera" << "alert" << "endless-status" << failed;
        QTest::newRow("camera status poll, header lines without end") << "camera" << "alert" << "endless-headers" << failed;
        QTest::newRow("camera status poll, trailers without end") << "camera" << "alert" << "endless-trailers" << failed;
        QTest::newRow("camera settings, endless in chunks") << "camera" << "get" << "endless" << failed;
        QTest::newRow("camera log-in, endless in chunks") << "camera" << "login" << "endless" << failed;
        QTest::newRow("camera file list, endless in chunks") << "camera" << "dir" << "endless" << failed;
        QTest::newRow("camera file list of a million files, endless in chunks") << "camera" << "dir of a million" << "endless" << failed;
        QTest::newRow("camera file list, trickling") << "camera" << "dir" << "trickle" << failed;
        QTest::newRow("camera file list, nested 3 million deep") << "camera" << "dir" << "nested" << unreadable;
        QTest::newRow("camera media download, header lines without end") << "download" << "file" << "endless-headers"
                                                                         << "ResultTransferFailed";
        QTest::newRow("camera media download, trailers without end") << "download" << "file" << "endless-trailers"
                                                                     << "ResultTransferFailed";
        QTest::newRow("camera thumbnail, endless until closed") << "camera" << "thumb" << "endless-close" << failed;
        QTest::newRow("camera thumbnail, trickling") << "camera" << "thumb" << "trickle" << failed;
        QTest::newRow("camera thumbnail, 20000 x 20000 pixels") << "camera" << "thumb" << "pixel-bomb" << unreadable;
        QTest::newRow("Brennic version, endless in chunks") << "brennic" << "version" << "endless" << timeOut;
        QTest::newRow("Brennic settings, endless with a length") << "brennic" << "settings" << "endless-length" << timeOut;
        QTest::newRow("Brennic settings, header lines without end") << "brennic" << "settings" << "endless-headers" << timeOut;
        QTest::newRow("Brennic settings, trickling") << "brennic" << "settings" << "trickle" << timeOut;
        QTest::newRow("Brennic change (PUT), endless in chunks") << "brennic" << "change" << "endless" << timeOut;
        QTest::newRow("Brennic overlay (POST), endless in chunks") << "brennic" << "overlay" << "endless" << "finished";
        QTest::newRow("Brennic overlay (POST), unpacking to 256 MiB") << "brennic" << "overlay" << "gzip-bomb" << "finished";
        QTest::newRow("Brennic overlay (POST), status line without end") << "brennic" << "overlay" << "endless-status" << "finished";
        QTest::newRow("ZPX index page, endless until closed") << "zpx" << "index" << "endless-close" << timeOut;
        // Given up for its size, which is no refusal of the credentials.
        QTest::newRow("ZPX form (POST), endless in chunks") << "zpx" << "form" << "endless" << timeOut;
        QTest::newRow("link, bytes that start no frame") << "link" << "" << "garbage" << ended;
        QTest::newRow("link, frame starts never ended") << "link" << "" << "open-frame" << ended;
        QTest::newRow("link, acknowledgements of nothing") << "link" << "" << "stray-acks" << ended;
        QTest::newRow("link, one query acknowledged over and over") << "link" << "" << "repeat-acks" << ended;
        QTest::newRow("link, one query refused over and over") << "link" << "" << "repeat-naks" << ended;
        QTest::newRow("link, a frame start and then a trickle") << "link" << "" << "trickle" << ended;
    }

    void answersWithoutEndEndInBoundedMemory()
    {
        QFETCH(QString, peer);
        QFETCH(QString, route);
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        checkBounded(peer, route, fault, expected);
    }

    // Header lines without end behind links at which Qt reads a head in more slowly than it
    // comes: the give-up ends the reading of the connection at once.
    // The caller is held up right after it asks (a busy interface thread, a slow tablet) while
    // the board sends an endless answer as fast as loopback carries it: the answer waits at the
    // reply's first limit instead of filling the process.
    void aFastAnswerWaitsForItsHeldUpCaller()
    {
        QVERIFY(m_brennic->fault(QStringLiteral("version"), QStringLiteral("endless")));
        QVERIFY(PeakMemory::resetPeak());
        const qint64 before = PeakMemory::residentBytes();
        {
            Tovrin::Shared::CurlNetworkAccess access;
            const QUrl version(QStringLiteral("http://127.0.0.1:%1/api/version").arg(m_brennic->port()));
            std::unique_ptr<QNetworkReply> reply(access.get(QNetworkRequest(version)));
            // Held up until the connection has brought more than the process may grow by, or
            // for two seconds if it is held back.
            QElapsedTimer away;
            away.start();
            const QList<QHostAddress> board{QHostAddress::LocalHost};
            while (Tovrin::Shared::PeerConnections::mostBytesReceived(quint16(m_brennic->port()), board)
                       < 2 * kAllowedGrowth
                   && away.elapsed() < 2000)
                QThread::msleep(10);
            // Qt fills the reply to within a block of its limit.
            QVERIFY(QTest::qWaitFor(
                [&] { return reply->bytesAvailable() >= Tovrin::Shared::TransferWatchdog::ReadBufferBytes / 2; },
                kWaitMs));
            reply->abort();
        }
        const qint64 grown = PeakMemory::peakBytes() - before;
        qInfo("peak %lld KiB above the start", grown / 1024);
        QVERIFY2(grown < kAllowedGrowth, qPrintable(QStringLiteral("peak %1 MiB above the start").arg(grown / kMiB)));
    }

    void headsWithoutEndEndBehindASlowLink_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("expected");
        QTest::newRow("camera status poll, 50 Mbit/s") << "camera" << "alert" << "NetworkError, then Success";
        QTest::newRow("camera media download, 50 Mbit/s") << "download" << "file" << "ResultTransferFailed";
        QTest::newRow("Brennic settings, 30 Mbit/s") << "brennic" << "settings" << "StreamConfigErrorTimeOut";
    }

    void headsWithoutEndEndBehindASlowLink()
    {
        QFETCH(QString, peer);
        QFETCH(QString, route);
        QFETCH(QString, expected);
        if (!m_isolated)
            QSKIP("needs a network namespace of its own (root, unshare)");
        if (!m_shaped) {
            QString error = ShapedLoopback::setUp();
            if (error.isEmpty())
                error = ShapedLoopback::shapePort(quint16(m_camera->port()), 10, QStringLiteral("50mbit"));
            if (error.isEmpty())
                error = ShapedLoopback::shapePort(quint16(m_brennic->port()), 11, QStringLiteral("30mbit"));
            if (!error.isEmpty())
                QSKIP(qPrintable(QStringLiteral("cannot shape the loopback: ") + error));
            m_shaped = true;
        }
        checkBounded(peer, route, QStringLiteral("endless-headers"), expected);
    }

    // A media download from the camera beside a command given up before its head, on a manager
    // of its own to the same address and port: its connection is never ended with the command's,
    // whether the command runner goes while the command waits (the camera went offline), the
    // status poll's head never ends, or both: the runner goes (a session retired) while such a
    // head trickles in, which no bound of the head would end for minutes. Then the deletion ends
    // the head's connection as it returns, while the camera still sends, instead of leaving it
    // to be read on. At loopback and, in a namespace of the test's own, behind a link of
    // 50 Mbit/s.
    void aDownloadOutlivesTheGiveUpsBesideIt_data()
    {
        QTest::addColumn<QString>("giveUp");
        QTest::addColumn<QString>("rate");
        for (const QString rate : {QStringLiteral(""), QStringLiteral("50mbit")}) {
            const QString at = rate.isEmpty() ? QStringLiteral(", loopback") : QStringLiteral(", 50 Mbit/s");
            QTest::newRow(qPrintable(QStringLiteral("runner deleted while a command waits") + at)) << "runner deleted" << rate;
            QTest::newRow(qPrintable(QStringLiteral("status poll whose head never ends") + at)) << "endless head" << rate;
            QTest::newRow(qPrintable(QStringLiteral("runner deleted while a head without end comes") + at))
                << "runner deleted amid a head" << rate;
        }
    }

    void aDownloadOutlivesTheGiveUpsBesideIt()
    {
        QFETCH(QString, giveUp);
        QFETCH(QString, rate);
        if (!rate.isEmpty() && !m_isolated)
            QSKIP("needs a network namespace of its own (root, unshare)");
        // The other tests' camera again once this one has gone.
        const std::shared_ptr<void> restore(nullptr, [port = m_camera->port()](void*) {
            Ulx::Communication::setCameraHttpPort(quint16(port));
        });
        CameraSimulator camera;
        QVERIFY(camera.start());
        const QString path = QStringLiteral("/SD/DCIM/100MEDIA/MOV0002.MP4");
        const bool runnerDeleted = giveUp == QLatin1String("runner deleted");
        // Beside a head without end, the file comes at a trickle: it is still on its way when the
        // head is given up, whatever the load.
        const int size = runnerDeleted ? 64 * int(kMiB) : 2 * int(kMiB);
        QVERIFY(camera.addFile(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("format"), QStringLiteral("MP4")},
                                           {QStringLiteral("size"), size}}));
        const QByteArray content = camera.content(path);
        QCOMPARE(content.size(), size);
        if (!rate.isEmpty()) {
            QString error = m_shaped ? QString() : ShapedLoopback::setUp();
            m_shaped = true;
            if (error.isEmpty())
                error = ShapedLoopback::shapePort(quint16(camera.port()), m_nextClass++, rate);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        auto runner = std::make_unique<CTetronCommandRunner>();
        auto* login = new CLoginCommand();
        QSignalSpy loggedIn(login, &CAbstractTetronCommand::finished);
        runner->enqueueCommand(login);
        QVERIFY(QTest::qWaitFor([&] { return !loggedIn.isEmpty(); }, kOutcomeWaitMs));
        const auto rule = [](const QString& fault) {
            return QJsonArray {QJsonObject {{QStringLiteral("fault"), fault}, {QStringLiteral("count"), 1}}};
        };
        const bool amidHead = giveUp == QLatin1String("runner deleted amid a head");
        if (runnerDeleted)
            QVERIFY(camera.setFaults(QJsonObject {{QStringLiteral("alert"), rule(QStringLiteral("no-answer"))}}));
        else
            QVERIFY(camera.setFaults(
                QJsonObject {{QStringLiteral("alert"), rule(amidHead ? QStringLiteral("trickle-headers") : QStringLiteral("endless-headers"))},
                             {QStringLiteral("file"), rule(QStringLiteral("slow"))}}));

        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("MOV0002.MP4"));
        CHXMediaDownload download({CRemoteFileInfo(QStringLiteral("MOV0002.MP4"), cameraFileUrl(path), QDateTime::currentDateTime(),
                                                   size, RemoteMediaTypes::FileTypeVideo)},
                                  {target});
        QSignalSpy finished(&download, &CAbstractMediaDownload::finished);
        QSignalSpy moving(&download, &CAbstractMediaDownload::currentFileProgressChanged);
        auto* poll = new CGetCameraAlertCommand();
        QSignalSpy polled(poll, &CAbstractTetronCommand::finished);
        if (runnerDeleted) {
            runner->enqueueCommand(poll);
            QVERIFY(QTest::qWaitFor([&] { return !camera.requestsTo(QStringLiteral("alert")).isEmpty(); }, kOutcomeWaitMs));
            download.start();
            // Its answer coming (the transfer runs on this thread's loop): a MiB of it written.
            const auto arrived = [&folder] {
                qint64 bytes = 0;
                for (const QFileInfo& info : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden))
                    bytes += info.size();
                return bytes;
            };
            QVERIFY(QTest::qWaitFor([&] { return arrived() >= qint64(kMiB) || !finished.isEmpty(); }, kOutcomeWaitMs));
            QVERIFY(polled.isEmpty());
            // The interface thread held up (as by drawing) until the download's connection holds
            // what its reader has not taken yet, as it does at a camera faster than the drive:
            // a receive window's worth, which the thread that reads it no longer takes.
            QDeadlineTimer bound(kOutcomeWaitMs);
            while (finished.isEmpty() && ownUnreadFrom(quint16(camera.port())) < 64 * 1024 && !bound.hasExpired())
                QThread::yieldCurrentThread();
            runner.reset();
        } else {
            download.start();
            QVERIFY(QTest::qWaitFor([&] { return !moving.isEmpty() || !finished.isEmpty(); }, kOutcomeWaitMs));
            runner->enqueueCommand(poll);
            if (!amidHead)
                QVERIFY(QTest::qWaitFor([&] { return !polled.isEmpty(); }, kOutcomeWaitMs));
        }
        if (amidHead) {
            const auto head = [&camera] {
                const QList<QJsonObject> polls = camera.requestsTo(QStringLiteral("alert"));
                return polls.isEmpty() ? QJsonObject() : polls.first();
            };
            QVERIFY(QTest::qWaitFor([&] { return head().value(QStringLiteral("sent")).toInt() > 0; }, kOutcomeWaitMs));
            QVERIFY(finished.isEmpty());
            runner.reset();
            // Closed by the client, not by the camera's own bounds, and nothing sent after the
            // deletion returned but a line written before the camera is told of the close and
            // one in flight (a line is 102 bytes).
            const int sentAtDeletion = head().value(QStringLiteral("sent")).toInt();
            QVERIFY(QTest::qWaitFor([&] { return !head().value(QStringLiteral("ended")).toString().isEmpty(); }, kOutcomeWaitMs));
            QCOMPARE(head().value(QStringLiteral("ended")).toString(), QStringLiteral("client"));
            const int sent = head().value(QStringLiteral("sent")).toInt();
            QVERIFY2(sent <= sentAtDeletion + 2 * 102,
                     qPrintable(QStringLiteral("%1 bytes sent at the deletion, %2 in all").arg(sentAtDeletion).arg(sent)));
        }
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, kOutcomeWaitMs));
        QCOMPARE(download.result(), int(CHXMediaDownload::ResultCompleted));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == content);
    }

    // A file list without end, given up at its bound, then status polls answered with heads as
    // large as real servers send (500 lines, 60 KB of them cookies), on the same runner and
    // camera: each accepted, none of the list's bytes taken for theirs; the list's connection
    // closed while the camera still sent.
    void aSoundAnswerAfterAnEndlessListIsAccepted()
    {
        QVERIFY(m_camera->setFaults(QJsonObject {
            {QStringLiteral("dir"), QJsonArray {QJsonObject {{QStringLiteral("fault"), QStringLiteral("endless")},
                                                             {QStringLiteral("count"), 1}}}},
            {QStringLiteral("alert"), QJsonArray {QJsonObject {{QStringLiteral("fault"), QStringLiteral("big-head")},
                                                               {QStringLiteral("count"), -1}}}}}));
        QVERIFY(m_camera->clearLog());
        CTetronCommandRunner runner;
        QStringList results;
        const auto enqueue = [&](CAbstractTetronCommand* command) {
            connect(command, &CAbstractTetronCommand::finished, this,
                    [command, &results] { results.append(CAbstractTetronCommand::resultName(command->result())); });
            runner.enqueueCommand(command);
        };
        enqueue(new CLoginCommand());
        enqueue(new CGetFileInfoCommand(0, 1000000));
        for (int poll = 0; poll < 3; ++poll)
            enqueue(new CGetCameraAlertCommand());
        QVERIFY(QTest::qWaitFor([&] { return results.size() == 5; }, kOutcomeWaitMs));
        QCOMPARE(results.join(QLatin1Char(' ')), QStringLiteral("Success NetworkError Success Success Success"));
        QString ended;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QList<QJsonObject> lists = m_camera->requestsTo(QStringLiteral("dir"));
                ended = lists.isEmpty() ? QString() : lists.first().value(QStringLiteral("ended")).toString();
                return !ended.isEmpty();
            },
            kOutcomeWaitMs));
        QCOMPARE(ended, QStringLiteral("client"));
        QVERIFY(m_camera->clearFaults());
    }
};

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread and peer of the test lives in it and the
    // rate limits touch nothing else.
    const bool isolated = ::unshare(CLONE_NEWNET) == 0;
    QCoreApplication application(argc, argv);
    tst_PeerAnswerBounds test(isolated);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PeerAnswerBounds.moc"
