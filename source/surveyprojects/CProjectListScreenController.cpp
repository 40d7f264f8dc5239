/*
 * Serves the project list screen: the service's project list goes into a list model behind a sort
 * and filter proxy, and the selection is kept as a folder path that the proxy row follows through
 * list updates and re-sorts. Create, open, rename and delete go to the project service as tasks;
 * the id each returns is kept as the pending task, and only that task's results, which come back
 * by signal, are acted on. When a lock elsewhere refuses an act, the act, its path, its new name
 * and the reported holder are kept, so takeOverProject can repeat it with the lock taken over.
 * processing is true from a request until its result arrives.
 */
#include "surveyprojects/CProjectListScreenController.h"

#include "surveyprojects/CProjectFilterProxyModel.h"
#include "surveyprojects/CProjectListModel.h"
#include "surveyprojects/CProjectService.h"
#include "surveyprojects/ProjectErrorMessages.h"
#include "surveyprojects/SurveyHelpers.h"

#include "application/CAppRuntimeData.h"
#include "application/CSettings.h"
#include "application/PathHelpers.h"
#include "managers/CMediaDirectoryHandler.h"

// Takes the application's services from ProjectScreenServices::current().
CProjectListScreenController::CProjectListScreenController(QObject* parent)
    : CProjectListScreenController(ProjectScreenServices::current(), parent)
{
}

// The model and proxy are children of this controller and are deleted with it; m_services is a
// copy of the services passed in.
CProjectListScreenController::CProjectListScreenController(const ProjectScreenServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_model(new CProjectListModel(this))
    , m_proxy(new CProjectFilterProxyModel(this))
{
    m_proxy->setSourceModel(m_model);

    // Rows move under the selection when the list changes or the proxy re-sorts changed
    // sizes and dates; the selection follows its project.
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &CProjectListScreenController::followSelectedProject);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &CProjectListScreenController::followSelectedProject);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &CProjectListScreenController::followSelectedProject);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &CProjectListScreenController::followSelectedProject);
    connect(m_proxy, &QAbstractItemModel::rowsMoved, this, &CProjectListScreenController::followSelectedProject);

    // Without a project service the screen shows an empty list, loadingProjectList reports false
    // and every act returns at once in startAct.
    if (CProjectService* service = m_services.projectService) {
        connect(service, &CProjectService::projectListReadyChanged, this,
                &CProjectListScreenController::loadingProjectListChanged);
        connect(service, &CProjectService::projectListChanged, this, &CProjectListScreenController::updateProjectList);
        connect(service, &CProjectService::projectCreated, this, &CProjectListScreenController::onProjectOpened);
        connect(service, &CProjectService::projectLoaded, this, &CProjectListScreenController::onProjectOpened);
        connect(service, &CProjectService::projectDeleted, this, &CProjectListScreenController::onProjectDeleted);
        connect(service, &CProjectService::projectRenamed, this, &CProjectListScreenController::onProjectRenamed);
        connect(service, &CProjectService::projectLockHolder, this,
                &CProjectListScreenController::onProjectLockHolder);
    }
    // m_selectedPath is still empty here, so the followSelectedProject inside this call does
    // nothing; the list is filled before the proxy's sort role is set.
    updateProjectList();
    m_proxy->setSortFilterRole(CProjectItemRolesModel::RoleProjectName);
    // The open project grew while it was used; its row shows and sorts by its size now.
    if (m_services.projectService && m_services.appRuntimeData && m_services.appRuntimeData->projectSelected())
        m_services.projectService->updateProjectSize(m_services.appRuntimeData->currentProjectPath());
}

QAbstractItemModel* CProjectListScreenController::projectListProxyModel() const
{
    return m_proxy;
}

bool CProjectListScreenController::loadingProjectList() const
{
    return m_services.projectService ? !m_services.projectService->projectListReady() : false;
}

// Any index outside -1..rowCount-1 becomes -1; for example 7 in a list of 3 rows clears the
// selection. The path is taken before the equality check, so writing the same index again still
// pins the selection to whatever project now sits on that row.
void CProjectListScreenController::setCurrentProjectProxyIndex(int index)
{
    if (index < -1 || index >= m_proxy->rowCount())
        index = -1;
    const QModelIndex proxyIndex = m_proxy->index(index, 0);
    m_selectedPath = index >= 0 ? m_model->pathAt(m_proxy->mapToSource(proxyIndex).row()) : QString();
    if (m_currentProjectProxyIndex == index)
        return;
    m_currentProjectProxyIndex = index;
    emit currentProjectProxyIndexChanged();
}

// The row is checked against m_projectList as well as against the proxy, because the path and name
// are read from that vector rather than from the model.
int CProjectListScreenController::currentSourceRow() const
{
    if (m_currentProjectProxyIndex < 0 || m_currentProjectProxyIndex >= m_proxy->rowCount())
        return -1;
    const int row = m_proxy->mapToSource(m_proxy->index(m_currentProjectProxyIndex, 0)).row();
    return row >= 0 && row < m_projectList.size() ? row : -1;
}

