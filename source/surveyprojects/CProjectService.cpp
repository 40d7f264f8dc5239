/*
 * Front for project work that runs on one worker thread. Each request takes an id from nextTaskId,
 * queues a lambda onto the CProjectServiceWorker and returns the id at once. The worker's results
 * come back through queued connections and are emitted again with the same id, so callers can
 * match each result to its request. A CProjectMigrationWorker on the same thread moves projects
 * from the deprecated root to the current one; the migration flags and progress are kept here.
 * Changes to the settings re-initialise the worker with the projects root.
 */
#include "surveyprojects/CProjectService.h"

#include "surveyprojects/CProjectMigrationWorker.h"
#include "surveyprojects/CProjectServiceWorker.h"
#include "surveyprojects/ProjectErrorMessages.h"

#include "application/CSettings.h"
#include "application/PathHelpers.h"

#include "WorkerThread.h"

#include "CLogger.h"

#include <QDir>

namespace {

// The destructor waits at most one minute (60000 ms) for the worker thread to stop.
const int ShutdownTimeoutMs = 60000;

} // namespace

CProjectService::CProjectService(CSettings* settings)
    : QObject(nullptr)
    , m_settings(settings)
{
    // Both workers are moved to the one thread, so their work runs on it one task at a time. The
    // workers and the thread have no Qt parent and are deleted by hand in the destructor.
    m_workerThread = new Tovrin::Shared::WorkerThread();
    m_worker = new CProjectServiceWorker();
    m_migrationWorker = new CProjectMigrationWorker();
    m_worker->moveToThread(m_workerThread);
    m_migrationWorker->moveToThread(m_workerThread);

    // These types cross threads in queued signals and queued calls, so they must be registered
    // with the meta-object system.
    qRegisterMetaType<SurveyProjectPtr>("SurveyProjectPtr");
    qRegisterMetaType<SurveyPtr>("SurveyPtr");
    qRegisterMetaType<SurveyPhotoPtr>("SurveyPhotoPtr");
    qRegisterMetaType<SurveyVideoPtr>("SurveyVideoPtr");
    qRegisterMetaType<ProjectTypes::ProjectError>("ProjectTypes::ProjectError");
    qRegisterMetaType<AbstractChangeSetPtr>("AbstractChangeSetPtr");
    qRegisterMetaType<ProjectTypes::DistanceUnit>("ProjectTypes::DistanceUnit");
    qRegisterMetaType<ManholeList>("ManholeList");
    qRegisterMetaType<ManholeListPtr>("ManholeListPtr");

    // Every connection is queued, so the handlers run in this service's thread and results arrive
    // in the order the worker emitted them.
    connect(m_worker, &CProjectServiceWorker::projectListReadyChanged, this,
            &CProjectService::onProjectListReadyChanged, Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::projectListChanged, this, &CProjectService::projectListChanged,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::projectCreated, this, &CProjectService::onProjectCreated,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::projectLoaded, this, &CProjectService::onProjectLoaded,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::projectSaved, this, &CProjectService::onProjectSaved,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::projectClosed, this, &CProjectService::onProjectClosed,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::projectDeleted, this, &CProjectService::onProjectDeleted,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::projectRenamed, this, &CProjectService::onProjectRenamed,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::changeSetApplied, this, &CProjectService::onChangeSetApplied,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::surveyPhotoCreated, this, &CProjectService::onSurveyPhotoCreated,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::surveyVideoCreated, this, &CProjectService::onSurveyVideoCreated,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::manholeListLoaded, this, &CProjectService::manholeListLoaded,
            Qt::QueuedConnection);
    // Queued like projectCreated, so it arrives before the result it explains.
    connect(m_worker, &CProjectServiceWorker::placeholderDetails, this, &CProjectService::placeholderDetails,
            Qt::QueuedConnection);
    // Queued like the results, so it arrives before the one it explains.
    connect(m_worker, &CProjectServiceWorker::projectLockHolder, this, &CProjectService::projectLockHolder,
            Qt::QueuedConnection);
    connect(m_worker, &CProjectServiceWorker::projectFolderLost, this, &CProjectService::projectFolderLost,
            Qt::QueuedConnection);
    // Without settings, changes to the root or the work type are never seen, and projectsRoot
    // falls back to queryProjectRootPath.
    if (m_settings) {
        connect(m_settings, &CSettings::customProjectFolderChanged, this,
                &CProjectService::onProjectRootDirectoryChnaged, Qt::QueuedConnection);
        connect(m_settings, &CSettings::workTypeChanged, this, &CProjectService::onWorkTypeChanged,
                Qt::QueuedConnection);
    }
    connect(m_migrationWorker, &CProjectMigrationWorker::nameCollision, this, &CProjectService::onNameCollision,
            Qt::QueuedConnection);
    connect(m_migrationWorker, &CProjectMigrationWorker::idCollision, this, &CProjectService::onIdCollision,
            Qt::QueuedConnection);
    connect(m_migrationWorker, &CProjectMigrationWorker::migrationRequired, this,
            &CProjectService::onMigrationRequired, Qt::QueuedConnection);
    connect(m_migrationWorker, &CProjectMigrationWorker::migrationDone, this, &CProjectService::onMigrationDone,
            Qt::QueuedConnection);
    connect(m_migrationWorker, &CProjectMigrationWorker::migrationFailed, this, &CProjectService::onMigrationFailed,
            Qt::QueuedConnection);
    connect(m_migrationWorker, &CProjectMigrationWorker::migrationProgress, this,
            &CProjectService::onMigrationProgressChanged, Qt::QueuedConnection);

    m_workerThread->blockingStart();

    // The migration check runs before initWorker, so the migration worker's init is queued before
    // the service worker's init.
    if (m_settings && m_settings->workType() == CSettings::WorkWithProjects && !m_settings->storageMigrationDone())
        checkMigration();
    initWorker();
}

