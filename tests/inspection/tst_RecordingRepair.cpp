#include "CGstMultimediaLibrary.h"
#include "CGstVideoSurfaceSink.h"
#include "CH264VideoRecordingPipeline.h"
#include "CRTSPVideoStreamerLogic.h"
#include "CRecordingRepair.h"
#include "gallery/CVideoThumbnailWorker.h"
#include "inspection/CRecordingRepairService.h"
#include "inspection/CVideoPlayer.h"
#include "libraries/multimedia-gstreamer/EncodedStream.h"
#include "libraries/multimedia-gstreamer/Mp4Probe.h"
#include "libraries/multimedia-gstreamer/RecordingChild.h"
#include "libraries/multimedia-gstreamer/RtspPeer.h"
#include "libraries/multimedia-gstreamer/TestVideoSurface.h"
#include "multimedia/CRTSPVideoRecorderLogic.h"
#include "surveyprojects/CProjectFolderHold.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Ulx::MultimediaTypes;
using Ulx::GStreamer::CH264VideoRecordingPipeline;
using Ulx::GStreamer::CRecordingRepair;
using Ulx::Multimedia::CRTSPVideoRecorderLogic;
using Ulx::Multimedia::CRTSPVideoStreamerLogic;

namespace {

const int Wait = 120000;
const int Fps = 30;
// Set for a child that holds the project folder it names until its input ends, as another
// running program does.
const char HolderVariable[] = "CX_TEST_PROJECT_HOLDER";

int holdProject(const QString& projectPath)
{
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    const std::unique_ptr<CProjectFolderHold> hold = CProjectFolderHold::take(projectPath, error);
    fputs(hold ? "held\n" : "refused\n", stdout);
    fflush(stdout);
    char byte = 0;
    while (fread(&byte, 1, 1, stdin) == 1) {
    }
    return hold ? 0 : 1;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// Recordings killed at a count of pictures (a child process records from the RTSP test peer and
// is killed with SIGKILL), found by the repair service in a project's folder and then opened by
// the program's player and thumbnail worker, beside the files the repair must leave alone.
class tst_RecordingRepair : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static bool waitForPlayback(CVideoPlayer& player, MultimediaTypes::PlaybackState state)
    {
        QSignalSpy spy(&player, &CVideoPlayer::stateChanged);
        QDeadlineTimer deadline(Wait);
        while (player.state() != state && !deadline.hasExpired())
            spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
        return player.state() == state;
    }

    // A recording stopped normally, from frames encoded here.
    static bool recordStopped(const QString& fileName)
    {
        EncodedStream stream;
        if (!stream.encode(45, 160, 120, Fps))
            return false;
        CH264VideoRecordingPipeline recording;
        recording.setStreamCaps(stream.caps);
        if (!recording.start(fileName))
            return false;
        for (int i = 0; i < stream.buffers.size(); ++i)
            recording.processBuffer(stream.copy(i));
        return recording.finishBlocking(30000);
    }

    // The service tells from its worker thread, possibly before a spy's wait() would begin:
    // queued to this thread, the answer is seen only inside the loop below.
    static void repair(CRecordingRepairService& service, const QString& projectsFolder)
    {
        QEventLoop loop;
        QStringList checked;
        QObject::connect(&service, &CRecordingRepairService::projectsChecked, &loop,
                         [&](const QString& folder) {
                             checked << folder;
                             loop.quit();
                         },
                         Qt::QueuedConnection);
        QTimer::singleShot(Wait, &loop, &QEventLoop::quit);
        service.repairProjectsUnder(projectsFolder);
        loop.exec();
        QCOMPARE(checked, QStringList{ projectsFolder });
    }

private slots:
    void initTestCase()
    {
        int argc = 0;
        QVERIFY(Ulx::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr));
        QVERIFY(m_dir.isValid());
    }

    void killedRecordingIsMadeWhole_data()
    {
        QTest::addColumn<int>("killAt");
        QTest::newRow("after a second") << Fps;
        QTest::newRow("after thirty seconds") << 30 * Fps;
    }

