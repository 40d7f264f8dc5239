/*
 * Backs a full-size view of one gallery file, with setFileUrl as the hub. Each new URL decides
 * between photo and video and whether the file lies outside the current project. For a local photo
 * the claimed size is checked before a source is handed to the photo image provider. A camera
 * photo is fetched through a bounded request, checked, and its bytes held for the provider. Video
 * position and duration texts follow the video player's signals. Deleting and downloading work on
 * the shown URL and the shared gallery provider, and deleting moves the view to a neighbouring row
 * first.
 */
#include "inspection/CMediaViewScreenController.h"

#include "application/CAppRuntimeData.h"
#include "application/CApplication.h"
#include "application/PathHelpers.h"
#include "gallery/CGalleryModel.h"
#include "gallery/CRemoteGalleryModelDataProvider.h"
#include "gallery/CSurveyGalleryModelDataProvider.h"
#include "helpers/BoundedImageReader.h"
#include "helpers/MediaFileTypes.h"
#include "inspection/CVideoPlayer.h"
#include "managers/CMediaDirectoryHandler.h"
#include "mediaimport/CMediaDownloadHandler.h"
#include "messages/CErrorMessageHelper.h"
#include "messages/TranslationHelper.h"
#include "surveyprojects/CSurveyProject.h"
#include "surveyprojects/SurveyHelpers.h"
#include "helpers/CPhotoImageProvider.h"

#include "communication/PeerAnswers.h"
#include "hx/CHXMediaDownload.h"

#include "CLogger.h"
#include "TransferWatchdog.h"
#include "CurlNetworkAccess.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

using Tovrin::Logging::CLogger;

// Without a CApplication instance every service stays null, and each use below checks its pointer
// first.
CMediaViewScreenController::Services CMediaViewScreenController::Services::fromApplication()
{
    Services services;
    if (auto* app = qobject_cast<CApplication*>(QCoreApplication::instance())) {
        services.appRuntimeData = app->appRuntimeData();
        services.videoPlayer = app->videoPlayer();
        services.mediaDirectoryHandler = app->mediaDirectoryHandler();
    }
    return services;
}

CMediaViewScreenController::CMediaViewScreenController(QObject* parent)
    : CMediaViewScreenController(Services::fromApplication(), parent)
{
}

CMediaViewScreenController::CMediaViewScreenController(const Services& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    registerGalleryModelDataProviderType();
    m_downloadHandler = new CMediaDownloadHandler();
    // Both objects are created without a parent and are deleted by hand in the destructor, before
    // the provider is reset.
    m_galleryModel = new CGalleryModel(nullptr, -1, nullptr);

    connect(m_galleryModel, &CGalleryModel::modelIdChanged, this, &CMediaViewScreenController::modelIdChanged);
    connect(m_downloadHandler, &CMediaDownloadHandler::downloadStarted, this,
            &CMediaViewScreenController::downloadStarted);
    connect(m_downloadHandler, &CMediaDownloadHandler::errorOccurred, this, &CMediaViewScreenController::errorOccurred);
    // Without a player nothing is connected and both texts stay empty until a slot is called.
    if (CVideoPlayer* player = m_services.videoPlayer) {
        connect(player, &CVideoPlayer::positionChanged, this, &CMediaViewScreenController::updateVideoPositionText);
        connect(player, &CVideoPlayer::durationChanged, this, &CMediaViewScreenController::updateVideoDurationText);
        connect(player, &CVideoPlayer::imageCaptured, this, &CMediaViewScreenController::onVideoPlayerImageCaptured);
        // A photo from the video that was not taken is said, in the words of the live video's.
        connect(player, &CVideoPlayer::errorOccurred, this, [this](Ulx::MultimediaTypes::PlaybackError error) {
            // Only the two image-capture failures become messages; other playback errors are not
            // reported by this controller.
            if (error == Ulx::MultimediaTypes::PlaybackErrorImageCaptureFileAccess)
                emit errorOccurred(TranslationHelper::videoStreamerErrorMessage(
                    Ulx::MultimediaTypes::StreamingErrorImageCaptureFileAccess));
            else if (error == Ulx::MultimediaTypes::PlaybackErrorImageCaptureInternal)
                emit errorOccurred(TranslationHelper::videoStreamerErrorMessage(
                    Ulx::MultimediaTypes::StreamingErrorImageCaptureInternal));
        });
        // Gives the view its first texts before the player sends any signal.
        updateVideoPositionText(player->position());
        updateVideoDurationText();
    }
}

