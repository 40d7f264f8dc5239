/*
 * Drives the gallery of media files held on the remote storage. It pairs a data provider with a
 * section model, reloads the remote list, newest first, whenever the storage reports a change, and
 * marks each remote file as stored locally or only remotely by matching file names against local
 * media files. Downloads go to a chosen folder, else to the current project's Photos/ and Videos/,
 * else to the runtime photo and video folders; while a project is open, remote files it does not
 * list are skipped. When a download finishes, the states are recomputed and every row refreshed.
 */
#include "gallery/CRemoteGalleryScreenController.h"

#include "application/CAppRuntimeData.h"
#include "application/PathHelpers.h"
#include "gallery/CRemoteGalleryModelDataProvider.h"
#include "gallery/CRemoteGallerySectionModel.h"
#include "gallery/GalleryTypes.h"
#include "helpers/MediaFileTypes.h"
#include "managers/CMediaDirectoryHandler.h"
#include "mediaimport/CMediaDownloadHandler.h"
#include "surveyprojects/CProjectService.h"
#include "surveyprojects/CSurveyMediaChangeSet.h"
#include "surveyprojects/ProjectFiles.h"
#include "surveyprojects/SurveyHelpers.h"

#include "CUlxSystemsLibrary.h"
#include "multimedia/CAbstractMediaDownload.h"
#include "multimedia/CRemoteMediaStorage.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using Ulx::Multimedia::CRemoteFileInfo;

namespace {

// May be null; each caller here checks it before use.
Ulx::Multimedia::CRemoteMediaStorage* storage()
{
    return Ulx::CUlxSystemsLibrary::remoteMediaStorage();
}

} // namespace

CRemoteGalleryScreenController::CRemoteGalleryScreenController(QObject* parent)
    : CBaseGalleryScreenController(parent)
{
    initialize();
}

CRemoteGalleryScreenController::CRemoteGalleryScreenController(const ProjectScreenServices& services,
                                                               CDrawingTemplateService* templateService,
                                                               QObject* parent)
    : CBaseGalleryScreenController(services, templateService, parent)
{
    initialize();
}

void CRemoteGalleryScreenController::initialize()
{
    m_provider = std::make_shared<CRemoteGalleryModelDataProvider>();
    // Has no parent; the destructor deletes it.
    m_sectionModel = new CRemoteGallerySectionModel();
    m_sectionModel->setDataProvider(m_provider);
    // Provider and model point at each other, which the destructor must undo in order.
    m_provider->setSectionModel(m_sectionModel);
    connect(m_sectionModel, &CRemoteGallerySectionModel::selectionCountChanged, this,
            &CRemoteGalleryScreenController::selectionCountChanged);
    if (storage()) {
        connect(storage(), &Ulx::Multimedia::CRemoteMediaStorage::fileListChanged, this,
                &CRemoteGalleryScreenController::onRemoteFileListChanged);
    }
    // The folders of the work type (the custom ones), which a closed inspection screen cleared,
    // before the files are compared with what they hold.
    setupMediaDirectories();
    // Fills the model from the current list at once; later changes arrive through fileListChanged.
    onRemoteFileListChanged();
}

CRemoteGalleryScreenController::~CRemoteGalleryScreenController()
{
    // The provider is shared through modelDataProvider and may outlive this object, so its link to
    // the model is cut before the model is deleted.
    m_provider->setSectionModel(nullptr);
    delete m_sectionModel;
}

QAbstractListModel* CRemoteGalleryScreenController::galleryModel() const
{
    return m_sectionModel;
}

int CRemoteGalleryScreenController::selectionCount() const
{
    return m_sectionModel->selectionCount();
}

QVariant CRemoteGalleryScreenController::modelDataProvider() const
{
    return QVariant::fromValue(std::static_pointer_cast<CAbstractGalleryModelDataProvider>(m_provider));
}

void CRemoteGalleryScreenController::clearSelection()
{
    m_sectionModel->clearSelection();
}

void CRemoteGalleryScreenController::selectAll()
{
    m_sectionModel->selectAll();
}

void CRemoteGalleryScreenController::selectAllFromToday()
{
    m_sectionModel->selectAllFromDate(QDate::currentDate());
}

