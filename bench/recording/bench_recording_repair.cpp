// What repairing a killed recording costs, beside a bare gst-launch of the same copy: a child
// records 1080p at 30 fps through the program's recorder as fast as the disk takes it and is
// killed (SIGKILL) once every fragment but the last is on the disk; then the program's repair
// and "gst-launch-1.0 filesrc ! qtdemux ! h264parse ! mp4mux ! filesink" copy that file in turn,
// each in a child of its own: wall time, peak memory (the child's maxrss) and the disk taken at
// the most (the drive's free space, sampled). The repair's time includes its two waits for the
// file to stay unchanged. Build it optimised (CMAKE_BUILD_TYPE=Release).
//
//   bench_recording_repair [minutes] [rounds] [folder]   default 2 minutes, 3 rounds, a temporary folder
//   bench_recording_repair --record FILE MINUTES         internal: record, then die by SIGKILL
//   bench_recording_repair --repair FILE                 internal: repair FILE
#include "CGstMultimediaLibrary.h"
#include "CH264VideoRecordingPipeline.h"
#include "CRecordingRepair.h"
#include "RecordingMark.h"
#include "support/BenchFigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

using Ulx::GStreamer::CH264VideoRecordingPipeline;
using Ulx::GStreamer::CRecordingRepair;
namespace RecordingMark = Ulx::GStreamer::RecordingMark;

namespace {

const int Fps = 30;
// Two seconds of a noisy picture at about a camera's bit rate, repeated for the whole length.
const int ClipFrames = 2 * Fps;

int record(const QString& fileName, int minutes)
{
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc num-buffers=60 pattern=snow ! video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 "
        "! x264enc speed-preset=ultrafast bframes=0 key-int-max=30 bitrate=6000 ! h264parse config-interval=-1 "
        "! video/x-h264,stream-format=byte-stream,alignment=au ! appsink name=sink sync=false",
        nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    QVector<GstBuffer*> clip;
    QByteArray caps;
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 60 * GST_SECOND)) {
        if (caps.isEmpty()) {
            gchar* text = gst_caps_to_string(gst_sample_get_caps(sample));
            caps = QByteArray(text);
            g_free(text);
        }
        clip.append(gst_buffer_ref(gst_sample_get_buffer(sample)));
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    if (clip.size() != ClipFrames)
        return 2;

    CH264VideoRecordingPipeline recording;
    recording.setStreamCaps(caps);
    if (!recording.start(fileName))
        return 3;
    const quint64 total = quint64(minutes) * 60 * Fps;
    const GstClockTime clipLength = GstClockTime(ClipFrames) * GST_SECOND / Fps;
    for (quint64 i = 0; i < total; ++i) {
        // As fast as the recorder takes them, within its backlog.
        while (recording.backlogBytes() > 8 * 1024 * 1024)
            QThread::usleep(500);
        GstBuffer* buffer = gst_buffer_copy(clip.at(int(i % ClipFrames)));
        const GstClockTime offset = (i / ClipFrames) * clipLength;
        GST_BUFFER_PTS(buffer) += offset;
        GST_BUFFER_DTS(buffer) += offset;
        recording.processBuffer(buffer);
    }
    // Every fragment but the one being gathered is in the file: its size stays put.
    for (qint64 size = -1; size != QFileInfo(fileName).size();) {
        size = QFileInfo(fileName).size();
        QThread::msleep(1000);
    }
    std::fprintf(stdout, "%llu pictures handed to the recorder\n", static_cast<unsigned long long>(total));
    std::fflush(stdout);
    std::raise(SIGKILL);
    return 4;
}

struct Figures
{
    double seconds = -1;
    double peakMiB = -1;
    double diskMiB = -1;
    bool ok = false;
};

qint64 freeBytes(const QString& folder)
{
    struct statvfs info = {};
    return ::statvfs(QFile::encodeName(folder).constData(), &info) == 0 ? qint64(info.f_bavail) * qint64(info.f_frsize)
                                                                         : -1;
}

