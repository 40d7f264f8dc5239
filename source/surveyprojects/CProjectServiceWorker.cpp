/*
 * Carries out every file task for local projects on the worker's own thread: it creates, loads,
 * saves, closes, deletes and renames projects, applies change sets, and adds photo and video
 * records, each task ending in one signal that carries its task id. It also keeps the list of
 * projects in the root folder, read under m_listMutex. A QFileSystemWatcher keeps that list
 * current: folders without a readable project file are watched as pending until one appears, and
 * placeholder folders that a download is filling stay out of the list. Each open project's folder
 * is held through a CProjectFolderHold, keyed by cleaned path under m_holdMutex, so
 * projectFolderGone can be answered without this thread's other state. Saves go through
 * writeProjectFile, which first refreshes a backup that readProjectFile falls back on. init must
 * run first, because the watcher handlers do nothing while the root is empty.
 */
#include "surveyprojects/CProjectServiceWorker.h"

#include "surveyprojects/CManholeXmlReader.h"
#include "surveyprojects/CProjectFolderHold.h"
#include "surveyprojects/CProjectXmlCache.h"
#include "surveyprojects/CProjectXmlReader.h"
#include "surveyprojects/CProjectXmlWriter.h"
#include "surveyprojects/CSurveyChangeSet.h"
#include "surveyprojects/CSurveyMediaChangeSet.h"
#include "surveyprojects/ManholeFileUpdate.h"
#include "surveyprojects/ProjectFiles.h"
#include "surveyprojects/SafeFileWriting.h"
#include "surveyprojects/SurveyHelpers.h"
#include "surveyprojects/WebDownloadMarker.h"

#include "application/PathHelpers.h"

#include "CLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <cerrno>

using Tovrin::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("Projects");
// Tries of a download folder's removal: the web client may still be closing or discarding the
// file of a transfer just stopped.
const int DownloadFolderRemovalTries = 10;
// With 10 tries and 200 ms between them, removeDownloadFolder runs with triesLeft 10, 9, …, 1: ten
// attempts and nine waits, so it gives up after about 1.8 s.
const int DownloadFolderRemovalRetryMs = 200;

// Plain concatenation: the project path must already end in its separator, as the paths built in
// init (root + folder + '/') do.
QString projectFilePath(const QString& projectPath)
{
    return projectPath + QLatin1String(ProjectFiles::ProjectFileName);
}

QString backupFilePath(const QString& projectPath)
{
    return projectPath + QLatin1String(ProjectFiles::ProjectBackupFileName);
}

// The form in which the watcher reports a folder.
QString watchedForm(const QString& folder)
{
    // cleanPath drops the trailing slash, so "root/A/" and "root/A" give one key; m_pendingFolders
    // and m_placeholderFolders are keyed by this form.
    return QDir::cleanPath(folder);
}

// Case-insensitive, and used with stable_sort, so "alpha" and "Alpha" keep the order they were
// appended in.
bool compareByName(const CLocalProjectInfo& a, const CLocalProjectInfo& b)
{
    return a.name().compare(b.name(), Qt::CaseInsensitive) < 0;
}

// A folder name that would leave the parent folder ("." and "..") is no name at all, nor is
// one that holds nothing the project file can store.
QString safeFolderName(const QString& name)
{
    // A name that is empty or blank once made XML-safe gives an empty result, which callers report
    // as an invalid name.
    if (SafeFileWriting::xmlSafeText(name).trimmed().isEmpty())
        return QString();
    const QString folderName = sanitizeFolderName(name);
    // sanitizeFolderName's result ends in a slash, so "." and ".." arrive here as "./" and "../".
    if (folderName == QLatin1String("./") || folderName == QLatin1String("../"))
        return QString();
    return folderName;
}

// A record added to a survey that the project no longer lists would never be stored, yet
// be reported as stored.
bool belongsTo(const SurveyPtr& survey, const SurveyProjectPtr& project)
{
    // contains compares the shared pointers, so the survey must be the very object in the
    // project's list, not an equal copy.
    return survey && project && project->surveys().contains(survey);
}

// Null entries are skipped; each path is taken as the record stores it, relative to the project
// folder.
template <typename Ptr>
void appendPaths(QStringList& paths, const QVector<Ptr>& media)
{
    for (const Ptr& item : media) {
        if (item)
            paths.append(item->path());
    }
}

// Everything in a project folder but its lock file, which keeps other programs out until the
// end. Links are removed, never followed.
bool removeAllButLock(const QString& projectPath)
{
    // Writing the call before "&& removed" makes every entry's removal run even after an earlier
    // one failed; the result is false if any failed.
    bool removed = true;
    const QFileInfoList entries =
        QDir(projectPath).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == QLatin1String(ProjectFiles::ProjectLockFileName))
            continue;
        // A link to a folder is removed as a file, so the folder it points to is left alone.
        if (entry.isDir() && !entry.isSymLink())
            removed = QDir(entry.filePath()).removeRecursively() && removed;
        else
            removed = QFile::remove(entry.filePath()) && removed;
    }
    return removed;
}

} // namespace

// The watcher is a child of the worker; folder changes (root and pending folders alike) and
// project file changes are handled on this thread.
CProjectServiceWorker::CProjectServiceWorker(QObject* parent)
    : QObject(parent)
    , m_watcher(this)
    , m_openProjects(std::make_unique<COpenProjectMap>())
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &CProjectServiceWorker::onRootProjectDirectoryChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CProjectServiceWorker::onPendingProjectFileChanged);
}

CProjectServiceWorker::~CProjectServiceWorker() = default;

