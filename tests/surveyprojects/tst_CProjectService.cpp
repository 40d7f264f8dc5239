#include "surveyprojects/CProjectFolderHold.h"
#include "surveyprojects/CProjectService.h"
#include "surveyprojects/SurveyHelpers.h"

#include "application/CSettings.h"

#include "surveyprojects/CSurvey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// A screen controller in miniature: keeps the id of its latest request and acts only on
// the answer that carries it.
class Receiver : public QObject
{
    Q_OBJECT

public:
    explicit Receiver(CProjectService* service)
    {
        connect(service, &CProjectService::projectCreated, this, &Receiver::onProjectCreated);
    }

    uint pending = 0;
    QStringList claimed;
    int seen = 0;

public slots:
    void onProjectCreated(uint taskId, const QString& path, const SurveyProjectPtr&, ProjectTypes::ProjectError)
    {
        ++seen;
        if (claimTaskResult(pending, taskId))
            claimed.append(path);
    }
};

// Every file under a folder, hidden ones too, with a hash of its bytes.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        contents.insert(it.filePath().mid(folder.size()),
                        file.open(QIODevice::ReadOnly)
                            ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                            : QByteArray("unreadable"));
    }
    return contents;
}

const char HolderVariable[] = "CX_TEST_PROJECT_HOLDER";
// Set for a holder whose operator confirms taking over a lock of another machine.
const char TakeOverVariable[] = "CX_TEST_PROJECT_TAKE_OVER";

// The second program: this binary again, opening the project through its own project service.
// It tells on stdout "held" (and keeps the project until it is killed) or "refused <code>"
// (after "holder <host>" for a lock of another machine, which it takes over when told to),
// then what renaming and deleting the project gave.
int runHolder(int argc, char** argv, const QString& projectPath)
{
    QCoreApplication app(argc, argv);
    CSettings settings;
    settings.setWorkType(CSettings::WorkWithProjectsCustomRoot);
    settings.setCustomProjectFolder(QFileInfo(QDir::cleanPath(projectPath)).path() + QLatin1Char('/'));
    CProjectService service(&settings);
    const auto tell = [](const QByteArray& line) {
        fputs((line + '\n').constData(), stdout);
        fflush(stdout);
    };
    QObject::connect(&service, &CProjectService::projectLoaded,
                     [&](uint, const QString&, const SurveyProjectPtr& project, ProjectTypes::ProjectError error) {
                         if (project) {
                             tell(error == ProjectTypes::ProjectErrorNone ? QByteArray("held")
                                                                          : "held " + QByteArray::number(error));
                             return;
                         }
                         tell("refused " + QByteArray::number(error));
                         if (error == ProjectTypes::ProjectErrorProjectLockedElsewhere && !qEnvironmentVariableIsEmpty(TakeOverVariable)) {
                             service.loadProject(projectPath, true);
                             return;
                         }
                         service.renameProject(projectPath, QStringLiteral("Taken Over"));
                     });
    QObject::connect(&service, &CProjectService::projectLockHolder,
                     [&](uint, const QString& host, const QDateTime&) { tell("holder " + host.toUtf8()); });
    QObject::connect(&service, &CProjectService::projectRenamed,
                     [&](uint, const QString&, const QString&, ProjectTypes::ProjectError error) {
                         tell("rename " + QByteArray::number(error));
                         service.deleteProject(projectPath);
                     });
    QObject::connect(&service, &CProjectService::projectDeleted,
                     [&](uint, const QString&, ProjectTypes::ProjectError error) {
                         tell("delete " + QByteArray::number(error));
                         app.quit();
                     });
    service.loadProject(projectPath);
    return app.exec();
}

const char RemountVariable[] = "CX_TEST_PROJECT_REMOUNT";

