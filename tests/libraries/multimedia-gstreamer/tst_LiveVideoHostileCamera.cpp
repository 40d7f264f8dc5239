// Cameras whose RTSP server never ends what it sends (tests/peers/rtsp-server/
// hostile_rtsp_peer.py): an answer's head or body without end, or one H.264 unit whose
// fragments keep coming. Each start ends in one error the operator sees, what the process
// holds meanwhile stays bounded (its peak resident size), and a stop while the source reads
// leaves the GUI thread turning.
#include "CGstBufferDistributionSink.h"
#include "CGstMultimediaLibrary.h"
#include "CGstVideoSurfaceSink.h"
#include "CH264StreamingPipeline.h"
#include "CRTSPVideoStreamerLogic.h"
#include "GstErrorMapping.h"
#include "PeerConnections.h"
#include "PeerProcess.h"

#include "support/PeakMemory.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

using Tovrin::Shared::PeerConnections;
using Ulx::GStreamer::CH264StreamingPipeline;
using Ulx::MultimediaTypes;
using Ulx::Multimedia::CRTSPVideoStreamerLogic;

namespace {

const QByteArray ByteStreamCaps = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal";
const qint64 MiB = 1024 * 1024;
// Far below what any of the peers sends in the time the test takes (gigabytes on loopback);
// the answer limit is watched at an interval, so on loopback some tens of megabytes arrive
// before the cut.
const qint64 AllowedGrowth = 384 * MiB;
const int Wait = 60000;
const QString PeerScript = QStringLiteral(CX_SOURCE_ROOT "/tests/peers/rtsp-server/hostile_rtsp_peer.py");

qint64 receivedFrom(const QString& url)
{
    return PeerConnections::mostBytesReceived(quint16(QUrl(url).port()), { QHostAddress(QUrl(url).host()) });
}

// The source may or may not fail its read once the stop has cut its connection, and that error
// may reach the logic before or after the stop's end: here it fails at the cut, every time (the
// stop's end comes only once the source has seen the cut; the logger is not re-entered).
QtMessageHandler previousHandler = nullptr;
QPointer<Ulx::GStreamer::CH264StreamingPipeline> failAtTheCut;
void failReadAtTheCut(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    previousHandler(type, context, message);
    if (failAtTheCut && message.contains(QLatin1String("connections to the camera cut")))
        QMetaObject::invokeMethod(failAtTheCut, "asyncNotifyErrorOccurred", Qt::QueuedConnection,
                                  Q_ARG(uint, GST_RESOURCE_ERROR), Q_ARG(int, GST_RESOURCE_ERROR_READ),
                                  Q_ARG(QString, QStringLiteral("Could not read from resource.")));
}

// Holds a UDP source of the RTSP source inside its hand-over of an end of stream (its lock let
// go, the event not yet pushed on) and counts the flushes of it meanwhile: GstBaseSrc aborts the
// process when one lands between two of its reads there, which no test can aim at.
std::atomic<bool> holdingSourceEnds { false };
std::atomic<int> sourceEndsHeld { 0 };
std::atomic<int> flushesWhileHeld { 0 };
std::mutex heldSourcesMutex;
std::set<GObject*> heldSources;
void holdUdpSourceEnd(GstDebugCategory* category, GstDebugLevel, const gchar*, const gchar*, gint, GObject* object,
                      GstDebugMessage* message, gpointer)
{
    if (!holdingSourceEnds || !object || g_strcmp0(gst_debug_category_get_name(category), "basesrc") != 0)
        return;
    const gchar* text = gst_debug_message_get(message);
    if (g_strcmp0(text, "flushing 1") == 0) {
        std::lock_guard<std::mutex> lock(heldSourcesMutex);
        flushesWhileHeld += int(heldSources.count(object));
        return;
    }
    const gchar* name = GST_IS_ELEMENT(object) ? GST_OBJECT_NAME(object) : nullptr;
    if (name && g_str_has_prefix(name, "udpsrc") && g_strcmp0(text, "pausing task, reason eos") == 0) {
        ++sourceEndsHeld;
        {
            std::lock_guard<std::mutex> lock(heldSourcesMutex);
            heldSources.insert(object);
        }
        g_usleep(200 * 1000);
        std::lock_guard<std::mutex> lock(heldSourcesMutex);
        heldSources.erase(object);
    }
}

struct SourceEndsHeld
{
    explicit SourceEndsHeld(bool hold)
        : held(hold)
    {
        if (!held)
            return;
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_add_log_function(holdUdpSourceEnd, nullptr, nullptr);
        gst_debug_set_threshold_for_name("basesrc", GST_LEVEL_DEBUG);
        holdingSourceEnds = true;
    }
    ~SourceEndsHeld()
    {
        if (!held)
            return;
        holdingSourceEnds = false;
        gst_debug_unset_threshold_for_name("basesrc");
        gst_debug_remove_log_function(holdUdpSourceEnd);
        gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
    }
    const bool held;
};

// Holds the pipelines' teardown thread in its own release until the gate opens: what is
// retired after it waits in line, so nothing of their stop has begun.
class TeardownHold : public Ulx::GStreamer::CAbstractPipeline
{
public:
    TeardownHold(QSemaphore& entered, QSemaphore& gate)
        : m_entered(entered)
        , m_gate(gate)
    {
    }
    ~TeardownHold() override
    {
        m_entered.release();
        m_gate.tryAcquire(1, Wait); // a test that failed before opening it
    }

protected:
    bool prepareStateChange(GstState) override { return false; }

private:
    QSemaphore& m_entered;
    QSemaphore& m_gate;
};

} // namespace

