#pragma once

#include <QString>
#include <QStringList>

namespace Ulx {
namespace GStreamer {

// The mark a recording of this program carries while it is written: a small hidden file beside
// it, ".<name>.recording", naming the file and the process that writes it. The recorder leaves
// it before the file's first byte and removes it once the file has ended normally; a file with
// a mark whose writer is gone was cut short (a kill, the power, a full drive) and is the only
// kind the repair touches. A mark it cannot read means "not ours".
// The repair adds the name of its hidden copy before it makes one, so that a copy a killed
// repair left is known as its own on any file system. Blocking file access: worker threads only.
namespace RecordingMark {

struct Mark
{
    bool valid = false;
    QString fileName;  // the recording's name, without folder
    qint64 pid = 0;
    QString started;   // the writer's start time, as the kernel counts it
    QString boot;      // the boot the writer ran in
    QString copyName;  // a repair's hidden copy, without folder; empty when none was begun
};

QString markPath(const QString& recording);

// Leaves the mark of this process's recording into recording. False, with why, when it cannot.
bool leave(const QString& recording, QString* errorText = nullptr);
// Adds the name of a repair's hidden copy to mark (read before).
bool nameCopy(const QString& recording, Mark mark, const QString& copyName, QString* errorText = nullptr);
// Removes recording's mark; true when none is left.
bool remove(const QString& recording);

// The mark of recording as the program wrote it, naming that very file; invalid otherwise.
Mark read(const QString& recording);
// Whether another process that left mark still runs; for this process's own recordings ask
// CH264VideoRecordingPipeline::recordingsInto.
bool writerRuns(const Mark& mark);
// The recordings in folder that carry a mark, by their full paths. Lists the folder only: no
// recording and no mark is opened.
QStringList markedRecordings(const QString& folder);

} // namespace RecordingMark

} // namespace GStreamer
} // namespace Ulx
