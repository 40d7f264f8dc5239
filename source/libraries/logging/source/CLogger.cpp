#include "CLogger.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace Tovrin {
namespace Logging {

namespace {

struct LoggerRecord
{
    QFile file;
    // Bytes in the open file, counted as they are written.
    qint64 size = 0;
    QMutex mutex;
    CLogger::LogLevel threshold = CLogger::LogLevelInfo;
    bool printToConsole = true;
};

// Created on first use and never destroyed: worker threads may still log while static
// destructors run at exit.
LoggerRecord& record()
{
    static LoggerRecord* instance = new LoggerRecord;
    return *instance;
}

// The log file started anew under its name, the former one moved to ".old" (results ignored:
// a failed move appends to the file as it is).
void openFile(LoggerRecord& r, bool rotate)
{
    const QString fileName = r.file.fileName();
    if (rotate) {
        const QString oldName = fileName + QStringLiteral(".old");
        if (QFile::exists(oldName))
            QFile::remove(oldName);
        QFile::rename(fileName, oldName);
    }
    r.size = 0;
    if (r.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (r.file.size() == 0)
            r.file.write("\xFF\xFE", 2);
        r.size = r.file.size();
    }
}

QString cut(const QString& text, int length)
{
    if (text.size() <= length)
        return text;
    // Never half a character outside the basic plane.
    const int kept = text.at(length - 1).isHighSurrogate() ? length - 1 : length;
    return text.left(kept) + QStringLiteral("... (cut, %1 characters in all)").arg(text.size());
}

void writeUtf16Le(QFile& file, const QString& text)
{
    QByteArray bytes;
    bytes.resize(text.size() * 2);
    char* out = bytes.data();
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        *out++ = static_cast<char>(unit & 0xFF);
        *out++ = static_cast<char>(unit >> 8);
    }
    file.write(bytes);
}

} // namespace

void CLogger::setOutputFileName(const QString& fileName)
{
    LoggerRecord& r = record();
    QMutexLocker lock(&r.mutex);
    if (fileName == r.file.fileName())
        return;
    if (r.file.isOpen()) {
        r.file.flush();
        r.file.close();
    }
    r.file.setFileName(fileName);
    if (fileName.isEmpty())
        return;
    openFile(r, QFileInfo(fileName).size() > MaximumFileSize);
}

void CLogger::setPrintToConsole(bool enabled)
{
    LoggerRecord& r = record();
    QMutexLocker lock(&r.mutex);
    r.printToConsole = enabled;
}

void CLogger::setLogLevel(LogLevel level)
{
    LoggerRecord& r = record();
    QMutexLocker lock(&r.mutex);
    r.threshold = level;
}

void CLogger::clearLogFile()
{
    LoggerRecord& r = record();
    QMutexLocker lock(&r.mutex);
    if (!r.file.isOpen())
        return;
    r.file.seek(0);
    r.file.resize(0);
    r.size = 0;
}

QString CLogger::quoted(const QString& text)
{
    return cut(text, QuotedLength);
}

QString CLogger::formatLine(const QDateTime& time, const QString& category, const QString& message,
                            const QList<QVariant>& arguments)
{
    const QString stamp = time.toString(QStringLiteral("yyyy-MM-dd' 'HH:mm:ss.zzz"));
    int size = stamp.size() + category.size() + message.size() + 5;
    QStringList texts;
    texts.reserve(arguments.size());
    for (const QVariant& argument : arguments) {
        texts.append(argument.toString());
        size += texts.last().size() + 1;
    }

    QString line;
    line.reserve(size);
    line += QLatin1Char('[');
    line += stamp;
    line += QLatin1String("][");
    line += category;
    line += QLatin1String("] ");
    line += message;
    for (const QString& text : qAsConst(texts)) {
        line += QLatin1Char(' ');
        line += text;
    }
    return line;
}

void CLogger::logMessage(LogLevel level, const QString& category, const QString& message,
                         QList<QVariant> arguments)
{
    LoggerRecord& r = record();
    QMutexLocker lock(&r.mutex);
    if (level > r.threshold)
        return;

    const QString line =
        cut(formatLine(QDateTime::currentDateTime(), category, message, arguments), MaximumLineLength);
    if (r.file.isOpen()) {
        writeUtf16Le(r.file, line);
        r.file.write("\x0D\x00\x0A\x00", 4);
        r.size += 2 * line.size() + 4;
        // Bounded while the program runs, not only at its next start.
        if (r.size > MaximumFileSize) {
            r.file.close();
            openFile(r, true);
        }
    }
    if (r.printToConsole)
        qDebug() << line;
}

void CLogger::logMessage(LogLevel level, const QString& message, QList<QVariant> arguments)
{
    logMessage(level, QStringLiteral("Unspecified"), message, std::move(arguments));
}

} // namespace Logging
} // namespace Tovrin