CProjectService::~CProjectService()
{
    // quit only ends the thread's event loop; work that is already running has to finish on its
    // own within the wait.
    m_workerThread->quit();
    // A save of a very large project may still be running; it gets its time, but the exit
    // does not hang for ever on a stuck file system.
    if (!m_workerThread->wait(ShutdownTimeoutMs)) {
        // Deleting the workers under a running thread would crash; at exit leaking is harmless.
        Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelError, QStringLiteral("Projects"),
                                             "Project worker did not stop in time.", {ShutdownTimeoutMs});
        return;
    }
    delete m_migrationWorker;
    delete m_worker;
    delete m_workerThread;
}

// Wraps round without ever handing out 0: after the largest uint the counter overflows to 0 and
// becomes 1, so 0 never names a task.
uint CProjectService::nextTaskId()
{
    ++m_lastTaskId;
    if (m_lastTaskId == 0)
        m_lastTaskId = 1;
    return m_lastTaskId;
}

// The custom folder is used only for WorkWithProjectsCustomRoot; every other work type, or missing
// settings, gets the default root.
QString CProjectService::projectsRoot() const
{
    if (m_settings && m_settings->workType() == CSettings::WorkWithProjectsCustomRoot)
        return m_settings->customProjectFolder();
    return queryProjectRootPath();
}

// The root is worked out here, on this thread, and is captured by value, so the worker never reads
// the settings.
void CProjectService::initWorker()
{
    const QString root = projectsRoot();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, root]() { worker->init(root); }, Qt::QueuedConnection);
}

