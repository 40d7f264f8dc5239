/*
 * Keeps a small hidden text mark beside each recording, named like ".a.mp4.recording" next to
 * "a.mp4". The mark holds the recording's name, the writing process's pid, that process's start
 * time from /proc and the boot id, and may also hold the name of a copy being made. leave writes a
 * fresh mark, nameCopy rewrites it with a copy name, and remove deletes it. read parses a mark and
 * checks it, writerRuns tells from pid, start time and boot whether that same writer still lives,
 * and markedRecordings lists the recordings of a folder that have a mark.
 */
#include "RecordingMark.h"

#include <FileReplacement.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <signal.h>

namespace Ulx {
namespace GStreamer {
namespace RecordingMark {

namespace {

// read accepts a mark only when its first line is exactly this text.
const char FirstLine[] = "culvertix recording";
const char Suffix[] = ".recording";
const qint64 LargestMark = 4096;

// Reads at most largest bytes; a file that cannot be opened gives an empty array.
QByteArray readSmallFile(const QString& path, qint64 largest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(largest);
}

// Read once per process, because the boot id does not change while the system runs.
QString bootId()
{
    static const QString id =
        QString::fromLatin1(readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id"), 64)).trimmed();
    return id;
}

// Field 22 of the process's stat line: with the pid, it names one process of one boot.
QString startTimeOf(qint64 pid)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid), 4096);
    // The process name sits in parentheses and may itself hold spaces or ')', so the fields are
    // split after the last ')'. For "123 (a b) S 1 …" the split starts at "S", which is field 3.
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // Fields from the third on: the start time is the 20th of them.
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

QByteArray contents(const Mark& mark)
{
    QByteArray text = QByteArray(FirstLine) + '\n';
    text += "file " + mark.fileName.toUtf8() + '\n';
    text += "pid " + QByteArray::number(mark.pid) + '\n';
    text += "started " + mark.started.toLatin1() + '\n';
    text += "boot " + mark.boot.toLatin1() + '\n';
    if (!mark.copyName.isEmpty())
        text += "copy " + mark.copyName.toUtf8() + '\n';
    return text;
}

bool write(const QString& recording, const Mark& mark, QString* errorText)
{
    const QByteArray text = contents(mark);
    // The write succeeds only if every byte of the text was written.
    return FileReplacement::writeWholeFile(markPath(recording), [&text](QFileDevice& copy) {
        return copy.write(text) == text.size();
    }, errorText);
}

} // namespace

QString markPath(const QString& recording)
{
    const QFileInfo info(recording);
    return info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(Suffix);
}

bool leave(const QString& recording, QString* errorText)
{
    Mark mark;
    mark.fileName = QFileInfo(recording).fileName();
    mark.pid = QCoreApplication::applicationPid();
    mark.started = startTimeOf(mark.pid);
    mark.boot = bootId();
    return write(recording, mark, errorText);
}

bool nameCopy(const QString& recording, Mark mark, const QString& copyName, QString* errorText)
{
    mark.copyName = copyName;
    return write(recording, mark, errorText);
}

bool remove(const QString& recording)
{
    const QString path = markPath(recording);
    // A mark that is already gone also counts as removed, so removing it twice still returns true.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

Mark read(const QString& recording)
{
    Mark mark;
    const QFileInfo markInfo(markPath(recording));
    // Symlinks and files larger than LargestMark are rejected before anything is read.
    if (!markInfo.isFile() || markInfo.isSymLink() || markInfo.size() > LargestMark)
        return mark;
    const QList<QByteArray> lines = readSmallFile(markInfo.filePath(), LargestMark).split('\n');
    if (lines.isEmpty() || lines.first() != FirstLine)
        return mark;
    for (const QByteArray& line : lines) {
        // A line without a space gives the whole line as its key, so the first line's key
        // "culvertix" matches no field and is skipped.
        const int space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QString value = QString::fromUtf8(line.mid(space + 1));
        if (key == "file")
            mark.fileName = value;
        else if (key == "pid")
            mark.pid = value.toLongLong();
        else if (key == "started")
            mark.started = value;
        else if (key == "boot")
            mark.boot = value;
        else if (key == "copy")
            mark.copyName = value;
    }
    // A copy's name is only ever one this repair makes beside the file; anything else is ignored.
    if (!mark.copyName.isEmpty()
        && (mark.copyName.contains(QLatin1Char('/')) || !FileReplacement::isNewCopyName(mark.copyName)
            || !mark.copyName.startsWith(QLatin1Char('.') + mark.fileName + QLatin1Char('.'))))
        mark.copyName.clear();
    // The mark is valid only when it names this very recording, has a positive pid and carries a
    // boot id.
    mark.valid = mark.fileName == QFileInfo(recording).fileName() && mark.pid > 0 && !mark.boot.isEmpty();
    return mark;
}

bool writerRuns(const Mark& mark)
{
    // This process's own recordings are known by their pipelines (recordingsInto).
    if (mark.boot != bootId() || mark.pid == QCoreApplication::applicationPid())
        return false;
    // Signal 0 only tests whether the process exists; EPERM means it exists but belongs to another
    // user. Because a pid can be reused, the start time is compared next.
    if (::kill(pid_t(mark.pid), 0) != 0 && errno != EPERM)
        return false;
    return startTimeOf(mark.pid) == mark.started;
}

QStringList markedRecordings(const QString& folder)
{
    const QDir dir(folder);
    QStringList recordings;
    const QStringList marks = dir.entryList({ QStringLiteral(".*") + QLatin1String(Suffix) },
                                            QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString& mark : marks) {
        // Strips the leading dot and the suffix, so ".a.mp4.recording" gives "a.mp4"; a mark that
        // leaves an empty name is skipped.
        const QString name = mark.mid(1, mark.size() - 1 - int(qstrlen(Suffix)));
        if (!name.isEmpty())
            recordings << dir.filePath(name);
    }
    return recordings;
}

} // namespace RecordingMark
} // namespace GStreamer
} // namespace Ulx
