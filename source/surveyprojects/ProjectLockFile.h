#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Reading a project's lock file as QLockFile writes it (one line each: process id, program
// name, host name, machine id, boot id; older writers stop after the host name), and judging
// whether its holder can be shown alive. Qt's own judgement treats every lock of another host
// name as live for ever and an unreadable one as held; these functions tell those apart.
namespace ProjectLockFile {

struct Holder
{
    qint64 pid = 0;
    QString application;
    QString hostName;
    QByteArray machineId;
    QByteArray bootId;
    // When the lock was taken (the file's modification time); invalid when unknown.
    QDateTime since;
};

// The machine and process that judge a lock.
struct Judge
{
    QString hostName;
    QByteArray machineId;
    QByteArray bootId;
    qint64 pid = 0;

    static Judge here();
};

enum class Verdict
{
    // Empty, zero-filled, cut short or not a lock at all: nobody can be shown to hold it.
    Unreadable,
    // Written by this very process (a folder that went with its drive and came back).
    ThisProcess,
    // Written on this machine by a process that has ended, or in an earlier boot.
    DeadHolder,
    // A live copy of the program on this machine.
    LiveHolder,
    // Written on another machine, or where the machine cannot be told: only the operator knows.
    Unknown,
};

// Holds at most this much: a lock file is a few short lines.
constexpr qint64 MaximumSize = 4096;

bool parse(const QByteArray& contents, Holder& holder);
// The verdict on contents as judge sees it; holder gets what the file names.
Verdict judge(const QByteArray& contents, const Judge& judge, Holder* holder = nullptr);
// Whether a process of that id runs here as the program named (any program when the name is
// empty). A process that cannot be asked counts as running.
bool programRuns(qint64 pid, const QString& application);

} // namespace ProjectLockFile