QString CProjectListScreenController::currentProjectPath() const
{
    const int row = currentSourceRow();
    return row >= 0 ? m_projectList.at(row).path() : QString();
}

QString CProjectListScreenController::queryCurrentProjectName() const
{
    const int row = currentSourceRow();
    return row >= 0 ? m_projectList.at(row).name() : QString();
}

// Scans the proxy from the top, so with duplicate names the first row in the current sort order
// wins.
int CProjectListScreenController::queryProjectProxyIndex(const QString& projectName) const
{
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        if (m_proxy->index(row, 0).data(CProjectItemRolesModel::RoleProjectName).toString() == projectName)
            return row;
    }
    return -1;
}

void CProjectListScreenController::setProcessing(bool processing)
{
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

// The root matches CProjectService::projectsRoot. Without settings, the locale is empty, units are
// metric and the default root is used. m_act is cleared so that a later takeOverProject does
// nothing; the new project is selected by its folder in onProjectOpened.
void CProjectListScreenController::createProject(const QString& projectName)
{
    CProjectService* service = m_services.projectService;
    if (!service)
        return;
    const CSettings* settings = m_services.settings;
    const QString locale = settings ? settings->localeName() : QString();
    const ProjectTypes::DistanceUnit unit = settings && settings->useImperialUnits() ? ProjectTypes::DistanceUnitUS
                                                                                      : ProjectTypes::DistanceUnitMetric;
    const QString root = settings && settings->workType() == CSettings::WorkWithProjectsCustomRoot
        ? settings->customProjectFolder()
        : queryProjectRootPath();
    m_act = Act::None;
    setProcessing(true);
    m_pendingTaskId = service->createProject(projectName, locale, unit, root);
}

void CProjectListScreenController::renameProject(const QString& projectName)
{
    startAct(Act::Rename, currentProjectPath(), projectName, false);
}

void CProjectListScreenController::openProject()
{
    startAct(Act::Open, currentProjectPath(), QString(), false);
}

void CProjectListScreenController::deleteProject()
{
    startAct(Act::Delete, currentProjectPath(), QString(), false);
}

// Repeats the last refused act with takeOverLock set. It does nothing while a request is running,
// and also once m_act is None (after a success or another error), because startAct returns on
// None.
void CProjectListScreenController::takeOverProject()
{
    if (m_processing)
        return;
    startAct(m_act, m_actPath, m_actNewName, true);
}

// An empty path, which is what currentProjectPath gives when nothing is selected, or a missing
// service ends the call before any state changes. The previous holder is cleared so that a later
// question shows only the holder reported for this new task.
void CProjectListScreenController::startAct(Act act, const QString& path, const QString& newName, bool takeOverLock)
{
    CProjectService* service = m_services.projectService;
    if (act == Act::None || path.isEmpty() || !service)
        return;
    m_act = act;
    m_actPath = path;
    m_actNewName = newName;
    m_lockHostName.clear();
    m_lockSince = QDateTime();
    setProcessing(true);
    switch (act) {
    case Act::Open:
        m_pendingTaskId = service->loadProject(path, takeOverLock);
        break;
    case Act::Rename:
        m_pendingTaskId = service->renameProject(path, newName, takeOverLock);
        break;
    case Act::Delete:
        m_pendingTaskId = service->deleteProject(path, takeOverLock);
        break;
    case Act::None:
        break;
    }
}

// The holder arrives before the result it explains, and it is kept only when it belongs to the
// pending task.
void CProjectListScreenController::onProjectLockHolder(uint taskId, const QString& hostName, const QDateTime& since)
{
    if (taskId != m_pendingTaskId)
        return;
    m_lockHostName = hostName;
    m_lockSince = since;
}

// A lock that another machine may hold keeps m_act, m_actPath and m_actNewName so takeOverProject
// can repeat the act. Any other error clears m_act, so there is nothing to take over.
void CProjectListScreenController::tellError(ProjectTypes::ProjectError error)
{
    if (error == ProjectTypes::ProjectErrorProjectLockedElsewhere) {
        emit projectLockQuestion(TranslationHelper::projectLockedElsewhereMessage(m_lockHostName, m_lockSince));
        return;
    }
    m_act = Act::None;
    emit projectErrorOccurred(TranslationHelper::projectErrorMessage(error));
}

// The selection is carried across the re-sort by its source row, not by m_selectedPath, which
// stays unchanged. If nothing is selected, the index becomes -1.
void CProjectListScreenController::changeFilterRole(CProjectItemRolesModel::Roles role)
{
    const int sourceRow = currentSourceRow();
    m_proxy->setSortFilterRole(role);
    const int proxyRow = sourceRow >= 0 ? m_proxy->mapFromSource(m_model->index(sourceRow)).row() : -1;
    if (proxyRow != m_currentProjectProxyIndex) {
        m_currentProjectProxyIndex = proxyRow;
        emit currentProjectProxyIndexChanged();
    }
}

// The vector is kept alongside the model so that currentProjectPath and queryCurrentProjectName
// can read rows by source row.
void CProjectListScreenController::updateProjectList()
{
    m_projectList = m_services.projectService ? m_services.projectService->projectList() : QVector<CLocalProjectInfo>();
    m_model->setProjectList(m_projectList);
    // A list that only changed values keeps its rows, but the proxy may have re-sorted them.
    followSelectedProject();
}

// Does nothing while no folder is selected. A folder that has left the list sets the row to -1 but
// is still remembered, so the selection returns if the folder comes back in a later update.
void CProjectListScreenController::followSelectedProject()
{
    if (m_selectedPath.isEmpty())
        return;
    const int sourceRow = m_model->rowOfPath(m_selectedPath);
    const int proxyRow = sourceRow >= 0 ? m_proxy->mapFromSource(m_model->index(sourceRow)).row() : -1;
    if (proxyRow == m_currentProjectProxyIndex)
        return;
    m_currentProjectProxyIndex = proxyRow;
    emit currentProjectProxyIndexChanged();
}

// Unlike setCurrentProjectProxyIndex, this stores the path even when the folder is not listed yet
// (its row is -1), so followSelectedProject can select it once it appears.
void CProjectListScreenController::selectProjectPath(const QString& path)
{
    m_selectedPath = path;
    const int sourceRow = m_model->rowOfPath(path);
    const int proxyRow = sourceRow >= 0 ? m_proxy->mapFromSource(m_model->index(sourceRow)).row() : -1;
    if (proxyRow == m_currentProjectProxyIndex)
        return;
    m_currentProjectProxyIndex = proxyRow;
    emit currentProjectProxyIndexChanged();
}

// The remembered last project is cleared only when it is this exact path, so deleting or renaming
// some other project leaves it alone.
void CProjectListScreenController::forgetLastProject(const QString& path)
{
    CAppRuntimeData* runtimeData = m_services.appRuntimeData;
    if (runtimeData && !path.isEmpty() && runtimeData->lastProjectPath() == path)
        runtimeData->setLastProject(QString(), QString());
}

// Handles both created and loaded projects. A null project means the act failed; a project can
// still come with ProjectErrorLoadVersionTooNew or ProjectErrorProjectReadOnly, and that message
// is shown after projectOpened.
void CProjectListScreenController::onProjectOpened(uint taskId, const QString& projectPath,
                                                   const SurveyProjectPtr& project, ProjectTypes::ProjectError error)
{
    // Results for any other task id, or ones that claimTaskResult does not accept, are ignored
    // here.
    if (!claimTaskResult(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    if (!project) {
        tellError(error);
        return;
    }
    m_act = Act::None;
    if (CAppRuntimeData* runtimeData = m_services.appRuntimeData) {
        runtimeData->setCurrentProject(project, projectPath);
        runtimeData->setLastProject(project->name(), projectPath);
    }
    if (CMediaDirectoryHandler* handler = m_services.mediaDirectoryHandler)
        handler->setupMediaDirectories();
    // A project created just now joins the list with the next update; the selection waits
    // for it by its folder.
    selectProjectPath(projectPath);
    emit projectOpened();
    if (error == ProjectTypes::ProjectErrorLoadVersionTooNew || error == ProjectTypes::ProjectErrorProjectReadOnly)
        emit projectErrorOccurred(TranslationHelper::projectErrorMessage(error));
}

// After a successful delete the selection is dropped; setCurrentProjectProxyIndex(-1) also clears
// m_selectedPath, so the selection does not return.
void CProjectListScreenController::onProjectDeleted(uint taskId, const QString& projectPath,
                                                    ProjectTypes::ProjectError error)
{
    if (!claimTaskResult(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    if (error != ProjectTypes::ProjectErrorNone) {
        tellError(error);
        return;
    }
    m_act = Act::None;
    setCurrentProjectProxyIndex(-1);
    forgetLastProject(projectPath);
}

// The old path is forgotten as the last project, and the new path is not recorded in its place;
// the selection is dropped the same way as after a delete.
void CProjectListScreenController::onProjectRenamed(uint taskId, const QString& oldProjectPath,
                                                    const QString& newProjectPath, ProjectTypes::ProjectError error)
{
    Q_UNUSED(newProjectPath)
    if (!claimTaskResult(m_pendingTaskId, taskId))
        return;
    setProcessing(false);
    if (error != ProjectTypes::ProjectErrorNone) {
        tellError(error);
        return;
    }
    m_act = Act::None;
    setCurrentProjectProxyIndex(-1);
    forgetLastProject(oldProjectPath);
}