CMediaViewScreenController::~CMediaViewScreenController()
{
    // The reply goes with its manager, a child, after this object is no longer whole.
    if (m_photoReply)
        m_photoReply->disconnect(this);
    // A camera photo still held for the current source is released before the gallery model and
    // download handler are deleted.
    CPhotoImageProvider::release(m_photoSource);
    delete m_galleryModel;
    delete m_downloadHandler;
    m_modelDataProvider.reset();
}

// Example: 3,723,400 ms gives 3723 s, so 62 minutes and 3 seconds, "62:03"; a negative time is
// clamped to 0 and gives "00:00".
QString CMediaViewScreenController::timeText(qint64 milliseconds)
{
    // Both from one rounded total, so 59.5 s reads 01:00, never 00:60.
    const qint64 totalSeconds = static_cast<qint64>(std::round(qMax<qint64>(0, milliseconds) / 1000.0));
    const qint64 minutes = totalSeconds / 60;
    const qint64 seconds = totalSeconds % 60;
    return QStringLiteral("%1:").arg(minutes, 2, 10, QLatin1Char('0'))
        + QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
}

QUrl CMediaViewScreenController::fileUrl() const
{
    return m_fileUrl;
}

void CMediaViewScreenController::setFileUrl(const QUrl& url)
{
    // The same URL neither refetches a camera photo nor emits again.
    if (url == m_fileUrl)
        return;
    // Computed from the new URL's file name alone, before m_fileUrl changes; both
    // photoCaptureAllowed and fileDownloadAllowed read this flag.
    m_fileOutsideCurrentProject = isOutsideCurrentProject(url);
    m_fileUrl = url;
    // A fetch still running for the former file is detached and dropped, so its late answer cannot
    // set the photo source of the new one.
    if (m_photoReply) {
        m_photoReply->disconnect(this);
        Tovrin::Shared::TransferWatchdog::drop(m_photoReply);
    }
    const bool photo = isPhotoFile(url.path());
    // The view scales while it decodes, but a progressive JPEG's decoder still holds the
    // claimed size: a photo claiming more than a photo may have is not shown.
    QString refusal;
    // Only local photos are checked here; claimedSize fills refusal when the file is refused, and
    // a camera photo is checked after it arrives.
    if (url.isLocalFile() && photo)
        BoundedImageReader::claimedSize(url.toLocalFile(), &refusal);
    m_photoRefused = !refusal.isEmpty();
    // Any other file clears the source, releasing a held camera photo, until a camera fetch ends.
    setPhotoSource(photo && url.isLocalFile() && !m_photoRefused ? CPhotoImageProvider::sourceOfFile(url.toLocalFile())
                                                                 : QUrl());
    // remoteMediaDisplayed already reads the new URL, so only a photo that is not a local file is
    // fetched.
    if (m_photoRefused)
        refusePhoto(refusal);
    else if (photo && remoteMediaDisplayed())
        fetchCameraPhoto(url);
    // Emitted at once even while a camera photo is on its way; its arrival later emits only
    // photoSourceChanged.
    emit fileUrlChanged();
}

// Setting m_photoRefused makes photoUrl empty; callers emit fileUrlChanged themselves so the view
// reads it again.
void CMediaViewScreenController::refusePhoto(const QString& reason)
{
    m_photoRefused = true;
    CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("CulvertixApplication"),
                        QStringLiteral("Not showing the photo %1: %2")
                            .arg(CLogger::quoted(m_fileUrl.isLocalFile() ? m_fileUrl.toLocalFile() : m_fileUrl.toString()),
                                 reason));
    setPhotoSource(QUrl());
}

void CMediaViewScreenController::setPhotoSource(const QUrl& source)
{
    // Keeps a held photo from being released while it is still the source in use.
    if (source == m_photoSource)
        return;
    CPhotoImageProvider::release(m_photoSource);
    m_photoSource = source;
    emit photoSourceChanged();
}

void CMediaViewScreenController::fetchCameraPhoto(const QUrl& url)
{
    // Created once on the first camera photo, as a child of this object, so it is deleted with the
    // controller.
    if (!m_network)
        m_network = new Tovrin::Shared::CurlNetworkAccess(this);
    QNetworkRequest request(url);
    Ulx::Communication::askForStoredAnswer(&request);
    m_photoReply = m_network->get(request);
    // Held whole until it has ended, as every answer kept in memory is, and given up as a
    // camera file that waits, stalls or trickles is.
    Ulx::Communication::boundPeerAnswer(m_photoReply, Tovrin::Shared::TransferWatchdog::MaxReplyBytes,
                                        Ulx::Multimedia::CHXMediaDownload::defaultTransferLimits());
    // The reply is captured by value, so the handler gets this very reply even after m_photoReply
    // points elsewhere or was cleared.
    QNetworkReply* reply = m_photoReply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onCameraPhotoFinished(reply); });
}