    void killedRecordingIsMadeWhole()
    {
        QFETCH(int, killAt);
        const QString projects = m_dir.filePath(QStringLiteral("projects%1").arg(killAt));
        const QString videos = projects + "/Pipe 7/Videos/";
        QVERIFY(QDir().mkpath(videos));
        RtspPeer peer({ "--width", "160", "--height", "120", "--fps", QString::number(Fps) });
        QVERIFY(peer.start());
        const QString killed = videos + "VID_0002.mp4";
        const RecordingChild::Result recording = RecordingChild::record(peer, killed, killAt);
        QVERIFY(recording.muxed >= killAt);
        QVERIFY(recording.errors.isEmpty());
        QCOMPARE(CRecordingRepair::inspect(killed), CRecordingRepair::Cut);
        const qint64 writtenMs = qint64(recording.muxed) * 1000 / Fps;

        // Beside it: a recording stopped normally, the operator's own files (one not an MP4 at
        // all, one a recording cut inside its header, which cannot be repaired).
        const QString stopped = videos + "VID_0001.mp4";
        QVERIFY(recordStopped(stopped));
        QCOMPARE(CRecordingRepair::inspect(stopped), CRecordingRepair::Whole);
        const QString notes = videos + "notes.mp4";
        QVERIFY(writeAll(notes, "the operator's notes, not a video"));
        const QString headerCut = videos + "VID_0003.mp4";
        QVERIFY(writeAll(headerCut, readAll(killed).left(600)));
        const QByteArray stoppedBytes = readAll(stopped);
        const QByteArray headerCutBytes = readAll(headerCut);

        // The same cut recording in a project another running program holds: that program may be
        // recording into it, and repairs it itself when it opens it.
        const QString heldProject = projects + "/Pipe 8";
        const QString heldCopy = heldProject + "/Videos/VID_0001.mp4";
        QVERIFY(QDir().mkpath(heldProject + "/Videos"));
        QVERIFY(QFile::copy(killed, heldCopy));
        const QByteArray heldBytes = readAll(heldCopy);
        QProcess holder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(HolderVariable), heldProject);
        holder.setProcessEnvironment(environment);
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), QStringList());
        QByteArray told;
        QTRY_VERIFY_WITH_TIMEOUT((told += holder.readAllStandardOutput()).contains('\n'), Wait);
        QCOMPARE(told, QByteArray("held\n"));

        CRecordingRepairService service;
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        repair(service, projects);
        QCOMPARE(repaired.count(), 1);
        QCOMPARE(repaired.first().at(0).toString(), QDir(videos).filePath("VID_0002.mp4"));
        QCOMPARE(readAll(heldCopy), heldBytes);
        // Once that program has ended, the next sweep repairs it.
        holder.closeWriteChannel();
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(Wait));
        QCOMPARE(holder.exitCode(), 0);
        repair(service, projects);
        QCOMPARE(repaired.count(), 2);
        QCOMPARE(repaired.last().at(0).toString(), QDir(heldProject + "/Videos").filePath("VID_0001.mp4"));
        QCOMPARE(CRecordingRepair::inspect(heldCopy), CRecordingRepair::Whole);
        QCOMPARE(CRecordingRepair::inspect(killed), CRecordingRepair::Whole);
        QCOMPARE(readAll(stopped), stoppedBytes);
        QCOMPARE(readAll(notes), QByteArray("the operator's notes, not a video"));
        QCOMPARE(readAll(headerCut), headerCutBytes);
        QCOMPARE(QDir(videos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({ "notes.mp4", "VID_0001.mp4", "VID_0002.mp4", "VID_0003.mp4" }));

        // Its true length, every picture up to within the last fragment of the cut.
        const Mp4Probe probe = Mp4Probe::inspect(killed);
        QVERIFY(probe.discovered);
        QVERIFY2(qAbs(probe.durationMs - writtenMs) <= 1000,
                 qPrintable(QStringLiteral("%1 ms for %2 pictures").arg(probe.durationMs).arg(recording.muxed)));
        QVERIFY(probe.decodedFrames >= recording.muxed - Fps && probe.decodedFrames <= recording.muxed);

        // The player shows that length and plays on from its middle.
        CVideoPlayer player;
        TestVideoSurface surface;
        player.surfaceSink()->setVideoSurface(&surface);
        player.setSourceUrl(QUrl::fromLocalFile(killed));
        player.pause();
        QVERIFY(waitForPlayback(player, MultimediaTypes::PlaybackPaused));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(player.duration() - writtenMs) <= 1000, Wait);
        const qlonglong middle = player.duration() / 2;
        QSignalSpy positions(&player, &CVideoPlayer::positionChanged);
        player.seek(middle);
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), Wait);
        const qlonglong shown = positions.first().at(0).toLongLong();
        QVERIFY2(shown >= middle - 50 && shown <= player.duration() + 50,
                 qPrintable(QStringLiteral("%1 ms after a seek to %2 ms").arg(shown).arg(middle)));
        player.stop();
        QVERIFY(waitForPlayback(player, MultimediaTypes::PlaybackStopped));

        // And the gallery's thumbnail worker makes its thumbnail.
        CVideoThumbnailWorker thumbnails(640, 360);
        thumbnails.init();
        QSignalSpy ready(&thumbnails, &CVideoThumbnailWorker::thumbnailReady);
        thumbnails.generateThumbnail(QUrl::fromLocalFile(killed).toString());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first().at(1).value<QImage>().size(), QSize(160, 120));

        // Once whole, a file is not repaired again.
        const QByteArray repairedBytes = readAll(killed);
        repair(service, projects);
        QCOMPARE(repaired.count(), 2);
        QCOMPARE(readAll(killed), repairedBytes);
    }

    // A file being recorded has no closing index yet: the repair leaves it to its recording,
    // which ends it whole with every picture. Paused meanwhile, so that the file stays as it is
    // while the repair looks at it.
    void fileBeingRecordedIsLeftAlone()
    {
        const QString projects = m_dir.filePath("recordingnow");
        const QString videos = projects + "/Pipe 9/Videos/";
        QVERIFY(QDir().mkpath(videos));
        RtspPeer peer({ "--width", "160", "--height", "120", "--fps", QString::number(Fps) });
        QVERIFY(peer.start());
        CRTSPVideoStreamerLogic streamer;
        streamer.setStreamUrl(peer.url("/stream"));
        streamer.setStreamCaps("video/x-h264, stream-format=(string)byte-stream, alignment=(string)nal");
        streamer.setRtspOverTcp(true);
        streamer.start();
        QTRY_COMPARE_WITH_TIMEOUT(streamer.state(), MultimediaTypes::StreamingRunning, Wait);
        CRTSPVideoRecorderLogic recorder(&streamer);
        const QString fileName = videos + "VID_0001.mp4";
        recorder.setFileName(fileName);
        recorder.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), MultimediaTypes::RecordingRunning, Wait);
        // Fragments are in the file, its closing index is not.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingPipeline()->pushedBufferCount() >= quint64(2 * Fps), Wait);
        QTRY_COMPARE_WITH_TIMEOUT(CRecordingRepair::inspect(fileName), CRecordingRepair::Cut, Wait);
        recorder.pause();

        CRecordingRepairService service;
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        repair(service, projects);
        QCOMPARE(repaired.count(), 0);

        const quint64 beforeResume = recorder.recordingPipeline()->pushedBufferCount();
        recorder.resume();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingPipeline()->pushedBufferCount() >= beforeResume + Fps, Wait);
        recorder.stop();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), MultimediaTypes::RecordingStopped, Wait);
        QCOMPARE(CRecordingRepair::inspect(fileName), CRecordingRepair::Whole);
        const Mp4Probe probe = Mp4Probe::inspect(fileName);
        QCOMPARE(probe.decodedFrames, int(recorder.recordingPipeline()->pushedBufferCount()));
    }
};

int main(int argc, char* argv[])
{
    const QByteArray held = qgetenv(HolderVariable);
    if (!held.isEmpty())
        return holdProject(QString::fromLocal8Bit(held));
    QGuiApplication app(argc, argv);
    if (RecordingChild::isChild(argc, argv))
        return RecordingChild::run(argv);
    tst_RecordingRepair test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_RecordingRepair.moc"