// Example: with a hold on "/m/Proj", "/m/Proj/Photos/a.jpg" is inside it, but "/m/Project2" is
// not, because a match needs the folder itself or the folder plus '/'. Lost folders answer at
// once; otherwise the first hold that contains the path is asked.
bool CProjectServiceWorker::projectFolderGone(const QString& path) const
{
    const QString cleaned = QDir::cleanPath(path);
    const auto inside = [&cleaned](const QString& folder) {
        return cleaned == folder || cleaned.startsWith(folder + QLatin1Char('/'));
    };
    std::shared_ptr<CProjectFolderHold> hold;
    {
        QMutexLocker locker(&m_holdMutex);
        if (std::any_of(m_lostFolders.cbegin(), m_lostFolders.cend(), inside))
            return true;
        for (auto it = m_holds.cbegin(); it != m_holds.cend(); ++it) {
            if (inside(it.key())) {
                hold = it.value();
                break;
            }
        }
    }
    // No hold means the path lies in no project open here. present() is asked outside the mutex
    // because it consults the disk.
    if (!hold || hold->present())
        return false;
    // Lost for good, also once the project is closed and a drive is put back at the same
    // place: only opening the project again takes it back.
    QMutexLocker locker(&m_holdMutex);
    // The hold's own folder is recorded, not the path asked about, so any later path inside it
    // answers true from the set without the disk.
    m_lostFolders.insert(QDir::cleanPath(hold->projectPath()));
    return true;
}

// take returns null and sets error on failure. The lock holder's host and time are sent before the
// caller's result signal, so receivers see projectLockHolder first for the same task id.
std::unique_ptr<CProjectFolderHold> CProjectServiceWorker::holdForAct(const QString& projectPath, uint taskId,
                                                                      bool takeOverLock,
                                                                      ProjectTypes::ProjectError& error)
{
    CProjectFolderHold::Holder holder;
    std::unique_ptr<CProjectFolderHold> hold = CProjectFolderHold::take(projectPath, takeOverLock, error, &holder);
    if (error == ProjectTypes::ProjectErrorProjectLockedElsewhere)
        emit projectLockHolder(taskId, holder.hostName, holder.since);
    return hold;
}

// One hold per cleaned folder: opening the same folder again reuses the existing hold and returns
// no error. A new hold also clears the folder's lost mark, which is the only way a lost folder is
// taken back.
ProjectTypes::ProjectError CProjectServiceWorker::holdProjectFolder(const QString& projectPath, uint taskId,
                                                                   bool takeOverLock)
{
    const QString key = QDir::cleanPath(projectPath);
    {
        QMutexLocker locker(&m_holdMutex);
        if (m_holds.contains(key))
            return ProjectTypes::ProjectErrorNone;
    }
    // Only this thread adds holds: the disk is asked outside the lock.
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    std::shared_ptr<CProjectFolderHold> hold = holdForAct(projectPath, taskId, takeOverLock, error);
    if (hold) {
        QMutexLocker locker(&m_holdMutex);
        m_holds.insert(key, hold);
        m_lostFolders.remove(key);
    }
    return error;
}

// False when the folder is not held at all.
bool CProjectServiceWorker::holdIsReadOnly(const QString& projectPath) const
{
    QMutexLocker locker(&m_holdMutex);
    const std::shared_ptr<CProjectFolderHold> hold = m_holds.value(QDir::cleanPath(projectPath));
    return hold && hold->readOnly();
}

bool CProjectServiceWorker::holdsProjectFolder(const QString& projectPath) const
{
    QMutexLocker locker(&m_holdMutex);
    return m_holds.contains(QDir::cleanPath(projectPath));
}

// The hold is taken out of the map under the mutex but destroyed when the function returns, so
// releasing the folder happens outside the mutex. A folder that another open project still uses
// keeps its hold.
void CProjectServiceWorker::releaseProjectFolderIfClosed(const QString& projectPath)
{
    if (m_openProjects->containsPath(projectPath))
        return;
    std::shared_ptr<CProjectFolderHold> hold;
    {
        QMutexLocker locker(&m_holdMutex);
        hold = m_holds.take(QDir::cleanPath(projectPath));
    }
}

// Logs and emits projectFolderLost on every failed check, not just the first, and returns
// ProjectErrorProjectFolderGone for the caller to report.
ProjectTypes::ProjectError CProjectServiceWorker::checkProjectFolder(const QString& projectPath)
{
    if (!projectFolderGone(projectPath))
        return ProjectTypes::ProjectErrorNone;
    CLogger::logMessage(CLogger::LogLevelError, LogCategory,
                        "The project folder is gone or replaced; nothing is written into it.", {projectPath});
    emit projectFolderLost(projectPath);
    return ProjectTypes::ProjectErrorProjectFolderGone;
}

QVector<CLocalProjectInfo> CProjectServiceWorker::projectList() const
{
    QMutexLocker locker(&m_listMutex);
    return m_projectList;
}

// When the backup is used, error is the backup reader's; when both fail, it stays the main file
// reader's error. usedBackup may be null.
SurveyProjectPtr CProjectServiceWorker::readProjectFile(const QString& projectPath, bool quick,
                                                        ProjectTypes::ProjectError& error, bool* usedBackup)
{
    if (usedBackup)
        *usedBackup = false;
    CProjectXmlReader reader;
    SurveyProjectPtr project = reader.read(projectFilePath(projectPath), quick);
    // The main reader's error is kept so that a failure of both reads reports why the project file
    // itself failed.
    error = reader.error();
    if (project)
        return project;

    // A damaged or missing project file must not lose the project while its backup reads.
    const QString backup = backupFilePath(projectPath);
    if (!QFileInfo::exists(backup))
        return {};
    CProjectXmlReader backupReader;
    SurveyProjectPtr fromBackup = backupReader.read(backup, quick);
    if (!fromBackup)
        return {};
    CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "Project file unreadable, using its backup.",
                        {projectPath, static_cast<int>(error)});
    error = backupReader.error();
    if (usedBackup)
        *usedBackup = true;
    return fromBackup;
}

