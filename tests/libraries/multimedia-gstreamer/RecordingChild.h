// A recording in a process of its own, for the endings the program does not see: the test runs
// its own executable as the child (RecordingChild::isChild/run in main), which records the
// given stream into the file and tells on standard output every picture that reached the muxer
// ("MUXED n"), every error told ("ERROR code") and the end of the recording ("STOPPED
// bus-errors"). A file size limit stands for a drive that fills: writes past it fail with EFBIG.
// The parent (record) reads that report and kills the child (SIGKILL) on a count of pictures.
// Header only.
#pragma once

#include "CGstMultimediaLibrary.h"
#include "CH264VideoRecordingPipeline.h"
#include "CRTSPVideoStreamerLogic.h"
#include "RtspPeer.h"
#include "multimedia/CRTSPVideoRecorderLogic.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <atomic>
#include <cstdio>

#include <signal.h>
#include <sys/resource.h>

namespace RecordingChild {

inline const char* childFlag()
{
    return "--record-child";
}

inline bool isChild(int argc, char* argv[])
{
    return argc == 5 && qstrcmp(argv[1], childFlag()) == 0;
}

// The child: argv holds the flag, the stream URL, the file and the file size limit (0: none).
inline int run(char* argv[])
{
    using Ulx::MultimediaTypes;
    using Ulx::GStreamer::CH264VideoRecordingPipeline;
    using Ulx::Multimedia::CRTSPVideoRecorderLogic;
    using Ulx::Multimedia::CRTSPVideoStreamerLogic;
    const QString url = QString::fromLocal8Bit(argv[2]);
    const QString fileName = QString::fromLocal8Bit(argv[3]);
    const qint64 fileSizeLimit = QByteArray(argv[4]).toLongLong();
    if (fileSizeLimit > 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { rlim_t(fileSizeLimit), rlim_t(fileSizeLimit) };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 6;
    }
    int argc = 0;
    if (!Ulx::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr))
        return 7;
    CRTSPVideoStreamerLogic streamer;
    CRTSPVideoRecorderLogic recorder(&streamer);
    static std::atomic<int> muxed { 0 };
    int busErrors = 0;
    QObject::connect(&recorder, &CRTSPVideoRecorderLogic::errorOccurred, [](MultimediaTypes::RecordingError error) {
        std::printf("ERROR %d\n", int(error));
        std::fflush(stdout);
    });
    QObject::connect(&recorder, &CRTSPVideoRecorderLogic::stateChanged, [&] {
        if (recorder.state() == MultimediaTypes::RecordingStopped) {
            std::printf("STOPPED %d\n", busErrors);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
    QObject::connect(&streamer, &CRTSPVideoStreamerLogic::stateChanged, [&] {
        if (streamer.state() != MultimediaTypes::StreamingRunning || recorder.recordingPipeline())
            return;
        recorder.setFileName(fileName);
        recorder.start();
        CH264VideoRecordingPipeline* pipeline = recorder.recordingPipeline();
        QObject::connect(pipeline, &CH264VideoRecordingPipeline::pipelineErrorOccurred, [&] { ++busErrors; });
        GstElement* muxer = gst_bin_get_by_name(GST_BIN(pipeline->pipelineElement()), "muxer0");
        // Made when the parser was linked to it.
        GstPad* pad = gst_element_get_static_pad(muxer, "video_0");
        gst_object_unref(muxer);
        if (!pad)
            return;
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, +[](GstPad*, GstPadProbeInfo*, gpointer) {
            std::printf("MUXED %d\n", ++muxed);
            std::fflush(stdout);
            return GST_PAD_PROBE_OK;
        }, nullptr, nullptr);
        gst_object_unref(pad);
    });
    streamer.setStreamUrl(url);
    streamer.setStreamCaps("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
    streamer.setRtspOverTcp(true);
    streamer.start();
    return QCoreApplication::exec();
}

struct Result
{
    int muxed = 0;
    QList<int> errors;
    int busErrors = -1;
};

// The parent: runs the child on the peer's stream and reads its report until it stops, or until
// killAt pictures reached its muxer, when it is killed on the spot. waitMs bounds the wait for
// the child's report.
inline Result record(RtspPeer& peer, const QString& fileName, int killAt, qint64 fileSizeLimit = 0,
                     int waitMs = 120000)
{
    Result result;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                { QString::fromLatin1(childFlag()), peer.url("/stream"), fileName, QString::number(fileSizeLimit) });
    QDeadlineTimer deadline(waitMs);
    while (child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (!child.canReadLine() && !child.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        while (child.canReadLine()) {
            const QList<QByteArray> words = child.readLine().trimmed().split(' ');
            if (words.size() != 2)
                continue;
            if (words.at(0) == "MUXED")
                result.muxed = words.at(1).toInt();
            else if (words.at(0) == "ERROR")
                result.errors << words.at(1).toInt();
            else if (words.at(0) == "STOPPED")
                result.busErrors = words.at(1).toInt();
        }
        if (killAt > 0 && result.muxed >= killAt) {
            child.kill();
            break;
        }
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(10000);
    }
    return result;
}

} // namespace RecordingChild
