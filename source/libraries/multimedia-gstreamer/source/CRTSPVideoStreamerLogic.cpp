/*
 * Drives one live RTSP stream: it builds a CH264StreamingPipeline wired to a video surface sink
 * and a buffer distribution sink, and maps the pipeline's state reports, errors and end of stream
 * onto its own streaming state (Stopped, Starting, Running, Paused, Resuming, Stopping). Running
 * is reached only when the first sample arrives, not when the pipeline plays. Errors while
 * starting are retried on a timer up to MaxRetries, after which the stream is given up. Three
 * timers share timerEvent: statistics logging, a picture watchdog and the retry. A still goes from
 * the surface sink to the still writer and then, for JPEG only, to the metadata writer, with one
 * capture pending at a time, keyed by m_pendingImageFileName.
 */
#include "CRTSPVideoStreamerLogic.h"

#include "CGstBufferDistributionSink.h"
#include "CGstVideoSurfaceSink.h"
#include "CH264StreamingPipeline.h"
#include "CImageMetaDataWriter.h"
#include "CStillWriter.h"
#include "GstErrorMapping.h"

#include <CLogger.h>

#include <QTimerEvent>

using Tovrin::Logging::CLogger;
using Ulx::MultimediaTypes;

namespace Ulx {
namespace Multimedia {

namespace {
const char LogCategory[] = "RTSPVideoStreamerLogic";
} // namespace

// The sinks and writers live as long as this object; the pipeline is made anew in createPipeline
// for each start, and these sinks are handed to it.
CRTSPVideoStreamerLogic::CRTSPVideoStreamerLogic(QObject* parent)
    : QObject(parent)
    , m_videoSurfaceSink(new Ulx::GStreamer::CGstVideoSurfaceSink(this))
    , m_bufferDistributionSink(new Ulx::GStreamer::CGstBufferDistributionSink(this))
    , m_metaDataWriter(new CImageMetaDataWriter(this))
    , m_stillWriter(new CStillWriter(this))
{
    connect(m_stillWriter, &CStillWriter::finished, this, &CRTSPVideoStreamerLogic::onImageStored);
    // Queued: the done handler runs later from the event loop, never inside the metadata writer's
    // own call.
    connect(m_metaDataWriter, &CImageMetaDataWriter::metaDataOperationDone, this,
            &CRTSPVideoStreamerLogic::onImageMetaDataOperationDone, Qt::QueuedConnection);
    connect(m_bufferDistributionSink, &Ulx::GStreamer::CGstBufferDistributionSink::sampleReceived, this,
            &CRTSPVideoStreamerLogic::onSampleReceived);
    connect(m_videoSurfaceSink, &Ulx::GStreamer::CGstVideoSurfaceSink::imageCaptured, this,
            &CRTSPVideoStreamerLogic::onImageCaptured);
    connect(m_videoSurfaceSink, &Ulx::GStreamer::CGstVideoSurfaceSink::imageCaptureFailed, this,
            &CRTSPVideoStreamerLogic::onImageCaptureFailed);
    connect(m_videoSurfaceSink, &Ulx::GStreamer::CGstVideoSurfaceSink::videoOutputEnabledChanged, this,
            &CRTSPVideoStreamerLogic::videoOutputEnabledChanged);
}

// The pipeline is detached from the sinks and retired before the sinks are deleted, so nothing
// that outlives this object still points at them.
CRTSPVideoStreamerLogic::~CRTSPVideoStreamerLogic()
{
    // Its way to NULL waits for GStreamer and the camera, so not on this thread (at exit too).
    retirePipeline();
    delete m_videoSurfaceSink;
    delete m_bufferDistributionSink;
    delete m_metaDataWriter;
}

void CRTSPVideoStreamerLogic::start()
{
    // Starting is accepted only from Stopped; any other state returns without a report.
    if (m_state != MultimediaTypes::StreamingStopped)
        return;
    if (m_streamUrl.isEmpty() || m_streamCaps.isEmpty()) {
        // An unknown system type has no stream: starting would wait forever.
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, "start: no stream URL or caps",
                            { m_streamUrl, QString::fromUtf8(m_streamCaps) });
        emit errorOccurred(MultimediaTypes::StreamingErrorInternal);
        return;
    }
    // A fresh start forgets the retries and end of stream of the run before.
    m_retryCount = 0;
    m_retryTimer.stop();
    m_endOfStreamSeen = false;
    createPipeline();
    setState(MultimediaTypes::StreamingStarting);
    // If no sample comes within m_startDeadline, watchPictures finds the state is not Running and
    // gives up with a connection error.
    m_pictureTimer.start(m_startDeadline, this);
    // The state is already Starting when the pipeline starts, so its first reports take the retry
    // path.
    m_pipeline->start();
}

void CRTSPVideoStreamerLogic::stop()
{
    switch (m_state) {
    case MultimediaTypes::StreamingStarting:
    case MultimediaTypes::StreamingRunning:
    case MultimediaTypes::StreamingPaused:
    case MultimediaTypes::StreamingResuming:
        break;
    default:
        return;
    }
    m_retryTimer.stop();
    m_retryCount = 0;
    // A pipeline already at NULL (paused by stopping, waiting for a retry, never built) sends
    // no NULL report, so its stop is complete at once.
    const bool alreadyAtNull = pipelineIsAtNull();
    setState(MultimediaTypes::StreamingStopping);
    if (m_pipeline)
        m_pipeline->stop();
    // Otherwise Stopped comes with the pipeline's NULL report in onStreamingPipelineStateChanged.
    if (alreadyAtNull) {
        m_videoSurfaceSink->reset();
        setState(MultimediaTypes::StreamingStopped);
    }
}

void CRTSPVideoStreamerLogic::pause()
{
    switch (m_state) {
    case MultimediaTypes::StreamingStarting:
    case MultimediaTypes::StreamingRunning:
    case MultimediaTypes::StreamingResuming:
        break;
    default:
        return;
    }
    // Paused is outside the watched states, so setState stops the picture watchdog.
    setState(MultimediaTypes::StreamingPaused);
    m_pipeline->pause();
}

void CRTSPVideoStreamerLogic::resume()
{
    if (m_state != MultimediaTypes::StreamingPaused)
        return;
    setState(MultimediaTypes::StreamingResuming);
    // The watchdog is armed again with the start deadline; the stream stays Resuming until a
    // sample makes it Running.
    m_pictureTimer.start(m_startDeadline, this);
    m_pipeline->resume();
}

bool CRTSPVideoStreamerLogic::videoOutputEnabled() const
{
    return m_videoSurfaceSink->videoOutputEnabled();
}

void CRTSPVideoStreamerLogic::setVideoOutputEnabled(bool enabled)
{
    m_videoSurfaceSink->setVideoOutputEnabled(enabled);
}

void CRTSPVideoStreamerLogic::setBufferProcessor(Ulx::GStreamer::IGstBufferProcessor* processor)
{
    m_bufferDistributionSink->setBufferProcessor(processor);
}

QByteArray CRTSPVideoStreamerLogic::streamCapsString() const
{
    return m_bufferDistributionSink->capsString();
}

void CRTSPVideoStreamerLogic::captureImage(const QString& fileName, const CImageMetaData& metaData)
{
    // The pending name doubles as the busy flag: a second capture is refused until the first is
    // stored or fails.
    if (!m_pendingImageFileName.isEmpty()) {
        // The screen shows the photo button busy until the still is stored.
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "captureImage: refused, a still is being stored",
                            { fileName, m_pendingImageFileName });
        return;
    }
    if (m_state != MultimediaTypes::StreamingRunning || fileName.isEmpty()) {
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "captureImage: refused, no running stream or no name",
                            { fileName, QVariant::fromValue(m_state).toString() });
        return;
    }
    if (!m_videoSurfaceSink->hasFrame()) {
        // The sink would answer neither way without a frame; refuse now so that later
        // captures are not blocked by this one.
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "captureImage: no frame to capture",
                            { fileName });
        emit errorOccurred(MultimediaTypes::StreamingErrorImageCaptureInternal);
        return;
    }
    // The metadata waits here until the image is stored; the sink answers with imageCaptured or
    // imageCaptureFailed.
    m_pendingMetaData = metaData;
    setPendingImageFileName(fileName);
    m_videoSurfaceSink->captureImage();
}