// Names only, not paths, sorted case-insensitively.
QStringList CProjectServiceWorker::listSubFolders(const QString& rootPath) const
{
    return QDir(rootPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// A quick read of the project file or its backup. Without either file, or when neither reads, the
// result is an invalid info that callers skip. The folder size is measured on every call.
CLocalProjectInfo CProjectServiceWorker::readProjectInfo(const QString& projectPath) const
{
    if (!QFileInfo::exists(projectFilePath(projectPath)) && !QFileInfo::exists(backupFilePath(projectPath)))
        return CLocalProjectInfo();
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    const SurveyProjectPtr project = readProjectFile(projectPath, true, error);
    if (!project)
        return CLocalProjectInfo();
    return CLocalProjectInfo(project->id(), project->name(), projectPath, project->date(), folderSize(projectPath));
}

// The signal goes out after the mutex is released, so a receiver that reads projectList() directly
// does not block on it.
void CProjectServiceWorker::replaceProjectList(const QVector<CLocalProjectInfo>& list)
{
    {
        QMutexLocker locker(&m_listMutex);
        m_projectList = list;
    }
    emit projectListChanged();
}

// Exact string comparison: the same folder written with or without its trailing slash does not
// match, so callers must pass the form the list was built with.
bool CProjectServiceWorker::listContainsPath(const QString& projectPath) const
{
    QMutexLocker locker(&m_listMutex);
    return std::any_of(m_projectList.cbegin(), m_projectList.cend(),
                       [&projectPath](const CLocalProjectInfo& info) { return info.path() == projectPath; });
}

// Each call replaces the previous root completely: the old watches are dropped and the list is
// rebuilt from scratch.
void CProjectServiceWorker::init(const QString& rootPath)
{
    // One root at a time: the previous root and its pending folders are no longer watched.
    const QStringList watched = m_watcher.directories() + m_watcher.files();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    m_pendingFolders.clear();

    m_rootPath = ensureTrailingSlash(rootPath);
    // Watched before it is listed: a folder that arrives while the list is being read still
    // raises a change.
    if (!m_rootPath.isEmpty())
        m_watcher.addPath(watchedForm(m_rootPath));
    // An unset root is no folder at all, not the working folder.
    const QStringList folders = m_rootPath.isEmpty() ? QStringList() : listSubFolders(m_rootPath);
    QVector<CLocalProjectInfo> list;
    QStringList pendingFolders;
    for (const QString& folder : folders) {
        const QString path = m_rootPath + folder + QLatin1Char('/');
        // A placeholder is never read, even if its download has already written a project file; it
        // goes to the pending folders instead.
        const CLocalProjectInfo info = m_placeholderFolders.contains(watchedForm(path)) ? CLocalProjectInfo()
                                                                                        : readProjectInfo(path);
        if (info.isValid()) {
            list.append(info);
            continue;
        }
        pendingFolders.append(path);
        // Checked only to warn: the list and the pending watch do not depend on what is found
        // here.
        const WebDownloadMarker::Leftover leftover = WebDownloadMarker::leftoverIn(path, QString());
        if (leftover == WebDownloadMarker::Leftover::UnreadableMark)
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                QStringLiteral("Holds a web download mark that cannot be read; downloading a project "
                                               "of its name is refused until it is removed"),
                                {path});
        else if (leftover != WebDownloadMarker::Leftover::None)
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                QStringLiteral("Left by an interrupted web download; downloading that project again "
                                               "goes on with it"),
                                {path});
    }
    // Known folders are names, which the change handler compares against a new listing.
    m_knownFolders = QSet<QString>(folders.cbegin(), folders.cend());

    replaceProjectList(list);
    // Only once the list is in place: a project file found by the pending watch is added to
    // it, where the list replaced afterwards would lose it.
    for (const QString& path : qAsConst(pendingFolders))
        watchPendingFolder(path);
    // Sent even when the root is unset and the list is empty.
    emit projectListReadyChanged(true);
}

// The watcher reports the root and every pending folder through this one signal, so the path
// decides which of them changed.
void CProjectServiceWorker::onRootProjectDirectoryChanged(const QString& path)
{
    if (m_rootPath.isEmpty())
        return;
    if (watchedForm(path) != watchedForm(m_rootPath)) {
        // A folder that waits for its project file.
        const QString projectPath = m_pendingFolders.value(watchedForm(path));
        if (!projectPath.isEmpty())
            watchPendingFolder(projectPath);
        return;
    }

    // A placeholder removed by its filler (a failed download) holds nothing back any more,
    // also when the watcher never reported it.
    for (auto it = m_placeholderFolders.begin(); it != m_placeholderFolders.end();) {
        if (QFileInfo(*it).isDir())
            ++it;
        else
            it = m_placeholderFolders.erase(it);
    }

    const QStringList folders = listSubFolders(m_rootPath);
    const QSet<QString> current(folders.cbegin(), folders.cend());
    // Example: known {A, B}, now {B, C}: C is listed or, without a readable project file, watched
    // as pending; A is unwatched and removed from the list; B is left as it is.
    for (const QString& name : folders) {
        if (m_knownFolders.contains(name))
            continue;
        // The listed name itself: a folder made outside the program may hold characters
        // that the program would have replaced, and must still be found.
        const QString projectPath = buildFolderPath(m_rootPath, name);
        addFoundFolderToTheProjectList(projectPath);
        if (!listContainsPath(projectPath))
            watchPendingFolder(projectPath);
    }
    for (const QString& name : qAsConst(m_knownFolders)) {
        if (current.contains(name))
            continue;
        const QString projectPath = buildFolderPath(m_rootPath, name);
        unwatchPendingFolder(projectPath);
        m_placeholderFolders.remove(watchedForm(projectPath));
        removeProjectFromList(projectPath);
    }
    // The new listing becomes the known set, so each folder is handled once per appearance or
    // disappearance.
    m_knownFolders = current;
}

// The changed file's folder, in watched form, finds the pending entry; a change to a file that is
// not pending is ignored.
void CProjectServiceWorker::onPendingProjectFileChanged(const QString& path)
{
    const QString projectPath = m_pendingFolders.value(watchedForm(QFileInfo(path).path()));
    if (!projectPath.isEmpty())
        watchPendingFolder(projectPath);
}