void CRemoteGalleryScreenController::selectAllFromCurrentProject()
{
    const SurveyProjectPtr project = currentProject();
    if (!project)
        return;
    // Matching is by file name only, so a remote file named like any project media file is
    // selected whatever folder that file lies in.
    const QStringList fileNames = fileNamesFromPaths(projectMediaFilePaths(*project, QString()));
    const QSet<QString> names(fileNames.begin(), fileNames.end());
    const QVector<CRemoteFileInfo> files = m_provider->files();
    // Indices refer to m_provider->files(), in the order onRemoteFileListChanged sorted it.
    QSet<int> indices;
    for (int i = 0; i < files.size(); ++i) {
        if (names.contains(files.at(i).fileName()))
            indices.insert(i);
    }
    m_sectionModel->setSelectedFileIndices(indices);
}

QStringList CRemoteGalleryScreenController::foreignFileUrls(const QVector<CRemoteFileInfo>& files) const
{
    QStringList urls;
    const SurveyProjectPtr project = currentProject();
    // Without a project nothing counts as foreign, so nothing is skipped for that reason.
    if (!project)
        return urls;
    for (const CRemoteFileInfo& file : files) {
        if (!projectContainsMediaFile(*project, file.fileName()))
            urls.append(file.fileUrl());
    }
    return urls;
}

bool CRemoteGalleryScreenController::queryForeignFilesSelected() const
{
    return !foreignFileUrls(m_provider->selectedFiles()).isEmpty();
}

void CRemoteGalleryScreenController::targetFolders(const QString& destPath, QString* photoFolder,
                                                   QString* videoFolder) const
{
    // A chosen destination takes both media kinds in one folder.
    if (!destPath.isEmpty()) {
        *photoFolder = ensureTrailingSlash(destPath);
        *videoFolder = ensureTrailingSlash(destPath);
        return;
    }
    // With a project, its own media folders: the runtime photo folder is emptied when an
    // inspection screen closes, and the project's records name these folders.
    const QString projectPath = currentProjectPath();
    if (!projectPath.isEmpty()) {
        *photoFolder = photosFolderPath(projectPath);
        *videoFolder = videosFolderPath(projectPath);
        return;
    }
    // Without runtime data both folders come back empty, which callers treat as no target.
    const CAppRuntimeData* runtimeData = services().appRuntimeData;
    *photoFolder = runtimeData ? runtimeData->photoDirectory() : QString();
    *videoFolder = runtimeData ? runtimeData->videoDirectory() : QString();
}

bool CRemoteGalleryScreenController::queryDownloadFolderMissing() const
{
    QString photoFolder;
    QString videoFolder;
    targetFolders(QString(), &photoFolder, &videoFolder);
    // Looks only at the fallback choice, as if no destination were given.
    return photoFolder.isEmpty() || videoFolder.isEmpty();
}

QString CRemoteGalleryScreenController::queryDownloadRefusal(const QString& destPath) const
{
    const QVector<CRemoteFileInfo> files = m_provider->selectedFiles();
    QString photoFolder;
    QString videoFolder;
    targetFolders(destPath, &photoFolder, &videoFolder);
    if (CProjectService* projects = services().projectService) {
        const QString gone = projects->projectFolderGoneMessage({photoFolder, videoFolder});
        if (!gone.isEmpty())
            return gone;
    }
    // One missing folder clears both, so refusalMessage never sees half a target.
    if (photoFolder.isEmpty() || videoFolder.isEmpty()) {
        photoFolder.clear();
        videoFolder.clear();
    }
    return CMediaDownloadHandler::refusalMessage(files, foreignFileUrls(files), photoFolder, videoFolder);
}