void CRTSPVideoStreamerLogic::onSampleReceived()
{
    // A picture that comes while a retry waits was sent before its attempt failed: the stream is
    // not running, and taking it for running would drop the retry and leave a dead pipeline.
    if (m_retryTimer.isActive())
        return;
    // Only the first sample after a start or resume changes anything; later samples leave the
    // state alone.
    if (m_state == MultimediaTypes::StreamingStarting || m_state == MultimediaTypes::StreamingResuming) {
        m_retryCount = 0;
        m_retryTimer.stop();
        setState(MultimediaTypes::StreamingRunning);
        // The watchdog baseline: watchPictures compares the received count against it every
        // m_pictureDeadline.
        m_picturesSeen = m_videoSurfaceSink->deliveryStatistics().received;
        // Restarting the running timer swaps the start deadline for the picture deadline.
        m_pictureTimer.start(m_pictureDeadline, this);
    }
}

void CRTSPVideoStreamerLogic::onPipelineStreamEnded()
{
    // Only noted here; the stop follows when the NULL report comes.
    m_endOfStreamSeen = true;
}

void CRTSPVideoStreamerLogic::onStreamingPipelineStateChanged(int pipelineState)
{
    // Reports from any pipeline but the current one are ignored.
    if (sender() != m_pipeline)
        return;
    if (pipelineState == GST_STATE_PLAYING) {
        // Playing says the pipeline runs, not that the camera sends: a live RTSP source plays
        // before its connection fails. Running waits for the first sample.
        if (m_state == MultimediaTypes::StreamingStarting)
            m_endOfStreamSeen = false;
        return;
    }
    if (pipelineState != GST_STATE_NULL)
        return;
    // A NULL while still Starting (a failed attempt waiting for its retry) leaves the state alone,
    // so the retry can start the pipeline again.
    if (m_state == MultimediaTypes::StreamingStopping || m_endOfStreamSeen
        || m_state == MultimediaTypes::StreamingStopped) {
        m_endOfStreamSeen = false;
        m_retryTimer.stop();
        m_videoSurfaceSink->reset();
        setState(MultimediaTypes::StreamingStopped);
    }
}