// Called for each change that is reported, so it re-checks the folder every time. A folder that is
// gone stops being watched.
void CProjectServiceWorker::watchPendingFolder(const QString& projectPath)
{
    if (!QFileInfo(projectPath).isDir()) {
        unwatchPendingFolder(projectPath);
        return;
    }
    // Watch first, then look: a project file that arrives in between still raises a change.
    const QString folder = watchedForm(projectPath);
    m_pendingFolders.insert(folder, projectPath);
    if (!m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    // A project file that is still being copied changes without a change of the folder.
    const QString file = projectFilePath(projectPath);
    if (QFileInfo::exists(file) && !m_watcher.files().contains(file))
        m_watcher.addPath(file);
    // Once the folder is listed the watch ends; while its project file is still unreadable (for
    // example half copied), the file watch stays and the next change tries again.
    addFoundFolderToTheProjectList(projectPath);
    if (listContainsPath(projectPath))
        unwatchPendingFolder(projectPath);
}

// remove returns the number of entries taken out; 0 means the folder was not pending, and then
// nothing is watched for it.
void CProjectServiceWorker::unwatchPendingFolder(const QString& projectPath)
{
    const QString folder = watchedForm(projectPath);
    if (m_pendingFolders.remove(folder) == 0)
        return;
    if (m_watcher.directories().contains(folder))
        m_watcher.removePath(folder);
    const QString file = projectFilePath(projectPath);
    if (m_watcher.files().contains(file))
        m_watcher.removePath(file);
}

// Clears the placeholder mark first, because addProjectToList is reached here directly while
// addFoundFolderToTheProjectList skips placeholders.
void CProjectServiceWorker::addProjectAtPathToTheProjectList(const QString& projectPath)
{
    // The filler of a placeholder is done with it: from now on it is a folder like any, listed
    // when it holds a project.
    m_placeholderFolders.remove(watchedForm(projectPath));
    if (!listContainsPath(projectPath))
        addProjectToList(projectPath);
    if (listContainsPath(projectPath))
        unwatchPendingFolder(projectPath);
}

// Either way, addProjectAtPathToTheProjectList ends the placeholder state; with removeIt, only
// after the removal has finished or been given up.
void CProjectServiceWorker::releaseDownloadFolder(const QString& projectPath, const QString& inFlight, bool removeIt)
{
    if (removeIt)
        removeDownloadFolder(projectPath, inFlight, DownloadFolderRemovalTries);
    else
        addProjectAtPathToTheProjectList(projectPath);
}

// A folder that no longer exists counts as removed. While the removal is unfinished the folder
// stays a placeholder, so neither the watcher nor another download takes it.
void CProjectServiceWorker::removeDownloadFolder(const QString& projectPath, const QString& inFlight, int triesLeft)
{
    WebDownloadMarker::Removal removal = WebDownloadMarker::Removal::Removed;
    if (QFileInfo::exists(projectPath))
        removal = WebDownloadMarker::removeDownloadFolder(projectPath, inFlight);
    if (removal == WebDownloadMarker::Removal::Unfinished && triesLeft > 1) {
        // Still the download's until the removal ends: no other download takes it over meanwhile.
        QTimer::singleShot(DownloadFolderRemovalRetryMs, this, [this, projectPath, inFlight, triesLeft] {
            removeDownloadFolder(projectPath, inFlight, triesLeft - 1);
        });
        return;
    }
    if (removal == WebDownloadMarker::Removal::Kept)
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                            QStringLiteral("The folder holds files that the download did not write; it stays as it is"),
                            {projectPath});
    else if (removal == WebDownloadMarker::Removal::Unfinished)
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, QStringLiteral("Could not remove the project folder"),
                            {projectPath});
    // Also after a Kept or failed removal: whatever remains becomes an ordinary folder, listed if
    // it holds a readable project.
    addProjectAtPathToTheProjectList(projectPath);
}

// The entry point for folders the watcher finds; placeholders are left to the code that fills
// them.
void CProjectServiceWorker::addFoundFolderToTheProjectList(const QString& projectPath)
{
    if (m_placeholderFolders.contains(watchedForm(projectPath)))
        return;
    if (!listContainsPath(projectPath))
        addProjectToList(projectPath);
}

// The list is copied, extended, re-sorted by name and stored as a whole; an unreadable folder
// leaves it untouched and emits nothing.
void CProjectServiceWorker::addProjectToList(const QString& projectPath)
{
    const CLocalProjectInfo info = readProjectInfo(projectPath);
    if (!info.isValid())
        return;
    QVector<CLocalProjectInfo> list = projectList();
    list.append(info);
    std::stable_sort(list.begin(), list.end(), compareByName);
    replaceProjectList(list);
}

// Only the first entry with that exact path is removed; when there is none, no signal is sent.
void CProjectServiceWorker::removeProjectFromList(const QString& projectPath)
{
    QVector<CLocalProjectInfo> list = projectList();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&projectPath](const CLocalProjectInfo& info) { return info.path() == projectPath; });
    if (it == list.end())
        return;
    list.erase(it);
    replaceProjectList(list);
}

// The signal is sent only when the measured size differs from the listed one.
void CProjectServiceWorker::updateProjectSizeInList(const QString& projectPath)
{
    QVector<CLocalProjectInfo> list = projectList();
    for (CLocalProjectInfo& info : list) {
        if (info.path() != projectPath)
            continue;
        const qint64 size = folderSize(projectPath);
        if (size != info.size()) {
            info.setSize(size);
            replaceProjectList(list);
        }
        return;
    }
}

// The excluded name is compared exactly while the others are compared case-insensitively. Example:
// renaming "Alpha" to "ALPHA" skips the project's own entry "Alpha", so the new name is not taken.
bool CProjectServiceWorker::isProjectNameTaken(const QString& name, const QString& excludedName) const
{
    QMutexLocker locker(&m_listMutex);
    return std::any_of(m_projectList.cbegin(), m_projectList.cend(), [&](const CLocalProjectInfo& info) {
        return info.name() != excludedName && info.name().compare(name, Qt::CaseInsensitive) == 0;
    });
}

// projectPath on failure: empty for a taken name, the sanitized folder name (not a full path) for
// an invalid name or an existing folder, which takeOverDownloadLeftover relies on, and the full
// path for a file access error.
ProjectTypes::ProjectError CProjectServiceWorker::createProjectFolder(const QString& name,
                                                                      const QString& parentFolder,
                                                                      QString& projectPath)
{
    projectPath.clear();
    if (isProjectNameTaken(name, QString()))
        return ProjectTypes::ProjectErrorCreateTakenProjectName;
    const QString folderName = safeFolderName(name);
    projectPath = folderName;
    if (folderName.isEmpty())
        return ProjectTypes::ProjectErrorCreateInvalidProjectName;
    if (subFolderExists(parentFolder, folderName))
        return ProjectTypes::ProjectErrorCreateFolderExists;
    // buildFolderPath may give an empty path; that, like a failure to make the media folders, is
    // reported as file access.
    projectPath = buildFolderPath(parentFolder, folderName);
    if (projectPath.isEmpty() || !createMediaFolders(projectPath))
        return ProjectTypes::ProjectErrorCreateFileAccess;
    return ProjectTypes::ProjectErrorNone;
}