// Nothing is needed when both paths clean to the same folder, or when the old root has no
// subfolders (this includes an old root that does not exist). Otherwise the flag is raised and
// announced before the migration worker is set up with both roots.
void CProjectService::checkMigration()
{
    const QString oldRoot = deprecatedProjectRootPath();
    const QString newRoot = queryProjectRootPath();
    if (QDir::cleanPath(oldRoot) == QDir::cleanPath(newRoot))
        return;
    if (QDir(oldRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        return;
    setMigrationRequired(true, true);
    CProjectMigrationWorker* worker = m_migrationWorker;
    QMetaObject::invokeMethod(worker, [worker, oldRoot, newRoot]() { worker->init(oldRoot, newRoot); },
                              Qt::QueuedConnection);
}

// With notify false the value changes silently; the done and failed paths use this.
void CProjectService::setMigrationRequired(bool required, bool notify)
{
    if (m_migrationRequired == required)
        return;
    m_migrationRequired = required;
    if (notify)
        emit migrationRequiredChanged();
}

void CProjectService::setMigrationInProgress(bool inProgress)
{
    if (m_migrationInProgress == inProgress)
        return;
    m_migrationInProgress = inProgress;
    emit migrationInProgressChanged();
}

// The id is returned before the worker has run. Every argument is copied into the lambda, so the
// caller's values can change or go away afterwards, and the result carries the same id.
uint CProjectService::createProject(const QString& name, const QString& localeCode,
                                    const ProjectTypes::DistanceUnit& distanceUnit, const QString& parentFolder)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->createProject(taskId, name, localeCode, distanceUnit, parentFolder); },
        Qt::QueuedConnection);
    return taskId;
}

// Follows the same pattern as createProject; the worker emits placeholderDetails ahead of the
// result it explains.
uint CProjectService::createPlaceholderProject(const QString& name, const QString& parentFolder,
                                               const QString& downloadSource)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->createPlaceholderProject(taskId, name, parentFolder, downloadSource); },
        Qt::QueuedConnection);
    return taskId;
}

// With takeOverLock the worker takes over a lock that another machine may hold, instead of
// refusing the open.
uint CProjectService::loadProject(const QString& projectPath, bool takeOverLock)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->loadProject(taskId, projectPath, takeOverLock); }, Qt::QueuedConnection);
    return taskId;
}

uint CProjectService::saveProject(const SurveyProjectPtr& project)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [=]() { worker->saveProject(taskId, project); }, Qt::QueuedConnection);
    return taskId;
}

uint CProjectService::closeProject(const SurveyProjectPtr& project)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [=]() { worker->closeProject(taskId, project); }, Qt::QueuedConnection);
    return taskId;
}

uint CProjectService::deleteProject(const QString& projectPath, bool takeOverLock)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->deleteProject(taskId, projectPath, takeOverLock); }, Qt::QueuedConnection);
    return taskId;
}

uint CProjectService::renameProject(const QString& projectPath, const QString& newName, bool takeOverLock)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->renameProject(taskId, projectPath, newName, takeOverLock); }, Qt::QueuedConnection);
    return taskId;
}

uint CProjectService::applyChangeSet(const AbstractChangeSetPtr& changeSet)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [=]() { worker->applyChangeSet(taskId, changeSet); }, Qt::QueuedConnection);
    return taskId;
}

// The coordinates are copied into locals and the lambda captures them by value.
uint CProjectService::createSurveyPhoto(const SurveyProjectPtr& project, const SurveyPtr& survey,
                                        const QString& fileName, const QString& comment, const double& longitude,
                                        const double& latitude, const double& altitude)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    const double lon = longitude;
    const double lat = latitude;
    const double alt = altitude;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->createSurveyPhoto(taskId, project, survey, fileName, comment, lon, lat, alt); },
        Qt::QueuedConnection);
    return taskId;
}

uint CProjectService::createSurveyVideo(const SurveyProjectPtr& project, const SurveyPtr& survey,
                                        const QString& fileName, const QString& comment)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->createSurveyVideo(taskId, project, survey, fileName, comment); },
        Qt::QueuedConnection);
    return taskId;
}

