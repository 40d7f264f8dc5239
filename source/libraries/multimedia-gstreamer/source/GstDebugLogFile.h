#pragma once

#include <QString>
#include <QtGlobal>

namespace Ulx {
namespace GStreamer {

// GStreamer's debug output (the multimedia log) in a file bounded as the program's own log is:
// past MaximumFileSize the file starts anew under its name, the former one kept once under its
// ".old" name. Written from whichever thread logs, a line at a time.
namespace GstDebugLogFile {

// At level 6 a stream of a few frames a second logs over a megabyte a second: this keeps the
// last half minute or more of it, at most twice this on the disk.
constexpr qint64 MaximumFileSize = 32 * 1024 * 1024;

// Takes GStreamer's debug output in place of its own writer, which would let the file grow
// without end. Call before gst_init (which then installs no writer of its own) and once.
// False when the file cannot be opened; GStreamer's own writer is then left as it is.
bool install(const QString& fileName, qint64 maximumSize = MaximumFileSize);

} // namespace GstDebugLogFile
} // namespace GStreamer
} // namespace Ulx