// A child to its end, with the drive's free space sampled meanwhile.
Figures measure(const QList<QByteArray>& arguments, const QString& folder)
{
    const qint64 before = freeBytes(folder);
    std::atomic<bool> done{false};
    std::atomic<qint64> least{before};
    std::thread sampler([&] {
        while (!done) {
            least = std::min(least.load(), freeBytes(folder));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const ChildRun run = runChild(arguments);
    done = true;
    sampler.join();
    Figures figures;
    figures.ok = run.ok;
    figures.seconds = run.seconds;
    figures.peakMiB = run.usage.ru_maxrss / 1024.0;
    figures.diskMiB = (before - std::min(least.load(), freeBytes(folder))) / 1048576.0;
    return figures;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    int gstArgc = 0;
    if (!Ulx::GStreamer::CGstMultimediaLibrary::initialize(&gstArgc, nullptr))
        return 1;
    const QStringList arguments = application.arguments();
    if (arguments.value(1) == QLatin1String("--record"))
        return record(arguments.value(2), arguments.value(3).toInt());
    if (arguments.value(1) == QLatin1String("--repair"))
        return CRecordingRepair().run(arguments.value(2)) == CRecordingRepair::Repaired ? 0 : 1;

    const int minutes = qMax(1, arguments.value(1, QStringLiteral("2")).toInt());
    const int rounds = qMax(1, arguments.value(2, QStringLiteral("3")).toInt());
    QTemporaryDir temporary(arguments.size() > 3 ? arguments.at(3) + QStringLiteral("/repair-XXXXXX")
                                                 : QDir::tempPath() + QStringLiteral("/repair-XXXXXX"));
    const QString gstLaunch = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (!temporary.isValid() || gstLaunch.isEmpty()) {
        std::fprintf(stderr, "needs a folder and gst-launch-1.0\n");
        return 1;
    }
    const QString cut = temporary.filePath(QStringLiteral("cut/VID_0001.mp4"));
    QDir().mkpath(QFileInfo(cut).path());
    QElapsedTimer recording;
    recording.start();
    const ChildRun recorder = runChild({ QFile::encodeName(application.applicationFilePath()), "--record",
                                         QFile::encodeName(cut), QByteArray::number(minutes) });
    const qint64 written = CRecordingRepair::writtenPictures(cut);
    std::printf("recorded %d min of 1080p in %.1f s, killed; %.1f MiB, %lld pictures in its fragments, %s\n", minutes,
                recording.nsecsElapsed() / 1e9, QFileInfo(cut).size() / 1048576.0, static_cast<long long>(written),
                recorder.ok || !RecordingMark::read(cut).valid ? "NOT AS A KILL LEAVES IT" : "its mark left");
    if (CRecordingRepair::inspect(cut) != CRecordingRepair::Cut)
        return 1;

    QVector<double> ourTime, ourPeak, ourDisk, bareTime, barePeak, bareDisk;
    for (int round = 0; round < rounds; ++round) {
        // The program's repair, on a second name of the cut file (the copy replaces that name).
        const QString folder = temporary.filePath(QStringLiteral("round%1").arg(round));
        const QString target = folder + QStringLiteral("/VID_0001.mp4");
        QDir().mkpath(folder);
        if (::link(QFile::encodeName(cut).constData(), QFile::encodeName(target).constData()) != 0)
            return 1;
        QFile::copy(RecordingMark::markPath(cut), RecordingMark::markPath(target));
        const Figures ours = measure({ QFile::encodeName(application.applicationFilePath()), "--repair",
                                       QFile::encodeName(target) }, folder);
        const bool whole = CRecordingRepair::inspect(target) == CRecordingRepair::Whole;
        const Figures bare = measure({ QFile::encodeName(gstLaunch), "-q", "filesrc", "location=" + QFile::encodeName(cut),
                                       "!", "qtdemux", "!", "h264parse", "!", "mp4mux", "!", "filesink",
                                       "location=" + QFile::encodeName(folder + QStringLiteral("/bare.mp4")) }, folder);
        std::printf("round %d: repair %.2f s %.1f MiB peak %.0f MiB disk%s | gst-launch %.2f s %.1f MiB peak %.0f MiB disk%s\n",
                    round + 1, ours.seconds, ours.peakMiB, ours.diskMiB, ours.ok && whole ? "" : " (FAILED)",
                    bare.seconds, bare.peakMiB, bare.diskMiB, bare.ok ? "" : " (FAILED)");
        std::fflush(stdout);
        ourTime << ours.seconds;
        ourPeak << ours.peakMiB;
        ourDisk << ours.diskMiB;
        bareTime << bare.seconds;
        barePeak << bare.peakMiB;
        bareDisk << bare.diskMiB;
        QDir(folder).removeRecursively();
    }
    std::printf("median of %d: time %.2f s vs %.2f s (%.2fx), peak memory %.1f MiB vs %.1f MiB (%.2fx), "
                "disk %.0f MiB vs %.0f MiB (%.2fx)\n",
                rounds, median(ourTime), median(bareTime), median(ourTime) / median(bareTime), median(ourPeak),
                median(barePeak), median(ourPeak) / median(barePeak), median(ourDisk), median(bareDisk),
                median(ourDisk) / median(bareDisk));
    return 0;
}
