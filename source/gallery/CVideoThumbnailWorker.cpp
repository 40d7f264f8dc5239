/*
 * Makes one still image from a video file with GStreamer and reports it through signals. init()
 * builds a pipeline once: a playbin that decodes only video, whose video sink is an appsink that
 * takes RGB frames. For each file, generateThumbnail() sets the playbin's URI and pre-rolls the
 * pipeline to PAUSED. It then seeks to FramePositionNs and pulls the pre-rolled sample. It turns
 * that sample into a QImage no larger than the bounds given to the constructor, and puts the
 * pipeline back to NULL before the next file. cancel() may be called from another thread and only
 * stops grabs that have not started.
 */
#include "gallery/CVideoThumbnailWorker.h"

#include "CLogger.h"

#include <QUrl>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

using Tovrin::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("CulvertixApplication");

// playbin's "flags": decode the video only, so no audio device is opened.
constexpr guint PlayFlagVideo = 0x1;

// Copies an RGB frame row by row: GStreamer pads each row to its stride (a multiple of 4),
// which differs from width * 3 whenever the width is not a multiple of 4.
QImage imageFromSample(GstSample* sample)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    // Only an RGB frame is taken, the format the appsink's caps ask for; a sample without caps or
    // buffer, or in another format, gives a null image.
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)
        || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_RGB)
        return QImage();
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return QImage();
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    // Row y starts y * stride bytes into the plane. For a width of 5 that is a stride of 16, while
    // only 15 bytes of the row are pixels.
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const auto* pixels = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    // The QImage is null when it cannot be made (for a zero width or height, say); then nothing is
    // copied and the null image is returned.
    QImage image(width, height, QImage::Format_RGB888);
    if (!image.isNull()) {
        for (int y = 0; y < height; ++y)
            memcpy(image.scanLine(y), pixels + static_cast<qsizetype>(y) * stride, static_cast<size_t>(width) * 3);
    }
    // The frame is unmapped whether or not rows were copied, so the buffer's mapping never
    // outlives this call.
    gst_video_frame_unmap(&frame);
    return image;
}

} // namespace

// Only the bounds are stored; there is no pipeline until init() builds one, and until then
// generateThumbnail() reports failure for every file.
CVideoThumbnailWorker::CVideoThumbnailWorker(int maxWidth, int maxHeight, QObject* parent)
    : QObject(parent)
    , m_maxWidth(maxWidth)
    , m_maxHeight(maxHeight)
{
}

CVideoThumbnailWorker::~CVideoThumbnailWorker()
{
    releasePipeline();
}

// A relaxed flag suffices because it is only read before a grab begins; a grab already running
// still ends with its own signal.
void CVideoThumbnailWorker::cancel()
{
    m_cancelled.storeRelaxed(1);
}

bool CVideoThumbnailWorker::isCancelled() const
{
    return m_cancelled.loadRelaxed() != 0;
}

void CVideoThumbnailWorker::init()
{
    // Calling init() again after it succeeded does nothing.
    if (m_pipeline)
        return;
    if (!gst_is_initialized()) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("Video thumbnails unavailable: GStreamer is not initialised."));
        return;
    }
    // pipeline ( playbin video-sink=appsink0 caps=video/x-raw,format=RGB )
    m_pipeline = gst_pipeline_new("pipeline");
    m_playbin = gst_element_factory_make("playbin", nullptr);
    m_appSink = gst_element_factory_make("appsink", "appsink0");
    if (!m_pipeline || !m_playbin || !m_appSink) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                            QStringLiteral("Video thumbnails unavailable: playbin or appsink missing."));
        // On a partial failure each element that was made is unreferenced and all three pointers
        // are cleared, so m_pipeline stays the one test of readiness.
        if (m_pipeline)
            gst_object_unref(m_pipeline);
        if (m_playbin)
            gst_object_unref(m_playbin);
        if (m_appSink)
            gst_object_unref(m_appSink);
        m_pipeline = m_playbin = m_appSink = nullptr;
        return;
    }
    // The bin takes the floating references; hold our own so that releasePipeline is uniform.
    gst_object_ref_sink(m_playbin);
    // The appsink is not added to the bin here; playbin takes it as its video sink at the next
    // line.
    gst_object_ref_sink(m_appSink);
    gst_bin_add(GST_BIN(m_pipeline), m_playbin);
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGB", nullptr);
    // sync is off, so the sink hands a frame over as soon as it is decoded instead of waiting for
    // its time on the clock.
    g_object_set(m_appSink, "caps", caps, "sync", FALSE, nullptr);
    gst_caps_unref(caps);
    g_object_set(m_playbin, "video-sink", m_appSink, "flags", PlayFlagVideo, nullptr);
}

void CVideoThumbnailWorker::releasePipeline()
{
    if (!m_pipeline)
        return;
    // The pipeline goes to NULL before the references are dropped, so its elements let go of the
    // file and decoder resources first.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_appSink);
    gst_object_unref(m_playbin);
    gst_object_unref(m_pipeline);
    m_pipeline = m_playbin = m_appSink = nullptr;
}

QImage CVideoThumbnailWorker::grabFrame(const QString& fileUrl)
{
    // The URL is fully encoded for playbin, so a space in a path reaches it as %20.
    const QByteArray uri = QUrl(fileUrl).toEncoded(QUrl::FullyEncoded);
    // The URI is set while the pipeline is in NULL, where generateThumbnail() leaves it after each
    // file.
    g_object_set(m_playbin, "uri", uri.constData(), nullptr);

    // NO_PREROLL means a live source that gives no frame in PAUSED, so no sample could be pulled
    // from it.
    const GstStateChangeReturn change = gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_FAILURE || change == GST_STATE_CHANGE_NO_PREROLL)
        return QImage();
    // Waits up to PrerollTimeoutNs for PAUSED; a change still pending when the time is up counts
    // as failure.
    if (gst_element_get_state(m_pipeline, nullptr, nullptr, PrerollTimeoutNs) != GST_STATE_CHANGE_SUCCESS)
        return QImage();
    // KEY_UNIT lands on the key frame nearest FramePositionNs, so no frames between key frames are
    // decoded; a stream that cannot seek gives a null image.
    if (!gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                 FramePositionNs))
        return QImage();
    // A flushing seek pre-rolls again; the sample waits at most as long as the first pre-roll.
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(m_appSink), PrerollTimeoutNs);
    if (!sample)
        return QImage();
    QImage image = imageFromSample(sample);
    gst_sample_unref(sample);
    // The image is only ever shrunk, never enlarged. With bounds of 320 x 240, a 1920 x 1080 frame
    // becomes 320 x 180, and a 200 x 100 frame stays as it is.
    if (!image.isNull() && (image.width() > m_maxWidth || image.height() > m_maxHeight))
        image = image.scaled(m_maxWidth, m_maxHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    return image;
}

void CVideoThumbnailWorker::generateThumbnail(QString fileUrl)
{
    // There is no pipeline when init() was not called or failed; in both cases, and after
    // cancel(), the file is reported as failed at once.
    if (!m_pipeline || isCancelled()) {
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    const QImage image = grabFrame(fileUrl);
    // Back to NULL whatever the outcome, so the file is let go and the next URI can be set.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (image.isNull()) {
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, QStringLiteral("No thumbnail for video"),
                            {CLogger::quoted(fileUrl)});
        emit thumbnailCreationFailed(fileUrl);
        return;
    }
    emit thumbnailReady(fileUrl, image);
}