// The backup is refreshed before the new write, and only from a file not known to be damaged, so
// it always holds the last good version. A failed refresh is logged but does not stop the save.
ProjectTypes::ProjectError CProjectServiceWorker::writeProjectFile(const SurveyProjectPtr& project,
                                                                   const QString& projectPath)
{
    const QString file = projectFilePath(projectPath);
    // The backup keeps the last good file; a damaged file must not replace it.
    if (!m_damagedProjectFiles.contains(projectPath) && QFileInfo::exists(file)
        && !SafeFileWriting::refreshBackup(file, backupFilePath(projectPath))) {
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "Cannot refresh the project backup.", {projectPath});
    }
    // One XML cache per project path, made on first write and dropped when the last open project
    // with that path is closed.
    std::shared_ptr<CProjectXmlCache>& cache = m_xmlCaches[projectPath];
    if (!cache)
        cache = std::make_shared<CProjectXmlCache>();
    CProjectXmlWriter writer(cache.get());
    if (!writer.write(project, file))
        return ProjectTypes::ProjectErrorWriteFileAccess;
    // After a successful write the file counts as good again, so the next save refreshes the
    // backup from it.
    m_damagedProjectFiles.remove(projectPath);
    return ProjectTypes::ProjectErrorNone;
}

// Only flags the open project; closeProject measures the size itself.
void CProjectServiceWorker::updateProjectSizeOnClose(const SurveyProjectPtr& project)
{
    m_openProjects->setSizeChanged(project, true);
}

// On success the new project is already open: its folder stays held and it is added to the list
// before projectCreated carries it.
void CProjectServiceWorker::createProject(uint taskId, const QString& name, const QString& localeCode,
                                          ProjectTypes::DistanceUnit distanceUnit, const QString& parentFolder)
{
    QString projectPath;
    const ProjectTypes::ProjectError error = createProjectFolder(name, parentFolder, projectPath);
    if (error != ProjectTypes::ProjectErrorNone) {
        emit projectCreated(taskId, projectPath, SurveyProjectPtr(), error);
        return;
    }
    auto project = std::make_shared<CSurveyProject>(name, localeCode, distanceUnit);
    CProjectXmlWriter writer;
    const ProjectTypes::ProjectError holdError = holdProjectFolder(projectPath);
    // Any hold error other than ProjectInUse is reported as ProjectErrorCreateFileAccess. The hold
    // is released (the project was never opened) and the empty media folders are removed.
    if (holdError != ProjectTypes::ProjectErrorNone || !writer.write(project, projectFilePath(projectPath))) {
        releaseProjectFolderIfClosed(projectPath);
        removeEmptyMediaFolders(projectPath);
        emit projectCreated(taskId, projectPath, SurveyProjectPtr(),
                            holdError == ProjectTypes::ProjectErrorProjectInUse ? holdError
                                                                                : ProjectTypes::ProjectErrorCreateFileAccess);
        return;
    }
    m_openProjects->add(project, projectPath);
    addProjectToList(projectPath);
    emit projectCreated(taskId, projectPath, project, ProjectTypes::ProjectErrorNone);
}

// errno is cleared so that systemError reflects only this attempt. No project object is ever sent;
// the folder is left for the download to fill.
void CProjectServiceWorker::createPlaceholderProject(uint taskId, const QString& name, const QString& parentFolder,
                                                     const QString& downloadSource)
{
    QString projectPath;
    errno = 0;
    ProjectTypes::ProjectError error = createProjectFolder(name, parentFolder, projectPath);
    int systemError = errno;
    bool takenOver = false;
    // A new folder for a download gets its mark at once; if marking fails, the empty folders go
    // and the error becomes file access with the system error from mark.
    if (error == ProjectTypes::ProjectErrorNone && !downloadSource.isEmpty()
        && !WebDownloadMarker::mark(projectPath, downloadSource, &systemError)) {
        removeEmptyMediaFolders(projectPath);
        error = ProjectTypes::ProjectErrorCreateFileAccess;
    } else if (error == ProjectTypes::ProjectErrorCreateFolderExists && !downloadSource.isEmpty()) {
        error = takeOverDownloadLeftover(parentFolder, downloadSource, projectPath, systemError);
        takenOver = true;
    }
    // Marked before the watcher's report of the new folder can be handled on this thread.
    if (error == ProjectTypes::ProjectErrorNone && !projectPath.isEmpty())
        m_placeholderFolders.insert(watchedForm(projectPath));
    // For downloads only, and always before projectCreated. takenOver is true only when a leftover
    // was taken over successfully, and the system error is sent only with
    // ProjectErrorCreateFileAccess, otherwise 0.
    if (!downloadSource.isEmpty())
        emit placeholderDetails(taskId, takenOver && error == ProjectTypes::ProjectErrorNone,
                                error == ProjectTypes::ProjectErrorCreateFileAccess ? systemError : 0);
    emit projectCreated(taskId, projectPath, SurveyProjectPtr(), error);
}