// Example: with projects root "/p/" and chosen "/p/Bridge/raw", where "/p/Bridge" holds the
// project file, media go to Bridge's Photos/ and Videos/; any other folder takes both kinds
// itself.
void CRemoteGalleryScreenController::downloadFoldersFor(const QString& chosen, QString* photoFolder,
                                                        QString* videoFolder) const
{
    *photoFolder = ensureTrailingSlash(chosen);
    *videoFolder = ensureTrailingSlash(chosen);
    if (chosen.isEmpty())
        return;
    // A folder that is or lies in a project (a folder of the projects' root holding a project
    // file) sends the media to the project's Photos/ and Videos/. Only there: a project file
    // anywhere above a folder of the user's own is no project of this program's.
    const QString root = services().projectService ? services().projectService->projectsRoot() : queryProjectRootPath();
    if (root.isEmpty())
        return;
    const QString inside = QDir(root).relativeFilePath(QDir(chosen).absolutePath());
    // Refuses the root itself ("."), folders above it (".."), and folders on another drive (an
    // absolute result).
    if (inside.isEmpty() || inside == QLatin1String(".") || inside.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(inside))
        return;
    // The project is the root's direct child named by the first part of the relative path.
    const QString project = QDir(root).filePath(inside.section(QLatin1Char('/'), 0, 0));
    if (QFileInfo(QDir(project).filePath(QLatin1String(ProjectFiles::ProjectFileName))).isFile()) {
        *photoFolder = photosFolderPath(project);
        *videoFolder = videosFolderPath(project);
    }
}

void CRemoteGalleryScreenController::setDownloadFolder(const QString& folder)
{
    CAppRuntimeData* runtimeData = services().appRuntimeData;
    if (!runtimeData || folder.isEmpty())
        return;
    QString photoFolder;
    QString videoFolder;
    downloadFoldersFor(folder, &photoFolder, &videoFolder);
    // Beneath a folder that is there only: a project folder that went is not made again.
    createFolderInExistingParent(photoFolder);
    createFolderInExistingParent(videoFolder);
    // The chosen folder is kept, not the derived ones, so localMediaFiles can derive them again
    // later.
    runtimeData->setLastDownloadFolder(folder);
    runtimeData->setPhotoDirectory(photoFolder);
    runtimeData->setVideoDirectory(videoFolder);
}

QStringList CRemoteGalleryScreenController::queryFilesToBeOverwrittenByDownload(const QString& destPath) const
{
    // Foreign files are never downloaded, so they cannot overwrite anything and stay out of the
    // check.
    const QStringList foreign = foreignFileUrls(m_provider->selectedFiles());
    QStringList urls;
    for (const QString& url : m_provider->selectedFileUrls()) {
        if (!foreign.contains(url))
            urls.append(url);
    }
    QString photoFolder;
    QString videoFolder;
    targetFolders(destPath, &photoFolder, &videoFolder);
    return mediaDownloadHandler()->queryExistingFiles(urls, photoFolder, videoFolder);
}

void CRemoteGalleryScreenController::startDownload(const QString& destPath, const QStringList& overwritableFileUrls,
                                                   const QStringList& skippedFileUrls)
{
    const QVector<CRemoteFileInfo> files = m_provider->selectedFiles();
    QStringList skipped = skippedFileUrls;
    // Adds foreign files to the caller's skipped list without listing any URL twice.
    for (const QString& url : foreignFileUrls(files)) {
        if (!skipped.contains(url))
            skipped.append(url);
    }
    QString photoFolder;
    QString videoFolder;
    targetFolders(destPath, &photoFolder, &videoFolder);
    // The missing-folder check runs again at start; on failure an error is emitted and no download
    // begins.
    if (CProjectService* projects = services().projectService) {
        const QString gone = projects->projectFolderGoneMessage({photoFolder, videoFolder});
        if (!gone.isEmpty()) {
            emit errorOccurred(gone);
            return;
        }
    }
    const auto download =
        mediaDownloadHandler()->startDownload(files, overwritableFileUrls, skipped, photoFolder, videoFolder);
    // A null result means nothing started, so no finished signal is awaited.
    if (download) {
        connect(download.get(), &Ulx::Multimedia::CAbstractMediaDownload::finished, this,
                &CRemoteGalleryScreenController::onDownloadFinished);
    }
}

