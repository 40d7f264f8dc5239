// The recording repair as the whole program does it: each case runs the application object in a
// process of its own (this executable with "--program"), in a home folder the test fills first,
// and opens projects through the program's own project service, as the project list does.

#include "support/ProgramUnderTest.h"

#include "CGstMultimediaLibrary.h"
#include "RecordingFiles.h"
#include "CUlxSystemsLibrary.h"
#include "CUlxSystemsLibraryPrivate.h"
#include "CameraSimulator.h"
#include "hx/CHXRemoteMediaStorageLogic.h"
#include "hx/CTetronCommandRunner.h"
#include "mediaimport/CMediaDownloadHandler.h"
#include "mediaimport/CMediaImport.h"
#include "mediaimport/CMediaImportService.h"
#include "multimedia/CAbstractMediaDownload.h"
#include "multimedia/CRemoteMediaStorage.h"
#include "inspection/CRecordingRepairService.h"
#include "messages/TranslationHelper.h"
#include "surveyprojects/CProjectService.h"
#include "surveyprojects/CProjectXmlWriter.h"
#include "surveyprojects/CSurveyProject.h"

#include <QDir>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

#include <unistd.h>

using namespace RecordingFiles;

namespace {

// The operator's steps, one a line: "idle" (told once the project list is read and the repair
// has nothing left queued, with the bytes the program has read so far), "reserve <bytes>" (the
// free space a repair must leave), "open <project folder>", "close", "screen <text>" (how many
// items on screen show the text), "exit". The program tells "opened", "closed", "repaired
// <file>", "checked <folder>" and "needs space <file>".
class RepairDriver : public ProgramDriver
{
public:
    using ProgramDriver::ProgramDriver;

private:
    bool followWindow() override
    {
        CRecordingRepairService* repair = application()->recordingRepairService();
        connect(repair, &CRecordingRepairService::recordingRepaired, this,
                [](const QString& fileName) { report("repaired " + fileName.toUtf8()); });
        connect(repair, &CRecordingRepairService::repairNeedsSpace, this,
                [](const QString& fileName) { report("needs space " + fileName.toUtf8()); });
        connect(repair, &CRecordingRepairService::projectsChecked, this, [this](const QString& folder) {
            if (folder == idleMark())
                report("idle " + QByteArray::number(bytesRead()));
            else
                report("checked " + folder.toUtf8());
        });
        CProjectService* projects = application()->projectService();
        connect(projects, &CProjectService::projectLoaded, this,
                [this](uint, const QString&, const SurveyProjectPtr& project, ProjectTypes::ProjectError error) {
                    m_project = project;
                    report(project ? "opened" : "refused " + QByteArray::number(int(error)));
                });
        connect(projects, &CProjectService::projectClosed, this, [] { report("closed"); });
        connect(projects, &CProjectService::projectListReadyChanged, this, &RepairDriver::tellIdle);
        return false;
    }

    void run(const QString& step) override
    {
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (step == QLatin1String("idle")) {
            m_idleAsked = true;
            tellIdle();
        } else if (step.startsWith(QLatin1String("reserve "))) {
            application()->recordingRepairService()->setSpaceReserve(argument.toLongLong());
            report("reserved");
        } else if (step.startsWith(QLatin1String("open "))) {
            application()->projectService()->loadProject(argument);
        } else if (step == QLatin1String("close")) {
            application()->projectService()->closeProject(m_project);
        } else if (step.startsWith(QLatin1String("screen "))) {
            int shown = 0;
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (auto* quick = qobject_cast<QQuickWindow*>(window))
                    shown += itemsShowing(quick->contentItem(), argument);
            report("screen " + QByteArray::number(shown));
        } else if (step == QLatin1String("exit")) {
            application()->terminate(true);
        }
    }

    // Once the list is read, a request queued behind whatever the start gave the repair's single
    // thread tells when that is done.
    void tellIdle()
    {
        if (m_idleAsked && application()->projectService()->projectListReady()) {
            m_idleAsked = false;
            application()->recordingRepairService()->repairProject(idleMark());
        }
    }

    static QString idleMark() { return QDir::homePath() + QStringLiteral("/no project"); }

    static int itemsShowing(QQuickItem* item, const QString& text)
    {
        if (!item || !item->isVisible())
            return 0;
        int shown = item->inherits("QQuickText") && item->property("text").toString().contains(text) ? 1 : 0;
        for (QQuickItem* child : item->childItems())
            shown += itemsShowing(child, text);
        return shown;
    }

