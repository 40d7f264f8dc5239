#include "surveyprojects/CProjectFolderHold.h"

#include "surveyprojects/ProjectFiles.h"
#include "surveyprojects/ProjectLockFile.h"

#include "CLogger.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QVector>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using Tovrin::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("Projects");
// Tries against programs that take and drop the lock while this one looks at it.
const int LockTries = 3;

QString lockFilePath(const QString& projectPath)
{
    QString path = projectPath;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QLatin1String(ProjectFiles::ProjectLockFileName);
}

bool folderIdentity(const QString& folder, quint64& device, quint64& inode)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    device = static_cast<quint64>(info.st_dev);
    inode = static_cast<quint64>(info.st_ino);
    return true;
}

// The lock file's own identity: that of a lock this process forgot tells the file as its own.
QPair<quint64, quint64> lockIdentity(const QString& projectPath)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(lockFilePath(projectPath)).constData(), &info) != 0)
        return {};
    return qMakePair(static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino));
}

bool folderWritable(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

std::unique_ptr<QLockFile> makeLock(const QString& projectPath)
{
    auto lock = std::make_unique<QLockFile>(lockFilePath(projectPath));
    // Only a holder shown gone frees a lock: a program that holds a project for days is still
    // its holder.
    lock->setStaleLockTime(0);
    return lock;
}

enum class LockRead
{
    Missing,
    Read,
    Unreadable
};

LockRead readLock(const QString& projectPath, QByteArray& contents, QDateTime* since = nullptr)
{
    QFile file(lockFilePath(projectPath));
    contents.clear();
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? LockRead::Unreadable : LockRead::Missing;
    if (since)
        *since = QFileInfo(file).lastModified();
    contents = file.read(ProjectLockFile::MaximumSize);
    return LockRead::Read;
}

// The holds alive now, by their folder's identity, and the locks this process let go of
// without unlocking (see the destructor).
QMutex g_holdsMutex;
QVector<QPair<quint64, quint64>> g_liveHolds;

struct ForgottenLock
{
    QLockFile* lock = nullptr;
    QString path;
    QPair<quint64, quint64> identity;
};

// Kept where the program's end does not unlock them either: their files may not be ours any
// more. Each still holds its file open (and Qt's file lock on it).
QVector<ForgottenLock>& forgottenLocks()
{
    static auto* const forgotten = new QVector<ForgottenLock>();
    return *forgotten;
}

bool heldHere(quint64 device, quint64 inode)
{
    QMutexLocker locker(&g_holdsMutex);
    return g_liveHolds.contains(qMakePair(device, inode));
}

void forget(std::unique_ptr<QLockFile> lock, const QString& path, QPair<quint64, quint64> identity)
{
    QMutexLocker locker(&g_holdsMutex);
    forgottenLocks().append({lock.release(), path, identity});
}

// The lock this process forgot that is the very file at projectPath's lock now (a drive put
// back at its place): taken back as it is, since its file lock cannot be taken beside it.
std::unique_ptr<QLockFile> rememberedLock(const QString& projectPath)
{
    const QPair<quint64, quint64> identity = lockIdentity(projectPath);
    if (identity == QPair<quint64, quint64>())
        return {};
    const QString path = lockFilePath(projectPath);
    QMutexLocker locker(&g_holdsMutex);
    QVector<ForgottenLock>& forgotten = forgottenLocks();
    for (int i = 0; i < forgotten.size(); ++i) {
        if (forgotten.at(i).identity == identity && forgotten.at(i).path == path) {
            std::unique_ptr<QLockFile> lock(forgotten.at(i).lock);
            forgotten.remove(i);
            return lock;
        }
    }
    return {};
}

} // namespace

CProjectFolderHold::CProjectFolderHold(const QString& projectPath, quint64 device, quint64 inode)
    : m_projectPath(projectPath)
    , m_device(device)
    , m_inode(inode)
{
    QMutexLocker locker(&g_holdsMutex);
    g_liveHolds.append(qMakePair(device, inode));
}

std::unique_ptr<CProjectFolderHold> CProjectFolderHold::take(const QString& projectPath,
                                                             ProjectTypes::ProjectError& error)
{
    return take(projectPath, false, error, nullptr);
}