class tst_LiveVideoHostileCamera : public QObject
{
    Q_OBJECT

    // Starts the peer with the shape and points the logic at it.
    static bool pointAtPeer(PeerProcess& peer, const QString& shape, CRTSPVideoStreamerLogic& logic)
    {
        const int port = peer.start(QStringLiteral(CX_PYTHON3), { PeerScript, shape });
        logic.setStreamUrl(QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(port));
        logic.setStreamCaps(ByteStreamCaps);
        return port > 0;
    }

private slots:
    void initTestCase()
    {
        int argc = 0;
        QVERIFY(Ulx::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr));
        if (!PeakMemory::resetPeak() || PeakMemory::peakBytes() <= 0)
            QSKIP("this kernel offers no resettable peak of a process's resident memory");
    }

    void anEndlessAnswerEndsInOneErrorAndABoundedPeak_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("overTcp");
        QTest::newRow("answer body without end") << QStringLiteral("endless-body") << false;
        QTest::newRow("answer head without end") << QStringLiteral("endless-head") << false;
        QTest::newRow("unit without end, UDP") << QStringLiteral("endless-unit") << false;
        QTest::newRow("unit without end, TCP") << QStringLiteral("endless-unit") << true;
    }

    // The camera's answer never ends: the start ends, with at most one error (a cut connection
    // may end as the camera's end of stream; a session still establishing tells the operator
    // either way), and the process never holds much of what the camera sent.
    void anEndlessAnswerEndsInOneErrorAndABoundedPeak()
    {
        QFETCH(QString, shape);
        QFETCH(bool, overTcp);
        PeerProcess peer;
        CRTSPVideoStreamerLogic logic;
        QVERIFY(pointAtPeer(peer, shape, logic));
        logic.setRtspOverTcp(overTcp);
        // Each retry comes before the attempt it follows has been reported stopped: every
        // attempt is bounded, not only the first.
        logic.setRetryInterval(0);
        logic.setPictureDeadlines(6000, 6000);
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);

        QVERIFY(PeakMemory::resetPeak());
        const qint64 before = PeakMemory::residentBytes();
        logic.start();
        QTRY_COMPARE_WITH_TIMEOUT(logic.state(), MultimediaTypes::StreamingStopped, Wait);
        const qint64 grown = PeakMemory::peakBytes() - before;
        qInfo("%s: peak %lld MiB above the start", qPrintable(shape), grown / MiB);
        QVERIFY2(grown < AllowedGrowth, qPrintable(QStringLiteral("peak %1 MiB above the start").arg(grown / MiB)));
        QVERIFY2(errors.count() <= 1, qPrintable(QString::number(errors.count())));
    }

    void aLongMessageAfterTheFirstPictureEndsInOneErrorAndABoundedPeak_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("overTcp");
        QTest::addColumn<bool>("slowSourceEnds");
        QTest::newRow("answer without request, UDP") << QStringLiteral("body-after-picture") << false << false;
        QTest::newRow("answer without request, TCP") << QStringLiteral("body-after-picture") << true << false;
        QTest::newRow("ANNOUNCE, UDP") << QStringLiteral("announce-after-picture") << false << false;
        QTest::newRow("ANNOUNCE, TCP") << QStringLiteral("announce-after-picture") << true << false;
        // Over TCP the source sends no keep-alive while the video comes.
        QTest::newRow("answer to the keep-alive, UDP") << QStringLiteral("keepalive-after-picture") << false << false;
        QTest::newRow("answer without request, UDP sources slow to end")
            << QStringLiteral("body-after-picture") << false << true;
    }

    // Once the picture runs, the camera sends one RTSP message of 1.9 GB without end: the
    // stream ends in one error, and the process never holds much of the message.
    void aLongMessageAfterTheFirstPictureEndsInOneErrorAndABoundedPeak()
    {
        QFETCH(QString, shape);
        QFETCH(bool, overTcp);
        QFETCH(bool, slowSourceEnds);
        PeerProcess peer;
        CRTSPVideoStreamerLogic logic;
        QVERIFY(pointAtPeer(peer, shape, logic));
        logic.setRtspOverTcp(overTcp);
        const SourceEndsHeld held(slowSourceEnds);
        // Only the bound may end it: over TCP the message holds the pictures back, which the
        // picture watch would notice in the end.
        logic.setPictureDeadlines(10 * Wait, 10 * Wait);
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        logic.start();
        QTRY_COMPARE_WITH_TIMEOUT(logic.state(), MultimediaTypes::StreamingRunning, Wait);

        QVERIFY(PeakMemory::resetPeak());
        const qint64 before = PeakMemory::residentBytes();
        QCOMPARE(::kill(pid_t(peer.processId()), SIGUSR1), 0);
        const auto grown = [before] { return PeakMemory::peakBytes() - before; };
        QTRY_VERIFY_WITH_TIMEOUT(logic.state() == MultimediaTypes::StreamingStopped || grown() >= AllowedGrowth, Wait);
        qInfo("%s: peak %lld MiB above the first picture", qPrintable(shape), grown() / MiB);
        QVERIFY2(grown() < AllowedGrowth, qPrintable(QStringLiteral("peak %1 MiB above the first picture").arg(grown() / MiB)));
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
        QCOMPARE(errors.count(), 1);
        QVERIFY(!slowSourceEnds || sourceEndsHeld > 0);
        QCOMPARE(flushesWhileHeld.load(), 0);
    }

    void soundTrafficIsNeverCutALongMessageIs_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("overTcp");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("soundBytes");
        QTest::addColumn<uint>("errorDomain");
        QTest::addColumn<int>("errorCode");
        const qint64 limit = CH264StreamingPipeline::DefaultAnswerLimitBytes;
        QTest::newRow("unrequested channel and the camera's requests, TCP")
            << QStringLiteral("sound-then-long") << true << limit << 3 * limit << Ulx::GStreamer::OwnErrorDomain << Ulx::GStreamer::OversizedMessageErrorCode;
        QTest::newRow("the camera's requests, UDP")
            << QStringLiteral("sound-then-long") << false << limit << 3 * limit << Ulx::GStreamer::OwnErrorDomain << Ulx::GStreamer::OversizedMessageErrorCode;
        // Video over UDP ends no message on the RTSP connection, however often it comes.
        QTest::newRow("a message slower than the UDP video") << QStringLiteral("trickle-after-picture") << false
                                                             << qint64(256 * 1024) << qint64(0)
                                                             << Ulx::GStreamer::OwnErrorDomain
                                                             << Ulx::GStreamer::OversizedMessageErrorCode;
        // Each fragment ends an interleaved packet, so only the picture's own bound ends it.
        QTest::newRow("a unit without end beside the camera's traffic, TCP")
            << QStringLiteral("unit-after-picture") << true << limit << limit << uint(GST_STREAM_ERROR) << int(GST_STREAM_ERROR_DECODE);
        QTest::newRow("a unit without end beside the camera's requests, UDP")
            << QStringLiteral("unit-after-picture") << false << limit << limit << uint(GST_STREAM_ERROR) << int(GST_STREAM_ERROR_DECODE);
    }

    // A sound camera sends more on its RTSP connection than one message may hold (interleaved
    // data of a channel no SETUP asked for, requests of its own): none of it is cut. A long
    // message then is, with one error of the bound's own; a picture without end, with the
    // picture bound's.
    void soundTrafficIsNeverCutALongMessageIs()
    {
        QFETCH(QString, shape);
        QFETCH(bool, overTcp);
        QFETCH(qint64, limit);
        QFETCH(qint64, soundBytes);
        QFETCH(uint, errorDomain);
        QFETCH(int, errorCode);
        PeerProcess peer;
        CRTSPVideoStreamerLogic logic;
        QVERIFY(pointAtPeer(peer, shape, logic));
        logic.setRtspOverTcp(overTcp);
        logic.setPictureDeadlines(10 * Wait, 10 * Wait);
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        logic.start();
        QSignalSpy pipelineErrors(logic.pipeline(), &CH264StreamingPipeline::pipelineErrorOccurred);
        logic.pipeline()->setAnswerLimitBytes(limit);
        QTRY_COMPARE_WITH_TIMEOUT(logic.state(), MultimediaTypes::StreamingRunning, Wait);
        QTRY_VERIFY_WITH_TIMEOUT(receivedFrom(logic.streamUrl()) > soundBytes
                                     || logic.state() != MultimediaTypes::StreamingRunning,
                                 Wait);
        QCOMPARE(logic.state(), MultimediaTypes::StreamingRunning);
        QCOMPARE(errors.count(), 0);

        QVERIFY(PeakMemory::resetPeak());
        const qint64 before = PeakMemory::residentBytes();
        QCOMPARE(::kill(pid_t(peer.processId()), SIGUSR1), 0);
        const auto grown = [before] { return PeakMemory::peakBytes() - before; };
        QTRY_VERIFY_WITH_TIMEOUT(logic.state() == MultimediaTypes::StreamingStopped || grown() >= AllowedGrowth, Wait);
        QVERIFY2(grown() < AllowedGrowth, qPrintable(QStringLiteral("peak %1 MiB above the first picture").arg(grown() / MiB)));
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
        QCOMPARE(errors.count(), 1);
        QVERIFY(!pipelineErrors.isEmpty());
        QCOMPARE(pipelineErrors.first().at(0).toUInt(), errorDomain);
        QCOMPARE(pipelineErrors.first().at(1).toInt(), errorCode);
    }

    // A message whose head announces a body past the bound is refused at its head, before the
    // source reads any of the body: here the body comes slower than the video (64 KiB a
    // picture), and the stream ends, with the bound's own error, long before the bound's worth
    // of it has come. A camera that sends it as fast as it can gets no more into the process.
    void aBodyAnnouncedPastTheBoundIsRefusedAtItsHead()
    {
        PeerProcess peer;
        CRTSPVideoStreamerLogic logic;
        QVERIFY(pointAtPeer(peer, QStringLiteral("trickle-after-picture"), logic));
        logic.setPictureDeadlines(10 * Wait, 10 * Wait);
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        logic.start();
        QSignalSpy pipelineErrors(logic.pipeline(), &CH264StreamingPipeline::pipelineErrorOccurred);
        QTRY_COMPARE_WITH_TIMEOUT(logic.state(), MultimediaTypes::StreamingRunning, Wait);
        const qint64 before = receivedFrom(logic.streamUrl());
        QCOMPARE(::kill(pid_t(peer.processId()), SIGUSR1), 0);
        const qint64 bound = CH264StreamingPipeline::DefaultAnswerLimitBytes;
        QTRY_VERIFY_WITH_TIMEOUT(!pipelineErrors.isEmpty() || receivedFrom(logic.streamUrl()) - before > bound / 8, Wait);
        QVERIFY2(!pipelineErrors.isEmpty(), qPrintable(QString::number(receivedFrom(logic.streamUrl()) - before)));
        QCOMPARE(pipelineErrors.first().at(0).toUInt(), Ulx::GStreamer::OwnErrorDomain);
        QCOMPARE(pipelineErrors.first().at(1).toInt(), Ulx::GStreamer::OversizedMessageErrorCode);
        QTRY_COMPARE_WITH_TIMEOUT(logic.state(), MultimediaTypes::StreamingStopped, Wait);
        QCOMPARE(errors.count(), 1);
    }

    // The same pipeline started again watches its new connection afresh: what the first
    // attempt took in makes no room for a long answer on the next.
    void aRetryIsWatchedAfresh()
    {
        PeerProcess peer;
        const int port = peer.start(QStringLiteral(CX_PYTHON3), { PeerScript, QStringLiteral("long-answer-on-retry") });
        QVERIFY(port > 0);
        Ulx::GStreamer::CGstVideoSurfaceSink videoSink;
        Ulx::GStreamer::CGstBufferDistributionSink recordingSink;
        CH264StreamingPipeline pipeline;
        pipeline.setVideoOutputSink(&videoSink);
        pipeline.setRecordingSink(&recordingSink);
        const QString url = QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(port);
        pipeline.setLocation(url);
        pipeline.setStreamCaps(ByteStreamCaps);
        pipeline.setRtspOverTcp(true);
        const qint64 limit = MiB;
        pipeline.setAnswerLimitBytes(limit);
        QSignalSpy errors(&pipeline, &CH264StreamingPipeline::pipelineErrorOccurred);
        QVERIFY(pipeline.start());
        QTRY_VERIFY_WITH_TIMEOUT(receivedFrom(url) > 24 * limit || !errors.isEmpty(), Wait);
        QCOMPARE(errors.count(), 0);
        QVERIFY(pipeline.stop());
        QTRY_VERIFY_WITH_TIMEOUT(pipeline.state() == GST_STATE_NULL && !pipeline.isChangingState(), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(receivedFrom(url), qint64(0), Wait);

        // The answer comes at 640 KiB a second: it is cut at a few times the limit, long before
        // it reaches what the first attempt took in.
        QVERIFY(pipeline.start());
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty() || receivedFrom(url) > 12 * limit, Wait);
        QVERIFY2(!errors.isEmpty(), qPrintable(QString::number(receivedFrom(url))));
    }

    // Streamers go (the program ends) while the camera holds their starts: the destructors
    // return without waiting for the sources, whose stops end by their bound off this thread.
    // The teardown thread is held meanwhile, so the destructors return with every stop still
    // to come, and the stops then end by the cut alone.
    void destroyingHeldStreamersReturnsAtOnce()
    {
        PeerProcess peer;
        const int port = peer.start(QStringLiteral(CX_PYTHON3), { PeerScript, QStringLiteral("trickle-head") });
        QVERIFY(port > 0);
        const QString url = QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(port);
        const auto connections = [port] {
            return PeerConnections::connections(quint16(port), { QHostAddress::LocalHost }).size();
        };
        const int streams = 3;
        std::vector<std::unique_ptr<CRTSPVideoStreamerLogic>> logics;
        for (int i = 0; i < streams; ++i) {
            logics.emplace_back(new CRTSPVideoStreamerLogic);
            logics.back()->setStreamUrl(url);
            logics.back()->setStreamCaps(ByteStreamCaps);
            logics.back()->start();
        }
        QTRY_COMPARE_WITH_TIMEOUT(connections(), streams, Wait);
        // The camera now sends nothing more: only the stops' cut ends the reading.
        QCOMPARE(::kill(pid_t(peer.processId()), SIGSTOP), 0);
        QSemaphore teardownHeld;
        QSemaphore teardownGate;
        Ulx::GStreamer::CAbstractPipeline::retire(new TeardownHold(teardownHeld, teardownGate));
        QVERIFY(teardownHeld.tryAcquire(1, Wait));
        logics.clear();
        const int leftAtReturn = connections();
        teardownGate.release();
        QCOMPARE(leftAtReturn, streams);
        QTRY_COMPARE_WITH_TIMEOUT(connections(), 0, Wait);
        ::kill(pid_t(peer.processId()), SIGCONT);
    }

    void aStopWhileTheSourceReadsLeavesTheGuiThreadTurning_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("answer head held") << QStringLiteral("trickle-head");
    }

    // A disconnect while the source reads an answer the camera holds: the stop returns at once,
    // the GUI thread keeps turning while the pipeline goes down, and the source's reading ends
    // (the pipeline reaches NULL and the process lets go of what it read).
    void aStopWhileTheSourceReadsLeavesTheGuiThreadTurning()
    {
        QFETCH(QString, shape);
        PeerProcess peer;
        CRTSPVideoStreamerLogic logic;
        QVERIFY(pointAtPeer(peer, shape, logic));
        const QString url = logic.streamUrl();
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        logic.start();
        // The source is reading the answer (the start itself holds in the source until the
        // answer is complete).
        QTRY_VERIFY_WITH_TIMEOUT(receivedFrom(url) > 0, Wait);
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStarting);

        int ticksWhileStopping = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            if (logic.state() == MultimediaTypes::StreamingStopping)
                ++ticksWhileStopping;
        });
        heartbeat.start();
        failAtTheCut = logic.pipeline();
        previousHandler = qInstallMessageHandler(failReadAtTheCut);
        logic.stop();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopping);
        QTRY_COMPARE_WITH_TIMEOUT(logic.state(), MultimediaTypes::StreamingStopped, Wait);
        heartbeat.stop();
        qInstallMessageHandler(previousHandler);
        QCOMPARE(logic.pipeline()->state(), int(GST_STATE_NULL));
        QVERIFY(!logic.pipeline()->isChangingState());
        // The peer was still sending when the stop began: the stop took the grace before the
        // connection was cut, and the GUI thread turned all along. What the cut made fail is
        // no error of the camera's.
        QVERIFY2(ticksWhileStopping >= 10, qPrintable(QString::number(ticksWhileStopping)));
        QCOMPARE(errors.count(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_LiveVideoHostileCamera)
#include "tst_LiveVideoHostileCamera.moc"