void CMediaViewScreenController::onCameraPhotoFinished(QNetworkReply* reply)
{
    // Freed after the handler returns, on every path below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reason is chosen in this order: answer too large, timed out, network error text, else
    // the status; for example a 204 with no error logs "the camera answered with status 204".
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        using Tovrin::Shared::TransferWatchdog;
        refusePhoto(TransferWatchdog::refused(reply)    ? QStringLiteral("the camera's answer is larger than a photo may be")
                    : TransferWatchdog::timedOut(reply) ? QStringLiteral("the camera's answer did not come in time")
                    : reply->error() != QNetworkReply::NoError
                        ? CLogger::quoted(reply->errorString())
                        : QStringLiteral("the camera answered with status %1").arg(status));
        // photoUrl is now empty, so the view must read the properties again.
        emit fileUrlChanged();
        return;
    }
    const QByteArray data = reply->readAll();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The header is read from the bytes in memory; an empty refusal means the photo may be shown.
    QImageReader reader(&buffer);
    const QString refusal = BoundedImageReader::refusal(reader);
    if (!refusal.isEmpty()) {
        refusePhoto(refusal);
        emit fileUrlChanged();
        return;
    }
    // Held for the view, which decodes these very bytes once more through the bound.
    setPhotoSource(CPhotoImageProvider::hold(data));
}

bool CMediaViewScreenController::isOutsideCurrentProject(const QUrl& url) const
{
    const CAppRuntimeData* runtime = m_services.appRuntimeData;
    // Without runtime data or a current project nothing counts as outside, so photo capture and
    // download stay allowed.
    if (!runtime || !runtime->currentProject())
        return false;
    return !projectContainsMediaFile(*runtime->currentProject(), QFileInfo(url.path()).fileName());
}

QUrl CMediaViewScreenController::photoUrl() const
{
    // A refused photo reads as no photo even though fileUrl still names it.
    return isPhotoFile(m_fileUrl.path()) && !m_photoRefused ? m_fileUrl : QUrl();
}

QUrl CMediaViewScreenController::photoSource() const
{
    return m_photoSource;
}

QUrl CMediaViewScreenController::videoUrl() const
{
    return isVideoFile(m_fileUrl.path()) ? m_fileUrl : QUrl();
}

bool CMediaViewScreenController::remoteMediaDisplayed() const
{
    return !m_fileUrl.isEmpty() && !m_fileUrl.isLocalFile();
}

QString CMediaViewScreenController::videoPositionText() const
{
    return m_videoPositionText;
}

QString CMediaViewScreenController::videoDurationText() const
{
    return m_videoDurationText;
}

QAbstractListModel* CMediaViewScreenController::galleryModel() const
{
    return m_galleryModel;
}

int CMediaViewScreenController::currentMediaIndex() const
{
    return m_currentMediaIndex;
}

void CMediaViewScreenController::setCurrentMediaIndex(int index)
{
    if (index == m_currentMediaIndex)
        return;
    m_currentMediaIndex = index;
    emit currentMediaIndexChanged();
}

QVariant CMediaViewScreenController::modelDataProvider() const
{
    return QVariant::fromValue(m_modelDataProvider);
}

GalleryModelDataProviderPtr CMediaViewScreenController::dataProvider() const
{
    return m_modelDataProvider;
}

void CMediaViewScreenController::setModelDataProvider(const QVariant& provider)
{
    GalleryModelDataProviderPtr value;
    const int type = qMetaTypeId<GalleryModelDataProviderPtr>();
    // A variant that neither holds nor converts to the provider type yields null, which clears the
    // gallery model's provider.
    if (provider.userType() == type || provider.canConvert(type))
        value = provider.value<GalleryModelDataProviderPtr>();
    if (value == m_modelDataProvider)
        return;
    m_modelDataProvider = value;
    m_galleryModel->setDataProvider(m_modelDataProvider);
    emit modelDataProviderChanged();
}

int CMediaViewScreenController::modelId() const
{
    return m_galleryModel->modelId();
}

