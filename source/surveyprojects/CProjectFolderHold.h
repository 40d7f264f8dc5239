#pragma once

#include "surveyprojects/ProjectTypes.h"

#include <QLockFile>
#include <QString>

#include <memory>

// This program's hold on one open project folder: the lock file that keeps a second program
// off the project, and the folder's identity (device and inode) as it was when the project
// opened, so that a folder that went with its drive, or was replaced by another of the same
// name, is told from the one opened. Created and deleted by the project worker, on its thread;
// present() may be called from any thread.
class CProjectFolderHold
{
public:
    // Takes the project at projectPath: ProjectErrorProjectInUse while a live program holds
    // its lock, ProjectErrorProjectFolderGone when the folder is not there. A folder where no
    // lock can be written (a read-only drive) is opened without one: nothing can be written
    // into it either.
    static std::unique_ptr<CProjectFolderHold> take(const QString& projectPath, ProjectTypes::ProjectError& error);
    // Whether another live program holds the project at projectPath.
    static bool heldElsewhere(const QString& projectPath);
    // The same without taking the lock even for a moment (which could refuse this program's own
    // open running beside): for readers on other threads.
    static bool heldByAnotherProgram(const QString& projectPath);
    // Whether this program holds the project at projectPath now, read the same way.
    static bool heldByThisProgram(const QString& projectPath);

    ~CProjectFolderHold();
    CProjectFolderHold(const CProjectFolderHold&) = delete;
    CProjectFolderHold& operator=(const CProjectFolderHold&) = delete;

    QString projectPath() const { return m_projectPath; }
    // The folder is there and is still the one opened.
    bool present() const;

private:
    CProjectFolderHold(const QString& projectPath, quint64 device, quint64 inode);

    QString m_projectPath;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    std::unique_ptr<QLockFile> m_lock;
};
