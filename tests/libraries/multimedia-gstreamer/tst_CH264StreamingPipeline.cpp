/*
 * Tests CH264StreamingPipeline against a real RTSP peer process: each test wires the pipeline
 * through Rig to a video surface sink and a recording distribution sink, starts it on a RtspPeer
 * URL and watches its signals, its GStreamer graph and the frames that reach TestVideoSurface. The
 * free helpers look up named children of the pipeline's bin and read factory names and pad caps.
 * PictureGate puts pad probes on the depayloader and the video sink to cut the stream after a set
 * number of pictures and follow them to the screen. initTestCase must run first, since every other
 * test needs GStreamer initialised.
 */
#include "CGstBufferDistributionSink.h"
#include "CGstMultimediaLibrary.h"
#include "CGstVideoSurfaceSink.h"
#include "CH264StreamingPipeline.h"
#include "PeerConnections.h"
#include "RtspPeer.h"
#include "TestVideoSurface.h"

#include <QSignalSpy>
#include <QtTest>

#include <gst/gst.h>

using Ulx::GStreamer::CGstBufferDistributionSink;
using Ulx::GStreamer::CGstMultimediaLibrary;
using Ulx::GStreamer::CGstVideoSurfaceSink;
using Ulx::GStreamer::CH264StreamingPipeline;
using Tovrin::Shared::PeerConnections;

namespace {

// The default caps Rig gives the pipeline; AvcCaps goes with the peer's av2 path, whose stream
// arrives in avc form.
const QByteArray ByteStreamCaps = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal";
const QByteArray AvcCaps = "video/x-h264, stream-format=(string)avc, alignment=(string)au";
// Bound in milliseconds for each QTRY wait and signal wait below.
const int Wait = 20000;

// Returns a borrowed pointer, or null when no child has that name: the reference
// gst_bin_get_by_name adds is dropped at once, so the pointer stays valid only while the bin holds
// the element.
GstElement* child(CH264StreamingPipeline& pipeline, const char* name)
{
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline.pipelineElement()), name);
    if (element)
        gst_object_unref(element); // the bin keeps it
    return element;
}

// An empty name for a null element or one without a factory, so a missing child fails the QCOMPARE
// in the graph check instead of crashing.
QByteArray factoryName(GstElement* element)
{
    GstElementFactory* factory = element ? gst_element_get_factory(element) : nullptr;
    return factory ? QByteArray(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))) : QByteArray();
}

