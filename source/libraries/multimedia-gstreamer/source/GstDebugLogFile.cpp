#include "GstDebugLogFile.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <gst/gst.h>

namespace Ulx {
namespace GStreamer {
namespace GstDebugLogFile {

namespace {

struct LogFile
{
    QMutex mutex;
    QFile file;
    qint64 size = 0;
    qint64 maximumSize = MaximumFileSize;

    bool open()
    {
        size = 0;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return false;
        return true;
    }

    // The former file once under ".old", a new one under the name; a failed move starts the
    // file over in place, which still holds it to its bound.
    void startAnew()
    {
        file.close();
        const QString oldName = file.fileName() + QStringLiteral(".old");
        QFile::remove(oldName);
        QFile::rename(file.fileName(), oldName);
        open();
    }

    void write(const QByteArray& line)
    {
        QMutexLocker lock(&mutex);
        if (!file.isOpen())
            return;
        if (size > 0 && size + line.size() > maximumSize)
            startAnew();
        // A line longer than the whole bound is kept only in part.
        const qint64 written = file.write(line.constData(), qMin<qint64>(line.size(), maximumSize));
        if (written > 0)
            size += written;
    }
};

// Lives as long as the process: streaming threads may log while static destructors run.
LogFile& logFile()
{
    static LogFile* instance = new LogFile;
    return *instance;
}

void logToFile(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar* function, gint line,
               GObject* object, GstDebugMessage* message, gpointer)
{
    // The line as GStreamer's own writer sets it out, without colours.
    gchar* text = gst_debug_log_get_line(category, level, file, function, line, object, message);
    if (!text)
        return;
    logFile().write(QByteArray::fromRawData(text, int(qstrlen(text))));
    g_free(text);
}

} // namespace

bool install(const QString& fileName, qint64 maximumSize)
{
    LogFile& log = logFile();
    {
        QMutexLocker lock(&log.mutex);
        if (log.file.isOpen())
            return true;
        log.file.setFileName(fileName);
        log.maximumSize = qMax<qint64>(1, maximumSize);
        if (!log.open())
            return false;
    }
    // Before gst_init this also keeps GStreamer from installing its own writer.
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(&logToFile, nullptr, nullptr);
    return true;
}

} // namespace GstDebugLogFile
} // namespace GStreamer
} // namespace Ulx