uint CProjectService::loadManholeList(const SurveyProjectPtr& project)
{
    const uint taskId = nextTaskId();
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [=]() { worker->loadManholeList(taskId, project); }, Qt::QueuedConnection);
    return taskId;
}

// Fire and forget: no task id is handed out, and any outcome reaches callers only through the
// worker's own signals, such as projectListChanged.
void CProjectService::addProjectAtPathToTheProjectList(const QString& projectPath)
{
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->addProjectAtPathToTheProjectList(projectPath); }, Qt::QueuedConnection);
}

// Passes inFlight and removeIt to the worker unchanged; there is no task id and no result signal
// here.
void CProjectService::releaseDownloadFolder(const QString& projectPath, const QString& inFlight, bool removeIt)
{
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [=]() { worker->releaseDownloadFolder(projectPath, inFlight, removeIt); }, Qt::QueuedConnection);
}

// No task id; a changed size reaches the list through the worker's projectListChanged.
void CProjectService::updateProjectSizeOnClose(const SurveyProjectPtr& project)
{
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [=]() { worker->updateProjectSizeOnClose(project); }, Qt::QueuedConnection);
}

// Remeasures one listed project; the list controller calls this for the open project when its
// screen opens.
void CProjectService::updateProjectSize(const QString& projectPath)
{
    CProjectServiceWorker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [=]() { worker->updateProjectSizeInList(projectPath); }, Qt::QueuedConnection);
}

// A direct call, not queued: it returns at once with whatever list the worker holds at that
// moment.
QVector<CLocalProjectInfo> CProjectService::projectList() const
{
    return m_worker->projectList();
}

// A direct call on the worker from this thread. Only a folder that is gone or replaced is logged
// and reported through projectFolderLost, and the call then returns true.
bool CProjectService::projectFolderGone(const QString& path)
{
    if (!m_worker->projectFolderGone(path))
        return false;
    Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelError, QStringLiteral("Projects"),
                        QStringLiteral("Refused to write into a project folder that is gone or replaced"), {path});
    emit projectFolderLost(path);
    return true;
}

// Checks the non-empty paths in order and stops at the first one that is gone, which can emit
// projectFolderLost. Returns an empty string when none of them is gone, for example when every
// path is empty.
QString CProjectService::projectFolderGoneMessage(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!path.isEmpty() && projectFolderGone(path))
            return TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorProjectFolderGone);
    }
    return QString();
}

// A second call while a migration is running is ignored.
void CProjectService::startMigration()
{
    if (m_migrationInProgress)
        return;
    setMigrationInProgress(true);
    CProjectMigrationWorker* worker = m_migrationWorker;
    QMetaObject::invokeMethod(worker, [worker]() { worker->start(); }, Qt::QueuedConnection);
}

// The migration worker takes int ids, so the uint id is cast; the collision signals cast them back
// to uint.
void CProjectService::overwiteColision(uint taskId)
{
    CProjectMigrationWorker* worker = m_migrationWorker;
    QMetaObject::invokeMethod(
        worker, [worker, taskId]() { worker->overwrite(static_cast<int>(taskId)); }, Qt::QueuedConnection);
}

void CProjectService::renameColision(uint taskId, const QString& newName)
{
    CProjectMigrationWorker* worker = m_migrationWorker;
    QMetaObject::invokeMethod(
        worker, [worker, taskId, newName]() { worker->rename(static_cast<int>(taskId), newName); },
        Qt::QueuedConnection);
}

void CProjectService::removeColision(uint taskId)
{
    CProjectMigrationWorker* worker = m_migrationWorker;
    QMetaObject::invokeMethod(
        worker, [worker, taskId]() { worker->remove(static_cast<int>(taskId)); }, Qt::QueuedConnection);
}

// The flag is set before the signal, so loadingProjectList reads the new value when the list
// controller relays it.
void CProjectService::onProjectListReadyChanged(bool ready)
{
    m_projectListReady = ready;
    emit projectListReadyChanged();
}