// The program with its project on a bind mount that goes and comes back while it runs, in a
// mount namespace of its own: the drive (the folder mounted) and the mount point are given.
// It tells "opened", "lost" once the folder went and the project was closed, then what opening
// it again gave.
int runRemount(int argc, char** argv, const QString& drive, const QString& mountPoint)
{
    QCoreApplication app(argc, argv);
    const QString projectPath = mountPoint + QLatin1Char('/');
    CSettings settings;
    settings.setWorkType(CSettings::WorkWithProjectsCustomRoot);
    settings.setCustomProjectFolder(QFileInfo(mountPoint).path() + QLatin1Char('/'));
    CProjectService service(&settings);
    const auto tell = [](const QByteArray& line) {
        fputs((line + '\n').constData(), stdout);
        fflush(stdout);
    };
    const auto mount = [&drive, &mountPoint] {
        return QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), drive, mountPoint}) == 0;
    };
    if (!mount())
        return 2;
    int loads = 0;
    QObject::connect(&service, &CProjectService::projectLoaded,
                     [&](uint, const QString&, const SurveyProjectPtr& project, ProjectTypes::ProjectError error) {
                         if (++loads > 1) {
                             tell("reopened " + QByteArray::number(error));
                             app.quit();
                             return;
                         }
                         if (!project) {
                             tell("refused " + QByteArray::number(error));
                             app.quit();
                             return;
                         }
                         tell("opened");
                         // The drive goes: the program finds out at its next write and closes
                         // the project, as the application does.
                         if (QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint}) != 0
                             || !service.projectFolderGone(projectPath)) {
                             app.exit(3);
                             return;
                         }
                         service.closeProject(project);
                     });
    QObject::connect(&service, &CProjectService::projectClosed, [&](uint, const SurveyProjectPtr&, ProjectTypes::ProjectError) {
        tell("lost");
        if (!mount()) {
            app.exit(4);
            return;
        }
        service.loadProject(projectPath);
    });
    service.loadProject(projectPath);
    return app.exec();
}

// Whether this sandbox lets a child have a host name and mounts of its own.
bool namespacesAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()
        && QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("true")}) == 0;
}

// Starts this binary with environment in namespaces of its own: with hostName it runs under
// that host name and with machineIdFile under that machine id; setup runs first.
void startInNamespaces(QProcess& process, const QProcessEnvironment& environment, const QString& hostName,
                       const QString& machineIdFile, const QString& setup = QString())
{
    QString script;
    if (!hostName.isEmpty())
        script += QStringLiteral("hostname '%1' || exit 9; ").arg(hostName);
    if (!machineIdFile.isEmpty())
        script += QStringLiteral("for f in /etc/machine-id /var/lib/dbus/machine-id; do "
                                 "[ -e $f ] && { mount --bind '%1' $f || exit 9; }; done; ")
                      .arg(machineIdFile);
    script += setup + QStringLiteral(" exec \"$0\"");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("unshare"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("sh"),
                                             QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()});
}

