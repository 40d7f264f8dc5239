#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace Tovrin {
namespace Logging {

// The program's one log: static operations callable from any thread. Lines go to a
// UTF-16LE file (CR LF line ends) and, when enabled, to Qt's debug output. The file is moved
// to its ".old" name once past MaximumFileSize, at the start and while the program runs.
class CLogger
{
public:
    static constexpr qint64 MaximumFileSize = 2 * 1024 * 1024;
    // Outside text quoted in a line (a URL, a name, a peer's answer) keeps this many characters.
    static constexpr int QuotedLength = 256;
    // A line keeps at most this many characters, whatever it quotes; the rest is cut, its
    // length told.
    static constexpr int MaximumLineLength = 8192;

    enum LogLevel : qint32
    {
        LogLevelError = 1,
        LogLevelWarning = 2,
        LogLevelInfo = 3
    };

    static void setOutputFileName(const QString& fileName);
    static void setPrintToConsole(bool enabled);
    static void setLogLevel(LogLevel level);
    static void clearLogFile();

    static void logMessage(LogLevel level, const QString& category, const QString& message,
                           QList<QVariant> arguments = {});
    static void logMessage(LogLevel level, const QString& message, QList<QVariant> arguments);

    // The text to quote in a line for text the program did not write itself: as it is up to
    // QuotedLength characters, a longer one cut there with its whole length told.
    static QString quoted(const QString& text);

    // The text of one line as written to the file, without its line end.
    static QString formatLine(const QDateTime& time, const QString& category, const QString& message,
                              const QList<QVariant>& arguments);

private:
    CLogger() = delete;
};

} // namespace Logging
} // namespace Tovrin