    SurveyProjectPtr m_project;
    bool m_idleAsked = false;
};

QString projectsIn(const QString& home)
{
    return home + QStringLiteral("/Culvertix-Projects/");
}

// A project as the program writes it, with its Videos folder; its folder with a closing slash.
QString makeProject(const QString& home, const QString& name)
{
    const QString folder = projectsIn(home) + name + QLatin1Char('/');
    if (!QDir().mkpath(folder + QStringLiteral("Videos")))
        return QString();
    const auto project = std::make_shared<CSurveyProject>(name, QStringLiteral("en_US"),
                                                          ProjectTypes::DistanceUnitMetric);
    return CProjectXmlWriter().write(project, folder + QStringLiteral("project.xml")) ? folder : QString();
}

// The program run by a test, which counts what it said.
class RepairProgram : public ProgramProcess
{
public:
    int timesSaid(const QString& text)
    {
        const QString all = output();
        int count = 0;
        for (int at = all.indexOf(text); at >= 0; at = all.indexOf(text, at + 1))
            ++count;
        return count;
    }
};

// A recording of the program's recorder cut short, its mark left by a process that is gone since.
bool recordCutInAChild(const QString& fileName)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cut"), fileName});
    return child.waitForFinished(Wait) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && RecordingMark::read(fileName).valid;
}

// Runs a command to its end; false when it could not or failed.
bool runCommand(const QString& program, const QStringList& arguments)
{
    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    command.start(program, arguments);
    return command.waitForFinished(Wait) && command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0;
}

// Waits, as QTRY does, until the program has said or done what until() asks.
template <typename Until>
bool waitFor(Until until, int ms = kProgramStepMs)
{
    QDeadlineTimer deadline(ms);
    while (!until() && !deadline.hasExpired())
        QTest::qWait(20);
    return until();
}

bool startAndWaitForWindow(ProgramProcess& program)
{
    return program.start()
        && waitFor([&] { return program.said(QStringLiteral("PROGRAM window")) || program.ended(); })
        && program.said(QStringLiteral("PROGRAM window"));
}

bool endProgram(ProgramProcess& program)
{
    program.send("exit\n");
    return waitFor([&] { return program.ended(); }) && program.exitCode() == 0;
}

} // namespace

class tst_ProgramRepair : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        QVERIFY(Ulx::GStreamer::CGstMultimediaLibrary::initialize(&argc, nullptr));
    }

    void startReadsNothingOfFinishedRecordings();
    void othersFilesAreLeftAsTheyAreAndOursMadeWhole();
    void cutRecordingWithoutSpaceIsToldOnceOnScreen();
};

void tst_ProgramRepair::startReadsNothingOfFinishedRecordings()
{
    // Two homes of 200 projects alike but for their Videos folders: 20 finished recordings each
    // (links to one, so that the disk stays small) in one, none in the other.
    ProgramProcess kept;
    ProgramProcess none;
    const QString recording = kept.home() + QStringLiteral("/recording.mp4");
    QVERIFY(recordStopped(recording));
    QCOMPARE(CRecordingRepair::inspect(recording), CRecordingRepair::Whole);
    for (int p = 0; p < 200; ++p) {
        const QString name = QStringLiteral("Pipe %1").arg(p, 3, 10, QLatin1Char('0'));
        const QString folder = makeProject(kept.home(), name);
        QVERIFY(!folder.isEmpty() && !makeProject(none.home(), name).isEmpty());
        for (int v = 0; v < 20; ++v) {
            const QByteArray link = QFile::encodeName(folder + QStringLiteral("Videos/VID_%1.mp4").arg(v, 4, 10, QLatin1Char('0')));
            QVERIFY(::link(QFile::encodeName(recording).constData(), link.constData()) == 0);
        }
    }

    qint64 read[2] = {};
    ProgramProcess* programs[2] = {&none, &kept};
    for (int i = 0; i < 2; ++i) {
        ProgramProcess& program = *programs[i];
        QVERIFY2(startAndWaitForWindow(program), qPrintable(program.outputTail()));
        program.send("idle\n");
        QTRY_VERIFY2_WITH_TIMEOUT(!program.lastSaid(QStringLiteral("idle ")).isNull(), qPrintable(program.outputTail()),
                                  kProgramStepMs);
        read[i] = program.lastSaid(QStringLiteral("idle ")).toLongLong();
        QVERIFY(endProgram(program));
    }
    qInfo("Bytes read by the start: %lld without recordings, %lld with 4000 finished ones", read[0], read[1]);
    // One box header of each of the 4000 files would come to 32 KiB.
    QVERIFY2(read[1] - read[0] < 16 * 1024, qPrintable(QString::number(read[1] - read[0])));
}

