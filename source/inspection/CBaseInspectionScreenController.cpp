/*
 * Base controller for the inspection screens. It turns changes of the current project and survey,
 * and the results of project-service tasks, into signals for the screen. Services come from the
 * CApplication, or are passed in, and any of them may be null, so each use first checks for it. A
 * project load, a photo record and a video record each store their task id in the one
 * m_pendingTaskId field, and each result handler passes it to claimTaskResult before acting. The
 * media folders are set up while a screen exists and reset when it is destroyed.
 */
#include "inspection/CBaseInspectionScreenController.h"

#include "application/CAppRuntimeData.h"
#include "application/CApplication.h"
#include "application/CSettings.h"
#include "application/PathHelpers.h"
#include "managers/CGeoPositionSourceManager.h"
#include "managers/CMediaDirectoryHandler.h"
#include "messages/TranslationHelper.h"
#include "surveyprojects/CProjectService.h"
#include "surveyprojects/CSurvey.h"
#include "surveyprojects/ProjectErrorMessages.h"
#include "surveyprojects/SurveyHelpers.h"
#include "messages/TranslationHelper.h"

#include "CLogger.h"

#include "CUlxSystemsLibrary.h"
#include "communication/CSessionManager.h"
#include "multimedia/CVideoStreamConfig.h"
#include "multimedia/CVideoStreamer.h"

#include <QCoreApplication>
#include <QGeoPositionInfo>

using Tovrin::Logging::CLogger;
using Ulx::Multimedia::CImageMetaData;