// The factory names of the elements that decodebin plugged in.
QList<QByteArray> decoderChildren(GstElement* decodebin)
{
    QList<QByteArray> names;
    GstIterator* iterator = gst_bin_iterate_recurse(GST_BIN(decodebin));
    GValue item = G_VALUE_INIT;
    // Only GST_ITERATOR_OK continues, so a resync or error ends the list early; the reset drops
    // each item's reference before the next step.
    while (gst_iterator_next(iterator, &item) == GST_ITERATOR_OK) {
        names << factoryName(GST_ELEMENT(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(iterator);
    return names;
}

// Members are destroyed in reverse order, so the pipeline goes before the surface and both sinks;
// the destructor body still runs first and detaches the surface while the pipeline lives.
struct Rig
{
    CGstVideoSurfaceSink videoSink;
    CGstBufferDistributionSink recordingSink;
    TestVideoSurface surface;
    CH264StreamingPipeline pipeline;

    Rig(const QString& location, const QByteArray& caps = ByteStreamCaps)
    {
        videoSink.setVideoSurface(&surface);
        pipeline.setVideoOutputSink(&videoSink);
        pipeline.setRecordingSink(&recordingSink);
        pipeline.setLocation(location);
        pipeline.setStreamCaps(caps);
        // buildsTheNamedGraphOnceAndPlays reads this back as rtspsrc0's latency property.
        pipeline.setLatency(50);
    }
    ~Rig() { videoSink.setVideoSurface(nullptr); }
};

// Lets the camera's RTP packets into the depayloader until a number of pictures have ended
// (the packet with the marker bit), and nothing after them: from then on the camera sends
// nothing, as far as the pipeline can tell. Notes which pictures reach the video sink. Filled on
// the streaming threads; it outlives the pipeline, whose threads end before it goes.
struct PictureGate
{
    QMutex mutex;
    // Pictures whose last packet (marker bit set) has passed the gate; pictureLimit is how many
    // may pass.
    int picturesLetIn = 0;
    int pictureLimit = 0;
    QList<GstClockTime> begun;
    QList<GstClockTime> shown;

    static GstPadProbeReturn onPacket(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<PictureGate*>(data);
        QMutexLocker lock(&self->mutex);
        // From the limit on every packet is dropped, so the depayloader never sees the start of
        // the next picture.
        if (self->picturesLetIn >= self->pictureLimit)
            return GST_PAD_PROBE_DROP;
        GstMapInfo map;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Byte 1 of an RTP header holds the marker bit in its top bit; the size check keeps a
            // one-byte buffer from being read past its end.
            if (map.size > 1 && (map.data[1] & 0x80))
                ++self->picturesLetIn;
            gst_buffer_unmap(buffer, &map);
        }
        return GST_PAD_PROBE_OK;
    }
    static GstPadProbeReturn onDepayed(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<PictureGate*>(data);
        const GstClockTime timestamp = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
        QMutexLocker lock(&self->mutex);
        // The depayloader may push several buffers with one time stamp for one picture, so only a
        // new time stamp counts as a picture begun.
        if (self->begun.isEmpty() || self->begun.last() != timestamp)
            self->begun << timestamp;
        return GST_PAD_PROBE_OK;
    }
    static GstPadProbeReturn onShown(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<PictureGate*>(data);
        QMutexLocker lock(&self->mutex);
        // Every buffer that reaches videooutputsink is noted, repeats included.
        self->shown << GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    }
    // Whether the last picture let in has reached the video sink.
    bool lastShown()
    {
        QMutexLocker lock(&mutex);
        // With a limit of 4, this needs four marker packets let in, exactly four distinct time
        // stamps out of the depayloader, and the fourth of them among those shown.
        return picturesLetIn >= pictureLimit && begun.size() == pictureLimit && shown.contains(begun.last());
    }
    void watch(GstElement* depayloader, GstElement* videoSink)
    {
        // The probes stay on the pads after these references are dropped; they get the gate as
        // data with no destroy notify.
        GstPad* packets = gst_element_get_static_pad(depayloader, "sink");
        GstPad* depayed = gst_element_get_static_pad(depayloader, "src");
        GstPad* toSurface = gst_element_get_static_pad(videoSink, "sink");
        gst_pad_add_probe(packets, GST_PAD_PROBE_TYPE_BUFFER, &PictureGate::onPacket, this, nullptr);
        gst_pad_add_probe(depayed, GST_PAD_PROBE_TYPE_BUFFER, &PictureGate::onDepayed, this, nullptr);
        gst_pad_add_probe(toSurface, GST_PAD_PROBE_TYPE_BUFFER, &PictureGate::onShown, this, nullptr);
        gst_object_unref(packets);
        gst_object_unref(depayed);
        gst_object_unref(toSurface);
    }
};

// Counts the log lines that blame the camera's RTSP messages.
QAtomicInt messageBoundLines;
QtMessageHandler previousHandler = nullptr;
void countMessageBoundLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // May be called from GStreamer's threads, hence the atomic count; every line is still passed
    // on to the earlier handler.
    if (message.contains(QLatin1String("RTSP message")))
        messageBoundLines.ref();
    previousHandler(type, context, message);
}

// Returns an empty array when the pad or its current caps are missing, since QByteArray of a null
// pointer is empty.
QByteArray currentCaps(GstElement* element, const char* padName)
{
    GstPad* pad = gst_element_get_static_pad(element, padName);
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    gchar* text = caps ? gst_caps_to_string(caps) : nullptr;
    const QByteArray result(text);
    g_free(text);
    if (caps)
        gst_caps_unref(caps);
    if (pad)
        gst_object_unref(pad);
    return result;
}

} // namespace

