// Live video under load, against the RTSP test peer on 127.0.0.1 with frame stamps (--stamp):
// the peer draws each frame's capture time (monotonic clock) into the picture and this program
// reads it back where the frame arrives, so every delay below is capture to display on one
// clock. Build it optimised (CMAKE_BUILD_TYPE=Release) for figures that mean anything.
//
//   bench_LiveVideo glass [seconds] [latency]   glass-to-glass at 720p30 and 1080p30 (and 720p30
//                                               with four slices a picture): the program's surface
//                                               against bare gst-launch lines ending in fakesink
//                                               (default 20 s, latency 10 ms)
//   bench_LiveVideo stall                       block the GUI thread for 2 s while streaming and
//                                               recording at 720p30: memory growth and recovery
//   bench_LiveVideo soak [minutes]              stream and record (10-minute files) at 720p30:
//                                               RSS, delay p99 and dropped frames per minute
//   bench_LiveVideo descriptors [seconds]       the GUI thread's CPU and a 10 ms timer's lateness
//                                               while streaming 720p30 over TCP, with the process
//                                               holding 2,000 more descriptors and without them
#include "CGstMultimediaLibrary.h"
#include "CGstBufferDistributionSink.h"
#include "CGstVideoSurfaceSink.h"
#include "CH264StreamingPipeline.h"
#include "CH264VideoRecordingPipeline.h"
#include "CRTSPVideoStreamerLogic.h"
#include "FrameStamp.h"

#include <CLogger.h>

#include <QAbstractVideoSurface>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVideoSurfaceFormat>

#include <gst/video/video.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using Ulx::MultimediaTypes;
using Ulx::Multimedia::CRTSPVideoStreamerLogic;