std::unique_ptr<CProjectFolderHold> CProjectFolderHold::take(const QString& projectPath, bool takeOverForeignLock,
                                                             ProjectTypes::ProjectError& error, Holder* holderOut)
{
    quint64 device = 0;
    quint64 inode = 0;
    if (!folderIdentity(projectPath, device, inode)) {
        error = ProjectTypes::ProjectErrorProjectFolderGone;
        return {};
    }
    const auto held = [&](std::unique_ptr<QLockFile> lock, bool readOnly) {
        std::unique_ptr<CProjectFolderHold> hold(new CProjectFolderHold(projectPath, device, inode));
        if (lock)
            hold->m_lockIdentity = lockIdentity(projectPath);
        hold->m_lock = std::move(lock);
        hold->m_readOnly = readOnly;
        error = ProjectTypes::ProjectErrorNone;
        return hold;
    };
    std::unique_ptr<QLockFile> lock = makeLock(projectPath);
    for (int attempt = 0; attempt < LockTries; ++attempt) {
        if (lock->tryLock(0))
            return held(std::move(lock), false);
        if (!folderWritable(projectPath)) {
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                "Nothing can be written into the project folder: it is opened for viewing only.",
                                {projectPath, errno});
            return held(nullptr, true);
        }
        if (lock->error() != QLockFile::LockFailedError) {
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "The project folder takes no lock file.",
                                {projectPath, static_cast<int>(lock->error())});
            return held(nullptr, false);
        }
        QByteArray contents;
        ProjectLockFile::Holder holder;
        const LockRead read = readLock(projectPath, contents, &holder.since);
        if (read == LockRead::Missing)
            continue;
        ProjectLockFile::Verdict verdict = ProjectLockFile::judge(contents, ProjectLockFile::Judge::here(), &holder);
        // A second hold of this process on a folder it holds is refused as another program's.
        if (verdict == ProjectLockFile::Verdict::ThisProcess && heldHere(device, inode))
            verdict = ProjectLockFile::Verdict::LiveHolder;
        const QVariantList details = {projectPath, holder.pid, CLogger::quoted(holder.hostName), holder.since};
        switch (verdict) {
        case ProjectLockFile::Verdict::LiveHolder:
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "The project is held by another program.",
                                details);
            error = ProjectTypes::ProjectErrorProjectInUse;
            return {};
        case ProjectLockFile::Verdict::Unknown:
            if (!takeOverForeignLock) {
                CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                    "The project is locked by another machine, or by a holder that cannot be "
                                    "checked.",
                                    details);
                if (holderOut)
                    *holderOut = {holder.hostName, holder.since};
                error = ProjectTypes::ProjectErrorProjectLockedElsewhere;
                return {};
            }
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                "The operator takes over the lock of another machine.", details);
            break;
        case ProjectLockFile::Verdict::Unreadable:
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory,
                                "The project's lock file names no holder: it is taken over.",
                                {projectPath, contents.size(), read == LockRead::Unreadable});
            break;
        case ProjectLockFile::Verdict::ThisProcess:
            if (std::unique_ptr<QLockFile> remembered = rememberedLock(projectPath)) {
                CLogger::logMessage(CLogger::LogLevelInfo, LogCategory,
                                    "The project's folder is back with this program's lock: it is taken back.",
                                    details);
                return held(std::move(remembered), false);
            }
            Q_FALLTHROUGH();
        case ProjectLockFile::Verdict::DeadHolder:
            CLogger::logMessage(CLogger::LogLevelInfo, LogCategory,
                                "The project's lock was left by a program that ended: it is taken over.", details);
            break;
        }
        // Removed only while it still says what was judged: another program may have taken
        // the project since.
        QByteArray again;
        if (readLock(projectPath, again) == read && again == contents)
            lock->removeStaleLockFile();
    }
    CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "The project's lock changes hands while it is taken.",
                        {projectPath});
    error = ProjectTypes::ProjectErrorProjectInUse;
    return {};
}

bool CProjectFolderHold::heldElsewhere(const QString& projectPath)
{
    ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
    take(projectPath, false, error, nullptr);
    return error == ProjectTypes::ProjectErrorProjectInUse || error == ProjectTypes::ProjectErrorProjectLockedElsewhere;
}

bool CProjectFolderHold::heldByAnotherProgram(const QString& projectPath)
{
    QByteArray contents;
    if (readLock(projectPath, contents) != LockRead::Read)
        return false;
    const ProjectLockFile::Verdict verdict = ProjectLockFile::judge(contents, ProjectLockFile::Judge::here());
    return verdict == ProjectLockFile::Verdict::LiveHolder || verdict == ProjectLockFile::Verdict::Unknown;
}

bool CProjectFolderHold::heldByThisProgram(const QString& projectPath)
{
    QByteArray contents;
    return readLock(projectPath, contents) == LockRead::Read
           && ProjectLockFile::judge(contents, ProjectLockFile::Judge::here()) == ProjectLockFile::Verdict::ThisProcess;
}

CProjectFolderHold::~CProjectFolderHold()
{
    {
        QMutexLocker locker(&g_holdsMutex);
        g_liveHolds.removeOne(qMakePair(m_device, m_inode));
    }
    // Unlocking removes the lock file by its name. Where the folder is no longer the one
    // opened, a file of that name is not ours (another program's lock, on a drive put back),
    // and ours went with the folder: the lock is deliberately not deleted, only forgotten.
    if (m_lock && !present())
        forget(std::move(m_lock), lockFilePath(m_projectPath), m_lockIdentity);
}

bool CProjectFolderHold::present() const
{
    quint64 device = 0;
    quint64 inode = 0;
    return folderIdentity(m_projectPath, device, inode) && device == m_device && inode == m_inode;
}

void CProjectFolderHold::releaseMovedTo(const QString& newProjectPath)
{
    if (!m_lock)
        return;
    forget(std::move(m_lock), lockFilePath(m_projectPath), {});
    QFile::remove(lockFilePath(newProjectPath));
}
