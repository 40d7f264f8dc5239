/*
 * Parses the lines of a project lock file into a Holder and judges, against the asking machine and
 * process, whether the holder can be shown alive. judge first settles whether the lock came from
 * this machine, trying machine id, then boot id, then host name. It then tells apart an earlier
 * boot, this very process, a running program and an ended one. programRuns probes the pid with
 * signal 0 and compares the program name read from /proc.
 */
#include "surveyprojects/ProjectLockFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cerrno>
#include <signal.h>

namespace ProjectLockFile {

namespace {

// Takes the executable's name from the /proc/<pid>/exe link, cutting the " (deleted)" mark of a
// replaced binary. Where the link gives nothing, it uses the first NUL-separated word of cmdline,
// read up to MaximumSize bytes. The result is empty when neither works.
QString programNameOf(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    QString executable = QFileInfo(proc + QLatin1String("exe")).symLinkTarget();
    if (executable.endsWith(QLatin1String(" (deleted)")))
        executable.chop(10);
    if (!executable.isEmpty())
        return QFileInfo(executable).fileName();
    QFile commandLine(proc + QLatin1String("cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray first = commandLine.read(MaximumSize).split('\0').value(0);
    return QFileInfo(QFile::decodeName(first)).fileName();
}

} // namespace

Judge Judge::here()
{
    Judge judge;
    judge.hostName = QSysInfo::machineHostName();
    judge.machineId = QSysInfo::machineUniqueId();
    judge.bootId = QSysInfo::bootUniqueId();
    judge.pid = QCoreApplication::applicationPid();
    return judge;
}

bool parse(const QByteArray& contents, Holder& holder)
{
    const QList<QByteArray> lines = contents.split('\n');
    // Without the end of its host line the file was cut short while it was written.
    if (lines.size() < 4)
        return false;
    bool ok = false;
    holder.pid = lines.at(0).toLongLong(&ok);
    if (!ok || holder.pid <= 0)
        return false;
    holder.application = QString::fromUtf8(lines.at(1));
    holder.hostName = QString::fromUtf8(lines.at(2));
    // A field counts only when its line ends in a newline. "1\napp\nhost\nid\n" splits into five
    // parts and gives machine id "id"; without the last newline there are four parts and no
    // machine id.
    holder.machineId = lines.size() > 4 ? lines.at(3) : QByteArray();
    holder.bootId = lines.size() > 5 ? lines.at(4) : QByteArray();
    return true;
}

Verdict judge(const QByteArray& contents, const Judge& judge, Holder* holderOut)
{
    Holder holder;
    if (!parse(contents, holder))
        return Verdict::Unreadable;
    if (holderOut) {
        // The caller's since survives the copy, because the contents carry no time.
        const QDateTime since = holderOut->since;
        *holderOut = holder;
        holderOut->since = since;
    }
    // Machine ids tell machines apart; where one is missing, a boot id shared is the same
    // machine in the same boot (they are random), and the host name is all that is left.
    bool sameMachine = false;
    if (!holder.machineId.isEmpty() && !judge.machineId.isEmpty())
        sameMachine = holder.machineId == judge.machineId;
    else if (!holder.bootId.isEmpty() && holder.bootId == judge.bootId)
        sameMachine = true;
    else if (!holder.hostName.isEmpty())
        sameMachine = holder.hostName == judge.hostName;
    if (!sameMachine)
        return Verdict::Unknown;
    // The same machine but a different boot means the holder has ended, whatever its pid.
    if (!holder.bootId.isEmpty() && !judge.bootId.isEmpty() && holder.bootId != judge.bootId)
        return Verdict::DeadHolder;
    if (holder.pid == judge.pid)
        return Verdict::ThisProcess;
    return programRuns(holder.pid, holder.application) ? Verdict::LiveHolder : Verdict::DeadHolder;
}

bool programRuns(qint64 pid, const QString& application)
{
    // A pid that does not fit pid_t would be cut down to some other process's id, so it counts as
    // not running.
    if (pid <= 0 || pid != static_cast<qint64>(static_cast<pid_t>(pid)))
        return false;
    // Signal 0 only checks that the process exists. EPERM means it exists under another user, so
    // it counts as running.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    if (application.isEmpty())
        return true;
    const QString running = programNameOf(pid);
    // A name that cannot be read does not disprove the holder, so it counts as the program.
    return running.isEmpty() || running == application;
}

} // namespace ProjectLockFile