class tst_CH264StreamingPipeline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        // Every later test builds GStreamer elements, so this must succeed first.
        QVERIFY(CGstMultimediaLibrary::initialize(&argc, nullptr));
    }

    // Forcing software decoding sets avdec_h264's rank to 512; turning it off sets
    // GST_RANK_SECONDARY; the test then sets the rank to primary by hand.
    void softwareDecoderRank()
    {
        GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), "avdec_h264");
        if (!feature)
            QSKIP("avdec_h264 is not installed; nothing to rank");
        CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(true);
        QCOMPARE(gst_plugin_feature_get_rank(feature), guint(512));
        CGstMultimediaLibrary::setAlwaysUseSoftwareDecoding(false);
        QCOMPARE(gst_plugin_feature_get_rank(feature), guint(GST_RANK_SECONDARY));
        gst_plugin_feature_set_rank(feature, GST_RANK_PRIMARY);
        gst_object_unref(feature);
        CGstMultimediaLibrary::finalize();
    }

    void emptyLocationNeverBuilds()
    {
        // With no location, start, pause and stop all fail without building anything or emitting a
        // signal.
        Rig rig { QString() };
        QSignalSpy errors(&rig.pipeline, &CH264StreamingPipeline::pipelineErrorOccurred);
        QSignalSpy states(&rig.pipeline, &CH264StreamingPipeline::stateChanged);
        QVERIFY(!rig.pipeline.start());
        QVERIFY(!rig.pipeline.pause());
        QVERIFY(!rig.pipeline.stop());
        // Lets any queued signal arrive before the spies are counted.
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 0);
        QCOMPARE(states.count(), 0);
        QVERIFY(!rig.pipeline.isBuilt());
        QVERIFY(rig.pipeline.pipelineElement() == nullptr);
    }

    void repeatedStateReportsAreSignalledOnce()
    {
        CH264StreamingPipeline pipeline;
        QSignalSpy states(&pipeline, &CH264StreamingPipeline::stateChanged);
        // The object lives on this thread, so invokeMethod calls the slot directly and the spy
        // counts at once: a repeated PAUSED is signalled once, the change to NULL again.
        QMetaObject::invokeMethod(&pipeline, "asyncNotifyStateChanged", Q_ARG(int, GST_STATE_PAUSED));
        QMetaObject::invokeMethod(&pipeline, "asyncNotifyStateChanged", Q_ARG(int, GST_STATE_PAUSED));
        QCOMPARE(states.count(), 1);
        QCOMPARE(pipeline.state(), int(GST_STATE_PAUSED));
        QMetaObject::invokeMethod(&pipeline, "asyncNotifyStateChanged", Q_ARG(int, GST_STATE_NULL));
        QCOMPARE(states.count(), 2);
    }

    void missingSinkObjectsNeverBuild()
    {
        CH264StreamingPipeline pipeline;
        // Port 1 is never reached: without sinks start fails before any graph exists.
        pipeline.setLocation(QStringLiteral("rtsp://127.0.0.1:1/stream"));
        pipeline.setStreamCaps(ByteStreamCaps);
        QVERIFY(!pipeline.start());
        QVERIFY(!pipeline.isBuilt());
    }

    void unparsableCapsFailToLink()
    {
        Rig rig(QStringLiteral("rtsp://127.0.0.1:1/stream"), "this is not a caps string (");
        QSignalSpy errors(&rig.pipeline, &CH264StreamingPipeline::pipelineErrorOccurred);
        QVERIFY(!rig.pipeline.start());
        QCOMPARE(errors.count(), 1);
        // The error's first argument is read as unsigned, so -1 shows as its largest value; the
        // code is -1 and the text Internal error.
        QCOMPARE(errors.at(0).at(0).toUInt(), uint(-1));
        QCOMPARE(errors.at(0).at(1).toInt(), -1);
        QCOMPARE(errors.at(0).at(2).toString(), QStringLiteral("Internal error."));
        QVERIFY(!rig.pipeline.isBuilt());
        QVERIFY(rig.videoSink.appSinkElement() == nullptr);
        // A failed link leaves neither sink with an appsink element.
        QVERIFY(rig.recordingSink.appSinkElement() == nullptr);
    }

    void buildsTheNamedGraphOnceAndPlays()
    {
        RtspPeer peer({ "--width", "160", "--height", "120" });
        QVERIFY(peer.start());
        Rig rig(peer.url("/cam0_0"));
        QSignalSpy states(&rig.pipeline, &CH264StreamingPipeline::stateChanged);
        QVERIFY(rig.pipeline.start());
        QVERIFY(rig.pipeline.isBuilt());
        GstElement* top = rig.pipeline.pipelineElement();
        QCOMPARE(QByteArray(GST_OBJECT_NAME(top)), QByteArray("pipeline"));
        // Each child's name paired with the factory it must come from; factoryName of a missing
        // child is empty and fails the compare.
        const QList<QPair<const char*, const char*>> graph {
            { "rtspsrc0", "rtspsrc" },           { "rtph264depay0", "rtph264depay" }, { "tee0", "tee" },
            { "queue0", "queue" },               { "decodebin0", "decodebin" },       { "videoconvert0", "videoconvert" },
            { "videooutputsink", "appsink" },    { "queue1", "queue" },               { "recordingparser", "h264parse" },
            { "recordingsink", "appsink" } };
        for (const auto& entry : graph)
            QCOMPARE(factoryName(child(rig.pipeline, entry.first)), QByteArray(entry.second));
        guint latency = 0;
        gchar* location = nullptr;
        // The location and latency setters reach rtspsrc0 as its properties.
        g_object_get(G_OBJECT(child(rig.pipeline, "rtspsrc0")), "latency", &latency, "location", &location, nullptr);
        QCOMPARE(latency, 50u);
        QCOMPARE(QString::fromUtf8(location), peer.url("/cam0_0"));
        g_free(location);
        gboolean disablePassthrough = FALSE;
        // The recording parser has passthrough disabled, so it always processes the units on their
        // way to recordingsink.
        g_object_get(G_OBJECT(child(rig.pipeline, "recordingparser")), "disable-passthrough", &disablePassthrough,
                     nullptr);
        QVERIFY(disablePassthrough);
        QCOMPARE(rig.videoSink.appSinkElement(), GST_APP_SINK(child(rig.pipeline, "videooutputsink")));
        QCOMPARE(rig.recordingSink.appSinkElement(), GST_APP_SINK(child(rig.pipeline, "recordingsink")));

        QTRY_VERIFY_WITH_TIMEOUT(rig.surface.frameCount >= 3, Wait);
        QCOMPARE(rig.videoSink.frameSize(), QSize(160, 120));
        QTRY_COMPARE_WITH_TIMEOUT(rig.pipeline.state(), int(GST_STATE_PLAYING), Wait);
        // Only the pipeline's own states are reported, each once.
        QList<int> reported;
        for (const QList<QVariant>& args : qAsConst(states))
            reported << args.at(0).toInt();
        QCOMPARE(reported, (QList<int> { GST_STATE_READY, GST_STATE_PAUSED, GST_STATE_PLAYING }));

        // A second start on a built pipeline keeps the same top element instead of building a new
        // graph.
        QVERIFY(rig.pipeline.start());
        QCOMPARE(rig.pipeline.pipelineElement(), top);

        // A fresh spy, so last() is the state reported after stop.
        QSignalSpy stopped(&rig.pipeline, &CH264StreamingPipeline::stateChanged);
        QVERIFY(rig.pipeline.stop());
        QTRY_COMPARE_WITH_TIMEOUT(rig.pipeline.state(), int(GST_STATE_NULL), Wait);
        QCOMPARE(stopped.last().at(0).toInt(), int(GST_STATE_NULL));
    }

    // Over TCP the video comes on the RTSP connection: it is not taken for RTSP messages, however
    // much of it comes, where the messages are bounded.
    void avcStreamOverTcpWithTheSoftwareDecoder()
    {
        RtspPeer peer({ "--pattern", "snow" });
        QVERIFY(peer.start());
        Rig rig(peer.url("/liveRTSP/av2"), AvcCaps);
        rig.pipeline.setRtspOverTcp(true);
        rig.pipeline.setPreferSoftwareDecoding(true);
        const qint64 messageLimit = 64 * 1024;
        rig.pipeline.setAnswerLimitBytes(messageLimit);
        QSignalSpy errors(&rig.pipeline, &CH264StreamingPipeline::pipelineErrorOccurred);
        QVERIFY(rig.pipeline.start());
        guint protocols = 0;
        g_object_get(G_OBJECT(child(rig.pipeline, "rtspsrc0")), "protocols", &protocols, nullptr);
        // setRtspOverTcp leaves rtspsrc with only the TCP lower transport, GStreamer's value 4.
        QCOMPARE(protocols, 4u);
        QTRY_VERIFY_WITH_TIMEOUT(rig.surface.frameCount >= 3, Wait);
        GstPad* teeSink = gst_element_get_static_pad(child(rig.pipeline, "tee0"), "sink");
        GstCaps* caps = gst_pad_get_current_caps(teeSink);
        QVERIFY(caps);
        gchar* text = gst_caps_to_string(caps);
        // The avc form is kept up to the tee; the recording sink below sees byte-stream, au caps,
        // which recordingparser makes.
        QVERIFY2(QByteArray(text).contains("stream-format=(string)avc"), text);
        g_free(text);
        gst_caps_unref(caps);
        gst_object_unref(teeSink);
        const QList<QByteArray> decoders = decoderChildren(child(rig.pipeline, "decodebin0"));
        // The decoder is checked only where avdec_h264 is installed.
        if (gst_registry_lookup_feature(gst_registry_get(), "avdec_h264"))
            QVERIFY2(decoders.contains("avdec_h264"), decoders.join(' ').constData());
        QVERIFY(rig.recordingSink.capsString().contains("stream-format=(string)byte-stream"));
        QVERIFY(rig.recordingSink.capsString().contains("alignment=(string)au"));

        // Well past the bound with what the session's requests may bring.
        const qint64 enough = 4 * (messageLimit + 8 * CH264StreamingPipeline::AnswerAllowanceBytes);
        // The wait also ends on the first error, so a cut connection fails on the error count
        // instead of timing out.
        QTRY_VERIFY_WITH_TIMEOUT(PeerConnections::mostBytesReceived(quint16(peer.port()), {}) > enough || !errors.isEmpty(),
                                 Wait);
        QCOMPARE(errors.count(), 0);
        const int frames = rig.surface.frameCount;
        // Frames still arriving after that much video show the connection was not taken for an
        // overlong answer.
        QTRY_VERIFY_WITH_TIMEOUT(rig.surface.frameCount > frames, Wait);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(rig.pipeline.state(), int(GST_STATE_PLAYING));
    }

    // A pipeline started and stopped again and again beside another's busy connection to the
    // same camera (as a restart leaves the old one tearing down) watches only its own: nothing
    // is cut, and no camera fault is logged.
    void restartsBesideABusyConnectionCutNothing()
    {
        RtspPeer peer({ "--pattern", "snow" });
        QVERIFY(peer.start());
        // No answer limit is set on this pipeline; it keeps its connection for the whole test.
        Rig busy(peer.url("/liveRTSP/av2"), AvcCaps);
        busy.pipeline.setRtspOverTcp(true);
        QSignalSpy busyErrors(&busy.pipeline, &CH264StreamingPipeline::pipelineErrorOccurred);
        QVERIFY(busy.pipeline.start());
        const qint64 limit = 64 * 1024;
        // Sixteen times the restarted pipelines' bound has gone to one connection before the
        // rounds begin.
        QTRY_VERIFY_WITH_TIMEOUT(PeerConnections::mostBytesReceived(quint16(peer.port()), {}) > 16 * limit
                                     || !busyErrors.isEmpty(),
                                 Wait);
        messageBoundLines = 0;
        // The handler counts only during the rounds and is put back before the count is checked.
        previousHandler = qInstallMessageHandler(countMessageBoundLines);
        for (int round = 0; round < 10; ++round) {
            // Each round builds, starts, stops and destroys its own Rig; the Rig goes at the end
            // of the scope, after its stop has reached NULL and no state change is pending.
            Rig restarted(peer.url("/liveRTSP/av2"), AvcCaps);
            restarted.pipeline.setRtspOverTcp(true);
            restarted.pipeline.setAnswerLimitBytes(limit);
            QSignalSpy errors(&restarted.pipeline, &CH264StreamingPipeline::pipelineErrorOccurred);
            QVERIFY(restarted.pipeline.start());
            QTRY_VERIFY_WITH_TIMEOUT(restarted.surface.frameCount >= 1 || !errors.isEmpty(), Wait);
            QVERIFY(restarted.pipeline.stop());
            QTRY_VERIFY_WITH_TIMEOUT(restarted.pipeline.state() == GST_STATE_NULL && !restarted.pipeline.isChangingState(),
                                     Wait);
            QCOMPARE(errors.count(), 0);
        }
        qInstallMessageHandler(previousHandler);
        QCOMPARE(messageBoundLines.loadAcquire(), 0);
        QCOMPARE(busyErrors.count(), 0);
        const int frames = busy.surface.frameCount;
        QTRY_VERIFY_WITH_TIMEOUT(busy.surface.frameCount > frames, Wait);
        QCOMPARE(busyErrors.count(), 0);
    }

    // A picture is shown while the camera sends nothing after it: the decode branch does not
    // wait for the next picture to learn that one has ended, nor holds pictures of its own.
    // Several slices a picture are joined as well; the first picture, while the decoder
    // starts, is no exception. The recording branch still gets the depayloader's units as
    // they are.
    void aPictureIsShownWhileNothingFollows_data()
    {
        // Peer options choose the slices a picture; pictures is how many PictureGate lets through
        // before the camera seems silent.
        QTest::addColumn<QStringList>("peerOptions");
        QTest::addColumn<int>("pictures");
        QTest::newRow("one slice, first picture") << QStringList {} << 1;
        QTest::newRow("one slice, fourth picture") << QStringList {} << 4;
        // The peer's low-latency option sends each picture as four slices.
        QTest::newRow("four slices, fourth picture") << QStringList { "--low-latency" } << 4;
    }

    void aPictureIsShownWhileNothingFollows()
    {
        QFETCH(QStringList, peerOptions);
        QFETCH(int, pictures);
        RtspPeer peer(QStringList { "--width", "320", "--height", "240" } + peerOptions);
        QVERIFY(peer.start());
        PictureGate gate;
        gate.pictureLimit = pictures;
        Rig rig(peer.url("/stream"));
        QVERIFY(rig.pipeline.start());
        // The probes go on after start because start builds the graph; pictures sent before the
        // probes were added are not counted.
        gate.watch(child(rig.pipeline, "rtph264depay0"), child(rig.pipeline, "videooutputsink"));
        QTRY_VERIFY_WITH_TIMEOUT(gate.lastShown(), Wait);
        // The surface gets the newest picture; one that a newer replaced before the GUI thread
        // came to it is let go (under load), never the last.
        const auto allDelivered = [&rig, pictures] {
            const CGstVideoSurfaceSink::DeliveryStatistics statistics = rig.videoSink.deliveryStatistics();
            // Each picture let in was received once, none waits in the sink, each was either shown
            // or dropped, and the surface got exactly the shown ones.
            return statistics.received == quint64(pictures) && !rig.videoSink.hasPendingSample()
                   && statistics.shown >= 1 && statistics.shown + statistics.dropped == statistics.received
                   && quint64(rig.surface.frameCount) == statistics.shown;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allDelivered(), Wait);
        // The recording branch gets NAL-aligned units straight from the depayloader, while
        // decodebin0 gets whole pictures.
        QVERIFY(currentCaps(child(rig.pipeline, "recordingparser"), "sink").contains("alignment=(string)nal"));
        QVERIFY(currentCaps(child(rig.pipeline, "decodebin0"), "sink").contains("alignment=(string)au"));
        // The recording parser learns of a picture's end from the next one's start.
        if (pictures > 1)
            QVERIFY(rig.recordingSink.capsString().contains("alignment=(string)au"));
        QVERIFY(rig.pipeline.stop());
    }

    void onlyTheVideoPadOfTheSourceIsLinked()
    {
        // The peer adds an audio stream, so rtspsrc0 makes two source pads.
        RtspPeer peer({ "--audio" });
        QVERIFY(peer.start());
        Rig rig(peer.url("/stream"));
        QSignalSpy errors(&rig.pipeline, &CH264StreamingPipeline::pipelineErrorOccurred);
        QVERIFY(rig.pipeline.start());
        QTRY_VERIFY_WITH_TIMEOUT(rig.surface.frameCount >= 3, Wait);
        GstElement* source = child(rig.pipeline, "rtspsrc0");
        auto countPads = [source](bool linkedOnly) {
            int count = 0;
            GstIterator* iterator = gst_element_iterate_src_pads(source);
            GValue item = G_VALUE_INIT;
            while (gst_iterator_next(iterator, &item) == GST_ITERATOR_OK) {
                if (!linkedOnly || gst_pad_is_linked(GST_PAD(g_value_get_object(&item))))
                    ++count;
                g_value_reset(&item);
            }
            g_value_unset(&item);
            gst_iterator_free(iterator);
            return count;
        };
        // Once both pads exist, only the video pad is linked and the audio pad's being unlinked
        // raises no error.
        QTRY_COMPARE_WITH_TIMEOUT(countPads(false), 2, Wait);
        QCOMPARE(countPads(true), 1);
        QCOMPARE(errors.count(), 0);
    }

    void pauseStopsTheSessionWhenAsked()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        Rig rig(peer.url("/stream"));
        // With this set, pause takes the pipeline to NULL instead of PAUSED; resume brings it back
        // to PLAYING with frames flowing again.
        rig.pipeline.setStopStreamOnPause(true);
        QVERIFY(rig.pipeline.start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.pipeline.state(), int(GST_STATE_PLAYING), Wait);
        QVERIFY(rig.pipeline.pause());
        QTRY_COMPARE_WITH_TIMEOUT(rig.pipeline.state(), int(GST_STATE_NULL), Wait);
        const int frames = rig.surface.frameCount;
        QVERIFY(rig.pipeline.resume());
        QTRY_COMPARE_WITH_TIMEOUT(rig.pipeline.state(), int(GST_STATE_PLAYING), Wait);
        QTRY_VERIFY_WITH_TIMEOUT(rig.surface.frameCount > frames, Wait);
    }

    void destroyingAPlayingPipelineReleasesEverything()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        CGstVideoSurfaceSink videoSink;
        CGstBufferDistributionSink recordingSink;
        TestVideoSurface surface;
        videoSink.setVideoSurface(&surface);
        // Made on the heap so that it can be deleted while still playing.
        auto* pipeline = new CH264StreamingPipeline;
        pipeline->setVideoOutputSink(&videoSink);
        pipeline->setRecordingSink(&recordingSink);
        pipeline->setLocation(peer.url("/stream"));
        pipeline->setStreamCaps(ByteStreamCaps);
        QVERIFY(pipeline->start());
        QTRY_VERIFY_WITH_TIMEOUT(surface.frameCount >= 3, Wait);
        GstElement* top = pipeline->pipelineElement();
        // The extra reference keeps the top element alive after the pipeline object is gone, so
        // its state and reference count can be read.
        gst_object_ref(top);
        delete pipeline;
        GstState current = GST_STATE_VOID_PENDING;
        // A zero timeout makes gst_element_get_state report the current state without waiting.
        gst_element_get_state(top, &current, nullptr, 0);
        QCOMPARE(current, GST_STATE_NULL);
        // A bin continues an asynchronous state change in a call queued to GStreamer's own
        // thread pool, which holds the pipeline until it has run (and found the state changed
        // since): under load that can be after the stop, so the last reference is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(GST_OBJECT_REFCOUNT_VALUE(top), 1, Wait);
        gst_object_unref(top);
        // Deleting the pipeline left neither sink with an appsink element.
        QVERIFY(videoSink.appSinkElement() == nullptr);
        QVERIFY(recordingSink.appSinkElement() == nullptr);
        QCoreApplication::processEvents();
        videoSink.setVideoSurface(nullptr);
    }

    void endOfStreamTakesThePipelineToNull()
    {
        RtspPeer peer;
        QVERIFY(peer.start());
        Rig rig(peer.url("/stream"));
        QSignalSpy ended(&rig.pipeline, &CH264StreamingPipeline::streamEnded);
        QVERIFY(rig.pipeline.start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.pipeline.state(), int(GST_STATE_PLAYING), Wait);
        // The end of stream goes to the top element; the pipeline must report streamEnded and then
        // reach NULL by itself.
        gst_element_send_event(rig.pipeline.pipelineElement(), gst_event_new_eos());
        QVERIFY(ended.wait(Wait));
        QTRY_COMPARE_WITH_TIMEOUT(rig.pipeline.state(), int(GST_STATE_NULL), Wait);
    }
};

// QTEST_MAIN makes the application object the tests and QSignalSpy need, then runs every private
// slot in order.
QTEST_MAIN(tst_CH264StreamingPipeline)
#include "tst_CH264StreamingPipeline.moc"