void CMediaViewScreenController::setModelId(int modelId)
{
    // modelIdChanged reaches the view through the gallery model's signal, forwarded in the
    // constructor.
    m_galleryModel->setModelId(modelId);
}

bool CMediaViewScreenController::photoCaptureAllowed() const
{
    return !m_fileOutsideCurrentProject;
}

bool CMediaViewScreenController::fileDownloadAllowed() const
{
    return !m_fileOutsideCurrentProject;
}

namespace {

// The runtime media folders are emptied when an inspection screen closes; with a project open
// its own folders are the place for the project's files then.
QString mediaFolder(const CAppRuntimeData* runtime, const QString& runtimeFolder,
                    QString (*projectFolder)(const QString&))
{
    // Example: an empty runtime photo folder with a project selected at P gives
    // photosFolderPath(P); with no project selected the empty folder is returned unchanged.
    if (!runtimeFolder.isEmpty() || !runtime || !runtime->projectSelected())
        return runtimeFolder;
    return projectFolder(runtime->currentProjectPath());
}

} // namespace

QString CMediaViewScreenController::photoFolder(const QString& destPath) const
{
    // A destination chosen by the user wins over both the runtime and project folders.
    if (!destPath.isEmpty())
        return destPath;
    const CAppRuntimeData* runtime = m_services.appRuntimeData;
    return mediaFolder(runtime, runtime ? runtime->photoDirectory() : QString(), photosFolderPath);
}

QString CMediaViewScreenController::videoFolder(const QString& destPath) const
{
    if (!destPath.isEmpty())
        return destPath;
    const CAppRuntimeData* runtime = m_services.appRuntimeData;
    return mediaFolder(runtime, runtime ? runtime->videoDirectory() : QString(), videosFolderPath);
}

QStringList CMediaViewScreenController::queryFilesToBeOverwrittenByDownload(QString destPath)
{
    // Only the shown file is checked against files already in the destination folders.
    return m_downloadHandler->queryExistingFiles({m_fileUrl.toString()}, photoFolder(destPath), videoFolder(destPath));
}

void CMediaViewScreenController::startDownload(QString destPath, QStringList overwritableFileUrls,
                                               QStringList skippedFileUrls)
{
    m_downloadHandler->startDownload(QFileInfo(m_fileUrl.path()).fileName(), overwritableFileUrls, skippedFileUrls,
                                     photoFolder(destPath), videoFolder(destPath));
}

void CMediaViewScreenController::startDownload(QString destPath, QStringList overwritableFileUrls)
{
    startDownload(destPath, overwritableFileUrls, QStringList());
}

void CMediaViewScreenController::startDownload(QString destPath)
{
    startDownload(destPath, QStringList(), QStringList());
}

void CMediaViewScreenController::takePhoto(QString fileName)
{
    // Without a video player the request is dropped and no error is emitted.
    if (m_services.videoPlayer)
        m_services.videoPlayer->captureImage(fileName);
}

void CMediaViewScreenController::onVideoPlayerImageCaptured(QString fileName)
{
    auto survey = std::dynamic_pointer_cast<CSurveyGalleryModelDataProvider>(m_modelDataProvider);
    if (survey && m_services.appRuntimeData) {
        const QString path = relativePath(fileName, m_services.appRuntimeData->currentProjectPath());
        // A photo written over an earlier one of the same name replaces its entry. A photo
        // saved outside the project folder has no project path and stays out of the survey.
        if (!path.isEmpty()) {
            survey->removeFile(path);
            survey->addPhoto(path);
        }
    }
    // Emitted whether or not the survey took the photo.
    emit photoCreated(fileName);
}

void CMediaViewScreenController::deleteFile()
{
    if (m_fileUrl.isEmpty())
        return;
    // Kept as a copy because moveToNeighbour replaces m_fileUrl.
    const QUrl url = m_fileUrl;
    if (!url.isLocalFile()) {
        deleteCameraFile(url);
        return;
    }
    // Runs while the file is still listed, so the provider's row count and the current index still
    // describe the shown item.
    moveToNeighbour();
    if (url.isLocalFile()) {
        const CAppRuntimeData* runtime = m_services.appRuntimeData;
        // With no project selected the file is removed from disk directly; with one, only a survey
        // provider removes it, by its path relative to the project.
        if (!runtime || !runtime->projectSelected()) {
            QFile::remove(url.toLocalFile());
            return;
        }
        if (auto survey = std::dynamic_pointer_cast<CSurveyGalleryModelDataProvider>(m_modelDataProvider))
            survey->removeFile(relativePathFromUrl(url.toString(), runtime->currentProjectPath()));
        return;
    }
}