namespace {

// lastIndexOf gives -1 when there is no '/', so the whole text is returned; "/m/Photos/a.jpg"
// gives "a.jpg".
QString bareFileName(const QString& filePath)
{
    return filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// When the application is not a CApplication, every service stays null and the controller's
// methods skip what needs it.
CBaseInspectionScreenController::Services CBaseInspectionScreenController::Services::fromApplication()
{
    Services services;
    if (auto* app = qobject_cast<CApplication*>(QCoreApplication::instance())) {
        services.settings = app->settings();
        services.appRuntimeData = app->appRuntimeData();
        services.projectService = app->projectService();
        services.geoPositionSourceManager = app->geoPositionSourceManager();
        services.mediaDirectoryHandler = app->mediaDirectoryHandler();
    }
    return services;
}

CBaseInspectionScreenController::CBaseInspectionScreenController(QObject* parent)
    : CBaseInspectionScreenController(Services::fromApplication(), parent)
{
}

CBaseInspectionScreenController::CBaseInspectionScreenController(const Services& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    if (CAppRuntimeData* runtime = m_services.appRuntimeData) {
        connect(runtime, &CAppRuntimeData::currentProjectChanged, this,
            &CBaseInspectionScreenController::onCurrentProjectChanged);
        connect(runtime, &CAppRuntimeData::currentSurveyChanged, this,
            &CBaseInspectionScreenController::onCurrentSurveyChanged);
    }
    if (CProjectService* projects = m_services.projectService) {
        connect(projects, &CProjectService::projectLoaded, this, &CBaseInspectionScreenController::onProjectLoaded);
        connect(projects, &CProjectService::surveyPhotoCreated, this,
            &CBaseInspectionScreenController::onSurveyPhotoCreated);
        connect(projects, &CProjectService::surveyVideoCreated, this,
            &CBaseInspectionScreenController::onSurveyVideoCreated);
    }
    // Stream errors reach onLiveVideoErrorOccurred only when the library provides a streamer.
    if (Ulx::Multimedia::CVideoStreamer* streamer = Ulx::CUlxSystemsLibrary::videoStreamer()) {
        connect(streamer, &Ulx::Multimedia::CVideoStreamer::errorOccurred, this,
            &CBaseInspectionScreenController::onLiveVideoErrorOccurred);
    }
    // The screen closed last cleared the media folders; a project that is still current gets
    // its Photos/ and Videos/ folders back, so new media do not land beside the projects.
    if (m_services.appRuntimeData && m_services.appRuntimeData->currentProject() && m_services.mediaDirectoryHandler)
        m_services.mediaDirectoryHandler->setupMediaDirectories();
}

// The counterpart of the set-up in the constructor: a screen that is closed leaves no media
// folders behind for the next one.
CBaseInspectionScreenController::~CBaseInspectionScreenController()
{
    if (m_services.mediaDirectoryHandler)
        m_services.mediaDirectoryHandler->resetMediaDirectories();
}

bool CBaseInspectionScreenController::processing() const
{
    return m_processing;
}

void CBaseInspectionScreenController::setProcessing(bool processing)
{
    // Emits only on a real change, so setting the same value twice does not notify QML twice.
    if (m_processing == processing)
        return;
    m_processing = processing;
    emit processingChanged();
}

void CBaseInspectionScreenController::continueLastProject()
{
    if (!m_services.projectService || !m_services.appRuntimeData)
        return;
    setProcessing(true);
    // processing stays true until onProjectLoaded takes this task's result.
    m_pendingTaskId = m_services.projectService->loadProject(m_services.appRuntimeData->lastProjectPath());
}

bool CBaseInspectionScreenController::prepareMediaFolder(const QString& folder)
{
    // A project folder that has gone is told with its own message before any attempt to make the
    // media folder.
    if (m_services.projectService && m_services.projectService->projectFolderGone(folder)) {
        emit errorOccurred(TranslationHelper::projectErrorMessage(ProjectTypes::ProjectErrorProjectFolderGone));
        return false;
    }
    if (createFolderInExistingParent(folder))
        return true;
    CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("Inspection"),
                        QStringLiteral("The folder of new media is not there and is not made again"), {folder});
    emit errorOccurred(
        TranslationHelper::videoStreamerErrorMessage(Ulx::MultimediaTypes::StreamingErrorImageCaptureFileAccess));
    return false;
}

void CBaseInspectionScreenController::onProjectLoaded(
    uint taskId, QString projectPath, std::shared_ptr<CSurveyProject> project, ProjectTypes::ProjectError error)
{
    if (!claimTaskResult(m_pendingTaskId, taskId))
        return;
    // The busy state ends before the result is checked, so a failed load clears it too.
    setProcessing(false);
    if (!project) {
        emit errorOccurred(TranslationHelper::projectErrorMessage(error));
        return;
    }
    // The project is made current before the media folders are set up, so the set-up sees the new
    // project; the survey comes after both.
    if (m_services.appRuntimeData)
        m_services.appRuntimeData->setCurrentProject(project, projectPath);
    if (m_services.mediaDirectoryHandler)
        m_services.mediaDirectoryHandler->setupMediaDirectories();
    const SurveyPtr survey = latestSurvey(project);
    if (survey && m_services.appRuntimeData)
        m_services.appRuntimeData->setCurrentSurvey(survey);
}

void CBaseInspectionScreenController::onSurveyPhotoCreated(
    uint taskId, QString fileName, std::shared_ptr<CSurveyPhoto> surveyPhoto, ProjectTypes::ProjectError error)
{
    Q_UNUSED(surveyPhoto)
    if (!claimTaskResult(m_pendingTaskId, taskId))
        return;
    // The photo is on disk either way; a record that could not be saved is still reported.
    // Not so where the project's folder went before the record was stored.
    if (error != ProjectTypes::ProjectErrorProjectFolderGone)
        emit photoCaptured(fileName);
    if (error != ProjectTypes::ProjectErrorNone)
        emit errorOccurred(TranslationHelper::projectErrorMessage(error));
}

void CBaseInspectionScreenController::onSurveyVideoCreated(
    uint taskId, QString fileName, std::shared_ptr<CSurveyVideo> surveyVideo, ProjectTypes::ProjectError error)
{
    if (!claimTaskResult(m_pendingTaskId, taskId))
        return;
    // The hook runs before the screen hears that recording started, and both happen even when the
    // record reports an error.
    surveyVideoRecorded(fileName, surveyVideo);
    emit videoRecordingStarted(fileName);
    if (error != ProjectTypes::ProjectErrorNone)
        emit errorOccurred(TranslationHelper::projectErrorMessage(error));
}

// A camera that repeats its fault drops the stream at every re-establishment of the session;
// the operator is told once what it did, not each time.
void CBaseInspectionScreenController::onLiveVideoErrorOccurred(Ulx::MultimediaTypes::StreamingError error)
{
    using Ulx::MultimediaTypes;
    // A failed photo is told by the screens that take photos from the stream.
    if (error == MultimediaTypes::StreamingErrorImageCaptureFileAccess
        || error == MultimediaTypes::StreamingErrorImageCaptureInternal)
        return;
    // Told only while the session holds the system online: a stream that never came while
    // connecting, or that a lost link took along, the session tells itself.
    const Ulx::Communication::CSessionManager* sessions = Ulx::CUlxSystemsLibrary::sessionManager();
    // A null session manager counts as not online, so nothing is told.
    if (!sessions || sessions->state() != Ulx::CommunicationTypes::ConnectionOnline)
        return;
    // The camera restarts its stream for a mode change the operator asked for; the screen's
    // notice says so, and the drop is no fault.
    const Ulx::Multimedia::CVideoStreamConfig* config = Ulx::CUlxSystemsLibrary::videoStreamConfig();
    if (config && config->configChangeInProgress()) {
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("Inspection"),
                            QStringLiteral("A stream error during a video mode change is not told"), {int(error)});
        return;
    }
    // m_toldStreamErrors belongs to this controller, so a screen opened later tells each error
    // once more.
    if (m_toldStreamErrors.contains(error))
        return;
    m_toldStreamErrors.insert(error);
    emit errorOccurred(TranslationHelper::videoStreamerErrorMessage(error));
}