// Example: wanted "Main" with folders "MAIN" and "Main" picks "Main", since an exact match always
// wins. With only "MAIN" and "main", the first case-insensitive match in the listing is used.
ProjectTypes::ProjectError CProjectServiceWorker::takeOverDownloadLeftover(const QString& parentFolder,
                                                                           const QString& source, QString& projectPath,
                                                                           int& systemError)
{
    // projectPath holds the folder's name; the folder may differ from it in letter case.
    QString wanted = projectPath;
    if (wanted.endsWith(QLatin1Char('/')))
        wanted.chop(1);
    QString folderName;
    for (const QString& name : listSubFolders(parentFolder)) {
        if (name == wanted || (folderName.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0))
            folderName = name;
    }
    const QString path = folderName.isEmpty() ? QString() : buildFolderPath(parentFolder, folderName);
    // Whatever is refused stays as it is: nothing in it is shown to be this project's download's.
    const auto refuse = [&path, &wanted](const char* reason) {
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                            QStringLiteral("The download cannot use the folder of its project's name: %1")
                                .arg(QLatin1String(reason)),
                            {path.isEmpty() ? wanted : path});
        return ProjectTypes::ProjectErrorCreateFolderExists;
    };
    // A folder that a download of this run is filling is nobody's to take over.
    if (path.isEmpty() || m_placeholderFolders.contains(watchedForm(path)))
        return refuse("a download is filling it");
    // Only SameDownload and Unmarked are taken over; every other outcome returns
    // ProjectErrorCreateFolderExists and leaves the folder as it is.
    const WebDownloadMarker::Leftover leftover = WebDownloadMarker::leftoverIn(path, source);
    switch (leftover) {
    case WebDownloadMarker::Leftover::None:
        return refuse("it holds files that no download of the project wrote");
    case WebDownloadMarker::Leftover::OtherDownload:
        return refuse("it is marked for the download of another web project");
    case WebDownloadMarker::Leftover::UnreadableMark:
        return refuse("its download mark cannot be read");
    case WebDownloadMarker::Leftover::SameDownload:
        // The operator's files in it stay; the download writes only its own.
        CLogger::logMessage(CLogger::LogLevelInfo, LogCategory,
                            QStringLiteral("The download goes on in the folder its interrupted run left"), {path});
        break;
    case WebDownloadMarker::Leftover::Unmarked:
        // Nothing but a download's data files: they are fetched again over what is there.
        CLogger::logMessage(CLogger::LogLevelInfo, LogCategory,
                            QStringLiteral("The download fetches its files anew into the folder an interrupted "
                                           "download left"),
                            {path});
        break;
    }
    // From here projectPath is the full path of the folder found, even if a later step fails.
    projectPath = path;
    errno = 0;
    if (!createMediaFolders(path)) {
        systemError = errno;
        return ProjectTypes::ProjectErrorCreateFileAccess;
    }
    // Only an unmarked leftover is marked for this download; a SameDownload leftover is used as it
    // is.
    if (leftover == WebDownloadMarker::Leftover::Unmarked && !WebDownloadMarker::mark(path, source, &systemError))
        return ProjectTypes::ProjectErrorCreateFileAccess;
    return ProjectTypes::ProjectErrorNone;
}

// On success the project is open and its folder held until its last close; a project of another
// program's lock is reported with the hold's error and is not read.
void CProjectServiceWorker::loadProject(uint taskId, const QString& projectPath, bool takeOverLock)
{
    // One program holds a project at a time: another's open project is not read, let alone
    // written.
    ProjectTypes::ProjectError error = holdProjectFolder(projectPath, taskId, takeOverLock);
    if (error != ProjectTypes::ProjectErrorNone) {
        // No folder is no project file to read.
        if (error == ProjectTypes::ProjectErrorProjectFolderGone)
            error = ProjectTypes::ProjectErrorLoadFileAccess;
        emit projectLoaded(taskId, projectPath, SurveyProjectPtr(), error);
        return;
    }
    bool usedBackup = false;
    const SurveyProjectPtr project = readProjectFile(projectPath, false, error, &usedBackup);
    if (!project) {
        // The hold is released unless the same folder is already open here for another project
        // object.
        releaseProjectFolderIfClosed(projectPath);
        emit projectLoaded(taskId, projectPath, project, error);
        return;
    }
    // Open from here on: held by this program until its last close. On a drive that takes no
    // writes that matters more than a newer version's details, which no save can lose there.
    m_openProjects->add(project, projectPath);
    // A read-only hold still opens the project: the signal then carries both the project and
    // ProjectErrorProjectReadOnly, so receivers must check the project, not only the error. When
    // the backup was used, error is the backup reader's result.
    if (holdIsReadOnly(projectPath))
        error = ProjectTypes::ProjectErrorProjectReadOnly;
    // A project read from its backup is marked damaged, so the next save leaves that backup as it
    // is.
    if (usedBackup)
        m_damagedProjectFiles.insert(projectPath);
    else
        m_damagedProjectFiles.remove(projectPath);
    emit projectLoaded(taskId, projectPath, project, error);
}

// A project that is not open here is ProjectErrorInternal. A lost folder is reported without
// writing; otherwise the result is writeProjectFile's.
void CProjectServiceWorker::saveProject(uint taskId, const SurveyProjectPtr& project)
{
    const QString path = m_openProjects->path(project);
    if (path.isEmpty()) {
        emit projectSaved(taskId, project, ProjectTypes::ProjectErrorInternal);
        return;
    }
    const ProjectTypes::ProjectError error = checkProjectFolder(path);
    emit projectSaved(taskId, project, error != ProjectTypes::ProjectErrorNone ? error : writeProjectFile(project, path));
}

// The order matters: the project leaves the open map first, so the cache and hold are dropped only
// when no other open project uses the path, and the size is measured after the hold is released.
void CProjectServiceWorker::closeProject(uint taskId, const SurveyProjectPtr& project)
{
    QString path;
    bool sizeChanged = false;
    m_openProjects->lookup(project, path, sizeChanged);
    if (path.isEmpty()) {
        emit projectClosed(taskId, project, ProjectTypes::ProjectErrorInternal);
        return;
    }
    Q_UNUSED(sizeChanged)
    m_openProjects->remove(project);
    if (!m_openProjects->containsPath(path))
        m_xmlCaches.remove(path);
    releaseProjectFolderIfClosed(path);
    // Photos and videos taken, edited or recorded while the project was open change its size
    // without a change set; the list shows and sorts by what is on disk now, its lock gone.
    updateProjectSizeInList(path);
    emit projectClosed(taskId, project, ProjectTypes::ProjectErrorNone);
}

