/*
 * Decides where the runtime data's photo and video directories point. They go to the operator's
 * custom folders when both are set, otherwise to folders beneath the current project, which are
 * created on first use and kept until a reset. Settings and runtime data come from the
 * constructor's pointers when they are given, otherwise from the running CApplication.
 * setupMediaDirectories makes the choice. resetMediaDirectories clears both directories and the
 * set-up flag, and the destructor calls it.
 */
#include "managers/CMediaDirectoryHandler.h"

#include "CLogger.h"
#include "application/CAppRuntimeData.h"
#include "application/CApplication.h"
#include "application/CSettings.h"
#include "application/PathHelpers.h"

#include <QDir>

using Tovrin::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("CulvertixApplication");

// Returns null when the running application object is not a CApplication, and callers then do
// nothing.
CApplication* application()
{
    // qobject_cast rather than a plain cast: under a test's own application object there is
    // no CApplication, and then nothing to fall back to.
    return qobject_cast<CApplication*>(QCoreApplication::instance());
}

} // namespace

CMediaDirectoryHandler::CMediaDirectoryHandler(QObject* parent)
    : QObject(parent)
{
}

CMediaDirectoryHandler::CMediaDirectoryHandler(CSettings* settings, CAppRuntimeData* appRuntimeData,
                                               QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_appRuntimeData(appRuntimeData)
{
}

CMediaDirectoryHandler::~CMediaDirectoryHandler()
{
    resetMediaDirectories();
}

void CMediaDirectoryHandler::setupMediaDirectories()
{
    CSettings* currentSettings = settings();
    CAppRuntimeData* runtimeData = appRuntimeData();
    // Without either object there is nowhere to read the choice from or write the result to, so
    // the call quietly does nothing.
    if (!currentSettings || !runtimeData)
        return;

    const CSettings::WorkType workType = currentSettings->workType();
    // Custom folders win only when both are filled in. With the custom work type but an empty
    // video folder, the default-directories check below is false, so control falls through to the
    // project folders.
    if (workType == CSettings::WorkWithCustomDirectories && !currentSettings->customPhotoFolder().isEmpty()
        && !currentSettings->customVideoFolder().isEmpty()) {
        runtimeData->setPhotoDirectory(currentSettings->customPhotoFolder());
        runtimeData->setVideoDirectory(currentSettings->customVideoFolder());
        return;
    }

    // Project folders stay as set up until the next reset, even when the project changes.
    if (workType == CSettings::WorkWithDefaultDirectories || m_projectDirectoriesSetUp)
        return;

    // mkpath also succeeds when the root already exists, so this fails only when the folder cannot
    // be created.
    if (!QDir().mkpath(queryProjectRootPath())) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Cannot create the project root folder"),
                            {queryProjectRootPath()});
        return;
    }

    const QString projectPath = runtimeData->currentProjectPath();
    // Only beneath a project folder that is there: one that went with its drive is not re-made.
    if (projectPath.isEmpty() || !createMediaSubFolders(projectPath)) {
        // An empty project path means no project is open: nothing is logged, and the directories
        // stay as they were.
        if (!projectPath.isEmpty()) {
            CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                                QStringLiteral("Cannot create the media folders of the project"), {projectPath});
        }
        return;
    }

    runtimeData->setPhotoDirectory(photosFolderPath(projectPath));
    runtimeData->setVideoDirectory(videosFolderPath(projectPath));
    // Set only after both directories are in place, so a failed attempt is tried again on the next
    // call.
    m_projectDirectoriesSetUp = true;
}

void CMediaDirectoryHandler::resetMediaDirectories()
{
    m_projectDirectoriesSetUp = false;
    if (CAppRuntimeData* runtimeData = appRuntimeData()) {
        runtimeData->setPhotoDirectory(QString());
        runtimeData->setVideoDirectory(QString());
    }
}

bool CMediaDirectoryHandler::mediaDirectoriesSetUp() const
{
    return m_projectDirectoriesSetUp;
}

CSettings* CMediaDirectoryHandler::settings() const
{
    // An injected pointer takes precedence over the application's.
    if (m_settings)
        return m_settings.data();
    CApplication* app = application();
    return app ? app->settings() : nullptr;
}

CAppRuntimeData* CMediaDirectoryHandler::appRuntimeData() const
{
    if (m_appRuntimeData)
        return m_appRuntimeData.data();
    CApplication* app = application();
    return app ? app->appRuntimeData() : nullptr;
}
