/*
 * Starts a local media import through the application's import service and relays its progress and
 * outcome to the shared media I/O screen. Before any copy begins, startImport checks that the
 * lists match, that the destination project folders still exist, that there is enough free space
 * and that each file to overwrite can be replaced. Each failure is reported through a queued error
 * signal and leaves no job attached. attachImport wires a created job's signals to the screen, and
 * onImportFinished detaches it and maps its result to finished, cancelled or an error naming the
 * file in progress. Pause, resume and abort pass through to the attached job.
 */
#include "mediaimport/CMediaImportScreenController.h"

#include "mediaimport/CMediaImport.h"
#include "mediaimport/CMediaImportService.h"
#include "mediaimport/MediaFileReplacement.h"

#include "application/CApplication.h"
#include "application/PathHelpers.h"
#include "helpers/FormattingHelpers.h"
#include "messages/TranslationHelper.h"
#include "surveyprojects/CProjectService.h"

namespace {

// Codes for TranslationHelper::mediaImportErrorMessage. They are separate from CMediaImport's
// result values, which onImportFinished translates into them.
enum MediaImportError
{
    MediaImportErrorInternal = 1,
    MediaImportErrorInsufficientFreeSpace = 2,
    MediaImportErrorOverwriteFileFailed = 3,
    MediaImportErrorFileReadFailed = 4,
    MediaImportErrorFileWriteFailed = 5,
    MediaImportErrorDiskFull = 6
};

// Null when the running application is not a CApplication; startImport then reports an internal
// error.
CMediaImportService* importService()
{
    auto* app = qobject_cast<CApplication*>(QCoreApplication::instance());
    return app ? app->mediaImportService() : nullptr;
}

} // namespace

CMediaImportScreenController::CMediaImportScreenController(QObject* parent)
    : CMediaIOScreenController(parent)
{
}

CMediaImportScreenController::~CMediaImportScreenController()
{
    if (m_import)
        disconnect(m_import.get(), nullptr, this, nullptr);
}

void CMediaImportScreenController::startImport(QStringList sourceFiles, QStringList destFiles,
                                               QStringList overwriteableFiles)
{
    // An empty request does nothing at all: no error is sent and the current attachment stays as
    // it is.
    if (sourceFiles.isEmpty())
        return;
    // Sources and destinations are paired by index, so unequal lengths count as an internal error.
    if (destFiles.size() != sourceFiles.size()) {
        reportError(MediaImportErrorInternal);
        attachImport(nullptr);
        return;
    }
    auto* app = qobject_cast<CApplication*>(QCoreApplication::instance());
    // Without a project service the folder check is skipped, and the remaining checks still run.
    if (CProjectService* projects = app ? app->projectService() : nullptr) {
        QStringList folders;
        for (const QString& file : qAsConst(destFiles))
            folders.append(extractFilePath(file));
        // Each destination folder is checked once: ten files going into two folders ask about two
        // folders.
        folders.removeDuplicates();
        const QString gone = projects->projectFolderGoneMessage(folders);
        // A non-empty message already is the text to show, so it is queued as it stands, in the
        // same way as reportError.
        if (!gone.isEmpty()) {
            QMetaObject::invokeMethod(this, "operationErrorOccurred", Qt::QueuedConnection, Q_ARG(QString, gone));
            attachImport(nullptr);
            return;
        }
    }
    if (!hasEnoughStorageSpace(sourceFiles, destFiles, overwriteableFiles)) {
        reportError(MediaImportErrorInsufficientFreeSpace);
        attachImport(nullptr);
        return;
    }
    // The old copies stay until their new ones are complete; only make sure each can be replaced.
    for (const QString& file : qAsConst(overwriteableFiles)) {
        if (!canReplaceFile(file)) {
            reportError(MediaImportErrorOverwriteFileFailed, fileNameFromPath(file));
            attachImport(nullptr);
            return;
        }
    }
    CMediaImportService* service = importService();
    std::shared_ptr<CMediaImport> import =
        service ? service->createImport(sourceFiles, destFiles, overwriteableFiles) : nullptr;
    if (!import)
        reportError(MediaImportErrorInternal);
    attachImport(import);
}