QString CMediaViewScreenController::shownCameraFileUrl(const CRemoteGalleryModelDataProvider& remote,
                                                       const QUrl& url) const
{
    // QUrl reads the camera's "A B.JPG" and "A%20B.JPG" as one address: the shown row's own
    // entry is the file, and without it only an entry that no other one can be taken for.
    const QVector<Ulx::Multimedia::CRemoteFileInfo> files = remote.files();
    // A row with no file index gives -1, which skips this shortcut.
    const int shown = remote.sectionFileIndices(modelId()).value(m_currentMediaIndex, -1);
    if (shown >= 0 && shown < files.size() && QUrl(files.at(shown).fileUrl(), QUrl::TolerantMode) == url)
        return files.at(shown).fileUrl();
    // Example: entries "A B.JPG" and "A%20B.JPG" both match the URL, so the second match returns
    // empty and nothing is deleted.
    QString found;
    for (const Ulx::Multimedia::CRemoteFileInfo& file : files) {
        if (QUrl(file.fileUrl(), QUrl::TolerantMode) != url)
            continue;
        if (!found.isEmpty())
            return QString();
        found = file.fileUrl();
    }
    return found;
}

void CMediaViewScreenController::deleteCameraFile(const QUrl& url)
{
    if (auto remote = std::dynamic_pointer_cast<CRemoteGalleryModelDataProvider>(m_modelDataProvider)) {
        const QString cameraUrl = shownCameraFileUrl(*remote, url);
        if (!cameraUrl.isEmpty()) {
            // Moves away before removal, for the same reason as for local files.
            moveToNeighbour();
            remote->removeFileByUrl(cameraUrl);
            return;
        }
    }
    // Reached when there is no camera provider or no single matching entry; the view stays on the
    // file.
    const QString name = fileNameFromUrl(url.toString());
    CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("CulvertixApplication"),
                        QStringLiteral("Camera file not deleted, the camera's list holds no one entry of it."),
                        {CLogger::quoted(url.toString())});
    emit errorOccurred(CErrorMessageHelper::translatedMessage(
        QStringLiteral("Ombrastella.Zephira.App.MediaViewScreenController"), QStringLiteral("DeleteFileFailed"),
        QStringLiteral("The file {0} could not be deleted."), {name}));
}

void CMediaViewScreenController::moveToNeighbour()
{
    // Example with 5 rows: at index 4, the last, the view moves to row 3 and the index becomes 3;
    // at index 1 it shows row 2's file and keeps index 1, which row 2 takes once the shown file is
    // removed.
    const int count = m_modelDataProvider ? m_modelDataProvider->rowCount(modelId()) : 0;
    if (!m_modelDataProvider || count <= 1) {
        // With no provider or one row left, nothing remains to show after the removal.
        setCurrentMediaIndex(-1);
        setFileUrl(QUrl());
        return;
    }
    const bool last = m_currentMediaIndex >= count - 1;
    // The next item moves into the current index once the shown one is removed.
    const int neighbour = last ? count - 2 : m_currentMediaIndex + 1;
    // The row is clamped to 0 so a negative neighbour never reaches the provider.
    const QUrl url = m_modelDataProvider->fileUrl(modelId(), qMax(0, neighbour));
    if (last)
        setCurrentMediaIndex(count - 2);
    setFileUrl(url);
}

void CMediaViewScreenController::updateLocalThumbnails()
{
    if (m_modelDataProvider)
        m_modelDataProvider->notifyDataChanged();
}

void CMediaViewScreenController::setupMediaDirectories()
{
    if (m_services.mediaDirectoryHandler)
        m_services.mediaDirectoryHandler->setupMediaDirectories();
}

void CMediaViewScreenController::updateVideoPositionText(qlonglong position)
{
    const QString text = timeText(position);
    // The position signal comes often, but the view is told only when the shown seconds change.
    if (text == m_videoPositionText)
        return;
    m_videoPositionText = text;
    emit videoPositionTextChanged();
}

void CMediaViewScreenController::updateVideoDurationText()
{
    // Without a player the duration reads "00:00".
    const QString text = timeText(m_services.videoPlayer ? m_services.videoPlayer->duration() : 0);
    if (text == m_videoDurationText)
        return;
    m_videoDurationText = text;
    emit videoDurationTextChanged();
}