void tst_ProgramRepair::othersFilesAreLeftAsTheyAreAndOursMadeWhole()
{
    // Videos of other recorders, fragmented and cut short as ours are, beside a recording of ours
    // a kill cut short.
    RepairProgram program;
    const QString project = makeProject(program.home(), QStringLiteral("Pipe 9"));
    QVERIFY(!project.isEmpty());
    const QString videos = project + QStringLiteral("Videos/");
    const QString elsewhere = program.home() + QStringLiteral("/elsewhere/");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(otherRecordersFile(videos + QStringLiteral("import.mp4"), false));
    QVERIFY(otherRecordersFile(videos + QStringLiteral("CAM0001.MP4"), false));
    QVERIFY(otherRecordersFile(elsewhere + QStringLiteral("card.mp4"), false));
    QVERIFY(otherRecordersFile(elsewhere + QStringLiteral("camera.mp4"), false));
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        qInfo("No ffmpeg on this machine: no file of its own among the others");
    } else {
        QVERIFY(runCommand(ffmpeg, {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=2",
                                    "-c:v", "libx264", "-g", "15", "-metadata", "creation_time=2021-04-05T06:07:08Z",
                                    "-metadata", "location=+52.1000+005.1000/", "-metadata:s:v", "rotate=90",
                                    "-movflags", "frag_keyframe+empty_moov+skip_trailer", videos + "ffmpeg.mp4"}));
    }

    // One brought in by the program's media import, one downloaded from the camera.
    {
        CMediaImportService imports;
        const auto import = imports.createImport({elsewhere + "card.mp4"}, {videos + "CARD0001.mp4"});
        QVERIFY(import);
        // Told through this thread's event loop, which has not run since the start.
        QSignalSpy finished(import.get(), &CMediaImport::finished);
        QVERIFY(waitFor([&] { return finished.size() > 0; }));
        QCOMPARE(import->result(), CMediaImport::Success);
        QCOMPARE(readAll(videos + "CARD0001.mp4"), readAll(elsewhere + "card.mp4"));
    }
    {
        Ulx::CUlxSystemsLibrary::initialize();
        CameraSimulator camera;
        if (!camera.start())
            QSKIP("python3 could not start the camera simulator");
        QVERIFY(camera.addFile(QJsonObject{{"path", "/SD/DCIM/100MEDIA/MOV0009.MP4"}, {"format", "MP4"},
                                           {"contentBase64", QString::fromLatin1(readAll(elsewhere + "camera.mp4").toBase64())}}));
        Ulx::Communication::CTetronCommandRunner runner;
        Ulx::Multimedia::CHXRemoteMediaStorageLogic logic(Ulx::CUlxSystemsLibraryPrivate::instance(), &runner);
        Ulx::CUlxSystemsLibraryPrivate::instance()->installLogics(nullptr, &logic, nullptr, nullptr, nullptr);
        const auto installed = qScopeGuard([] {
            Ulx::CUlxSystemsLibraryPrivate::instance()->installLogics(nullptr, nullptr, nullptr, nullptr, nullptr);
        });
        Ulx::Multimedia::CRemoteMediaStorage* storage = Ulx::CUlxSystemsLibrary::remoteMediaStorage();
        storage->requestFileList();
        QVector<Ulx::Multimedia::CRemoteFileInfo> listed;
        QVERIFY(waitFor([&] {
            for (const auto& file : storage->fileList())
                if (file.fileUrl().endsWith(QLatin1String("MOV0009.MP4")))
                    listed = {file};
            return !listed.isEmpty();
        }));
        CMediaDownloadHandler downloads;
        const auto download = downloads.startDownload(listed, {}, {}, project + "Photos/", videos);
        QVERIFY(download);
        QSignalSpy finished(download.get(), &Ulx::Multimedia::CAbstractMediaDownload::finished);
        QVERIFY(waitFor([&] { return finished.size() > 0; }));
        QCOMPARE(readAll(videos + "MOV0009.MP4"), readAll(elsewhere + "camera.mp4"));
    }
    const QString ours = videos + QStringLiteral("VID_0001.mp4");
    QVERIFY(recordCutInAChild(ours));
    QStringList others = QDir(videos).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    others.removeAll(QStringLiteral("VID_0001.mp4"));
    others.removeAll(QStringLiteral(".VID_0001.mp4.recording"));
    QCOMPARE(others.size(), ffmpeg.isEmpty() ? 4 : 5);
    QStringList before;
    for (const QString& name : others)
        before << name + QLatin1Char(' ') + fileState(videos + name);

    // And another program still recording into the project, a fragment every two seconds, what
    // it writes also going outside the project; it goes on until the program has ended.
    const QString gstLaunch = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    QVERIFY(!gstLaunch.isEmpty());
    const QString live = videos + QStringLiteral("live.mp4");
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(gstLaunch, {"-e", "-q", "videotestsrc", "is-live=true", "!", "video/x-raw,width=160,height=120,framerate=30/1",
                             "!", "x264enc", "key-int-max=30", "!", "h264parse", "!", "mp4mux", "fragment-duration=2000",
                             "!", "tee", "name=t", "!", "queue", "!", "filesink", "location=" + live, "t.", "!", "queue",
                             "!", "filesink", "location=" + elsewhere + "live.mp4"});
    const auto stopWriter = qScopeGuard([&writer] { writer.kill(); writer.waitForFinished(Wait); });
    QVERIFY(writer.waitForStarted(Wait));
    QVERIFY(waitFor([&] { return CRecordingRepair::inspect(live) == CRecordingRepair::Cut; }, Wait));
    const quint64 liveInode = inodeOf(live);

    QVERIFY2(startAndWaitForWindow(program), qPrintable(program.outputTail()));
    program.send(QStringLiteral("open %1\n").arg(project).toUtf8());
    QVERIFY2(waitFor([&] { return program.timesSaid(QStringLiteral("PROGRAM checked ") + project) == 1; }, Wait),
             qPrintable(program.outputTail()));
    QVERIFY(endProgram(program));
    QCOMPARE(writer.state(), QProcess::Running);
    ::kill(pid_t(writer.processId()), SIGINT);
    QVERIFY(writer.waitForFinished(Wait) && writer.exitCode() == 0);
    QCOMPARE(inodeOf(live), liveInode);
    QCOMPARE(CRecordingRepair::inspect(live), CRecordingRepair::Whole);
    QVERIFY(readAll(live) == readAll(elsewhere + "live.mp4"));

    QStringList after;
    for (const QString& name : others)
        after << name + QLatin1Char(' ') + fileState(videos + name);
    QCOMPARE(after, before);
    QCOMPARE(program.timesSaid(QStringLiteral("PROGRAM repaired ")), 1);
    QCOMPARE(program.timesSaid(QStringLiteral("PROGRAM repaired ") + ours), 1);
    QCOMPARE(CRecordingRepair::inspect(ours), CRecordingRepair::Whole);
    QVERIFY(!RecordingMark::read(ours).valid);
}