void CMediaImportScreenController::reportError(int code, const QString& fileName)
{
    // Queued, so the screen hears of it after startImport has returned.
    QMetaObject::invokeMethod(this, "operationErrorOccurred", Qt::QueuedConnection,
                              Q_ARG(QString, TranslationHelper::mediaImportErrorMessage(code, fileName)));
}

void CMediaImportScreenController::attachImport(const std::shared_ptr<CMediaImport>& import)
{
    if (m_import)
        disconnect(m_import.get(), nullptr, this, nullptr);
    m_import = import;
    // With no job, the transfer view is hidden and nothing is connected.
    if (!m_import) {
        showTransfer(false);
        return;
    }
    CMediaImport* job = m_import.get();
    connect(job, &CMediaImport::finished, this, &CMediaImportScreenController::onImportFinished);
    connect(job, &CMediaImport::totalProgressChanged, this, &CMediaImportScreenController::onTotalProgressChanged);
    connect(job, &CMediaImport::currentFileProgressChanged, this,
            &CMediaIOScreenController::currentFileProgressChanged);
    connect(job, &CMediaImport::currentFileNameChanged, this, &CMediaIOScreenController::currentFileNameChanged);
    connect(job, &CMediaImport::currentFileSizeChanged, this, &CMediaImportScreenController::onCurrentFileSizeChanged);
    // Seeds the shown sizes from the job's current values; the total may not be known yet.
    showTransfer(true, job->currentFileSize(), job->totalSize());
}

void CMediaImportScreenController::onTotalProgressChanged()
{
    // The total is known only once the worker has summed the sizes, after the job started.
    if (m_import) {
        const QString total = formatFileSizeMB(m_import->totalSize());
        // Set only when the formatted text changes, not on every progress tick.
        if (total != overallSize())
            setOverallSize(total);
    }
    emit overallProgressChanged();
}

void CMediaImportScreenController::onCurrentFileSizeChanged()
{
    if (m_import)
        setCurrentFileSize(formatFileSizeMB(m_import->currentFileSize()));
}

void CMediaImportScreenController::onImportFinished()
{
    const std::shared_ptr<CMediaImport> import = m_import;
    if (!import)
        return;
    // Read before detaching, while the job still names the file it stopped on, so an error message
    // names that file.
    const QString failedFile = fileNameFromPath(import->currentFileName());
    // Detaching before any signal means queryOperationInProgress is already false for listeners.
    attachImport(nullptr);
    setCancelInProgress(false);
    setProcessedFiles(import->processedFiles());
    switch (import->result()) {
    case CMediaImport::Success:
        emit operationFinished();
        break;
    case CMediaImport::Cancelled:
        emit operationCancelled();
        break;
    // The source, the destination folder and a full drive each send the operator elsewhere.
    case CMediaImport::FileReadFailure:
        emit operationErrorOccurred(TranslationHelper::mediaImportErrorMessage(MediaImportErrorFileReadFailed, failedFile));
        break;
    case CMediaImport::FileWriteFailure:
        emit operationErrorOccurred(TranslationHelper::mediaImportErrorMessage(MediaImportErrorFileWriteFailed, failedFile));
        break;
    case CMediaImport::DiskFull:
        emit operationErrorOccurred(TranslationHelper::mediaImportErrorMessage(MediaImportErrorDiskFull, failedFile));
        break;
    // NotAvailable or an unknown result emits nothing.
    default:
        break;
    }
}

void CMediaImportScreenController::pauseOperation()
{
    if (m_import)
        m_import->pause();
}

void CMediaImportScreenController::resumeOperation()
{
    if (m_import)
        m_import->resume();
}

void CMediaImportScreenController::abortOperation()
{
    if (m_import)
        m_import->cancel();
}

bool CMediaImportScreenController::queryOperationInProgress() const
{
    // NotAvailable is the job's result while it runs; any other result means it has ended.
    return m_import && m_import->result() == CMediaImport::NotAvailable;
}

QString CMediaImportScreenController::queryCurrentFileName() const
{
    return m_import ? fileNameFromPath(m_import->currentFileName()) : QString();
}

int CMediaImportScreenController::queryCurrentFileProgress() const
{
    return m_import ? m_import->currentFileProgress() : 0;
}

int CMediaImportScreenController::queryOverallProgress() const
{
    return m_import ? m_import->totalProgress() : 0;
}