// Example: with root "/data/projects/", a request for "/data/projects" is refused because both
// clean to the same path, as are "", "." and "/".
void CProjectServiceWorker::deleteProject(uint taskId, const QString& projectPath, bool takeOverLock)
{
    // An empty path is the working folder, and the root holds every project: neither is a
    // project folder to delete.
    const QString cleaned = QDir::cleanPath(projectPath);
    const bool refused = projectPath.trimmed().isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String("/")
        || (!m_rootPath.isEmpty() && cleaned == QDir::cleanPath(m_rootPath));
    if (refused) {
        CLogger::logMessage(CLogger::LogLevelError, LogCategory, "Refused to delete a folder that is no project.",
                            {projectPath});
        emit projectDeleted(taskId, projectPath, ProjectTypes::ProjectErrorDeleteFileAccess);
        return;
    }
    // Deleted under its lock, taken first: no other program can take the project meanwhile.
    // A folder that is not there is gone already.
    std::unique_ptr<CProjectFolderHold> hold;
    // A folder already held here is not held again, and a missing folder (ProjectFolderGone) does
    // not stop the deletion; both go on without a new hold.
    if (!holdsProjectFolder(projectPath)) {
        ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
        hold = holdForAct(projectPath, taskId, takeOverLock, error);
        if (!hold && error != ProjectTypes::ProjectErrorProjectFolderGone) {
            emit projectDeleted(taskId, projectPath, error);
            return;
        }
    }
    bool removed = false;
    if (hold) {
        removed = removeAllButLock(projectPath);
        // The lock goes last, with the hold.
        hold.reset();
        removed = QDir().rmdir(projectPath) && removed;
    } else {
        // Without a new hold the whole folder, lock file included, is removed recursively; a
        // folder that is already gone counts as removed.
        removed = QDir(projectPath).removeRecursively();
    }
    // The cache is dropped whatever the outcome; the watch, placeholder mark and list entry are
    // dropped only when removal succeeded.
    m_xmlCaches.remove(projectPath);
    if (removed) {
        unwatchPendingFolder(projectPath);
        m_placeholderFolders.remove(watchedForm(projectPath));
        removeProjectFromList(projectPath);
    }
    emit projectDeleted(taskId, projectPath,
                        removed ? ProjectTypes::ProjectErrorNone : ProjectTypes::ProjectErrorDeleteFileAccess);
}

// Every failure is reported with an empty new path; the local hold is destroyed on each early
// return, which releases the folder's lock.
void CProjectServiceWorker::renameProject(uint taskId, const QString& projectPath, const QString& newName,
                                         bool takeOverLock)
{
    auto fail = [&](ProjectTypes::ProjectError error) { emit projectRenamed(taskId, projectPath, QString(), error); };

    // An open project's folder is never moved.
    if (m_openProjects->containsPath(projectPath))
        return fail(ProjectTypes::ProjectErrorRenameProjectOpen);
    // Renamed under its lock, taken first: no other program can take the project meanwhile.
    ProjectTypes::ProjectError holdError = ProjectTypes::ProjectErrorNone;
    std::unique_ptr<CProjectFolderHold> hold = holdForAct(projectPath, taskId, takeOverLock, holdError);
    if (!hold)
        return fail(holdError == ProjectTypes::ProjectErrorProjectFolderGone ? ProjectTypes::ProjectErrorInternal
                                                                             : holdError);
    ProjectTypes::ProjectError readError = ProjectTypes::ProjectErrorNone;
    const SurveyProjectPtr project = readProjectFile(projectPath, false, readError);
    if (!project)
        return fail(ProjectTypes::ProjectErrorInternal);
    if (isProjectNameTaken(newName, project->name()))
        return fail(ProjectTypes::ProjectErrorRenameTakenProjectName);
    // folderName ends in a slash; plainFolderName is that name without it, as the rename and the
    // existence check need.
    const QString folderName = safeFolderName(newName);
    if (folderName.isEmpty())
        return fail(ProjectTypes::ProjectErrorRenameInvalidProjectName);
    QDir parentDir(projectPath);
    if (!parentDir.cdUp())
        return fail(ProjectTypes::ProjectErrorInternal);
    const QString parent = parentDir.absolutePath();
    if (parent.isEmpty())
        return fail(ProjectTypes::ProjectErrorInternal);
    QString plainFolderName = folderName;
    plainFolderName.chop(1);
    if (parentDir.exists(plainFolderName))
        return fail(ProjectTypes::ProjectErrorRenameFolderExists);
    const QString oldFolderName = QDir(projectPath).dirName();
    const QString newPath = buildFolderPath(parent, folderName);
    if (!parentDir.rename(oldFolderName, plainFolderName))
        return fail(ProjectTypes::ProjectErrorRenameFileAccess);
    project->setName(newName);
    CProjectXmlWriter writer;
    // Written into the folder under its new name, after the rename has moved the folder.
    const bool written = writer.write(project, projectFilePath(newPath));
    // The lock went with the folder.
    hold->releaseMovedTo(newPath);
    if (!written)
        return fail(ProjectTypes::ProjectErrorRenameFileAccess);
    // The damaged mark and list entry of the old path go; the renamed folder is read again into
    // the list.
    m_damagedProjectFiles.remove(projectPath);
    removeProjectFromList(projectPath);
    addProjectToList(newPath);
    emit projectRenamed(taskId, projectPath, newPath, ProjectTypes::ProjectErrorNone);
}

// Collects the media paths of removed surveys before the project's surveys are replaced by the
// change set's list as a whole.
ProjectTypes::ProjectError CProjectServiceWorker::applySurveyChangeSet(const AbstractChangeSetPtr& changeSet,
                                                                      QStringList& removedFiles)
{
    auto surveyChangeSet = std::dynamic_pointer_cast<CSurveyChangeSet>(changeSet);
    if (!surveyChangeSet)
        return ProjectTypes::ProjectErrorInternal;
    surveyChangeSet->dropUnchangedSurveys();
    for (const SurveyPtr& survey : surveyChangeSet->removedSurveys()) {
        if (!survey)
            continue;
        appendPaths(removedFiles, survey->pictures());
        appendPaths(removedFiles, survey->videos());
    }
    changeSet->project()->setSurveys(surveyChangeSet->surveys());
    return ProjectTypes::ProjectErrorNone;
}

// Collects the paths of the removed photos and videos; the change set itself applies the rest to
// the surveys.
ProjectTypes::ProjectError CProjectServiceWorker::applySurveyMediaChangeSet(const AbstractChangeSetPtr& changeSet,
                                                                           QStringList& removedFiles)
{
    auto mediaChangeSet = std::dynamic_pointer_cast<CSurveyMediaChangeSet>(changeSet);
    if (!mediaChangeSet)
        return ProjectTypes::ProjectErrorInternal;
    appendPaths(removedFiles, mediaChangeSet->removedPhotos());
    appendPaths(removedFiles, mediaChangeSet->removedVideos());
    mediaChangeSet->applyToSurveys();
    return ProjectTypes::ProjectErrorNone;
}

