/*
 * Follows the remote media storage's active download, if any, and turns its signals into the
 * shared media I/O screen's progress, size and outcome signals. The constructor attaches whatever
 * download is running when the screen opens. attachDownload moves all connections from one
 * download to the next and hides the transfer view when there is none. When the download finishes,
 * the controller detaches first, then maps the numeric result to cancelled, finished or a
 * translated error message that names the current file. Pause, resume and cancel pass straight
 * through to the download.
 */
#include "mediaimport/CMediaDownloadScreenController.h"

#include "application/PathHelpers.h"
#include "helpers/FormattingHelpers.h"
#include "messages/TranslationHelper.h"

#include "CUlxSystemsLibrary.h"
#include "multimedia/CAbstractMediaDownload.h"
#include "multimedia/CRemoteMediaStorage.h"

using Ulx::Multimedia::CAbstractMediaDownload;

namespace {

// Compared directly with download->result(), so each value must equal the one the download reports
// for that outcome.
enum DownloadResult
{
    ResultRunning = 0,
    ResultCancelled = 1,
    ResultFinished = 2,
    ResultTransmissionFailure = 3,
    ResultWriteFailure = 4,
    ResultDiskFull = 5,
    ResultIncomplete = 6
};

// Codes passed to TranslationHelper::mediaDownloadErrorMessage to pick a message. They are not
// DownloadResult values: for example, result 5 (disk full) maps to code 9.
enum MediaDownloadError
{
    MediaDownloadErrorTransmissionFailed = 4,
    MediaDownloadErrorFileWriteFailed = 5,
    MediaDownloadErrorDiskFull = 9,
    MediaDownloadErrorIncomplete = 10
};

} // namespace

CMediaDownloadScreenController::CMediaDownloadScreenController(QObject* parent)
    : CMediaIOScreenController(parent)
{
    Ulx::Multimedia::CRemoteMediaStorage* storage = Ulx::CUlxSystemsLibrary::remoteMediaStorage();
    attachDownload(storage ? storage->activeDownload() : nullptr);
}

CMediaDownloadScreenController::~CMediaDownloadScreenController()
{
    // The download is shared and may outlive this controller, so its connections to this object
    // are cut here.
    if (m_download)
        disconnect(m_download.get(), nullptr, this, nullptr);
}

void CMediaDownloadScreenController::attachDownload(const std::shared_ptr<CAbstractMediaDownload>& download)
{
    // Cuts every connection from the previous download to this controller, so a replaced or
    // finished download can no longer drive the screen.
    if (m_download)
        disconnect(m_download.get(), nullptr, this, nullptr);
    m_download = download;
    if (!m_download) {
        showTransfer(false);
        return;
    }
    CAbstractMediaDownload* followed = m_download.get();
    connect(followed, &CAbstractMediaDownload::finished, this, &CMediaDownloadScreenController::onDownloadFinished);
    connect(followed, &CAbstractMediaDownload::totalProgressChanged, this,
            &CMediaIOScreenController::overallProgressChanged);
    connect(followed, &CAbstractMediaDownload::currentFileProgressChanged, this,
            &CMediaIOScreenController::currentFileProgressChanged);
    connect(followed, &CAbstractMediaDownload::currentFileUrlChanged, this,
            &CMediaIOScreenController::currentFileNameChanged);
    connect(followed, &CAbstractMediaDownload::currentFileSizeChanged, this,
            &CMediaDownloadScreenController::onCurrentFileSizeChanged);
    // Seeds the shown sizes from the download's present state, since the signals only report later
    // changes.
    showTransfer(true, followed->currentFileSize(), followed->totalSize());
}

void CMediaDownloadScreenController::onCurrentFileSizeChanged()
{
    if (!m_download)
        return;
    setCurrentFileSize(formatFileSizeMB(m_download->currentFileSize()));
    // What arrives of a file listed without a size adds to the whole.
    setOverallSize(formatFileSizeMB(m_download->totalSize()));
}

void CMediaDownloadScreenController::onDownloadFinished()
{
    // The local copy keeps the download alive and readable after attachDownload(nullptr) drops the
    // member.
    const std::shared_ptr<CAbstractMediaDownload> download = m_download;
    if (!download)
        return;
    // Detaching before emitting means queryOperationInProgress already returns false when
    // listeners react to the outcome.
    attachDownload(nullptr);
    setCancelInProgress(false);
    setProcessedFiles(download->processedFiles());
    // Taken from the download's current file, the one it stopped on, so an error message names
    // that file.
    const QString fileName = fileNameFromUrl(download->currentFileUrl());
    switch (download->result()) {
    case ResultCancelled:
        emit operationCancelled();
        break;
    case ResultFinished:
        emit operationFinished();
        break;
    case ResultTransmissionFailure:
        emit operationErrorOccurred(
            TranslationHelper::mediaDownloadErrorMessage(MediaDownloadErrorTransmissionFailed, fileName));
        break;
    case ResultWriteFailure:
        emit operationErrorOccurred(TranslationHelper::mediaDownloadErrorMessage(MediaDownloadErrorFileWriteFailed, fileName));
        break;
    case ResultDiskFull:
        emit operationErrorOccurred(TranslationHelper::mediaDownloadErrorMessage(MediaDownloadErrorDiskFull, fileName));
        break;
    case ResultIncomplete:
        emit operationErrorOccurred(TranslationHelper::mediaDownloadErrorMessage(MediaDownloadErrorIncomplete, fileName));
        break;
    // ResultRunning or an unknown value emits nothing.
    default:
        break;
    }
}

void CMediaDownloadScreenController::pauseDownload()
{
    // Ignored when no download is attached or the attached one has ended.
    if (queryOperationInProgress())
        pauseOperation();
}

void CMediaDownloadScreenController::resumeDownload()
{
    if (queryOperationInProgress())
        resumeOperation();
}

void CMediaDownloadScreenController::pauseOperation()
{
    if (m_download)
        m_download->pause();
}

void CMediaDownloadScreenController::resumeOperation()
{
    if (m_download)
        m_download->resume();
}

void CMediaDownloadScreenController::abortOperation()
{
    if (m_download)
        m_download->cancel();
}

bool CMediaDownloadScreenController::queryOperationInProgress() const
{
    // Only a download still reporting ResultRunning counts; an ended one does not, whatever its
    // result.
    return m_download && m_download->result() == ResultRunning;
}

QString CMediaDownloadScreenController::queryCurrentFileName() const
{
    return m_download ? fileNameFromUrl(m_download->currentFileUrl()) : QString();
}

int CMediaDownloadScreenController::queryCurrentFileProgress() const
{
    return m_download ? m_download->currentFileProgress() : 0;
}

int CMediaDownloadScreenController::queryOverallProgress() const
{
    return m_download ? m_download->totalProgress() : 0;
}