// The lock events of a folder in the order they came, from inotify: "+" the lock made, "-" it
// removed, "moved" the folder renamed, "x" another file removed.
class FolderEvents
{
public:
    explicit FolderEvents(const QString& folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_DELETE | IN_MOVE_SELF);
    }
    ~FolderEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool valid() const { return m_fd >= 0; }

    QStringList take()
    {
        QStringList events;
        alignas(inotify_event) char buffer[16384];
        ssize_t size = 0;
        while ((size = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                const bool lock = name == QLatin1String(".culvertix-project.lock");
                if (event->mask & IN_MOVE_SELF)
                    events << QStringLiteral("moved");
                else if (lock)
                    events << ((event->mask & IN_CREATE) ? QStringLiteral("+") : QStringLiteral("-"));
                else if (event->mask & IN_DELETE)
                    events << QStringLiteral("x");
                at += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    int m_fd = -1;
};

} // namespace

class tst_CProjectService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CProjectService> m_service;
    QString m_root;

    // Delivers the queued settings notifications to the service, then makes a request and
    // waits for its answer: whatever the notifications posted to the worker ran before it.
    bool drainWorker()
    {
        QCoreApplication::sendPostedEvents(m_service.get());
        QSignalSpy loaded(m_service.get(), &CProjectService::projectLoaded);
        m_service->loadProject(m_root + "no-such-project/");
        return loaded.wait(10000);
    }

    // A new project in the root with one survey; its folder's path in path.
    SurveyProjectPtr createdWithASurvey(const char* name, QString& path, std::shared_ptr<CSurvey>& survey)
    {
        QSignalSpy created(m_service.get(), &CProjectService::projectCreated);
        m_service->createProject(name, "en", ProjectTypes::DistanceUnitMetric, m_root);
        // The creation may have told already, before the wait begins.
        if (created.isEmpty() && !created.wait(10000))
            return {};
        const SurveyProjectPtr project = created.at(0).at(2).value<SurveyProjectPtr>();
        path = created.at(0).at(1).toString();
        survey = std::make_shared<CSurvey>();
        if (project)
            project->addSurvey(survey);
        return project;
    }


    // A project closed here, ready for another program.
    QString closedProject(const char* name)
    {
        QString path;
        std::shared_ptr<CSurvey> survey;
        const SurveyProjectPtr project = createdWithASurvey(name, path, survey);
        if (!project)
            return QString();
        QSignalSpy closed(m_service.get(), &CProjectService::projectClosed);
        m_service->closeProject(project);
        return closed.wait(10000) ? path : QString();
    }

    QProcessEnvironment holderEnvironment(const QString& path) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(HolderVariable), path);
        return environment;
    }

    QString machineIdFile(const char* name, const QByteArray& id) const
    {
        const QString path = m_dir->path() + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(id) == id.size() ? path : QString();
    }

    // The first line a holder tells.
    static QByteArray firstAnswer(QProcess& holder)
    {
        QByteArray answer;
        if (!QTest::qWaitFor([&] { return (answer += holder.readAllStandardOutput()).contains('\n') || holder.state() == QProcess::NotRunning; }, 30000))
            return QByteArray();
        answer += holder.readAllStandardOutput();
        return answer.left(answer.indexOf('\n'));
    }

    static void killHolder(QProcess& holder)
    {
        holder.kill();
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(30000));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = m_dir->path() + "/projects/";
        QDir().mkpath(m_root);
        m_settings = std::make_unique<CSettings>();
        m_settings->setWorkType(CSettings::WorkWithProjectsCustomRoot);
        m_settings->setCustomProjectFolder(m_root);
        m_service = std::make_unique<CProjectService>(m_settings.get());
        QSignalSpy ready(m_service.get(), &CProjectService::projectListReadyChanged);
        QVERIFY(m_service->projectListReady() || ready.wait(10000));
        QVERIFY(m_service->projectListReady());
    }

    void cleanup()
    {
        m_service.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void taskIdsStartAtOneAndAnswersComeInOrder()
    {
        QSignalSpy created(m_service.get(), &CProjectService::projectCreated);
        const uint first = m_service->createProject("One", "en", ProjectTypes::DistanceUnitMetric, m_root);
        m_service->addProjectAtPathToTheProjectList(m_root + "One/");
        m_service->updateProjectSizeOnClose(SurveyProjectPtr());
        const uint second = m_service->createProject("Two", "en", ProjectTypes::DistanceUnitUS, m_root);
        const uint third = m_service->createProject("one", "en", ProjectTypes::DistanceUnitUS, m_root);
        QCOMPARE(first, 1u);
        QCOMPARE(second, 2u);
        QCOMPARE(third, 3u);
        QTRY_COMPARE_WITH_TIMEOUT(created.size(), 3, 10000);
        QCOMPARE(created.at(0).at(0).toUInt(), first);
        QCOMPARE(created.at(1).at(0).toUInt(), second);
        QCOMPARE(created.at(2).at(0).toUInt(), third);
        QCOMPARE(created.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        QCOMPARE(created.at(2).at(3).value<ProjectTypes::ProjectError>(),
                 ProjectTypes::ProjectErrorCreateTakenProjectName);
        QVERIFY(created.at(1).at(2).value<SurveyProjectPtr>());
        QCOMPARE(created.at(1).at(2).value<SurveyProjectPtr>()->distanceUnit(), ProjectTypes::DistanceUnitUS);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->projectList().size(), 2, 10000);
    }

    void taskIdsWrapAroundToOne()
    {
        m_service->setLastTaskId(0xFFFFFFFEu);
        QCOMPARE(m_service->loadProject(m_root), 0xFFFFFFFFu);
        QCOMPARE(m_service->loadProject(m_root), 1u);
        QCOMPARE(m_service->loadProject(m_root), 2u);
    }

    void answersReachEveryReceiverButOnlyTheOwnerActs()
    {
        Receiver a(m_service.get());
        Receiver b(m_service.get());
        a.pending = m_service->createProject("A", "en", ProjectTypes::DistanceUnitMetric, m_root);
        b.pending = m_service->createProject("B", "en", ProjectTypes::DistanceUnitMetric, m_root);
        QTRY_COMPARE_WITH_TIMEOUT(b.seen, 2, 10000);
        QCOMPARE(a.seen, 2);
        QCOMPARE(a.claimed, QStringList{m_root + "A/"});
        QCOMPARE(b.claimed, QStringList{m_root + "B/"});
        QCOMPARE(a.pending, 0u);
        QCOMPARE(b.pending, 0u);
    }

    void aProjectLivesThroughTheWholeRoad()
    {
        QSignalSpy created(m_service.get(), &CProjectService::projectCreated);
        m_service->createProject("Road", "en", ProjectTypes::DistanceUnitMetric, m_root);
        QVERIFY(created.wait(10000));
        const SurveyProjectPtr project = created.at(0).at(2).value<SurveyProjectPtr>();
        const QString path = created.at(0).at(1).toString();
        auto survey = std::make_shared<CSurvey>();
        project->addSurvey(survey);

        QSignalSpy photo(m_service.get(), &CProjectService::surveyPhotoCreated);
        const uint photoTask = m_service->createSurveyPhoto(project, survey, "a.jpg", "c", 1.0, 2.0, 3.0);
        QVERIFY(photo.wait(10000));
        QCOMPARE(photo.at(0).at(0).toUInt(), photoTask);
        QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);

        QSignalSpy manholes(m_service.get(), &CProjectService::manholeListLoaded);
        m_service->loadManholeList(project);
        QVERIFY(manholes.wait(10000));
        QCOMPARE(manholes.at(0).at(2).value<ProjectTypes::ProjectError>(),
                 ProjectTypes::ProjectErrorLoadManholeFileAccess);

        QSignalSpy closed(m_service.get(), &CProjectService::projectClosed);
        m_service->closeProject(project);
        QVERIFY(closed.wait(10000));
        QSignalSpy loaded(m_service.get(), &CProjectService::projectLoaded);
        m_service->loadProject(path);
        QVERIFY(loaded.wait(10000));
        const SurveyProjectPtr again = loaded.at(0).at(2).value<SurveyProjectPtr>();
        QVERIFY(again);
        QCOMPARE(again->surveys().first()->pictures().first()->path(), QString("Photos/a.jpg"));

        QSignalSpy renamed(m_service.get(), &CProjectService::projectRenamed);
        m_service->renameProject(path, "Elsewhere");
        QVERIFY(renamed.wait(10000));
        QCOMPARE(renamed.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorRenameProjectOpen);

        QSignalSpy deleted(m_service.get(), &CProjectService::projectDeleted);
        m_service->deleteProject(path);
        QVERIFY(deleted.wait(10000));
        QCOMPARE(deleted.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
    }

    // Two programs on one home: the one that holds a project keeps it; the other is refused
    // the project and changes nothing in its folder. A holder that was killed holds nothing.
    void oneProgramHoldsAProjectAtATime()
    {
        QString path;
        std::shared_ptr<CSurvey> survey;
        const SurveyProjectPtr project = createdWithASurvey("Held", path, survey);
        QVERIFY(project);
        QSignalSpy photo(m_service.get(), &CProjectService::surveyPhotoCreated);
        m_service->createSurveyPhoto(project, survey, "a.jpg", "c", 1.0, 2.0, 3.0);
        QVERIFY(photo.wait(10000));
        QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        const QMap<QString, QByteArray> before = folderContents(path);

        const auto startSecond = [&path](QProcess& second) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QLatin1String(HolderVariable), path);
            second.setProcessEnvironment(environment);
            second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            second.start(QCoreApplication::applicationFilePath(), QStringList());
        };
        QProcess second;
        startSecond(second);
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += second.readAllStandardOutput()).contains('\n'), 30000);
        QCOMPARE(answer.left(answer.indexOf('\n')), QByteArray("refused 18"));
        // waitForFinished is false for a process whose end the event loop above has seen already.
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(answer + second.readAllStandardOutput(), QByteArray("refused 18\nrename 18\ndelete 18\n"));
        QCOMPARE(folderContents(path), before);

        // Closed here, the project is the next program's; this one is refused it meanwhile.
        QSignalSpy closed(m_service.get(), &CProjectService::projectClosed);
        m_service->closeProject(project);
        QVERIFY(closed.wait(10000));
        QProcess holder;
        startSecond(holder);
        QByteArray told;
        QTRY_VERIFY_WITH_TIMEOUT((told += holder.readAllStandardOutput()) == "held\n", 30000);
        QSignalSpy loaded(m_service.get(), &CProjectService::projectLoaded);
        m_service->loadProject(path);
        QVERIFY(loaded.wait(10000));
        QVERIFY(!loaded.at(0).at(2).value<SurveyProjectPtr>());
        QCOMPARE(loaded.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorProjectInUse);

        // Killed, the holder leaves its lock file; the next opening sees no live owner.
        holder.kill();
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(path + ".culvertix-project.lock"));
        m_service->loadProject(path);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.at(1).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        QVERIFY(loaded.at(1).at(2).value<SurveyProjectPtr>());
        m_service->closeProject(loaded.at(1).at(2).value<SurveyProjectPtr>());
        QVERIFY(closed.wait(10000));
        QVERIFY(!QFileInfo::exists(path + ".culvertix-project.lock"));
        QMap<QString, QByteArray> withoutLock = before;
        QVERIFY(withoutLock.remove(".culvertix-project.lock") == 1);
        QCOMPARE(folderContents(path), withoutLock);
    }

    // A project folder replaced behind the program (another folder put in its place) is not
    // the one opened: photo records, saves and change sets are refused, nothing is written
    // into either folder, and whoever keeps the project current is told to close it.
    void aReplacedProjectFolderIsNotWritten()
    {
        QString path;
        std::shared_ptr<CSurvey> survey;
        const SurveyProjectPtr project = createdWithASurvey("Moved", path, survey);
        QVERIFY(project);
        QVERIFY(QDir().rename(path, m_dir->path() + "/away"));
        QVERIFY(QDir().mkpath(path + "Photos"));
        QVERIFY(QFile::copy(m_dir->path() + "/away/project.xml", path + "project.xml"));
        const QMap<QString, QByteArray> replacement = folderContents(path);
        const QMap<QString, QByteArray> away = folderContents(m_dir->path() + "/away/");

        QSignalSpy lost(m_service.get(), &CProjectService::projectFolderLost);
        QVERIFY(m_service->projectFolderGone(path + "Photos/"));
        QCOMPARE(lost.size(), 1);
        QVERIFY(!m_service->projectFolderGone(m_root));
        QSignalSpy photo(m_service.get(), &CProjectService::surveyPhotoCreated);
        QSignalSpy saved(m_service.get(), &CProjectService::projectSaved);
        m_service->createSurveyPhoto(project, survey, "a.jpg", "c", 1.0, 2.0, 3.0);
        m_service->saveProject(project);
        QVERIFY(saved.wait(10000));
        QCOMPARE(photo.size(), 1);
        QCOMPARE(photo.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorProjectFolderGone);
        QCOMPARE(saved.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorProjectFolderGone);
        QVERIFY(survey->pictures().isEmpty());
        QTRY_COMPARE(lost.size(), 3);
        QCOMPARE(folderContents(path), replacement);
        QCOMPARE(folderContents(m_dir->path() + "/away/"), away);
    }

    // Tablet A had the project open when it was killed (or its stick pulled). On other
    // machines the project is named as A's since the lock's time and not opened; tablet B
    // opens it once its operator has confirmed.
    void aLockLeftOnAnotherTabletIsNamedAndTakenOver()
    {
        if (!namespacesAvailable())
            QSKIP("unshare cannot give a child a host name and mounts of its own here; "
                  "tst_CProjectFolderHold covers lock files written as another host");
        const QString path = closedProject("Stick");
        QVERIFY(!path.isEmpty());
        QProcess tabletA;
        startInNamespaces(tabletA, holderEnvironment(path), "tablet-a",
                          machineIdFile("machine-id-a", "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1\n"));
        QCOMPARE(firstAnswer(tabletA), QByteArray("held"));
        killHolder(tabletA);
        QCOMPARE(tabletA.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile(path + ".culvertix-project.lock").size() > 0);

        QSignalSpy holder(m_service.get(), &CProjectService::projectLockHolder);
        QSignalSpy loaded(m_service.get(), &CProjectService::projectLoaded);
        m_service->loadProject(path);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorProjectLockedElsewhere);
        QVERIFY(!loaded.at(0).at(2).value<SurveyProjectPtr>());
        QCOMPARE(holder.size(), 1);
        QCOMPARE(holder.at(0).at(0).toUInt(), loaded.at(0).at(0).toUInt());
        QCOMPARE(holder.at(0).at(1).toString(), QString("tablet-a"));
        const QDateTime since = holder.at(0).at(2).toDateTime();
        QCOMPARE(since, QFileInfo(path + ".culvertix-project.lock").lastModified());

        // Tablet B, told A's name, has the operator confirm and opens the project.
        QProcessEnvironment environment = holderEnvironment(path);
        environment.insert(QLatin1String(TakeOverVariable), QStringLiteral("1"));
        QProcess tabletB;
        startInNamespaces(tabletB, environment, "tablet-b",
                          machineIdFile("machine-id-b", "b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2b2\n"));
        QByteArray told;
        QTRY_VERIFY_WITH_TIMEOUT((told += tabletB.readAllStandardOutput()).endsWith("held\n") || tabletB.state() == QProcess::NotRunning, 30000);
        QCOMPARE(told, QByteArray("holder tablet-a\nrefused 20\nheld\n"));
        killHolder(tabletB);
    }

    // A tablet without a machine id renamed while the program had the project open: after a
    // crash the renamed tablet opens the project, and the repair at start-up does not skip it.
    void aRenamedHostWithoutMachineIdKeepsItsProjects()
    {
        if (!namespacesAvailable())
            QSKIP("unshare cannot give a child a host name and mounts of its own here; "
                  "tst_CProjectFolderHold covers a lock written under another host name");
        const QString path = closedProject("Renamed Host");
        QVERIFY(!path.isEmpty());
        const QString noMachineId = machineIdFile("machine-id-none", QByteArray());
        QProcess before;
        startInNamespaces(before, holderEnvironment(path), "old-name", noMachineId);
        QCOMPARE(firstAnswer(before), QByteArray("held"));
        killHolder(before);
        QVERIFY(!CProjectFolderHold::heldByAnotherProgram(path));
        QProcess after;
        startInNamespaces(after, holderEnvironment(path), "new-name", noMachineId);
        QCOMPARE(firstAnswer(after), QByteArray("held"));
        killHolder(after);
    }

    // A drive where nothing can be written opens for viewing whatever lock it carries (here a
    // dead holder's, which cannot be removed), told as read-only; nothing in it changes.
    void aReadOnlyDriveOpensForViewing()
    {
        if (!namespacesAvailable())
            QSKIP("unshare cannot give a child a read-only mount here; tst_CProjectFolderHold covers the rest");
        const QString path = closedProject("Write Protected");
        QVERIFY(!path.isEmpty());
        QProcess holder;
        startInNamespaces(holder, holderEnvironment(path), QString(), QString());
        QCOMPARE(firstAnswer(holder), QByteArray("held"));
        killHolder(holder);
        const QMap<QString, QByteArray> before = folderContents(path);
        QVERIFY(before.contains(".culvertix-project.lock"));

        QProcess viewer;
        const QString folder = QDir::cleanPath(path);
        startInNamespaces(viewer, holderEnvironment(path), QString(), QString(),
                          QStringLiteral("mount --bind '%1' '%1' && mount -o remount,bind,ro '%1' || exit 9;").arg(folder));
        QCOMPARE(firstAnswer(viewer), QByteArray("held 21"));
        killHolder(viewer);
        QCOMPARE(folderContents(path), before);
    }

    // The drive goes while the project is open and comes back with the lock this program
    // wrote: the project opens again without a restart.
    void aDrivePutBackOpensAgainWithoutARestart()
    {
        if (!namespacesAvailable())
            QSKIP("unshare cannot give a child mounts of its own here; tst_CProjectFolderHold covers the lock");
        const QString path = closedProject("Put Back");
        QVERIFY(!path.isEmpty());
        const QString mountPoint = m_dir->path() + "/drive/Put Back";
        QVERIFY(QDir().mkpath(mountPoint));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(RemountVariable), QDir::cleanPath(path) + '|' + mountPoint);
        startInNamespaces(program, environment, QString(), QString());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(program.readAllStandardOutput(), QByteArray("opened\nlost\nreopened 0\n"));
    }

    // Renaming and deleting take the project's lock first and let it go last: no other program
    // can take the project in between.
    void renameAndDeleteActUnderTheirLock()
    {
        const QString path = closedProject("Under Lock");
        QVERIFY(!path.isEmpty());
        FolderEvents renaming(path);
        QVERIFY(renaming.valid());
        QSignalSpy renamed(m_service.get(), &CProjectService::projectRenamed);
        m_service->renameProject(path, "Still Under Lock");
        QVERIFY(renamed.wait(10000));
        QCOMPARE(renamed.at(0).at(3).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        const QString newPath = renamed.at(0).at(2).toString();
        QCOMPARE(renaming.take(), QStringList({"+", "moved", "-"}));
        QVERIFY(!QFile::exists(newPath + ".culvertix-project.lock"));

        FolderEvents deleting(newPath);
        QVERIFY(deleting.valid());
        QSignalSpy deleted(m_service.get(), &CProjectService::projectDeleted);
        m_service->deleteProject(newPath);
        QVERIFY(deleted.wait(10000));
        QCOMPARE(deleted.at(0).at(2).value<ProjectTypes::ProjectError>(), ProjectTypes::ProjectErrorNone);
        QVERIFY(!QDir(newPath).exists());
        QStringList events = deleting.take();
        QVERIFY2(events.size() > 2 && events.first() == "+" && events.last() == "-"
                     && events.count("+") == 1 && events.count("-") == 1 && events.contains("x"),
                 qPrintable(events.join(' ')));
    }

    void rootFolderChangesFollowTheWorkType()
    {
        QSignalSpy ready(m_service.get(), &CProjectService::projectListReadyChanged);
        m_settings->setWorkType(CSettings::WorkWithDefaultDirectories);
        QVERIFY(drainWorker());
        QCOMPARE(ready.size(), 1);

        m_settings->setCustomProjectFolder(m_dir->path() + "/other/");
        QVERIFY(drainWorker());
        QCOMPARE(ready.size(), 1);

        m_settings->setWorkType(CSettings::WorkWithProjectsCustomRoot);
        QVERIFY(drainWorker());
        QCOMPARE(ready.size(), 2);
        m_settings->setCustomProjectFolder(m_root);
        QVERIFY(drainWorker());
        QCOMPARE(ready.size(), 3);
    }

    void migrationWithoutOldProjectsEndsAtOnce()
    {
        QVERIFY(!m_service->migrationRequired());
        QSignalSpy progress(m_service.get(), &CProjectService::migrationInProgressChanged);
        m_service->startMigration();
        m_service->startMigration();
        QVERIFY(m_service->migrationInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->migrationInProgress(), 10000);
        QCOMPARE(progress.size(), 2);
        QVERIFY(m_settings->storageMigrationDone());
    }
};

int main(int argc, char** argv)
{
    const QByteArray remount = qgetenv(RemountVariable);
    if (!remount.isEmpty()) {
        const QStringList folders = QString::fromLocal8Bit(remount).split(QLatin1Char('|'));
        return runRemount(argc, argv, folders.value(0), folders.value(1));
    }
    const QByteArray holder = qgetenv(HolderVariable);
    if (!holder.isEmpty())
        return runHolder(argc, argv, QString::fromLocal8Bit(holder));
    QCoreApplication app(argc, argv);
    tst_CProjectService test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CProjectService.moc"
