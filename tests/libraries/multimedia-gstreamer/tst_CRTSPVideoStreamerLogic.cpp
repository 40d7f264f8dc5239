#include "CGstBufferDistributionSink.h"
#include "CGstMultimediaLibrary.h"
#include "CGstVideoSurfaceSink.h"
#include "CH264StreamingPipeline.h"
#include "CRTSPVideoStreamerLogic.h"
#include "RtspPeer.h"
#include "TestVideoSurface.h"

#include "FileReplacement.h"

#include "support/KilledWriter.h"

#include <QFileInfo>
#include <QDir>
#include <QImageReader>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <gst/rtsp/gstrtspmessage.h>

#include <condition_variable>
#include <mutex>

using Ulx::MultimediaTypes;
using Ulx::Multimedia::CImageMetaData;
using Ulx::Multimedia::CRTSPVideoStreamerLogic;

namespace {

const QByteArray ByteStreamCaps = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal";
const QByteArray AvcCaps = "video/x-h264, stream-format=(string)avc, alignment=(string)au";
const int FirstFrameWait = 20000;

// Records every state the logic passes through, in order.
class StateRecorder : public QObject
{
public:
    explicit StateRecorder(CRTSPVideoStreamerLogic* logic)
    {
        connect(logic, &CRTSPVideoStreamerLogic::stateChanged, this, [this, logic] { states << logic->state(); });
    }
    QList<MultimediaTypes::StreamingState> states;
};

// Holds the RTSP source's PAUSE until its close, on the way to NULL, has interrupted it (the
// close flushes the connection while the PAUSE is busy, then starts the source's task): the PAUSE
// then fails to send, as when a loaded machine lets the close come first. What the source's
// threads touch is static, so that a hold that outlives a failed test touches nothing gone.
class PauseInterruptedByClose
{
public:
    explicit PauseInterruptedByClose(GstElement* pipeline)
        : m_source(gst_bin_get_by_name(GST_BIN(pipeline), "rtspsrc0"))
    {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_flusher = nullptr;
            s_flushDone = false;
            s_interrupted = 0;
            s_watching = true;
        }
        gst_debug_remove_log_function(gst_debug_log_default);
        gst_debug_add_log_function(&PauseInterruptedByClose::watchLog, nullptr, nullptr);
        gst_debug_set_threshold_for_name("rtspsrc", GST_LEVEL_DEBUG);
        gst_debug_set_threshold_for_name("task", GST_LEVEL_DEBUG);
        m_handler = g_signal_connect(m_source, "before-send", G_CALLBACK(&PauseInterruptedByClose::holdPause), nullptr);
    }
    ~PauseInterruptedByClose()
    {
        g_signal_handler_disconnect(m_source, m_handler);
        gst_object_unref(m_source);
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_watching = false;
            s_flushDone = true;
        }
        s_closeFlushed.notify_all();
        gst_debug_unset_threshold_for_name("task");
        gst_debug_unset_threshold_for_name("rtspsrc");
        gst_debug_remove_log_function(&PauseInterruptedByClose::watchLog);
        gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
    }
    int pausesInterrupted()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_interrupted;
    }

private:
    static gboolean holdPause(GstElement*, GstRTSPMessage* message, gpointer)
    {
        if (message->type != GST_RTSP_MESSAGE_REQUEST || message->type_data.request.method != GST_RTSP_PAUSE)
            return TRUE;
        std::unique_lock<std::mutex> lock(s_mutex);
        if (s_closeFlushed.wait_for(lock, std::chrono::seconds(10), [] { return s_flushDone; }) && s_watching)
            ++s_interrupted;
        return TRUE;
    }

    static void watchLog(GstDebugCategory* category, GstDebugLevel, const gchar*, const gchar*, gint, GObject*,
                         GstDebugMessage* message, gpointer)
    {
        const char* name = gst_debug_category_get_name(category);
        const gchar* text = gst_debug_message_get(message);
        std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_watching)
            return;
        if (g_strcmp0(name, "rtspsrc") == 0 && g_strcmp0(text, "connection flush busy PAUSE") == 0) {
            s_flusher = g_thread_self();
        } else if (g_strcmp0(name, "task") == 0 && s_flusher == g_thread_self() && g_str_has_prefix(text, "Changing task")) {
            s_flusher = nullptr;
            s_flushDone = true;
            s_closeFlushed.notify_all();
        }
    }

    static std::mutex s_mutex;
    static std::condition_variable s_closeFlushed;
    static bool s_watching;
    static GThread* s_flusher;
    static bool s_flushDone;
    static int s_interrupted;
    GstElement* const m_source;
    gulong m_handler = 0;
};
std::mutex PauseInterruptedByClose::s_mutex;
std::condition_variable PauseInterruptedByClose::s_closeFlushed;
bool PauseInterruptedByClose::s_watching = false;
GThread* PauseInterruptedByClose::s_flusher = nullptr;
bool PauseInterruptedByClose::s_flushDone = false;
int PauseInterruptedByClose::s_interrupted = 0;

} // namespace