void CRTSPVideoStreamerLogic::onStreamingPipelineErrorOccurred(uint errorDomain, int errorCode, QString errorMessage)
{
    CLogger::logMessage(CLogger::LogLevelError, LogCategory, "onStreamingPipelineErrorOccurred",
                        { errorDomain, errorCode, errorMessage });
    if (sender() != m_pipeline)
        return;
    // Example: with m_retryCount already at MaxRetries, the next error makes it MaxRetries + 1, so
    // the count is reset and the stream is given up below.
    if (m_state == MultimediaTypes::StreamingStarting) {
        ++m_retryCount;
        if (m_retryCount <= MaxRetries) {
            // The retry restarts this same pipeline in timerEvent; no new one is built.
            m_retryTimer.start(m_retryInterval, Qt::PreciseTimer, this);
            return;
        }
        m_retryCount = 0;
    }
    // Stopped, or stopping after a give-up that was reported already (the cut connection fails).
    if (m_state == MultimediaTypes::StreamingStopped || m_givenUp)
        return;
    m_retryTimer.stop();
    const bool wasStopping = m_state == MultimediaTypes::StreamingStopping;
    setState(MultimediaTypes::StreamingStopping);
    // Set after setState, which clears the flag in any state but Stopping; later errors of the cut
    // connection are then not reported a second time.
    m_givenUp = true;
    emit errorOccurred(Ulx::GStreamer::streamingErrorFromGstError(errorDomain, errorCode));
    // A pipeline that never left NULL (it could not be built) sends no NULL report.
    if (!wasStopping && pipelineIsAtNull()) {
        m_videoSurfaceSink->reset();
        setState(MultimediaTypes::StreamingStopped);
    }
}

void CRTSPVideoStreamerLogic::onImageCaptured(QImage image)
{
    // An image that comes after the capture failed or was cleared is dropped.
    if (m_pendingImageFileName.isEmpty())
        return;
    QString error;
    // Quality 100 for JPEG, -1 for other formats; success is reported later by finished, but a
    // write refused at once fails the capture here.
    if (!m_stillWriter->write(image, m_pendingImageFileName,
                              m_imageOutputFormat == MultimediaTypes::ImageOutputFormatJPEG ? 100 : -1,
                              m_pendingMetaData.comment(), &error)) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, "onImageCaptured: writing failed",
                            { m_pendingImageFileName, error });
        failImageCapture(MultimediaTypes::StreamingErrorImageCaptureFileAccess);
    }
}

