/*
 * Repairs the recordings the recorder marked as its own in a project, on a single worker thread,
 * one request after another. Each request checks that this program holds the project folder and
 * removes marks left by deleted files. It skips links and files still waiting for free space, runs
 * CRecordingRepair on the rest, and signals each repair and each file put off for space. The
 * cancel flag is shared with each repair, so the destructor can stop it.
 */
#include "inspection/CRecordingRepairService.h"

#include "application/PathHelpers.h"
#include "surveyprojects/CProjectFolderHold.h"

#include "CLogger.h"

#include <CRecordingRepair.h>
#include <RecordingMark.h>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

using Tovrin::Logging::CLogger;
using Ulx::GStreamer::CRecordingRepair;

CRecordingRepairService::CRecordingRepairService(QObject* parent)
    : QObject(parent)
    , m_quietMs(CRecordingRepair::DefaultQuietMs)
    , m_spaceReserve(CRecordingRepair::DefaultSpaceReserve)
{
    // One thread keeps requests in order and lets m_waitingForSpace be used without locking.
    m_worker.setMaxThreadCount(1);
}

CRecordingRepairService::~CRecordingRepairService()
{
    // Set before waiting, so that a run in progress stops at its next check instead of finishing
    // the project.
    m_cancelled = true;
    m_worker.waitForDone();
}

void CRecordingRepairService::repairProject(const QString& projectPath)
{
    m_worker.start([this, projectPath] {
        repairVideosOf(projectPath);
        // Emitted even when the project was not held or the run was cancelled.
        emit projectsChecked(projectPath);
    });
}

void CRecordingRepairService::repairVideosOf(const QString& projectPath)
{
    // Held by this program, no other copy of it records into the project meanwhile.
    if (!CProjectFolderHold::heldByThisProgram(projectPath)) {
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("RecordingRepair"),
                            "Recordings of a project this program does not hold are left alone", { projectPath });
        return;
    }
    CRecordingRepair repair(&m_cancelled);
    repair.setQuietTime(m_quietMs);
    repair.setSpaceReserve(m_spaceReserve);
    // Only what the recorder marked: a finished recording, or anyone else's file, is not opened.
    const QString videos = videosFolderPath(projectPath);
    const QStringList marked = Ulx::GStreamer::RecordingMark::markedRecordings(videos);
    // All files in the folder minus the marked names; only a positive difference is logged.
    const int unmarked = QDir(videos).entryList(QDir::Files).size() - marked.size();
    if (unmarked > 0)
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("RecordingRepair"),
                            "Videos without a recording mark (finished, or not this program's) left as they are",
                            { videos, unmarked });
    for (const QString& fileName : marked) {
        if (m_cancelled)
            return;
        // A link leads to a file that is not the recording's own to replace.
        const QFileInfo info(fileName);
        // The recording was deleted since: its own mark goes with it.
        if (!info.exists() && !info.isSymLink() && Ulx::GStreamer::RecordingMark::read(fileName).valid)
            Ulx::GStreamer::RecordingMark::remove(fileName);
        if (!info.isFile() || info.isSymLink())
            continue;
        const auto waiting = m_waitingForSpace.constFind(fileName);
        // A file put off for space is skipped until the drive has at least the bytes stored for
        // it.
        if (waiting != m_waitingForSpace.constEnd() && QStorageInfo(info.path()).bytesAvailable() < waiting.value())
            continue;
        // Cleared before the run, so a further NoSpace stores a new need and signals again.
        m_waitingForSpace.remove(fileName);
        const CRecordingRepair::Outcome outcome = repair.run(fileName);
        if (outcome == CRecordingRepair::Repaired)
            emit recordingRepaired(fileName);
        if (outcome == CRecordingRepair::NoSpace) {
            // The need is the file size plus a sixteenth of it plus the reserve: a 1,600,000-byte
            // file with a reserve of 0 waits for 1,700,000 free bytes.
            m_waitingForSpace.insert(fileName, info.size() + info.size() / 16 + m_spaceReserve);
            emit repairNeedsSpace(fileName);
        }
    }
}
