#pragma once

#include "surveyprojects/ProjectTypes.h"

#include <QDateTime>
#include <QLockFile>
#include <QPair>
#include <QString>

#include <memory>

// This program's hold on one open project folder: the lock file that keeps a second program
// off the project, and the folder's identity (device and inode) as it was when the project
// opened, so that a folder that went with its drive, or was replaced by another of the same
// name, is told from the one opened. Created and deleted by the project worker, on its thread;
// present() may be called from any thread.
//
// Only a holder shown alive (a live copy of the program on this machine) keeps a project from
// this program. A lock that nobody can be shown to hold (empty or damaged, left by a process
// that ended or by this very process) is taken over at once; one of another machine, or of a
// holder that cannot be checked, is named to the operator, who may take it over.
class CProjectFolderHold
{
public:
    // Who holds a project that another machine may be using.
    struct Holder
    {
        QString hostName;
        QDateTime since;
    };

    // Takes the project at projectPath: ProjectErrorProjectInUse while a live program here
    // holds its lock, ProjectErrorProjectLockedElsewhere (holder filled in) while another
    // machine may, ProjectErrorProjectFolderGone when the folder is not there. With
    // takeOverForeignLock the operator has said that no other machine uses the project: its
    // lock is taken over. A folder where nothing can be written (a read-only drive) is opened
    // without a lock, whatever lock it carries: nothing can be written into it either.
    static std::unique_ptr<CProjectFolderHold> take(const QString& projectPath, ProjectTypes::ProjectError& error);
    static std::unique_ptr<CProjectFolderHold> take(const QString& projectPath, bool takeOverForeignLock,
                                                    ProjectTypes::ProjectError& error, Holder* holder);
    // Whether another live program holds the project at projectPath.
    static bool heldElsewhere(const QString& projectPath);
    // Whether a program other than this one may be using the project at projectPath (a live
    // copy here, or one on another machine), without taking the lock even for a moment (which
    // could refuse this program's own open running beside): for readers on other threads.
    static bool heldByAnotherProgram(const QString& projectPath);
    // Whether this program holds the project at projectPath now, read the same way.
    static bool heldByThisProgram(const QString& projectPath);

    ~CProjectFolderHold();
    CProjectFolderHold(const CProjectFolderHold&) = delete;
    CProjectFolderHold& operator=(const CProjectFolderHold&) = delete;

    QString projectPath() const { return m_projectPath; }
    // The folder is there and is still the one opened.
    bool present() const;
    // Nothing can be written into the folder: it is held without a lock.
    bool readOnly() const { return m_readOnly; }
    // The folder was renamed to newProjectPath under this hold: the lock went with it and is
    // removed there.
    void releaseMovedTo(const QString& newProjectPath);

private:
    CProjectFolderHold(const QString& projectPath, quint64 device, quint64 inode);

    QString m_projectPath;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_readOnly = false;
    // The lock file's device and inode as taken.
    QPair<quint64, quint64> m_lockIdentity;
    std::unique_ptr<QLockFile> m_lock;
};