// Example: when "Photos/a.jpg" is removed from one survey but another survey still lists
// "Photos/./a.jpg", both clean to the same path and the file stays.
void CProjectServiceWorker::deleteUnreferencedMediaFiles(const SurveyProjectPtr& project, const QString& projectPath,
                                                         const QStringList& candidates)
{
    if (candidates.isEmpty())
        return;
    QSet<QString> referenced;
    for (const SurveyPtr& survey : project->surveys()) {
        if (!survey)
            continue;
        for (const SurveyPhotoPtr& photo : survey->pictures())
            referenced.insert(QDir::cleanPath(photo->path()));
        for (const SurveyVideoPtr& video : survey->videos())
            referenced.insert(QDir::cleanPath(video->path()));
    }
    for (const QString& relative : candidates) {
        const QString cleaned = QDir::cleanPath(relative);
        if (cleaned.isEmpty() || referenced.contains(cleaned))
            continue;
        // A stored path may lead out of the project ("Photos/../../x.jpg") or through a link.
        const QString file = projectMediaFilePath(projectPath, relative);
        if (!file.isEmpty() && QFileInfo(file).isFile())
            QFile::remove(file);
    }
}

// A null change set, an unknown project, a lost folder or an unknown change set type ends here
// with an error and nothing written.
void CProjectServiceWorker::applyChangeSet(uint taskId, const AbstractChangeSetPtr& changeSet)
{
    const SurveyProjectPtr project = changeSet ? changeSet->project() : SurveyProjectPtr();
    const QString path = m_openProjects->path(project);
    if (!project || path.isEmpty()) {
        emit changeSetApplied(taskId, changeSet, ProjectTypes::ProjectErrorInternal);
        return;
    }
    ProjectTypes::ProjectError error = checkProjectFolder(path);
    if (error != ProjectTypes::ProjectErrorNone) {
        emit changeSetApplied(taskId, changeSet, error);
        return;
    }
    QStringList removedFiles;
    error = ProjectTypes::ProjectErrorInternal;
    if (changeSet->type() == CAbstractChangeSet::TypeSurveys)
        error = applySurveyChangeSet(changeSet, removedFiles);
    else if (changeSet->type() == CAbstractChangeSet::TypeSurveyMedia)
        error = applySurveyMediaChangeSet(changeSet, removedFiles);
    if (error != ProjectTypes::ProjectErrorNone) {
        emit changeSetApplied(taskId, changeSet, error);
        return;
    }
    // The size is flagged before the write, so it stays flagged even if the write fails.
    m_openProjects->setSizeChanged(project, true);
    error = writeProjectFile(project, path);
    // Files go only once the records that no longer list them are safely stored.
    if (error == ProjectTypes::ProjectErrorNone)
        deleteUnreferencedMediaFiles(project, path, removedFiles);
    // The manhole file is updated from the surveys in memory even when the project file write
    // failed.
    updateManholeFile(project->surveys(), path);
    emit changeSetApplied(taskId, changeSet, error);
}

// Only the record is added here; the photo file itself is neither checked nor written. Its stored
// path is the photos folder name followed by fileName.
void CProjectServiceWorker::createSurveyPhoto(uint taskId, const SurveyProjectPtr& project, const SurveyPtr& survey,
                                              const QString& fileName, const QString& comment, double longitude,
                                              double latitude, double altitude)
{
    const QString path = m_openProjects->path(project);
    if (path.isEmpty() || !belongsTo(survey, project)) {
        emit surveyPhotoCreated(taskId, fileName, SurveyPhotoPtr(), ProjectTypes::ProjectErrorInternal);
        return;
    }
    // Relies on ProjectErrorNone converting to false, so any other error reports the lost folder.
    if (const ProjectTypes::ProjectError gone = checkProjectFolder(path)) {
        emit surveyPhotoCreated(taskId, fileName, SurveyPhotoPtr(), gone);
        return;
    }
    auto photo = std::make_shared<CSurveyPhoto>(photosFolderName() + fileName, comment, longitude, latitude, altitude);
    // The record is added before the write, so a failed write leaves it in the survey in memory
    // while the error is reported.
    survey->addPicture(photo);
    const ProjectTypes::ProjectError error = writeProjectFile(project, path);
    m_openProjects->setSizeChanged(project, true);
    emit surveyPhotoCreated(taskId, fileName, photo, error);
}

// Like createSurveyPhoto, but with the videos folder and no position.
void CProjectServiceWorker::createSurveyVideo(uint taskId, const SurveyProjectPtr& project, const SurveyPtr& survey,
                                              const QString& fileName, const QString& comment)
{
    const QString path = m_openProjects->path(project);
    if (path.isEmpty() || !belongsTo(survey, project)) {
        emit surveyVideoCreated(taskId, fileName, SurveyVideoPtr(), ProjectTypes::ProjectErrorInternal);
        return;
    }
    if (const ProjectTypes::ProjectError gone = checkProjectFolder(path)) {
        emit surveyVideoCreated(taskId, fileName, SurveyVideoPtr(), gone);
        return;
    }
    auto video = std::make_shared<CSurveyVideo>(videosFolderName() + fileName, comment);
    survey->addVideo(video);
    const ProjectTypes::ProjectError error = writeProjectFile(project, path);
    m_openProjects->setSizeChanged(project, true);
    emit surveyVideoCreated(taskId, fileName, video, error);
}

// Reads the manhole file of an open project without checking its folder; the list may be null, and
// the reader's error is passed on as it is.
void CProjectServiceWorker::loadManholeList(uint taskId, const SurveyProjectPtr& project)
{
    const QString path = m_openProjects->path(project);
    if (path.isEmpty()) {
        emit manholeListLoaded(taskId, ManholeListPtr(), ProjectTypes::ProjectErrorInternal);
        return;
    }
    CManholeXmlReader reader;
    const ManholeListPtr list = reader.read(path + QLatin1String(ProjectFiles::ManholeFileName));
    emit manholeListLoaded(taskId, list, reader.error());
}