namespace {

// The three caps strings are handed both to the program's streamer logic and, with their spaces
// stripped, to the bare lines: byte-stream with one buffer per NAL unit, byte-stream with one
// buffer per access unit, and the avc form with one access unit per buffer.
const QByteArray NalCaps = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal";
const QByteArray AuCaps = "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au";
const QByteArray AvcCaps = "video/x-h264, stream-format=(string)avc, alignment=(string)au";
// One bound of 60 s shared by the peer's start-up, the wait for first frames and the blocking
// finish of a recording.
const int WaitMs = 60000;
// Frames of the first two seconds are left out: session set-up and the first key frame.
const qint64 WarmUpUs = 2000000;

// Microseconds on the monotonic clock, the same clock the peer stamps capture times with, so
// arrival minus stamp is a delay without any clock offset.
qint64 nowUs()
{
    return g_get_monotonic_time();
}

// The second field of /proc/self/statm is the resident page count, turned into MiB with the page
// size: 25,600 pages of 4,096 bytes give 100.0 MiB. It returns -1 if the file cannot be opened or
// both fields cannot be parsed.
double rssMiB()
{
    long pages = 0, resident = 0;
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return -1;
    const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
    std::fclose(file);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// Takes the values by copy so sorting leaves the caller's vector alone. The index is fraction × (n
// − 1) rounded to the nearest, clamped to the last: for 200 values and 0.99 it is 197.01 + 0.5, so
// index 197; for four values and 0.5 it is 2, the third smallest. Empty input gives -1.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

// Delays in milliseconds of the frames whose stamp could be read, taken after the warm-up.
struct Delays
{
    // Guards every member, because frames are added from the thread that presents or hands off
    // buffers while the main thread takes the values.
    QMutex mutex;
    std::vector<double> values;
    // Set by the caller just before streaming starts. Frames that arrive within WarmUpUs of it are
    // dropped in add without being counted as stale, while unreadable frames are counted from the
    // start.
    qint64 startUs = 0;
    int unreadable = 0;
    // Frames whose stamp is not newer than the one before: a picture decoded from stale slices.
    int stale = 0;
    // Starts at zero, so the first frame after the warm-up is never stale; it is updated for stale
    // frames too.
    uint64_t lastStampUs = 0;

    // The delay is arrival minus stamp in milliseconds: a stamp of 5,000,000 µs that arrives at
    // 5,045,000 µs gives 45.0. A stale frame is counted and still recorded.
    void add(uint64_t stampUs, qint64 atUs)
    {
        QMutexLocker lock(&mutex);
        if (atUs - startUs < WarmUpUs)
            return;
        if (stampUs <= lastStampUs)
            ++stale;
        lastStampUs = stampUs;
        values.push_back(double(atUs - qint64(stampUs)) / 1000.0);
    }
    void unreadableFrame()
    {
        QMutexLocker lock(&mutex);
        ++unreadable;
    }
    // Swaps the collected delays out and leaves the vector empty, so soak can take one batch a
    // minute. The unreadable and stale counters and the last stamp are not reset.
    std::vector<double> take()
    {
        QMutexLocker lock(&mutex);
        std::vector<double> result;
        result.swap(values);
        return result;
    }
};

// Stands in for the QML video output: reads each presented frame's stamp.
class StampSurface : public QAbstractVideoSurface
{
public:
    // Offers only planar YUV420P, and only for buffers mapped into memory, so the mapped frame's
    // bits() point at the first plane, the one the stamp is read from.
    QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override
    {
        return type == QAbstractVideoBuffer::NoHandle ? QList<QVideoFrame::PixelFormat> { QVideoFrame::Format_YUV420P }
                                                      : QList<QVideoFrame::PixelFormat> {};
    }
    // The arrival time is taken before mapping, so the map and the stamp read are not counted in
    // the delay. Every frame counts in frames, readable or not, and true is returned either way so
    // presentation goes on.
    bool present(const QVideoFrame& frame) override
    {
        const qint64 at = nowUs();
        ++frames;
        // map needs a non-const frame, so a local copy is mapped.
        QVideoFrame mapped(frame);
        uint64_t stamp = 0;
        if (mapped.map(QAbstractVideoBuffer::ReadOnly)) {
            const bool read = FrameStamp::read(mapped.bits(), mapped.bytesPerLine(), mapped.width(), mapped.height(), &stamp);
            mapped.unmap();
            // Prints only for readable frames among the first three presented, and only when
            // CX_BENCH_DEBUG is set.
            if (read && frames < 4 && qEnvironmentVariableIsSet("CX_BENCH_DEBUG"))
                std::printf("  stamp %llu at %lld\n", (unsigned long long)stamp, (long long)at);
            if (read) {
                // lastDelayMs and onFrame see every readable frame, including the warm-up frames
                // that add leaves out.
                lastDelayMs = double(at - qint64(stamp)) / 1000.0;
                delays.add(stamp, at);
                if (onFrame)
                    onFrame(at, lastDelayMs);
                return true;
            }
        }
        delays.unreadableFrame();
        return true;
    }
    Delays delays;
    int frames = 0;
    double lastDelayMs = -1;
    // Called with the arrival time and the delay of each readable frame; stall uses it to watch
    // recovery.
    std::function<void(qint64, double)> onFrame;
};

// Runs the RTSP test peer at 30 fps with stamping. The peer reports its port on standard output as
// a line "READY <port>".
struct Peer
{
    QProcess process;
    int port = 0;
    bool start(int width, int height, const QStringList& more = {})
    {
        process.start(QStringLiteral(CX_RTSP_PEER_PATH), QStringList { "--width", QString::number(width), "--height",
                                                                       QString::number(height), "--fps", "30",
                                                                       "--stamp" } + more);
        QDeadlineTimer deadline(WaitMs);
        // Reads lines until a port is known, the 60 s deadline runs out, or no output arrives in
        // the remaining time, for example because the peer exited. Only an exact two-word READY
        // line counts, and a port that does not parse stays 0, so the loop keeps waiting.
        while (port == 0 && !deadline.hasExpired() && process.waitForReadyRead(int(deadline.remainingTime()))) {
            while (process.canReadLine()) {
                const QList<QByteArray> words = process.readLine().trimmed().split(' ');
                if (words.size() == 2 && words[0] == "READY")
                    port = words[1].toInt();
            }
        }
        return port > 0;
    }
    QString url(const char* path) const { return QStringLiteral("rtsp://127.0.0.1:%1%2").arg(port).arg(path); }
    // Kills the peer on every path out of a mode and waits up to 10 s for it to end, so each run
    // leaves no peer behind.
    ~Peer()
    {
        process.kill();
        process.waitForFinished(10000);
    }
};

// The tcp flag turns on three things together: RTSP over TCP, preferring software decoding, and
// stopping the stream on pause. The TCP rows measure that combination.
void configure(CRTSPVideoStreamerLogic& logic, const QString& url, const QByteArray& caps, int latency, bool tcp)
{
    logic.setStreamUrl(url);
    logic.setStreamCaps(caps);
    logic.setLatency(uint(latency));
    logic.setRtspOverTcp(tcp);
    logic.setPreferSoftwareDecoding(tcp);
    logic.setStopStreamOnPause(tcp);
}

// Runs a nested event loop for the given time, so timers, queued signals and the logic's
// main-thread work keep going, unlike the plain sleep the bare line uses.
void spin(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's streamer logic showing the stream on a surface for the given time.
std::vector<double> programDelays(const QString& url, const QByteArray& caps, int latency, bool tcp, int seconds)
{
    // The surface is local; it is detached after stop and a 200 ms settle, so the sink no longer
    // refers to it once this function returns.
    CRTSPVideoStreamerLogic logic;
    StampSurface surface;
    logic.videoSurfaceSink()->setVideoSurface(&surface);
    configure(logic, url, caps, latency, tcp);
    surface.delays.startUs = nowUs();
    logic.start();
    // Runs the asked seconds plus the warm-up, so about the asked seconds of frames remain after
    // the warm-up filter.
    spin(seconds * 1000 + int(WarmUpUs / 1000));
    logic.stop();
    spin(200);
    logic.videoSurfaceSink()->setVideoSurface(nullptr);
    if (surface.delays.unreadable > 0 || surface.delays.stale > 0)
        std::printf("  (program: %d frames without a readable stamp, %d stale)\n", surface.delays.unreadable,
                    surface.delays.stale);
    return surface.delays.take();
}

// The bare line's text: the program's decode chain up to a fakesink that syncs to the clock.
// With sync=false the line shows what the chain itself costs without the clock wait, the way
// the program's surface sink runs.
QByteArray bareLine(const QString& url, const QByteArray& caps, int latency, bool tcp, bool sync = true)
{
    // Spaces are stripped from the caps so they form one token in the launch text. For NalCaps,
    // latency 10 and no TCP the result reads "rtspsrc location=… latency=10 ! rtph264depay !
    // video/x-h264,stream-format=(string)byte-stream,alignment=(string)nal ! queue ! … fakesink
    // name=sink sync=true signal-handoffs=true". I420 makes the first plane luma, as on the
    // program's surface.
    return "rtspsrc location=" + url.toUtf8() + " latency=" + QByteArray::number(latency)
           + (tcp ? " protocols=tcp" : "") + " ! rtph264depay ! " + QByteArray(caps).replace(" ", "")
           + " ! queue ! decodebin ! videoconvert ! video/x-raw,format=I420"
             " ! fakesink name=sink sync="
           + (sync ? "true" : "false") + " signal-handoffs=true";
}

// Builds the video info from the pad's current caps for each buffer. With no caps, caps that are
// not video, or a failed map, the frame counts as unreadable. The mapped frame gives the plane's
// stride, which may be wider than the picture.
void onBareHandoff(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data)
{
    auto* delays = static_cast<Delays*>(data);
    const qint64 at = nowUs();
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstVideoInfo info;
    const bool known = caps && gst_video_info_from_caps(&info, caps);
    if (caps)
        gst_caps_unref(caps);
    GstVideoFrame frame;
    if (!known || !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        delays->unreadableFrame();
        return;
    }
    uint64_t stamp = 0;
    if (FrameStamp::read(static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                         GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_VIDEO_FRAME_WIDTH(&frame),
                         GST_VIDEO_FRAME_HEIGHT(&frame), &stamp))
        delays->add(stamp, at);
    else
        delays->unreadableFrame();
    gst_video_frame_unmap(&frame);
}

// On any parse error it prints and returns an empty list, which shows as -1 in the row. The sink
// is found by the name that bareLine gives it.
std::vector<double> bareDelays(const QByteArray& line, int seconds)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(line.constData(), &error);
    if (error) {
        std::printf("  bare line failed: %s\n", error->message);
        g_error_free(error);
        return {};
    }
    // Delays lives on this stack, and the handoff handler points at it. Going to the NULL state
    // before returning stops the streaming threads, so no handoff arrives after it is gone.
    Delays delays;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_signal_connect(sink, "handoff", G_CALLBACK(onBareHandoff), &delays);
    delays.startUs = nowUs();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    // A plain sleep is enough because the line runs on GStreamer's own threads and needs no Qt
    // event loop.
    QThread::msleep(ulong(seconds * 1000 + WarmUpUs / 1000));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    if (delays.unreadable > 0 || delays.stale > 0)
        std::printf("  (bare line: %d frames without a readable stamp, %d stale)\n", delays.unreadable,
                    delays.stale);
    return delays.take();
}

// The ratio is the program's p99 over the baseline's, and the difference is in milliseconds: 60
// and 50 give 1.200 and +10.0. The ratio is 0 when either p99 is not positive, as with an empty
// list (-1). n counts the frames behind each side.
void printRow(const char* label, const char* what, const std::vector<double>& program, const char* baselineName,
              const std::vector<double>& baseline)
{
    const double pm = percentile(program, 0.5), p99 = percentile(program, 0.99);
    const double bm = percentile(baseline, 0.5), b99 = percentile(baseline, 0.99);
    std::printf("%-6s %-34s %8.1f %8.1f | %-22s %8.1f %8.1f | %6.3f %+7.1f  (n=%zu/%zu)\n", label, what, pm, p99,
                baselineName, bm, b99, (p99 > 0 && b99 > 0) ? p99 / b99 : 0.0, p99 - b99, program.size(),
                baseline.size());
    std::fflush(stdout);
}

// Each size gets a fresh peer with a UDP path and a TCP path. The six runs go in a fixed order,
// each about the asked seconds plus 2 s. The two program runs are paired with several bare
// baselines. If a peer fails to start, the rows already printed stay and 1 is returned.
int glass(int seconds, int latency)
{
    std::printf("Glass-to-glass, capture to surface, ms; %d s per run after 2 s warm-up, rtspsrc latency %d ms\n",
                seconds, latency);
    std::printf("%-6s %-34s %8s %8s | %-22s %8s %8s | %6s %7s\n", "size", "program", "median", "p99", "baseline",
                "median", "p99", "ratio", "p99 diff");
    // Pairs of width and height; the label is the height plus "p30", for example "720p30".
    const QList<QPair<int, int>> sizes { { 1280, 720 }, { 1920, 1080 } };
    for (const auto& size : sizes) {
        Peer peer;
        if (!peer.start(size.first, size.second)) {
            std::printf("%dp: the RTSP peer did not start\n", size.second);
            return 1;
        }
        const QByteArray label = QByteArray::number(size.second) + "p30";
        const QString url = peer.url("/stream");
        const QString tcpUrl = peer.url("/liveRTSP/av2");
        const QByteArray nalLine = bareLine(url, NalCaps, latency, false);
        const QByteArray auLine = bareLine(url, AuCaps, latency, false);
        std::printf("  bare nal: gst-launch-1.0 %s\n  bare au:  gst-launch-1.0 %s\n", nalLine.constData(),
                    auLine.constData());
        const std::vector<double> programNal = programDelays(url, NalCaps, latency, false, seconds);
        const std::vector<double> bareNal = bareDelays(nalLine, seconds);
        const std::vector<double> bareAu = bareDelays(auLine, seconds);
        const std::vector<double> programAvc = programDelays(tcpUrl, AvcCaps, latency, true, seconds);
        const std::vector<double> bareNalFree = bareDelays(bareLine(url, NalCaps, latency, false, false), seconds);
        const std::vector<double> bareAuFree = bareDelays(bareLine(url, AuCaps, latency, false, false), seconds);
        printRow(label.constData(), "byte-stream/nal", programNal, "bare nal sync=true", bareNal);
        printRow(label.constData(), "byte-stream/nal", programNal, "bare nal sync=false", bareNalFree);
        printRow(label.constData(), "byte-stream/nal", programNal, "bare au sync=true", bareAu);
        printRow(label.constData(), "byte-stream/nal", programNal, "bare au sync=false", bareAuFree);
        printRow(label.constData(), "avc/au over TCP (Hoselux)", programAvc, "bare au sync=true", bareAu);
        printRow(label.constData(), "avc/au over TCP (Hoselux)", programAvc, "bare au sync=false", bareAuFree);
    }
    // Several slices per picture (the peer's low-latency encoder): every slice of a picture must
    // be in it when it is shown, on the nal path too.
    Peer sliced;
    // The labels printed for this peer are fixed to 720p30, matching the size asked here.
    if (!sliced.start(1280, 720, { "--low-latency" })) {
        std::printf("sliced: the RTSP peer did not start\n");
        return 1;
    }
    const QString url = sliced.url("/stream");
    const std::vector<double> programNal = programDelays(url, NalCaps, latency, false, seconds);
    // The peer's payloader repeats the parameter sets before every slice of a key frame, which a
    // bare byte-stream line shows as stale upper slices; the avc form leaves them out.
    const std::vector<double> bareAvcFree = bareDelays(bareLine(url, AvcCaps, latency, false, false), seconds);
    const std::vector<double> programAvc = programDelays(sliced.url("/liveRTSP/av2"), AvcCaps, latency, true, seconds);
    printRow("720p30", "byte-stream/nal, 4 slices", programNal, "bare avc/au sync=false", bareAvcFree);
    printRow("720p30", "avc/au over TCP, 4 slices", programAvc, "bare avc/au sync=false", bareAvcFree);
    return 0;
}

// Samples this process's resident size every 10 ms on its own thread, so a blocked GUI thread
// does not hide the growth.
class RssSampler
{
public:
    // The thread starts in the initialiser list. m_thread is declared after m_stop and m_peak, and
    // members are initialised in declaration order, so both exist before the thread reads them.
    // The compare-exchange loop only raises the peak, and it retries when takePeak has swapped in
    // a new value.
    RssSampler()
        : m_thread([this] {
            while (!m_stop.load()) {
                const double rss = rssMiB();
                double peak = m_peak.load();
                while (rss > peak && !m_peak.compare_exchange_weak(peak, rss)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        })
    {
    }
    // The sampler sleeps 10 ms between reads, so join waits about one period plus one read.
    ~RssSampler()
    {
        m_stop.store(true);
        m_thread.join();
    }
    // Returns the larger of the peak since the last call and the current size, and starts the next
    // window at the current size: a peak of 150 with 140 now returns 150, and the next window
    // starts from 140.
    double takePeak()
    {
        const double rss = rssMiB();
        return std::max(m_peak.exchange(rss), rss);
    }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<double> m_peak { 0 };
    std::thread m_thread;
};

// A recording into the folder, fed by the streamer's distribution sink.
class Recording
{
public:
    // The pipeline is started on the file before it is installed as the buffer processor, so
    // buffers only reach a running pipeline. The destructor detaches it first and only then
    // finishes it, for up to WaitMs.
    Recording(CRTSPVideoStreamerLogic& logic, const QString& fileName)
        : m_logic(logic)
    {
        m_pipeline.setStreamCaps(logic.streamCapsString());
        m_pipeline.start(fileName);
        m_logic.setBufferProcessor(&m_pipeline);
    }
    ~Recording()
    {
        m_logic.setBufferProcessor(nullptr);
        m_pipeline.finishBlocking(WaitMs);
    }
    // Bytes queued in the recording pipeline and not yet written, reported each minute by soak.
    qint64 backlogBytes() const { return m_pipeline.backlogBytes(); }

private:
    CRTSPVideoStreamerLogic& m_logic;
    Ulx::GStreamer::CH264VideoRecordingPipeline m_pipeline;
};

// Counts every presented frame, warm-up and unreadable ones included. It spins in 50 ms steps so
// the event loop keeps running, and returns false after WaitMs.
bool waitForFrames(StampSurface& surface, int frames)
{
    QDeadlineTimer deadline(WaitMs);
    while (surface.frames < frames && !deadline.hasExpired())
        spin(50);
    return surface.frames >= frames;
}

// The order is: stream until 60 frames, start recording, settle for 3 s, start the sampler, and
// take a 2 s baseline peak as "before". Only then is the GUI thread blocked.
int stall()
{
    const int stallMs = 2000;
    Peer peer;
    if (!peer.start(1280, 720)) {
        std::printf("the RTSP peer did not start\n");
        return 1;
    }
    QTemporaryDir folder;
    CRTSPVideoStreamerLogic logic;
    StampSurface surface;
    logic.videoSurfaceSink()->setVideoSurface(&surface);
    configure(logic, peer.url("/stream"), NalCaps, 10, false);
    surface.delays.startUs = nowUs();
    logic.start();
    if (!waitForFrames(surface, 60)) {
        std::printf("no frames\n");
        return 1;
    }
    Recording recording(logic, folder.filePath("stall.mp4"));
    spin(3000);
    RssSampler sampler;
    spin(2000);
    const double before = sampler.takePeak();
    const auto statisticsBefore = logic.videoSurfaceSink()->deliveryStatistics();

    qint64 stallEnd = 0;
    qint64 recoveredAt = 0;
    int lateFrames = 0;
    // Frames before the block's end and after recovery are ignored. After the end, each frame at
    // 100 ms or more counts as late, and the first frame under 100 ms marks the recovery time.
    surface.onFrame = [&](qint64 at, double delayMs) {
        if (stallEnd == 0 || recoveredAt != 0)
            return;
        if (delayMs < 100)
            recoveredAt = at;
        else
            ++lateFrames;
    };
    // A zero timer posts the 2 s block into the event loop of the following spin, so the block
    // runs on the GUI thread while streaming and recording go on.
    QTimer::singleShot(0, [&] {
        QThread::msleep(ulong(stallMs));
        stallEnd = nowUs();
    });
    spin(2000);
    const double peak = sampler.takePeak();
    const auto statisticsAfter = logic.videoSurfaceSink()->deliveryStatistics();
    const double growth = peak - before;
    // -1 means no frame came back under 100 ms. The goal is one frame interval, 33.3 ms, so a 50
    // ms recovery gives a ratio of 1.5.
    const double recoveryMs = recoveredAt ? double(recoveredAt - stallEnd) / 1000.0 : -1;
    const double frameIntervalMs = 1000.0 / 30.0;
    std::printf("Stalled GUI thread: %d ms block while streaming and recording 720p30\n", stallMs);
    std::printf("%-44s %10s %10s %8s\n", "figure", "program", "goal", "ratio");
    std::printf("%-44s %10.1f %10.1f %8.3f\n", "peak memory growth, MiB", growth, 10.0, growth / 10.0);
    std::printf("%-44s %10.1f %10.1f %8.3f\n", "delay under 100 ms again after, ms", recoveryMs, frameIntervalMs,
                recoveryMs / frameIntervalMs);
    std::printf("%-44s %10d %10d\n", "late frames shown after the stall (backlog)", lateFrames, 0);
    // The difference of the sink's dropped counter across the stall window.
    std::printf("%-44s %10llu\n", "frames dropped by the mailbox in the stall",
                (unsigned long long)(statisticsAfter.dropped - statisticsBefore.dropped));
    std::printf("%-44s %10.1f\n", "RSS before the stall, MiB", before);
    // Stops, settles for 500 ms and detaches the surface before the locals go. Recording was
    // declared after logic, so it is destroyed first and detaches itself from a logic that still
    // exists.
    logic.stop();
    spin(500);
    logic.videoSurfaceSink()->setVideoSurface(nullptr);
    return 0;
}

// The least-squares slope of the value against the minute index from `from` on, times ten. For
// 100, 101 and 102 at indices 0 to 2: n = 3, sx = 3, sy = 303, sxx = 5 and sxy = 305, so the
// denominator is 6 and the numerator 6, a slope of 1 a minute, or 10. Fewer than two points give
// 0.
double slopePerTenMinutes(const std::vector<double>& perMinute, size_t from)
{
    // Least squares over minute index.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = from; i < perMinute.size(); ++i) {
        n += 1;
        sx += double(i);
        sy += perMinute[i];
        sxx += double(i) * double(i);
        sxy += double(i) * perMinute[i];
    }
    const double denominator = n * sxx - sx * sx;
    return denominator > 0 ? 10.0 * (n * sxy - sx * sy) / denominator : 0;
}

int soak(int minutes)
{
    Peer peer;
    if (!peer.start(1280, 720)) {
        std::printf("the RTSP peer did not start\n");
        return 1;
    }
    QTemporaryDir folder;
    CRTSPVideoStreamerLogic logic;
    StampSurface surface;
    logic.videoSurfaceSink()->setVideoSurface(&surface);
    configure(logic, peer.url("/stream"), NalCaps, 10, false);
    surface.delays.startUs = nowUs();
    logic.start();
    if (!waitForFrames(surface, 60)) {
        std::printf("no frames\n");
        return 1;
    }
    std::printf("Soak: %d minutes streaming and recording 720p30 in 10-minute files\n", minutes);
    std::printf("%6s %10s %10s %10s %10s %14s\n", "minute", "RSS MiB", "p50 ms", "p99 ms", "dropped", "rec queue B");
    std::vector<double> rss, p99s;
    quint64 droppedBefore = logic.videoSurfaceSink()->deliveryStatistics().dropped;
    std::unique_ptr<Recording> recording;
    int fileIndex = 0;
    for (int minute = 0; minute < minutes; ++minute) {
        // Every tenth minute the old recording is reset first, finishing its file and detaching
        // it, before the next one attaches, so only one recording feeds from the logic at a time.
        if (minute % 10 == 0) {
            recording.reset();
            recording.reset(new Recording(logic, folder.filePath(QStringLiteral("soak%1.mp4").arg(fileIndex++))));
        }
        spin(60000);
        // Takes only the delays gathered during this minute, so each row's percentiles cover one
        // minute.
        const std::vector<double> delays = surface.delays.take();
        const auto statistics = logic.videoSurfaceSink()->deliveryStatistics();
        rss.push_back(rssMiB());
        p99s.push_back(percentile(delays, 0.99));
        std::printf("%6d %10.1f %10.1f %10.1f %10llu %14lld\n", minute + 1, rss.back(), percentile(delays, 0.5),
                    p99s.back(), (unsigned long long)(statistics.dropped - droppedBefore),
                    (long long)recording->backlogBytes());
        std::fflush(stdout);
        droppedBefore = statistics.dropped;
    }
    recording.reset();
    logic.stop();
    spin(500);
    logic.videoSurfaceSink()->setVideoSurface(nullptr);
    // The first minutes fill caches and pools; the slope is taken from minute 3 on.
    const double slope = slopePerTenMinutes(rss, std::min<size_t>(2, rss.size() > 3 ? 2 : 0));
    // main keeps minutes at 2 or more, so the window is at least 1: 5 for 30 minutes, 1 for 3. The
    // goal is the first window's median p99 plus 10 %.
    const int window = std::min(5, minutes / 2);
    std::vector<double> first(p99s.begin(), p99s.begin() + window), last(p99s.end() - window, p99s.end());
    const double firstP99 = percentile(first, 0.5), lastP99 = percentile(last, 0.5);
    std::printf("%-44s %10s %10s %8s\n", "figure", "program", "goal", "ratio");
    std::printf("%-44s %10.2f %10.2f %8.3f\n", "RSS slope, MiB per 10 minutes", slope, 1.0, slope / 1.0);
    std::printf("%-44s %10.1f %10.1f %8.3f\n", "p99 of the last minutes against the first", lastP99, firstP99 * 1.1,
                firstP99 > 0 ? lastP99 / firstP99 : 0.0);
    return 0;
}

// CPU time of the calling thread only; measureGuiThread calls it on the main thread, so
// GStreamer's own threads are not counted.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What the stream costs the GUI thread while it runs: its CPU per second of streaming and how
// late a 10 ms timer fires beside it.
void measureGuiThread(const QString& url, int seconds, const char* label)
{
    CRTSPVideoStreamerLogic logic;
    configure(logic, url, AvcCaps, 10, true);
    logic.start();
    // The warm-up is spun out before the ticker starts, so set-up cost does not enter the figures.
    spin(int(WarmUpUs / 1000));
    std::vector<double> lateness;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // The interval since the last tick minus 10 ms. last starts at 0 and the clock starts just
        // before the ticker, so the first value is the first tick's own lateness.
        lateness.push_back(double(now - last) / 1e6 - 10.0);
        last = now;
    });
    const double cpuBefore = threadCpuSeconds();
    clock.start();
    ticker.start();
    spin(seconds * 1000);
    ticker.stop();
    // GUI-thread CPU seconds per elapsed second: 0.05 s over 10 s gives 0.0050.
    const double cpu = (threadCpuSeconds() - cpuBefore) / (double(clock.nsecsElapsed()) / 1e9);
    // Read before stop, so a stream that never ran or fell over is flagged in the row.
    const bool running = logic.state() == MultimediaTypes::StreamingRunning;
    logic.stop();
    spin(500);
    std::printf("%-30s %12.4f %10.2f %10.2f %10zu%s\n", label, cpu, percentile(lateness, 0.5),
                percentile(lateness, 0.99), lateness.size(), running ? "" : "  (stream not running)");
    std::fflush(stdout);
}

int descriptors(int seconds)
{
    // Raises the soft descriptor limit to at least 3,024, but not above the hard limit, so the
    // 2,000 extra sockets fit beside what the process already holds.
    const int extra = 2000;
    rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < rlim_t(extra + 1024)) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t(extra + 1024));
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    Peer peer;
    if (!peer.start(1280, 720)) {
        std::printf("the RTSP peer did not start\n");
        return 1;
    }
    const QString url = peer.url("/liveRTSP/av2");
    std::printf("GUI thread while streaming 720p30 over TCP, %d s a run after the warm-up\n", seconds);
    std::printf("%-30s %12s %10s %10s %10s\n", "descriptors", "CPU s/s", "late p50", "late p99", "ticks");
    measureGuiThread(url, seconds, "as started");
    std::vector<int> held;
    // Stops at the first failed socket. The label reports how many were actually held, and all of
    // them are closed after the second run.
    for (int i = 0; i < extra; ++i) {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        if (descriptor < 0)
            break;
        held.push_back(descriptor);
    }
    measureGuiThread(url, seconds, qPrintable(QStringLiteral("%1 more sockets").arg(held.size())));
    for (int descriptor : held)
        ::close(descriptor);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The library is initialised with the command line after the Qt application, and logging drops
    // below warnings so output is only the figures.
    Ulx::GStreamer::CGstMultimediaLibrary::initialize(&argc, &argv);
    Tovrin::Logging::CLogger::setLogLevel(Tovrin::Logging::CLogger::LogLevelWarning);
    const QStringList args = app.arguments();
    std::printf("program: %s\n", qPrintable(app.applicationFilePath()));
    const QString mode = args.value(1, QStringLiteral("glass"));
    if (mode == "glass")
        return glass(args.size() > 2 ? qMax(5, args[2].toInt()) : 20, args.size() > 3 ? args[3].toInt() : 10);
    if (mode == "stall")
        return stall();
    if (mode == "soak")
        return soak(args.size() > 2 ? qMax(2, args[2].toInt()) : 30);
    if (mode == "descriptors")
        return descriptors(args.size() > 2 ? qMax(2, args[2].toInt()) : 10);
    // An unknown mode prints the usage and returns 2.
    std::printf("usage: bench_LiveVideo glass [seconds] [latency] | stall | soak [minutes] | descriptors [seconds]\n");
    return 2;
}
