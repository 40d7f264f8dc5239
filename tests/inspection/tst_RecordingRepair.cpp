#include "CGstMultimediaLibrary.h"
#include "CGstVideoSurfaceSink.h"
#include "CH264VideoRecordingPipeline.h"
#include "CRTSPVideoStreamerLogic.h"
#include "CRecordingRepair.h"
#include "RecordingMark.h"
#include "gallery/CVideoThumbnailWorker.h"
#include "inspection/CRecordingRepairService.h"
#include "inspection/CVideoPlayer.h"
#include "libraries/multimedia-gstreamer/EncodedStream.h"
#include "libraries/multimedia-gstreamer/Mp4Probe.h"
#include "libraries/multimedia-gstreamer/RecordingChild.h"
#include "libraries/multimedia-gstreamer/RecordingFiles.h"
#include "libraries/multimedia-gstreamer/RtspPeer.h"
#include "libraries/multimedia-gstreamer/TestVideoSurface.h"
#include "multimedia/CRTSPVideoRecorderLogic.h"
#include "surveyprojects/CProjectFolderHold.h"

#include <CLogger.h>

#include <QCryptographicHash>
#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <thread>

using Ulx::MultimediaTypes;
using Ulx::GStreamer::CH264VideoRecordingPipeline;
using Ulx::GStreamer::CRecordingRepair;
namespace RecordingMark = Ulx::GStreamer::RecordingMark;
using Ulx::Multimedia::CRTSPVideoRecorderLogic;
using Ulx::Multimedia::CRTSPVideoStreamerLogic;

using namespace RecordingFiles;

namespace {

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

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray box(const char* type, const QByteArray& payload)
{
    return bigEndian(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// The program's log lines, as its debug output carries them.
QMutex loggedMutex;
QStringList logged;
QtMessageHandler passOn = nullptr;

void keepLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker locker(&loggedMutex);
        logged << message;
    }
    if (passOn)
        passOn(type, context, message);
}

// The first line that holds text and, when given, also.
int loggedIndex(const QString& text, const QString& also = QString())
{
    QMutexLocker locker(&loggedMutex);
    for (int i = 0; i < logged.size(); ++i)
        if (logged.at(i).contains(text) && logged.at(i).contains(also))
            return i;
    return -1;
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

    // The service tells from its worker thread, possibly before a spy's wait() would begin:
    // queued to this thread, the answer is seen only inside the loop below. The project is held
    // as the project worker holds an open project, unless another program holds it.
    static void repair(CRecordingRepairService& service, const QString& projectPath)
    {
        ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
        const std::unique_ptr<CProjectFolderHold> hold = CProjectFolderHold::take(projectPath, error);
        QEventLoop loop;
        QStringList checked;
        QObject::connect(&service, &CRecordingRepairService::projectsChecked, &loop,
                         [&](const QString& folder) {
                             checked << folder;
                             loop.quit();
                         },
                         Qt::QueuedConnection);
        QTimer::singleShot(Wait, &loop, &QEventLoop::quit);
        service.repairProject(projectPath);
        loop.exec();
        QCOMPARE(checked, QStringList{ projectPath });
    }

private slots:
    void initTestCase()
    {
        passOn = qInstallMessageHandler(keepLogLine);
        Tovrin::Logging::CLogger::setPrintToConsole(true);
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
        QVERIFY(RecordingMark::read(killed).valid);
        const qint64 writtenMs = qint64(recording.muxed) * 1000 / Fps;
        // What a repair keeps: the header's creation time and the file's date.
        const QByteArray header = readAll(killed).left(4096);
        const QByteArray creationTime = header.mid(header.indexOf("mvhd") + 8, 8);
        {
            QFile file(killed);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime));
        }

