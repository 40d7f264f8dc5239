#include "surveyprojects/CProjectFolderHold.h"

#include "surveyprojects/ProjectFiles.h"

#include "CLogger.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QMutex>
#include <QVector>

#include <cerrno>
#include <signal.h>
#include <sys/stat.h>

using Tovrin::Logging::CLogger;

namespace {

const QString LogCategory = QStringLiteral("Projects");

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

std::unique_ptr<QLockFile> makeLock(const QString& projectPath)
{
    auto lock = std::make_unique<QLockFile>(lockFilePath(projectPath));
    // Only a dead owner frees a lock: a program that holds a project for days is still its
    // holder.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

CProjectFolderHold::CProjectFolderHold(const QString& projectPath, quint64 device, quint64 inode)
    : m_projectPath(projectPath)
    , m_device(device)
    , m_inode(inode)
{
}

std::unique_ptr<CProjectFolderHold> CProjectFolderHold::take(const QString& projectPath,
                                                             ProjectTypes::ProjectError& error)
{
    quint64 device = 0;
    quint64 inode = 0;
    if (!folderIdentity(projectPath, device, inode)) {
        error = ProjectTypes::ProjectErrorProjectFolderGone;
        return {};
    }
    std::unique_ptr<QLockFile> lock = makeLock(projectPath);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host;
            QString application;
            lock->getLockInfo(&pid, &host, &application);
            CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "The project is held by another program.",
                                {projectPath, pid, host});
            error = ProjectTypes::ProjectErrorProjectInUse;
            return {};
        }
        CLogger::logMessage(CLogger::LogLevelWarning, LogCategory, "The project folder takes no lock file.",
                            {projectPath, static_cast<int>(lock->error())});
        lock.reset();
    }
    std::unique_ptr<CProjectFolderHold> hold(new CProjectFolderHold(projectPath, device, inode));
    hold->m_lock = std::move(lock);
    error = ProjectTypes::ProjectErrorNone;
    return hold;
}

bool CProjectFolderHold::heldElsewhere(const QString& projectPath)
{
    std::unique_ptr<QLockFile> lock = makeLock(projectPath);
    if (lock->tryLock(0)) {
        lock->unlock();
        return false;
    }
    return lock->error() == QLockFile::LockFailedError;
}

bool CProjectFolderHold::heldByAnotherProgram(const QString& projectPath)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!makeLock(projectPath)->getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    if (pid == QCoreApplication::applicationPid())
        return false;
    // A holder on another machine cannot be asked whether it lives.
    if (host != QSysInfo::machineHostName())
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool CProjectFolderHold::heldByThisProgram(const QString& projectPath)
{
    qint64 pid = 0;
    QString host;
    QString application;
    return makeLock(projectPath)->getLockInfo(&pid, &host, &application)
           && pid == QCoreApplication::applicationPid() && host == QSysInfo::machineHostName();
}

CProjectFolderHold::~CProjectFolderHold()
{
    // Unlocking removes the lock file by its name. Where the folder is no longer the one
    // opened, a file of that name is not ours (another program's lock, on a drive put back),
    // and ours went with the folder: the lock is deliberately not deleted, only forgotten.
    if (m_lock && !present()) {
        // Kept where the program's end does not unlock it either.
        static QMutex mutex;
        static auto* const forgotten = new QVector<QLockFile*>();
        QMutexLocker locker(&mutex);
        forgotten->append(m_lock.release());
    }
}

bool CProjectFolderHold::present() const
{
    quint64 device = 0;
    quint64 inode = 0;
    return folderIdentity(m_projectPath, device, inode) && device == m_device && inode == m_inode;
}