// This and the relays below re-emit the worker's results unchanged, now on this service's thread.
void CProjectService::onProjectCreated(uint taskId, const QString& projectPath, const SurveyProjectPtr& project,
                                       ProjectTypes::ProjectError error)
{
    emit projectCreated(taskId, projectPath, project, error);
}

void CProjectService::onProjectLoaded(uint taskId, const QString& projectPath, const SurveyProjectPtr& project,
                                      ProjectTypes::ProjectError error)
{
    emit projectLoaded(taskId, projectPath, project, error);
}

void CProjectService::onProjectSaved(uint taskId, const SurveyProjectPtr& project, ProjectTypes::ProjectError error)
{
    emit projectSaved(taskId, project, error);
}

void CProjectService::onProjectClosed(uint taskId, const SurveyProjectPtr& project, ProjectTypes::ProjectError error)
{
    emit projectClosed(taskId, project, error);
}

void CProjectService::onProjectDeleted(uint taskId, const QString& projectPath, ProjectTypes::ProjectError error)
{
    emit projectDeleted(taskId, projectPath, error);
}

void CProjectService::onProjectRenamed(uint taskId, const QString& oldProjectPath, const QString& newProjectPath,
                                       ProjectTypes::ProjectError error)
{
    emit projectRenamed(taskId, oldProjectPath, newProjectPath, error);
}

void CProjectService::onChangeSetApplied(uint taskId, const AbstractChangeSetPtr& changeSet,
                                         ProjectTypes::ProjectError error)
{
    emit changeSetApplied(taskId, changeSet, error);
}

void CProjectService::onSurveyPhotoCreated(uint taskId, const QString& fileName, const SurveyPhotoPtr& surveyPhoto,
                                           ProjectTypes::ProjectError error)
{
    emit surveyPhotoCreated(taskId, fileName, surveyPhoto, error);
}

void CProjectService::onSurveyVideoCreated(uint taskId, const QString& fileName, const SurveyVideoPtr& surveyVideo,
                                           ProjectTypes::ProjectError error)
{
    emit surveyVideoCreated(taskId, fileName, surveyVideo, error);
}

// Does nothing unless the settings are in project mode; otherwise the worker is re-initialised
// with the new projects root.
void CProjectService::onProjectRootDirectoryChnaged()
{
    if (!m_settings || !m_settings->projectMode())
        return;
    initWorker();
}

// A switch to WorkWithProjects can require a migration first; the worker is re-initialised in
// every case.
void CProjectService::onWorkTypeChanged()
{
    if (m_settings && m_settings->workType() == CSettings::WorkWithProjects && !m_settings->storageMigrationDone())
        checkMigration();
    initWorker();
}

// The migration worker's int ids are cast back to the uint used by this service's signals.
void CProjectService::onNameCollision(int taskId, const QString& name)
{
    emit projectNameColision(static_cast<uint>(taskId), name);
}

void CProjectService::onIdCollision(int taskId, const QString& oldName, const QString& newName)
{
    emit projectIdColision(static_cast<uint>(taskId), oldName, newName);
}

void CProjectService::onMigrationRequired()
{
    setMigrationRequired(true, true);
}

// The required flag is cleared without migrationRequiredChanged, the settings record that the
// migration is done so it is not checked again, and the worker is re-initialised so the list is
// read from the root again.
void CProjectService::onMigrationDone()
{
    setMigrationRequired(false, false);
    setMigrationInProgress(false);
    if (m_settings)
        m_settings->setStorageMigrationDone(true);
    initWorker();
}

// The migration stays required, but quietly, so startMigration can run it again once
// migrationInProgress is false.
void CProjectService::onMigrationFailed()
{
    setMigrationRequired(true, false);
    setMigrationInProgress(false);
}

// The percent is stored as it arrives, with no range check.
void CProjectService::onMigrationProgressChanged(int percent)
{
    m_migrationProgress = percent;
    emit migrationProgressChanged();
}
