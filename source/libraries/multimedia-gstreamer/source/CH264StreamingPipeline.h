#pragma once

#include "CAbstractPipeline.h"
#include "CRtspConnectionWatch.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <gst/rtsp/gstrtspmessage.h>


namespace Ulx {
namespace GStreamer {

class CGstVideoSurfaceSink;
class CGstBufferDistributionSink;

// The live-video pipeline: RTSP H.264 in, split by a tee into a decode branch for the video
// surface sink and a parse branch for the buffer distribution sink. Parameters are set before
// the first start; the elements are built then. The sink objects are not owned.
// State changes run in order on a worker thread of the object's own: the RTSP source joins its
// task on the way down, which waits for the peer. A change to NULL that has not ended within
// StopGraceMs cuts the source's connection to the peer, which ends any reading. The camera's RTSP
// messages are bounded by a CRtspConnectionWatch from each start to the end of its stop, and a
// body announced longer than the limit by the connection itself, at its head
// (RtspContentLengthLimit): a fast camera's long message is never read at the watch's pace.
// What the streaming threads and the state worker use lives apart from the object (Live), so
// that a stop GStreamer never ends holds the object's owner for no longer than the bound: the
// destructor then leaves it to them.
class CH264StreamingPipeline : public CAbstractPipeline
{
    Q_OBJECT

public:
    // A picture (access unit) larger than this is taken for a peer that never ends one: the
    // depayloader would keep every fragment of it.
    static constexpr qint64 DefaultUnitLimitBytes = 16 * 1024 * 1024;
    static constexpr int StopGraceMs = 2000;
    // One RTSP message of the camera's (head and body), before the first picture and after it.
    // Past it the connection is cut and the stream ends in an error (GST_STREAM_ERROR_DEMUX).
    static constexpr qint64 DefaultAnswerLimitBytes = 8 * 1024 * 1024;
    static constexpr qint64 AnswerAllowanceBytes = CRtspConnectionWatch::AllowanceBytes;

    explicit CH264StreamingPipeline(QObject* parent = nullptr);
    ~CH264StreamingPipeline() override;

    void setLocation(const QString& location);
    QString location() const { return m_location; }
    void setStreamCaps(const QByteArray& caps) { m_streamCaps = caps; }
    void setLatency(uint milliseconds) { m_latency = milliseconds; }
    void setPreferSoftwareDecoding(bool prefer) { m_preferSoftwareDecoding = prefer; }
    void setRtspOverTcp(bool tcpOnly) { m_rtspOverTcp = tcpOnly; }
    void setStopStreamOnPause(bool stop) { m_stopStreamOnPause = stop; }
    void setVideoOutputSink(CGstVideoSurfaceSink* sink) { m_videoOutputSink = sink; }
    void setRecordingSink(CGstBufferDistributionSink* sink) { m_recordingSink = sink; }

    void setUnitLimitBytes(qint64 bytes) { m_unitLimitBytes = bytes; }
    // Takes effect at once on a running stream too.
    void setAnswerLimitBytes(qint64 bytes);
    bool isBuilt() const { return m_built; }
    // Whether a state change is still being carried out.
    bool isChangingState() const;

    bool start();
    bool stop();
    bool pause();
    bool resume();

protected:
    void notifyErrorOccurred(uint errorDomain, int errorCode, QString errorMessage) override;
    void notifyEndOfStream() override;
    bool prepareStateChange(GstState target) override;
    bool changeState(GstState target) override;
    void timerEvent(QTimerEvent* event) override;
    void inspectMessage(GstMessage* message) override;

private:
    struct Live;

    void build();
    void release();
    void forgetSinkElements();
    // messageBytes < 0: a body announced longer, refused at its head.
    void onMessageLimitExceeded(qint64 messageBytes, qint64 allowedBytes);

    static GstPadProbeReturn onDepayloaderInput(GstPad* pad, GstPadProbeInfo* info, gpointer userData);
    static GstPadProbeReturn onDepayloaderOutput(GstPad* pad, GstPadProbeInfo* info, gpointer userData);
    static void onSourcePadAdded(GstElement* source, GstPad* pad, gpointer userData);
    static gboolean onBeforeSend(GstElement* source, GstRTSPMessage* message, gpointer userData);
    static void onHandleRequest(GstElement* source, GstRTSPMessage* request, GstRTSPMessage* response,
                                gpointer userData);
    static void onNewManager(GstElement* source, GstElement* manager, gpointer userData);
    static void onManagerPadAdded(GstElement* manager, GstPad* pad, gpointer userData);
    static void onManagerPadLinked(GstPad* pad, GstPad* peer, gpointer userData);
    static GstPadProbeReturn onInterleavedData(GstPad* pad, GstPadProbeInfo* info, gpointer userData);
    static void onDecoderPadAdded(GstElement* decoder, GstPad* pad, gpointer userData);
    static GValueArray* onAutoplugSort(GstElement* bin, GstPad* pad, GstCaps* caps, GValueArray* factories,
                                       gpointer userData);

    QString m_location;
    // The camera's end of the RTSP connection, as the location names it.
    quint16 m_peerPort = 0;
    QList<QHostAddress> m_peerAddresses;
    QByteArray m_streamCaps;
    uint m_latency = 0;
    bool m_preferSoftwareDecoding = false;
    bool m_rtspOverTcp = false;
    bool m_stopStreamOnPause = false;
    CGstVideoSurfaceSink* m_videoOutputSink = nullptr;
    CGstBufferDistributionSink* m_recordingSink = nullptr;

    GstElement* m_rtspSource = nullptr;
    GstElement* m_depayloader = nullptr;
    GstElement* m_tee = nullptr;
    GstElement* m_decodeQueue = nullptr;
    GstElement* m_decoder = nullptr;
    GstElement* m_videoConvert = nullptr;
    GstElement* m_videoOutputAppSink = nullptr;
    GstElement* m_recordingQueue = nullptr;
    GstElement* m_recordingParser = nullptr;
    GstElement* m_recordingAppSink = nullptr;
    bool m_built = false;

    qint64 m_unitLimitBytes = DefaultUnitLimitBytes;
    qint64 m_answerLimitBytes = DefaultAnswerLimitBytes;
    // Created with the elements; left to the streaming threads and the state worker when a stop
    // outlasts the bound (see release()).
    Live* m_live = nullptr;
    QThreadPool* m_stateWorker = nullptr;
    bool m_answerLimitReported = false;
    GstState m_requestedState = GST_STATE_NULL;
    QBasicTimer m_stopGraceTimer;
    // From a stop's cut until the next start: the source's read error that follows is the
    // cut's own, not the camera's.
    bool m_stopCutConnections = false;
};

} // namespace GStreamer
} // namespace Ulx