        // Beside it: a recording stopped normally (its mark gone with its stop), the operator's
        // own files (one not an MP4 at all, one a recording cut inside its header), and the same
        // cut recording without its mark (brought from another tablet, say): none is ours to
        // repair.
        const QString stopped = videos + "VID_0001.mp4";
        QVERIFY(recordStopped(stopped));
        QCOMPARE(CRecordingRepair::inspect(stopped), CRecordingRepair::Whole);
        QVERIFY(!QFile::exists(RecordingMark::markPath(stopped)));
        const QString notes = videos + "notes.mp4";
        QVERIFY(writeAll(notes, "the operator's notes, not a video"));
        const QString headerCut = videos + "VID_0003.mp4";
        QVERIFY(writeAll(headerCut, readAll(killed).left(600)));
        const QString unmarked = videos + "CAM0001.MP4";
        QVERIFY(QFile::copy(killed, unmarked));
        const QStringList others = { stopped, notes, headerCut, unmarked };
        QStringList othersBefore;
        for (const QString& other : others)
            othersBefore << fileState(other);

        // The same cut recording in a project another running program holds: that program may be
        // recording into it, and repairs it itself when it opens it.
        const QString heldProject = projects + "/Pipe 8";
        const QString heldCopy = heldProject + "/Videos/VID_0002.mp4";
        QVERIFY(QDir().mkpath(heldProject + "/Videos"));
        QVERIFY(QFile::copy(killed, heldCopy));
        QVERIFY(QFile::copy(RecordingMark::markPath(killed), RecordingMark::markPath(heldCopy)));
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
        service.setQuietTime(100);
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        repair(service, projects + "/Pipe 7");
        repair(service, heldProject);
        QCOMPARE(repaired.count(), 1);
        QCOMPARE(repaired.first().at(0).toString(), QDir(videos).filePath("VID_0002.mp4"));
        QCOMPARE(readAll(heldCopy), heldBytes);
        // Once that program has ended, the next open repairs it.
        holder.closeWriteChannel();
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(Wait));
        QCOMPARE(holder.exitCode(), 0);
        repair(service, heldProject);
        QCOMPARE(repaired.count(), 2);
        QCOMPARE(repaired.last().at(0).toString(), QDir(heldProject + "/Videos").filePath("VID_0002.mp4"));
        QCOMPARE(CRecordingRepair::inspect(heldCopy), CRecordingRepair::Whole);
        QCOMPARE(CRecordingRepair::inspect(killed), CRecordingRepair::Whole);
        QStringList othersAfter;
        for (const QString& other : others)
            othersAfter << fileState(other);
        QCOMPARE(othersAfter, othersBefore);
        QCOMPARE(QDir(videos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList({ "CAM0001.MP4", "VID_0001.mp4", "VID_0002.mp4", "VID_0003.mp4", "notes.mp4" }));
        const QByteArray repairedHeader = readAll(killed);
        QCOMPARE(repairedHeader.mid(repairedHeader.indexOf("mvhd") + 8, 8), creationTime);
        QCOMPARE(QFileInfo(killed).lastModified(), QDateTime::fromSecsSinceEpoch(1700000000));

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
        repair(service, projects + "/Pipe 7");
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
        QVERIFY(RecordingMark::read(fileName).valid);
        recorder.pause();

        CRecordingRepairService service;
        service.setQuietTime(100);
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        repair(service, projects + "/Pipe 9");
        QCOMPARE(repaired.count(), 0);

        const quint64 beforeResume = recorder.recordingPipeline()->pushedBufferCount();
        recorder.resume();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordingPipeline()->pushedBufferCount() >= beforeResume + Fps, Wait);
        recorder.stop();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), MultimediaTypes::RecordingStopped, Wait);
        QCOMPARE(CRecordingRepair::inspect(fileName), CRecordingRepair::Whole);
        // Ended normally: its mark is gone with it.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(RecordingMark::markPath(fileName)), Wait);
        const Mp4Probe probe = Mp4Probe::inspect(fileName);
        QCOMPARE(probe.decodedFrames, int(recorder.recordingPipeline()->pushedBufferCount()));
    }

    // Other recorders' fragmented files without their closing index (tags, a location, a 90
    // degree matrix), imported into a project beside its finished recordings: an open rewrites
    // none and reads none of them, nor any finished recording; only marks are looked for.
    void othersFilesAreNeitherRewrittenNorRead()
    {
        const QString project = m_dir.filePath("imported/Pipe 10");
        const QString videos = project + "/Videos/";
        QVERIFY(QDir().mkpath(videos));
        QVERIFY(otherRecordersFile(videos + "import.mp4", false));
        QVERIFY(otherRecordersFile(videos + "whole.mp4", true));
        QCOMPARE(CRecordingRepair::inspect(videos + "import.mp4"), CRecordingRepair::Cut);
        QVERIFY(QFile::copy(videos + "import.mp4", videos + "CAM0001.MP4"));
        // Where the machine has ffmpeg: its fragmented files, with B-frames, a creation time, a
        // location and a 90 degree matrix, one of them cut after its second fragment.
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        for (const QString& flags : { QStringLiteral("frag_keyframe+empty_moov+skip_trailer"),
                                      QStringLiteral("frag_keyframe+empty_moov+skip_trailer+default_base_moof") }) {
            if (ffmpeg.isEmpty())
                break;
            const QString name = videos + QStringLiteral("ffmpeg%1.mp4").arg(flags.size());
            QCOMPARE(QProcess::execute(ffmpeg, { "-loglevel", "error", "-f", "lavfi", "-i",
                                                 "testsrc=size=160x120:rate=30:duration=3", "-c:v", "libx264", "-g",
                                                 "30", "-metadata", "title=Pipe", "-metadata",
                                                 "creation_time=2024-05-01T10:00:00Z", "-metadata",
                                                 "location=+52.1000+005.1000/", "-metadata:s:v", "rotate=90",
                                                 "-movflags", flags, name }),
                     0);
            QCOMPARE(CRecordingRepair::inspect(name), CRecordingRepair::Cut);
            const QByteArray bytes = readAll(name);
            const int third = bytes.indexOf("moof", bytes.indexOf("moof", bytes.indexOf("moof") + 1) + 1);
            QVERIFY(third > 0 && writeAll(QString(name).replace(".mp4", "-cut.mp4"), bytes.left(third - 4)));
        }
        // Twenty finished recordings of the program's own.
        QVERIFY(recordStopped(videos + "VID_0001.mp4"));
        for (int i = 2; i <= 20; ++i)
            QVERIFY(QFile::copy(videos + "VID_0001.mp4", videos + QStringLiteral("VID_%1.mp4").arg(i, 4, 10, QChar('0'))));
        const QStringList files = QDir(videos).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QStringList before;
        for (const QString& name : files)
            before << fileState(videos + name);

        CRecordingRepairService service;
        service.setQuietTime(100);
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        const qint64 readBefore = bytesRead();
        repair(service, project);
        // The lock's few bytes at most: not one box of the 24 videos.
        const qint64 read = bytesRead() - readBefore;
        QVERIFY2(read < 1024, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
        QCOMPARE(repaired.count(), 0);
        QCOMPARE(QDir(videos).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        QStringList after;
        for (const QString& name : files)
            after << fileState(videos + name);
        QCOMPARE(after, before);
    }

    // Another program writes fragments into a project's videos while the project opens, with
    // and without a mark beside it that names a writer long gone: its file is never replaced
    // under it, and ends whole with every picture it wrote.
    void fileAnotherProgramWritesIsLeftAlone_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::newRow("no mark") << false;
        QTest::newRow("a mark of a writer gone") << true;
    }

    void fileAnotherProgramWritesIsLeftAlone()
    {
        QFETCH(bool, marked);
        const QString gstLaunch = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        QVERIFY2(!gstLaunch.isEmpty(), "gst-launch-1.0 is needed to write as another program");
        const QString project = m_dir.filePath(QStringLiteral("writer%1/Pipe 11").arg(marked));
        const QString videos = project + "/Videos/";
        QVERIFY(QDir().mkpath(videos));
        const QString fileName = videos + "live.mp4";
        // What it wrote, byte for byte, also goes outside the project.
        const QString written = m_dir.filePath(QStringLiteral("writer%1/written.mp4").arg(marked));
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(gstLaunch, { "-e", "-q", "videotestsrc", "is-live=true", "num-buffers=150", "!",
                                  "video/x-raw,width=160,height=120,framerate=30/1", "!", "x264enc", "key-int-max=15",
                                  "!", "h264parse", "!", "mp4mux", "fragment-duration=1000", "!", "tee", "name=t", "!",
                                  "queue", "!", "filesink", "location=" + fileName, "t.", "!", "queue", "!", "filesink",
                                  "location=" + written });
        QVERIFY(writer.waitForStarted(Wait));
        // A fragment is in the file: the repair would take it for cut.
        QTRY_COMPARE_WITH_TIMEOUT(CRecordingRepair::inspect(fileName), CRecordingRepair::Cut, Wait);
        const quint64 inode = inodeOf(fileName);
        if (marked) {
            // A writer that ran in another boot: the mark alone would let the repair in.
            QVERIFY(writeAll(RecordingMark::markPath(fileName),
                             "culvertix recording\nfile live.mp4\npid 1\nstarted 1\nboot gone\n"));
        }
        CRecordingRepairService service;
        service.setQuietTime(2500);
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        repair(service, project);
        QCOMPARE(repaired.count(), 0);
        QVERIFY(writer.waitForFinished(Wait));
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(inodeOf(fileName), inode);
        QCOMPARE(CRecordingRepair::inspect(fileName), CRecordingRepair::Whole);
        QVERIFY(readAll(fileName) == readAll(written));
    }

    // A recording whose fragments' track runs claim 2^32-1 pictures of no size is given up by a
    // walk its own bytes bound; an exit while a repair runs ends it before the exit goes on.
    void craftedFileIsGivenUpAndExitEndsTheRepair()
    {
        const QString project = m_dir.filePath("crafted/Pipe 12");
        const QString videos = project + "/Videos/";
        QVERIFY(QDir().mkpath(videos));
        const QString crafted = videos + "VID_0001.mp4";
        QVERIFY(otherRecordersFile(crafted, false));
        QByteArray bytes = readAll(crafted);
        const quint32 fileTypeSize = qFromBigEndian<quint32>(bytes.constData());
        bytes = bytes.left(int(fileTypeSize + qFromBigEndian<quint32>(bytes.constData() + fileTypeSize)));
        for (quint32 sequence = 1; sequence <= 40; ++sequence) {
            // tfhd: track 1 and a default size of 0; trun: a data offset and 2^32-1 pictures.
            const QByteArray fragmentHeader = box("tfhd", bigEndian(0x10) + bigEndian(1) + bigEndian(0));
            const QByteArray run = box("trun", bigEndian(0x1) + bigEndian(0xFFFFFFFFu) + bigEndian(80));
            bytes += box("moof", box("mfhd", bigEndian(0) + bigEndian(sequence)) + box("traf", fragmentHeader + run));
            bytes += box("mdat", QByteArray(64, '\0'));
        }
        QVERIFY(writeAll(crafted, bytes));
        QVERIFY(RecordingMark::leave(crafted));
        QCOMPARE(CRecordingRepair::inspect(crafted), CRecordingRepair::Cut);
        QCOMPARE(CRecordingRepair::writtenPictures(crafted), qint64(-1));
        const QString cut = videos + "VID_0002.mp4";
        QVERIFY(recordCut(cut, 90));
        const QString before = fileState(cut);

        auto* service = new CRecordingRepairService;
        // Long enough that the exit comes while the repair waits on the recording.
        service->setQuietTime(3600 * 1000);
        ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
        const std::unique_ptr<CProjectFolderHold> hold = CProjectFolderHold::take(project, error);
        QVERIFY(hold);
        service->repairProject(project);
        QTRY_VERIFY_WITH_TIMEOUT(loggedIndex("Recording without its closing index", cut) >= 0, Wait);
        QVERIFY(loggedIndex("Recording not repaired, left as it is", crafted) >= 0);
        delete service;
        Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelInfo, "Test", "The exit's next step");
        const int ended = loggedIndex("Recording changed or repair cancelled, left as it is", cut);
        QVERIFY(ended >= 0);
        QVERIFY(ended < loggedIndex("The exit's next step"));
        QCOMPARE(readAll(crafted), bytes);
        QCOMPARE(fileState(cut), before);
        QCOMPARE(QDir(videos).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({ ".VID_0001.mp4.recording", ".VID_0002.mp4.recording", "VID_0001.mp4", "VID_0002.mp4" }));
    }

    // A drive with less free space than the copy and the reserve for a recording beside it: the
    // recording stays as it is, the operator is told once, and it is not tried again at the next
    // open while the space is not there.
    void repairWithoutSpaceIsToldOnceAndPutOff()
    {
        const QString project = m_dir.filePath("space/Pipe 14");
        const QString videos = project + "/Videos/";
        QVERIFY(QDir().mkpath(videos));
        const QString fileName = videos + "VID_0001.mp4";
        QVERIFY(recordCut(fileName, 90));
        const QString before = fileState(fileName);
        CRecordingRepairService service;
        service.setQuietTime(100);
        service.setSpaceReserve(QStorageInfo(videos).bytesTotal());
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        QSignalSpy needsSpace(&service, &CRecordingRepairService::repairNeedsSpace);
        repair(service, project);
        repair(service, project);
        QCOMPARE(needsSpace.count(), 1);
        QCOMPARE(needsSpace.first().at(0).toString(), fileName);
        QCOMPARE(repaired.count(), 0);
        QCOMPARE(fileState(fileName), before);
        QCOMPARE(QDir(videos).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({ ".VID_0001.mp4.recording", "VID_0001.mp4" }));
        {
            QMutexLocker locker(&loggedMutex);
            QCOMPARE(logged.filter("for want of space").filter(fileName).size(), 1);
        }

        // With the space there (here: no reserve asked), it is repaired.
        CRecordingRepairService roomy;
        roomy.setQuietTime(100);
        roomy.setSpaceReserve(0);
        QSignalSpy repairedNow(&roomy, &CRecordingRepairService::recordingRepaired);
        repair(roomy, project);
        QCOMPARE(repairedNow.count(), 1);
    }

    // A repair killed midway leaves its hidden copy, as large as the recording; on FAT it carries
    // none of the modes that tell the program's own copies elsewhere. The mark names it, so the
    // next repair removes it, and no other file of that form.
    void killedRepairsCopyIsSweptOnFat()
    {
        const QString card = m_dir.filePath("card");
        const QString image = m_dir.filePath("card.img");
        QFile file(image);
        QVERIFY(QDir().mkpath(card) && file.open(QIODevice::WriteOnly) && file.resize(16 * 1024 * 1024));
        file.close();
        if (QProcess::execute("mkfs.vfat", { "-n", "CARD", image }) != 0)
            QSKIP("mkfs.vfat could not make a FAT image (dosfstools missing)");
        if (QProcess::execute("fusefat", { "-o", "rw+", image, card }) != 0)
            QSKIP("fusefat could not mount the FAT image (no FUSE here)");
        const auto unmount = qScopeGuard([&card] { QProcess::execute("fusermount", { "-u", card }); });
        const QString project = card + "/Pipe 15";
        const QString videos = project + "/Videos/";
        QVERIFY(QDir().mkpath(videos));
        const QString fileName = videos + "VID_0001.mp4";
        QVERIFY(recordCut(fileName, 90));
        const QString strayName = ".VID_0001.mp4.replacing.k1lled";
        const QString usersName = ".VID_0001.mp4.replacing.mine00";
        QVERIFY(QFile::copy(fileName, videos + strayName));
        QVERIFY(writeAll(videos + usersName, "the operator's own"));
        QVERIFY(RecordingMark::nameCopy(fileName, RecordingMark::read(fileName), strayName));
        QCOMPARE(RecordingMark::read(fileName).copyName, strayName);

        CRecordingRepairService service;
        service.setQuietTime(100);
        service.setSpaceReserve(0);
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        repair(service, project);
        QCOMPARE(repaired.count(), 1);
        QCOMPARE(QDir(videos).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({ usersName, "VID_0001.mp4" }));
        QCOMPARE(readAll(videos + usersName), QByteArray("the operator's own"));
        QCOMPARE(CRecordingRepair::inspect(fileName), CRecordingRepair::Whole);
    }

    // A recording of a stream without a frame rate holding two pictures with one time stamp (a
    // camera sent them a hair apart, closer than a tick of the file's time scale): the parser
    // gives the second no time, yet the recording is repaired to its true length, every picture
    // kept up to the same last one; beside it the mark of a cut recording deleted since.
    void repeatedTimestampIsRepaired_data()
    {
        QTest::addColumn<int>("repeatAt");
        QTest::addColumn<int>("fragments");
        QTest::newRow("in the middle") << 40 << 0;
        // The file cut after the sixth fragment of half a second, which that pair ends.
        QTest::newRow("the last two pictures") << 6 * Fps / 2 - 1 << 6;
    }

    void repeatedTimestampIsRepaired()
    {
        QFETCH(int, repeatAt);
        QFETCH(int, fragments);
        const QString project = m_dir.filePath(QStringLiteral("repeated%1/Pipe 13").arg(repeatAt));
        const QString videos = project + "/Videos/";
        QVERIFY(QDir().mkpath(videos));
        const QString fileName = videos + "VID_0001.mp4";
        QVERIFY(recordCut(fileName, 120, repeatAt));
        if (fragments > 0) {
            const QByteArray bytes = readAll(fileName);
            int next = -1;
            for (int i = 0; i <= fragments; ++i)
                next = bytes.indexOf("moof", next + 1);
            QVERIFY(next > 0 && writeAll(fileName, bytes.left(next - 4)));
        }
        const qint64 written = CRecordingRepair::writtenPictures(fileName);
        QVERIFY(written >= (fragments > 0 ? repeatAt + 1 : 90));
        // Beside it, the mark of a cut recording the operator has deleted since.
        QVERIFY(RecordingMark::leave(videos + "VID_0002.mp4"));
        CRecordingRepairService service;
        service.setQuietTime(100);
        QSignalSpy repaired(&service, &CRecordingRepairService::recordingRepaired);
        repair(service, project);
        QCOMPARE(repaired.count(), 1);
        QCOMPARE(CRecordingRepair::inspect(fileName), CRecordingRepair::Whole);
        QCOMPARE(QDir(videos).entryList(QDir::Files | QDir::Hidden), QStringList{ "VID_0001.mp4" });
        const Mp4Probe probe = Mp4Probe::inspect(fileName);
        QCOMPARE(qint64(probe.decodedFrames), written);
        // The last picture at its own time, shown for a frame's length.
        const qint64 trueMs = written * 1000 / Fps;
        QVERIFY2(qAbs(probe.durationMs - trueMs) <= 1000 / Fps / 2,
                 qPrintable(QStringLiteral("%1 ms for %2 pictures").arg(probe.durationMs).arg(written)));
    }
    // The repair's checks of its copy, each met by a fault: a fragment the demuxer does not read
    // (fewer pictures copied than the fragments' tables hold), a picture the parser leaves out
    // (the copy holds fewer than were read and ends a picture early), fragments whose times go
    // back (the copy's last picture not at the last time read), another writer appending while
    // the copy is made. Each leaves the recording as it is. A copy that goes on longer
    // than the stall time, picture after picture, is not given up.
    void theCopyIsCheckedBeforeItReplacesTheRecording_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("a fragment the demuxer does not read") << "unread";
        QTest::newRow("a picture the parser leaves out") << "delimiter";
        QTest::newRow("fragments whose times go back") << "back";
        QTest::newRow("a writer appending during the copy") << "appended";
        QTest::newRow("a copy longer than the stall time") << "long";
    }

    void theCopyIsCheckedBeforeItReplacesTheRecording()
    {
        QFETCH(QString, fault);
        // Longer than the repair's poll of its progress (a tenth of a second).
        const int StallMs = 150;
        const QString videos = m_dir.filePath("checks/" + fault) + "/";
        QVERIFY(QDir().mkpath(videos));
        const QString fileName = videos + "VID_0001.mp4";
        QVERIFY(recordCut(fileName, fault == "long" ? 360 * Fps : 120));
        QByteArray bytes = readAll(fileName);
        int fragment = -1;
        for (int i = 0; i < 3; ++i)
            fragment = bytes.indexOf("moof", fragment + 1);
        QVERIFY(fragment > 0);
        if (fault == "unread") {
            // The third fragment for a track the header does not have.
            qToBigEndian<quint32>(2, bytes.data() + bytes.indexOf("tfhd", fragment) + 8);
        } else if (fault == "back") {
            // The last two fragments start at the beginning again: their pictures are copied
            // after the others, the copy's last one no longer at the last time read.
            for (int i = 0, at = bytes.size(); i < 2; ++i) {
                at = bytes.lastIndexOf("tfdt", at - 1);
                qToBigEndian<quint32>(0, bytes.data() + at + 8);
            }
        } else if (fault == "delimiter") {
            // Its first picture's first unit made one that only marks where a picture begins.
            const int data = fragment + int(qFromBigEndian<quint32>(bytes.constData() + fragment - 4)) + 4;
            const int size = int(qFromBigEndian<quint32>(bytes.constData() + data));
            bytes.replace(data + 4, size, QByteArray("\x09\xf0", 2) + QByteArray(size - 3, '\xff') + '\x80');
        }
        QVERIFY(writeAll(fileName, bytes));
        const QByteArray appended = box("free", QByteArray(16, '\0'));
        std::thread writer([&] {
            if (fault != "appended")
                return;
            // The mark names the copy just before it is made.
            QDeadlineTimer deadline(Wait);
            while (RecordingMark::read(fileName).copyName.isEmpty() && !deadline.hasExpired())
                QThread::usleep(100);
            QFile file(fileName);
            if (file.open(QIODevice::Append))
                file.write(appended);
        });
        CRecordingRepair repair;
        repair.setQuietTime(100);
        repair.setSpaceReserve(0);
        repair.setStallTime(StallMs);
        if (fault == "long") {
            // Time passes here only as the copy grows, a millisecond for each KiB it holds: the
            // copy lasts many stall times yet never pauses for one, however busy the machine.
            const int StallKiB = 512;
            QVERIFY(bytes.size() > 8 * StallKiB * 1024);
            repair.setStallTime(StallKiB);
            repair.setStallClock([&fileName, &videos] {
                const QString copy = RecordingMark::read(fileName).copyName;
                return copy.isEmpty() ? qint64(0) : QFileInfo(videos + copy).size() / 1024;
            });
        }
        const CRecordingRepair::Outcome outcome = repair.run(fileName);
        writer.join();
        if (fault == "long") {
            QCOMPARE(outcome, CRecordingRepair::Repaired);
            return;
        }
        QCOMPARE(outcome, CRecordingRepair::Failed);
        QCOMPARE(readAll(fileName), fault == "appended" ? bytes + appended : bytes);
        QCOMPARE(QDir(videos).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({ ".VID_0001.mp4.recording", "VID_0001.mp4" }));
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