void CRTSPVideoStreamerLogic::onImageStored(bool stored, const QString& target, const QString& detail)
{
    // A report for any name but the pending one is ignored.
    if (target != m_pendingImageFileName)
        return;
    if (!stored) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, "onImageStored: storing failed", { target, detail });
        failImageCapture(MultimediaTypes::StreamingErrorImageCaptureFileAccess);
        return;
    }
    if (!detail.isEmpty())
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "onImageStored", { target, detail });
    // Only JPEG gets metadata written; other formats finish at once through the done handler.
    if (m_imageOutputFormat == MultimediaTypes::ImageOutputFormatJPEG)
        m_metaDataWriter->write(target, m_pendingMetaData);
    else
        onImageMetaDataOperationDone();
}

void CRTSPVideoStreamerLogic::onImageCaptureFailed()
{
    failImageCapture(MultimediaTypes::StreamingErrorImageCaptureInternal);
}

void CRTSPVideoStreamerLogic::onImageMetaDataOperationDone()
{
    if (m_pendingImageFileName.isEmpty())
        return;
    m_pendingMetaData = CImageMetaData();
    // Copied before clearing: imageCaptureInProgressChanged goes out before imageCaptured, so a
    // listener may start the next capture from it.
    const QString fileName = m_pendingImageFileName;
    setPendingImageFileName(QString());
    emit imageCaptured(fileName);
}

void CRTSPVideoStreamerLogic::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_statisticsTimer.timerId()) {
        logStatistics();
        return;
    }
    if (event->timerId() == m_pictureTimer.timerId()) {
        watchPictures();
        return;
    }
    if (event->timerId() != m_retryTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Stopped on firing, so each retry runs once; a stop or give-up since then means the state is
    // no longer Starting and nothing restarts.
    m_retryTimer.stop();
    if (m_state == MultimediaTypes::StreamingStarting && m_pipeline)
        m_pipeline->start();
}

void CRTSPVideoStreamerLogic::setState(MultimediaTypes::StreamingState state)
{
    if (state == m_state)
        return;
    m_state = state;
    // m_givenUp survives only in Stopping, where it suppresses a second error report.
    if (m_state != MultimediaTypes::StreamingStopping)
        m_givenUp = false;
    // The picture watchdog runs only while pictures are expected: Starting, Running, Resuming.
    if (m_state != MultimediaTypes::StreamingStarting && m_state != MultimediaTypes::StreamingRunning
        && m_state != MultimediaTypes::StreamingResuming)
        m_pictureTimer.stop();
    // Statistics are logged every m_statisticsInterval in any state but Stopped.
    if (m_state == MultimediaTypes::StreamingStopped)
        m_statisticsTimer.stop();
    else if (!m_statisticsTimer.isActive())
        m_statisticsTimer.start(m_statisticsInterval, this);
    emit stateChanged();
}

// A stream that does not bring its first picture in time, or stops bringing pictures while
// running (a peer that holds the answer, sends without end, or sends what decodes to nothing),
// is given up; the pipeline error of a stuck source would never come.
void CRTSPVideoStreamerLogic::watchPictures()
{
    // Not Running when it fires means the first picture after a start or resume never came.
    if (m_state != MultimediaTypes::StreamingRunning) {
        giveUp(MultimediaTypes::StreamingErrorConnection,
               QStringLiteral("No picture within %1 ms of the start").arg(m_startDeadline));
        return;
    }
    const quint64 pictures = m_videoSurfaceSink->deliveryStatistics().received;
    // Example: with m_picturesSeen at 250 and still 250 received a deadline later, the stream is
    // given up; at 262 the baseline becomes 262.
    if (pictures == m_picturesSeen) {
        giveUp(MultimediaTypes::StreamingErrorConnection,
               QStringLiteral("No picture for %1 ms while streaming").arg(m_pictureDeadline));
        return;
    }
    m_picturesSeen = pictures;
}

void CRTSPVideoStreamerLogic::giveUp(MultimediaTypes::StreamingError error, const QString& reason)
{
    CLogger::logMessage(CLogger::LogLevelError, LogCategory, reason, { QVariant::fromValue(m_state).toString() });
    // Read before stop() begins a state change, as in stop.
    const bool alreadyAtNull = pipelineIsAtNull();
    m_retryTimer.stop();
    m_retryCount = 0;
    setState(MultimediaTypes::StreamingStopping);
    m_givenUp = true;
    emit errorOccurred(error);
    if (m_pipeline)
        m_pipeline->stop();
    if (alreadyAtNull) {
        m_videoSurfaceSink->reset();
        setState(MultimediaTypes::StreamingStopped);
    }
}