QStringList CRemoteGalleryScreenController::localMediaFiles() const
{
    const SurveyProjectPtr project = currentProject();
    // With a project, only the media its records list count, resolved against its folder.
    if (project)
        return projectMediaFilePaths(*project, currentProjectPath());
    QStringList paths;
    const CAppRuntimeData* runtimeData = services().appRuntimeData;
    if (!runtimeData)
        return paths;
    QSet<QString> listed;
    const auto addFolder = [&paths, &listed](const QString& folder, const QStringList& filters) {
        // The key is folder plus filters, so a folder serving as both runtime and last-download
        // target is read once per media kind.
        if (folder.isEmpty() || listed.contains(ensureTrailingSlash(folder) + filters.join(QLatin1Char(' '))))
            return;
        listed.insert(ensureTrailingSlash(folder) + filters.join(QLatin1Char(' ')));
        const QDir dir(folder);
        for (const QString& name : dir.entryList(filters, QDir::Files))
            paths.append(buildFilePath(ensureTrailingSlash(folder), name));
    };
    addFolder(runtimeData->photoDirectory(), mediaFileNameFilters(true, false));
    addFolder(runtimeData->videoDirectory(), mediaFileNameFilters(false, true));
    // Where the last download went: the runtime folders are cleared whenever an inspection
    // screen closes (a lost link, a reconnect), the files stay on the tablet.
    QString photoFolder;
    QString videoFolder;
    downloadFoldersFor(runtimeData->lastDownloadFolder(), &photoFolder, &videoFolder);
    addFolder(photoFolder, mediaFileNameFilters(true, false));
    addFolder(videoFolder, mediaFileNameFilters(false, true));
    return paths;
}

QVector<int> CRemoteGalleryScreenController::fileStates(const QVector<CRemoteFileInfo>& files) const
{
    // File name to local path; a name listed twice counts when any of its paths exists.
    QMultiHash<QString, QString> local;
    for (const QString& path : localMediaFiles())
        local.insert(fileNameFromPath(path), path);
    QVector<int> states;
    states.reserve(files.size());
    for (const CRemoteFileInfo& file : files) {
        bool stored = false;
        // Walks every local path stored under this name, not only the first.
        for (auto it = local.constFind(file.fileName()); it != local.constEnd() && it.key() == file.fileName(); ++it) {
            // A listed path may no longer exist on disk; such an entry does not make the file
            // count as local.
            if (QFileInfo::exists(it.value())) {
                stored = true;
                break;
            }
        }
        // States line up index by index with files.
        states.append(stored ? GalleryTypes::FileStateStoredLocally : GalleryTypes::FileStateStoredRemotely);
    }
    return states;
}

void CRemoteGalleryScreenController::onDownloadFinished()
{
    m_provider->setFileStates(fileStates(m_provider->files()));
    m_sectionModel->refreshAllRows();
}

void CRemoteGalleryScreenController::onRemoteFileListChanged()
{
    QVector<CRemoteFileInfo> files = storage() ? storage()->fileList() : QVector<CRemoteFileInfo>();
    // Newest first; the stable sort keeps the storage's order among equal creation times.
    std::stable_sort(files.begin(), files.end(), [](const CRemoteFileInfo& a, const CRemoteFileInfo& b) {
        return a.creationTime() > b.creationTime();
    });
    m_provider->setFiles(files, fileStates(files));
}

void CRemoteGalleryScreenController::notifyPhotoCreated(const QString& filePath)
{
    const CAppRuntimeData* runtimeData = services().appRuntimeData;
    const SurveyPtr survey = runtimeData ? runtimeData->currentSurvey() : SurveyPtr();
    if (!survey)
        return;
    // The project is marked modified even when the photo lies outside it and so gets no record.
    setProjectModified(true);
    // An empty relative path, a file outside the project, adds no photo record.
    const QString path = relativePath(filePath, currentProjectPath());
    if (path.isEmpty())
        return;
    if (const SurveyPhotoPtr photo = changeSet()->createPhoto(survey))
        photo->setPath(path);
}

void CRemoteGalleryScreenController::deleteSelectedFiles()
{
    if (storage())
        storage()->deleteFiles(m_provider->selectedFileUrls());
}

void CRemoteGalleryScreenController::deletePendingFiles()
{
    if (storage())
        storage()->deleteFiles(m_provider->removedFileUrls());
}

void CRemoteGalleryScreenController::setupMediaDirectories()
{
    // Without a media directory handler nothing is set up.
    if (CMediaDirectoryHandler* handler = services().mediaDirectoryHandler)
        handler->setupMediaDirectories();
}
