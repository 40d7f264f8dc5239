#include "inspection/CRecordingRepairService.h"

#include "application/PathHelpers.h"
#include "surveyprojects/CProjectFolderHold.h"

#include "CLogger.h"

#include <CRecordingRepair.h>

#include <QDir>

using Ulx::GStreamer::CRecordingRepair;

CRecordingRepairService::CRecordingRepairService(QObject* parent)
    : QObject(parent)
{
    m_worker.setMaxThreadCount(1);
}

CRecordingRepairService::~CRecordingRepairService()
{
    m_cancelled = true;
    m_worker.waitForDone();
}

void CRecordingRepairService::repairProjectsUnder(const QString& projectsFolder)
{
    m_worker.start([this, projectsFolder] {
        QStringList projects;
        const QDir root(projectsFolder);
        for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // Another program may be recording into it now; that program repairs it when it
            // opens the project.
            if (CProjectFolderHold::heldByAnotherProgram(root.filePath(name))) {
                Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelInfo,
                                                     QStringLiteral("RecordingRepair"),
                                                     "Recordings of a project another program holds are left alone",
                                                     { root.filePath(name) });
                continue;
            }
            projects << root.filePath(name);
        }
        repairVideosOf(projects, projectsFolder);
    });
}

void CRecordingRepairService::repairProject(const QString& projectPath)
{
    m_worker.start([this, projectPath] { repairVideosOf({ projectPath }, projectPath); });
}

void CRecordingRepairService::repairVideosOf(const QStringList& projectPaths, const QString& requested)
{
    CRecordingRepair repair(&m_cancelled);
    for (const QString& project : projectPaths) {
        const QDir videos(videosFolderPath(project));
        // A link leads to a file that is not the recording's own to replace.
        const QStringList names =
            videos.entryList({ QStringLiteral("*.mp4") }, QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QString& name : names) {
            if (m_cancelled)
                return;
            const QString fileName = videos.filePath(name);
            if (repair.run(fileName) == CRecordingRepair::Repaired)
                emit recordingRepaired(fileName);
        }
    }
    emit projectsChecked(requested);
}