// Called from onSurveyVideoCreated with the saved record; here it uses neither argument.
void CBaseInspectionScreenController::surveyVideoRecorded(const QString& fileName, const SurveyVideoPtr& video)
{
    Q_UNUSED(fileName)
    Q_UNUSED(video)
}

void CBaseInspectionScreenController::onCurrentProjectChanged()
{
    // A missing appRuntimeData counts as no project and gives projectClosed.
    const SurveyProjectPtr project
        = m_services.appRuntimeData ? m_services.appRuntimeData->currentProject() : SurveyProjectPtr();
    if (project)
        emit projectOpened(project->name());
    else
        emit projectClosed();
}

void CBaseInspectionScreenController::onCurrentSurveyChanged()
{
    if (!m_services.appRuntimeData)
        return;
    const QString title = surveyTitle(m_services.appRuntimeData->currentSurvey());
    // A survey without a title, or no survey at all, emits nothing.
    if (!title.isEmpty())
        emit surveySelected(title);
}

CImageMetaData CBaseInspectionScreenController::createImageMetaData() const
{
    CImageMetaData metaData;
    if (m_services.geoPositionSourceManager) {
        const QGeoPositionInfo position = m_services.geoPositionSourceManager->lastKnownPosition();
        if (position.isValid()) {
            metaData.setTimeStamp(position.timestamp());
            // A fix without height keeps the altitude unset, so no record claims 0 m.
            metaData.setAltitude(position.coordinate().altitude());
            metaData.setLatitude(position.coordinate().latitude());
            metaData.setLongitude(position.coordinate().longitude());
        }
    }
    if (m_services.settings && m_services.settings->commentPhotos()) {
        const QString headline1 = m_services.settings->headline1Text();
        const QString headline2 = m_services.settings->headline2Text();
        const bool both = !headline1.isEmpty() && !headline2.isEmpty();
        // Headlines "A" and "B" give "A B", and "A" with an empty second gives "A". When both are
        // empty, an empty comment is still set.
        metaData.setComment(both ? headline1 + QLatin1Char(' ') + headline2 : headline1 + headline2);
    }
    return metaData;
}

void CBaseInspectionScreenController::addPhotoToCurrentSurvey(const QString& filePath, const CImageMetaData& metaData)
{
    const QString name = bareFileName(filePath);
    CAppRuntimeData* runtime = m_services.appRuntimeData;
    // Without a current project, survey and service, no record is made and the photo is announced
    // at once under its bare name.
    if (runtime && runtime->currentProject() && runtime->currentSurvey() && m_services.projectService) {
        // The comment goes into the image file with the capture, not into the project.
        m_pendingTaskId = m_services.projectService->createSurveyPhoto(runtime->currentProject(),
            runtime->currentSurvey(), name, QString(), metaData.longitude(), metaData.latitude(), metaData.altitude());
        return;
    }
    emit photoCaptured(name);
}

void CBaseInspectionScreenController::handleVideoRecordingStarted(QString fileName)
{
    const QString name = bareFileName(fileName);
    CAppRuntimeData* runtime = m_services.appRuntimeData;
    // Mirrors the photo path: with a survey, videoRecordingStarted comes later from
    // onSurveyVideoCreated, and without one it is emitted at once.
    if (runtime && runtime->currentProject() && runtime->currentSurvey() && m_services.projectService) {
        m_pendingTaskId = m_services.projectService->createSurveyVideo(
            runtime->currentProject(), runtime->currentSurvey(), name, QString());
        return;
    }
    emit videoRecordingStarted(name);
}