void tst_ProgramRepair::cutRecordingWithoutSpaceIsToldOnceOnScreen()
{
    RepairProgram program;
    const QString project = makeProject(program.home(), QStringLiteral("Pipe 7"));
    QVERIFY(!project.isEmpty());
    const QString cut = project + QStringLiteral("Videos/VID_0001.mp4");
    QVERIFY(recordCutInAChild(cut));
    const QString before = fileState(cut);

    QVERIFY2(startAndWaitForWindow(program), qPrintable(program.outputTail()));
    // A reserve no drive has: the repair cannot leave it free.
    program.send("reserve 4611686018427387904\n");
    QTRY_VERIFY_WITH_TIMEOUT(program.said(QStringLiteral("PROGRAM reserved")), kProgramStepMs);
    const QString checked = QStringLiteral("PROGRAM checked ") + project;
    for (int open = 1; open <= 2; ++open) {
        program.send(QStringLiteral("open %1\n").arg(project).toUtf8());
        QTRY_VERIFY2_WITH_TIMEOUT(program.timesSaid(checked) == open, qPrintable(program.outputTail()),
                                  kProgramStepMs * 2);
        QCOMPARE(program.timesSaid(QStringLiteral("PROGRAM opened")), open);
        program.send("close\n");
        QTRY_VERIFY2_WITH_TIMEOUT(program.timesSaid(QStringLiteral("PROGRAM closed")) == open,
                                  qPrintable(program.outputTail()), kProgramStepMs);
    }
    QVERIFY2(program.timesSaid(QStringLiteral("PROGRAM needs space ")) == 1, qPrintable(program.outputTail()));
    // The message's first line, as the screen shows it.
    const QString message = TranslationHelper::applicationErrorMessage(ApplicationTypes::RecordingRepairNeedsSpaceError)
                                .section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!message.isEmpty());
    program.send(QStringLiteral("screen %1\n").arg(message).toUtf8());
    QTRY_VERIFY2_WITH_TIMEOUT(!program.lastSaid(QStringLiteral("screen ")).isNull(), qPrintable(program.outputTail()),
                              kProgramStepMs);
    QCOMPARE(program.lastSaid(QStringLiteral("screen ")), QStringLiteral("1"));
    QVERIFY(endProgram(program));
    QCOMPARE(fileState(cut), before);
    QVERIFY(RecordingMark::read(cut).valid);
}

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--program") == 0)
        return runProgram<RepairDriver>(argv[0]);
    if (argc > 2 && qstrcmp(argv[1], "--cut") == 0) {
        QCoreApplication application(argc, argv);
        int none = 0;
        const bool cut = Ulx::GStreamer::CGstMultimediaLibrary::initialize(&none, nullptr)
            && recordCut(QString::fromLocal8Bit(argv[2]), 90);
        return cut ? 0 : 1;
    }
    QCoreApplication application(argc, argv);
    tst_ProgramRepair test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProgramRepair.moc"