class tst_CRTSPVideoStreamerLogic : public QObject
{
    Q_OBJECT

private:
    void configure(CRTSPVideoStreamerLogic& logic, const QString& url, const QByteArray& caps = ByteStreamCaps)
    {
        logic.setStreamUrl(url);
        logic.setStreamCaps(caps);
        logic.setLatency(100);
    }

    bool waitForState(CRTSPVideoStreamerLogic& logic, MultimediaTypes::StreamingState state, int timeout)
    {
        QSignalSpy spy(&logic, &CRTSPVideoStreamerLogic::stateChanged);
        QDeadlineTimer deadline(timeout);
        while (logic.state() != state && !deadline.hasExpired())
            spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
        return logic.state() == state;
    }

private slots:
    void initTestCase()
    {
        int argc = 0;
        QVERIFY(Ulx::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr));
    }

    void defaults()
    {
        CRTSPVideoStreamerLogic logic;
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
        QCOMPARE(logic.imageOutputFormat(), MultimediaTypes::ImageOutputFormatPNG);
        QVERIFY(logic.videoSurfaceSink() != nullptr);
        QVERIFY(logic.videoOutputEnabled());
        QCOMPARE(CRTSPVideoStreamerLogic::DefaultRetryInterval, 3000);
        QCOMPARE(CRTSPVideoStreamerLogic::MaxRetries, 8);
    }

    void liveStreamReachesTheSurfaceWithTheFullStateSequence()
    {
        RtspPeer peer({ "--width", "320", "--height", "240", "--fps", "25" });
        QVERIFY(peer.start());
        CRTSPVideoStreamerLogic logic;
        TestVideoSurface surface;
        logic.videoSurfaceSink()->setVideoSurface(&surface);
        logic.videoSurfaceSink()->setMeasurementInterval(500);
        StateRecorder recorder(&logic);
        configure(logic, peer.url("/stream"));

        logic.start();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStarting);
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        QTRY_VERIFY_WITH_TIMEOUT(surface.frameCount >= 10, FirstFrameWait);
        QCOMPARE(surface.startedFormat.frameSize(), QSize(320, 240));
        QCOMPARE(surface.startedFormat.pixelFormat(), QVideoFrame::Format_YUV420P);
        QCOMPARE(logic.videoSurfaceSink()->frameSize(), QSize(320, 240));
        QCOMPARE(surface.lastFrame.size(), QSize(320, 240));
        QVERIFY(logic.streamCapsString().startsWith("video/x-h264"));
        // The rate is the count of frames shown in the last window: some, and fewer than all
        // shown so far once a window has closed after the first frames. How many depends on
        // how the machine delivers them, so no figure is asserted here.
        QTRY_VERIFY_WITH_TIMEOUT(logic.videoSurfaceSink()->measuredFrameRate() > 0
                                     && int(logic.videoSurfaceSink()->measuredFrameRate()) < surface.frameCount,
                                 FirstFrameWait);

        logic.stop();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopping);
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
        QCOMPARE(recorder.states,
                 (QList<MultimediaTypes::StreamingState> { MultimediaTypes::StreamingStarting,
                                                           MultimediaTypes::StreamingRunning,
                                                           MultimediaTypes::StreamingStopping,
                                                           MultimediaTypes::StreamingStopped }));
        QVERIFY(!surface.isActive());
    }

    void refusedPortRetriesEightTimesThenReportsOneConnectionError()
    {
        const int port = RtspPeer::refusedPort();
        QVERIFY(port > 0);
        CRTSPVideoStreamerLogic logic;
        const int interval = 100;
        logic.setRetryInterval(interval);
        configure(logic, QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(port));
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        StateRecorder recorder(&logic);

        logic.start();
        QVERIFY(logic.pipeline() != nullptr);
        QSignalSpy pipelineErrors(logic.pipeline(), &Ulx::GStreamer::CH264StreamingPipeline::pipelineErrorOccurred);

        QVERIFY(errors.wait(60000));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(), MultimediaTypes::StreamingErrorConnection);
        // One failed attempt, eight retries. That each retry waits for the interval is shown
        // without a clock in stopWhileWaitingForARetryStopsAtOnce.
        QCOMPARE(pipelineErrors.count(), 9);
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
        QCOMPARE(recorder.states,
                 (QList<MultimediaTypes::StreamingState> { MultimediaTypes::StreamingStarting,
                                                           MultimediaTypes::StreamingStopping,
                                                           MultimediaTypes::StreamingStopped }));
        QCOMPARE(logic.retryCount(), 0);
    }

    void stopWhileWaitingForARetryStopsAtOnce()
    {
        const int port = RtspPeer::refusedPort();
        CRTSPVideoStreamerLogic logic;
        logic.setRetryInterval(600000);
        configure(logic, QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(port));
        logic.start();
        QSignalSpy pipelineErrors(logic.pipeline(), &Ulx::GStreamer::CH264StreamingPipeline::pipelineErrorOccurred);
        QVERIFY(pipelineErrors.wait(FirstFrameWait));
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStarting);
        QTRY_COMPARE_WITH_TIMEOUT(logic.pipeline()->state(), int(GST_STATE_NULL), FirstFrameWait);
        // The retry waits for its interval: the pipeline rests at NULL and has not been tried
        // again, whatever the machine's load made of the time since the failure.
        QCoreApplication::processEvents();
        QCOMPARE(pipelineErrors.count(), 1);
        QCOMPARE(logic.retryCount(), 1);
        QCOMPARE(logic.pipeline()->state(), int(GST_STATE_NULL));
        // A picture of the failed attempt, delivered after its error, starts nothing: the retry
        // still waits.
        auto* pictures = logic.findChild<Ulx::GStreamer::CGstBufferDistributionSink*>();
        QVERIFY(pictures);
        emit pictures->sampleReceived();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStarting);
        QCOMPARE(logic.retryCount(), 1);

        logic.stop();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
        // And it can start again.
        logic.start();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStarting);
        logic.stop();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
    }

    void retrySucceedsOnceTheCameraComesUp()
    {
        const int port = RtspPeer::refusedPort();
        CRTSPVideoStreamerLogic logic;
        logic.setRetryInterval(200);
        configure(logic, QStringLiteral("rtsp://127.0.0.1:%1/stream").arg(port));
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        logic.start();
        QSignalSpy pipelineErrors(logic.pipeline(), &Ulx::GStreamer::CH264StreamingPipeline::pipelineErrorOccurred);
        QVERIFY(pipelineErrors.wait(FirstFrameWait));
        QVERIFY(logic.retryCount() >= 1);

        RtspPeer peer({ "--port", QString::number(port) });
        if (!peer.start())
            QSKIP("the freed port was taken by another process");
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, 60000));
        QCOMPARE(logic.retryCount(), 0);
        QCOMPARE(errors.count(), 0);
        logic.stop();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
    }

    void startOutsideStoppedDoesNothing()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        CRTSPVideoStreamerLogic logic;
        configure(logic, peer.url("/cam0_0"));
        logic.start();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        auto* pipeline = logic.pipeline();
        QSignalSpy states(&logic, &CRTSPVideoStreamerLogic::stateChanged);
        logic.start();
        QCOMPARE(logic.pipeline(), pipeline);
        QCOMPARE(logic.state(), MultimediaTypes::StreamingRunning);
        QCOMPARE(states.count(), 0);

        // A start while stopping must not bring the pipeline back up.
        logic.stop();
        logic.start();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopping);
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
        QCoreApplication::processEvents();
        QCOMPARE(logic.pipeline(), pipeline);
        QCOMPARE(pipeline->state(), int(GST_STATE_NULL));
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
    }

    void unknownSystemTypeReportsAnError()
    {
        CRTSPVideoStreamerLogic logic;
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        QSignalSpy states(&logic, &CRTSPVideoStreamerLogic::stateChanged);
        logic.start();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(), MultimediaTypes::StreamingErrorInternal);
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
        QCOMPARE(states.count(), 0);

        logic.setStreamUrl(QStringLiteral("rtsp://127.0.0.1:1/stream"));
        logic.start();
        QCOMPARE(errors.count(), 2);
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
    }

    void aPipelineThatCannotBeBuiltEndsStopped()
    {
        CRTSPVideoStreamerLogic logic;
        logic.setRetryInterval(1);
        configure(logic, QStringLiteral("rtsp://127.0.0.1:1/stream"), "not caps (");
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        StateRecorder recorder(&logic);
        logic.start();
        QVERIFY(errors.wait(FirstFrameWait));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(), MultimediaTypes::StreamingErrorInternal);
        // Never built, so no NULL report will come: the stop is complete at once.
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
        QCOMPARE(recorder.states,
                 (QList<MultimediaTypes::StreamingState> { MultimediaTypes::StreamingStarting,
                                                           MultimediaTypes::StreamingStopping,
                                                           MultimediaTypes::StreamingStopped }));
    }

    void pauseAndResumeWithStopOnPause()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        CRTSPVideoStreamerLogic logic;
        TestVideoSurface surface;
        logic.videoSurfaceSink()->setVideoSurface(&surface);
        configure(logic, peer.url("/liveRTSP/av2"), AvcCaps);
        logic.setRtspOverTcp(true);
        logic.setStopStreamOnPause(true);
        logic.setPreferSoftwareDecoding(true);
        logic.start();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        // The recording branch always carries byte-stream access units, whatever the camera sends.
        QVERIFY(logic.streamCapsString().contains("stream-format=(string)byte-stream"));

        // The source's close interrupts its own PAUSE, which fails: that is the stop's, and
        // the pause holds.
        {
            PauseInterruptedByClose interrupted(logic.pipeline()->pipelineElement());
            QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
            logic.pause();
            QCOMPARE(logic.state(), MultimediaTypes::StreamingPaused);
            QTRY_COMPARE_WITH_TIMEOUT(logic.pipeline()->state(), int(GST_STATE_NULL), FirstFrameWait);
            QCOMPARE(interrupted.pausesInterrupted(), 1);
            QCOMPARE(logic.state(), MultimediaTypes::StreamingPaused);
            QCOMPARE(errors.count(), 0);
        }

        // A still while paused is ignored without a signal.
        QTemporaryDir dir;
        QSignalSpy captured(&logic, &CRTSPVideoStreamerLogic::imageCaptured);
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        logic.captureImage(dir.filePath("paused.png"), CImageMetaData());
        QCOMPARE(captured.count() + errors.count(), 0);

        const int framesBefore = surface.frameCount;
        logic.resume();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingResuming);
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        QTRY_VERIFY_WITH_TIMEOUT(surface.frameCount > framesBefore, FirstFrameWait);

        // Paused at NULL: a stop has nothing to wait for.
        logic.pause();
        QTRY_COMPARE_WITH_TIMEOUT(logic.pipeline()->state(), int(GST_STATE_NULL), FirstFrameWait);
        logic.stop();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingStopped);
    }

    void pauseAndResumeKeepsTheSession()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        CRTSPVideoStreamerLogic logic;
        TestVideoSurface surface;
        logic.videoSurfaceSink()->setVideoSurface(&surface);
        configure(logic, peer.url("/stream"));
        logic.start();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        QTRY_COMPARE_WITH_TIMEOUT(logic.pipeline()->state(), int(GST_STATE_PLAYING), FirstFrameWait);
        logic.pause();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingPaused);
        QTRY_COMPARE_WITH_TIMEOUT(logic.pipeline()->state(), int(GST_STATE_PAUSED), FirstFrameWait);
        const int frames = surface.frameCount;
        logic.resume();
        QCOMPARE(logic.state(), MultimediaTypes::StreamingResuming);
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        QTRY_VERIFY_WITH_TIMEOUT(surface.frameCount > frames + 3, FirstFrameWait);
        logic.stop();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
    }

    void credentialsAndTheOpenUserForm()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        // The credentials form on the listener that serves every other path too, as a ZPH
        // system's server does, and on one without anonymous access.
        const QStringList urls { QStringLiteral("rtsp://ZP:9274@127.0.0.1:%1").arg(peer.port()),
                                 QStringLiteral("rtsp://ZP:9274@127.0.0.1:%1").arg(peer.authPort()),
                                 QStringLiteral("rtsp://:@127.0.0.1:%1/0").arg(peer.port()) };
        for (const QString& url : urls) {
            CRTSPVideoStreamerLogic logic;
            configure(logic, url);
            logic.start();
            QVERIFY2(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait), qPrintable(url));
            logic.stop();
            QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
        }
    }

    void serverKilledMidStream()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        CRTSPVideoStreamerLogic logic;
        configure(logic, peer.url("/stream"));
        logic.setRtspOverTcp(true);
        logic.start();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        peer.kill();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, 60000));
    }

    // A running stream that stops bringing pictures (the camera freezes mid-stream) is given
    // up with one error once the picture deadline passes, and the stop ends although the
    // camera no longer answers.
    void aRunningStreamWithoutPicturesIsGivenUp()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        CRTSPVideoStreamerLogic logic;
        configure(logic, peer.url("/stream"));
        logic.setPictureDeadlines(FirstFrameWait, 1000);
        logic.start();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        peer.freeze(true);
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 60000);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(), MultimediaTypes::StreamingErrorConnection);
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, 60000));
        QCOMPARE(errors.count(), 1);
    }

    void stillsArePngAndJpegOfTheStreamSize()
    {
        RtspPeer peer({ "--width", "320", "--height", "240" });
        QVERIFY(peer.start());
        QTemporaryDir dir;
        CRTSPVideoStreamerLogic logic;
        TestVideoSurface surface;
        logic.videoSurfaceSink()->setVideoSurface(&surface);
        configure(logic, peer.url("/stream"));
        logic.start();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        QTRY_VERIFY_WITH_TIMEOUT(surface.frameCount > 0, FirstFrameWait);
        QSignalSpy captured(&logic, &CRTSPVideoStreamerLogic::imageCaptured);
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);

        // The still is synced off this thread and takes its name only then.
        QSemaphore held;
        QAtomicInt syncs;
        QAtomicInt onThisThread;
        QAtomicInt namedEarly;
        const QString png = dir.filePath("still.png");
        // What a still killed before its rename left: the next stills take it away.
        QVERIFY(!KilledWriter::leftCopy(dir.filePath("killed.png"), "cut short").isEmpty());
        FileReplacement::setSyncObserver([&](const QString&) {
            if (QThread::currentThread() == thread())
                onThisThread.ref();
            if (syncs.fetchAndAddOrdered(1) == 0) {
                if (QFileInfo::exists(png))
                    namedEarly.ref();
                held.tryAcquire(1, FirstFrameWait);
            }
        });
        const auto stopWatching = qScopeGuard([] { FileReplacement::setSyncObserver(nullptr); });
        CImageMetaData metaData;
        metaData.setComment(QStringLiteral("Manhole 12, crack at 3.4 m"));
        metaData.setLatitude(47.5);
        logic.captureImage(png, metaData);
        QTRY_COMPARE_WITH_TIMEOUT(syncs.loadAcquire(), 1, FirstFrameWait);
        const int framesBefore = surface.frameCount;
        QTRY_VERIFY_WITH_TIMEOUT(surface.frameCount > framesBefore, FirstFrameWait);
        QCOMPARE(captured.count(), 0);
        QVERIFY(!QFileInfo::exists(png));
        held.release();
        QTRY_COMPARE_WITH_TIMEOUT(captured.count(), 1, FirstFrameWait);
        QCOMPARE(captured.at(0).at(0).toString(), png);
        QImageReader pngReader(png);
        QCOMPARE(pngReader.size(), QSize(320, 240));
        QCOMPARE(pngReader.text("Description"), QStringLiteral("Manhole 12, crack at 3.4 m"));
        // A still is a normal save, not private to its owner as its new copy starts.
        QFile saved(dir.filePath("saved.txt"));
        QVERIFY(saved.open(QIODevice::WriteOnly));
        saved.close();
        QCOMPARE(QFile::permissions(png), QFile::permissions(saved.fileName()));
        QVERIFY(QFile::remove(saved.fileName()));

        logic.setImageOutputFormat(MultimediaTypes::ImageOutputFormatJPEG);
        const QString jpeg = dir.filePath("still.jpg");
        logic.captureImage(jpeg, metaData);
        // A second capture while the first is pending is ignored.
        logic.captureImage(dir.filePath("other.jpg"), metaData);
        QTRY_COMPARE_WITH_TIMEOUT(captured.count(), 2, FirstFrameWait);
        QCOMPARE(captured.at(1).at(0).toString(), jpeg);
        QVERIFY(!QFileInfo::exists(dir.filePath("other.jpg")));
        QImageReader jpegReader(jpeg);
        QCOMPARE(jpegReader.size(), QSize(320, 240));
        QCOMPARE(jpegReader.text("Description"), QStringLiteral("Manhole 12, crack at 3.4 m"));
        const QImage decoded = jpegReader.read();
        QVERIFY(!decoded.isNull());

        // An empty comment writes no description.
        logic.setImageOutputFormat(MultimediaTypes::ImageOutputFormatPNG);
        const QString plain = dir.filePath("plain.png");
        logic.captureImage(plain, CImageMetaData());
        QTRY_COMPARE_WITH_TIMEOUT(captured.count(), 3, FirstFrameWait);
        QVERIFY(QImageReader(plain).text("Description").isEmpty());

        // An unwritable target fails and does not block the next capture; neither does a name
        // that holds a file already, which stays as it was.
        logic.captureImage(dir.filePath("missing-folder/still.png"), metaData);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(),
                 MultimediaTypes::StreamingErrorImageCaptureFileAccess);
        logic.captureImage(plain, metaData);
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 2, FirstFrameWait);
        QCOMPARE(errors.at(1).at(0).value<MultimediaTypes::StreamingError>(),
                 MultimediaTypes::StreamingErrorImageCaptureFileAccess);
        QVERIFY(QImageReader(plain).text("Description").isEmpty());
        logic.captureImage(dir.filePath("after-failure.png"), metaData);
        QTRY_COMPARE_WITH_TIMEOUT(captured.count(), 4, FirstFrameWait);
        QCOMPARE(errors.count(), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"after-failure.png", "plain.png", "still.jpg", "still.png"}));
        QCOMPARE(onThisThread.loadAcquire(), 0);
        QCOMPARE(namedEarly.loadAcquire(), 0);
        logic.stop();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
    }

    void captureWithoutAFrameFailsAtOnceAndDoesNotBlock()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        QTemporaryDir dir;
        CRTSPVideoStreamerLogic logic;
        // No surface: frames are dropped, so the sink never holds one.
        configure(logic, peer.url("/stream"));
        logic.start();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        QSignalSpy captured(&logic, &CRTSPVideoStreamerLogic::imageCaptured);
        logic.captureImage(dir.filePath("first.png"), CImageMetaData());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).value<MultimediaTypes::StreamingError>(),
                 MultimediaTypes::StreamingErrorImageCaptureInternal);

        TestVideoSurface surface;
        logic.videoSurfaceSink()->setVideoSurface(&surface);
        QTRY_VERIFY_WITH_TIMEOUT(surface.frameCount > 0, FirstFrameWait);
        logic.captureImage(dir.filePath("second.png"), CImageMetaData());
        QTRY_COMPARE_WITH_TIMEOUT(captured.count(), 1, FirstFrameWait);
        logic.videoSurfaceSink()->setVideoSurface(nullptr);
        logic.stop();
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
    }

    void audioBesideVideoAndAnUnknownMount()
    {
        RtspPeer peer({ "--audio" });
        QVERIFY(peer.start());
        {
            CRTSPVideoStreamerLogic logic;
            TestVideoSurface surface;
            logic.videoSurfaceSink()->setVideoSurface(&surface);
            configure(logic, peer.url("/stream"));
            logic.start();
            QVERIFY(waitForState(logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
            QTRY_VERIFY_WITH_TIMEOUT(surface.frameCount > 0, FirstFrameWait);
            logic.stop();
            QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
        }
        CRTSPVideoStreamerLogic logic;
        logic.setRetryInterval(10);
        configure(logic, peer.url("/no-such-mount"));
        QSignalSpy errors(&logic, &CRTSPVideoStreamerLogic::errorOccurred);
        logic.start();
        QVERIFY(errors.wait(60000));
        QCOMPARE(errors.count(), 1);
        QVERIFY(waitForState(logic, MultimediaTypes::StreamingStopped, FirstFrameWait));
    }

    // A picture the streaming thread is handing over while the logic goes must not reach its
    // deleted sinks; a fast stream, torn down again and again, meets that moment.
    void destroyingARunningLogicIsClean()
    {
        RtspPeer peer({ "--width", "64", "--height", "48", "--fps", "240" });
        QVERIFY(peer.start());
        TestVideoSurface surface;
        for (int round = 0; round < 20; ++round) {
            auto* logic = new CRTSPVideoStreamerLogic;
            logic->videoSurfaceSink()->setVideoSurface(&surface);
            configure(*logic, peer.url("/stream"));
            logic->start();
            QVERIFY(waitForState(*logic, MultimediaTypes::StreamingRunning, FirstFrameWait));
            delete logic;
            // Frames queued before the tear-down must not reach a deleted sink.
            QCoreApplication::processEvents();
        }
    }
};

QTEST_MAIN(tst_CRTSPVideoStreamerLogic)
#include "tst_CRTSPVideoStreamerLogic.moc"