// Frames received, shown and dropped since the stream started, the delay of the last frame
// between the appsink and the surface, and what waits for the recording.
void CRTSPVideoStreamerLogic::logStatistics()
{
    const Ulx::GStreamer::CGstVideoSurfaceSink::DeliveryStatistics statistics =
        m_videoSurfaceSink->deliveryStatistics();
    CLogger::logMessage(CLogger::LogLevelInfo, LogCategory, "Live video",
                        { QStringLiteral("received %1").arg(statistics.received),
                          QStringLiteral("shown %1").arg(statistics.shown),
                          QStringLiteral("dropped %1").arg(statistics.dropped),
                          QStringLiteral("delay %1 ms").arg(double(statistics.deliveryDelayUs) / 1000.0, 0, 'f', 1),
                          QStringLiteral("recording queue %1 bytes").arg(m_bufferDistributionSink->queuedBytes()) });
}

void CRTSPVideoStreamerLogic::createPipeline()
{
    // The old pipeline is retired first, so its sinks and reports go to no other pipeline.
    retirePipeline();
    m_bufferDistributionSink->reset();
    m_pipeline = new Ulx::GStreamer::CH264StreamingPipeline(this);
    m_pipeline->setVideoOutputSink(m_videoSurfaceSink);
    m_pipeline->setRecordingSink(m_bufferDistributionSink);
    m_pipeline->setLocation(m_streamUrl);
    m_pipeline->setStreamCaps(m_streamCaps);
    m_pipeline->setLatency(m_latency);
    m_pipeline->setPreferSoftwareDecoding(m_preferSoftwareDecoding);
    m_pipeline->setRtspOverTcp(m_rtspOverTcp);
    m_pipeline->setStopStreamOnPause(m_stopStreamOnPause);
    // Every handler checks sender() against m_pipeline, so only the current pipeline's reports
    // count.
    connect(m_pipeline, &Ulx::GStreamer::CH264StreamingPipeline::stateChanged, this,
            &CRTSPVideoStreamerLogic::onStreamingPipelineStateChanged);
    connect(m_pipeline, &Ulx::GStreamer::CH264StreamingPipeline::pipelineErrorOccurred, this,
            &CRTSPVideoStreamerLogic::onStreamingPipelineErrorOccurred);
    connect(m_pipeline, &Ulx::GStreamer::CH264StreamingPipeline::streamEnded, this,
            &CRTSPVideoStreamerLogic::onPipelineStreamEnded);
}

void CRTSPVideoStreamerLogic::retirePipeline()
{
    if (!m_pipeline)
        return;
    // The sinks hand nothing more to the old pipeline, and its release, which waits for its
    // streaming threads, runs off the GUI thread.
    disconnect(m_pipeline, nullptr, this, nullptr);
    m_videoSurfaceSink->setAppSinkElement(nullptr);
    m_bufferDistributionSink->setAppSinkElement(nullptr);
    // It may outlive this object (and the sinks) on the teardown thread.
    m_pipeline->setVideoOutputSink(nullptr);
    m_pipeline->setRecordingSink(nullptr);
    // From here the pipeline is retire's to release; this object forgets it.
    Ulx::GStreamer::CAbstractPipeline::retire(m_pipeline);
    m_pipeline = nullptr;
}

bool CRTSPVideoStreamerLogic::pipelineIsAtNull() const
{
    // No pipeline counts as at NULL; a pipeline counts as at NULL only when no state change is
    // still under way.
    return !m_pipeline || (m_pipeline->state() == GST_STATE_NULL && !m_pipeline->isChangingState());
}

void CRTSPVideoStreamerLogic::failImageCapture(MultimediaTypes::StreamingError error)
{
    m_pendingMetaData = CImageMetaData();
    // Clearing the name frees the busy flag, so the next capture is accepted.
    setPendingImageFileName(QString());
    emit errorOccurred(error);
}

void CRTSPVideoStreamerLogic::setPendingImageFileName(const QString& fileName)
{
    const bool wasInProgress = imageCaptureInProgress();
    m_pendingImageFileName = fileName;
    // imageCaptureInProgressChanged goes out only when imageCaptureInProgress differs across the
    // assignment.
    if (imageCaptureInProgress() != wasInProgress)
        emit imageCaptureInProgressChanged();
}

} // namespace Multimedia
} // namespace Ulx
