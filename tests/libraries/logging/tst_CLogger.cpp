/*
 * Exercises the static logger through its public calls: line formatting, the exact bytes written
 * to file, size-based moving aside to ".old", level filtering, cutting of long quoted text, and
 * lines from several threads. Each test points the logger at a file in one temporary directory
 * shared by the whole test object, logs, then reads the file back raw and decodes it as UTF-16
 * little-endian after skipping the two-byte mark. Logger settings are global, so init resets
 * console printing and level before each test and cleanup clears the output name after it. The
 * tests rely on that order to start with no file open.
 */
#include <QtTest>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "CLogger.h"

using Tovrin::Logging::CLogger;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file reads as empty rather
// than failing here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString decodeUtf16Le(const QByteArray& bytes)
{
    // The byte count is halved with integer division, so a trailing odd byte is ignored; 5 bytes
    // decode to 2 characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// Builds the expected little-endian bytes with no byte-order mark, for comparing against a file
// whose mark was cleared.
QByteArray utf16Le(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        // Low byte first, then high byte, which is little-endian order.
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

} // namespace

class tst_CLogger : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Keeps logged lines out of the test runner's own output.
        CLogger::setPrintToConsole(false);
        CLogger::setLogLevel(CLogger::LogLevelInfo);
    }

    void cleanup()
    {
        // An empty name closes the current file, so the next test's setOutputFileName really opens
        // its own file instead of being treated as the same name.
        CLogger::setOutputFileName(QString());
    }

    void lineFormat()
    {
        const QDateTime time(QDate(2026, 12, 6), QTime(13, 35, 10, 123));
        // With no arguments a line is the bracketed stamp (date, space, time with milliseconds),
        // the bracketed category, a space and the message.
        QCOMPARE(CLogger::formatLine(time, QStringLiteral("CulvertixApplication"),
                                     QStringLiteral("Starting application (v1.7.9-0-g6ef5c9d4)..."), {}),
                 QStringLiteral("[2026-12-06 13:35:10.123][CulvertixApplication] Starting application (v1.7.9-0-g6ef5c9d4)..."));
        // A message ending in a space gets a second one before its argument; empty category stays empty.
        QCOMPARE(CLogger::formatLine(time, QString(), QStringLiteral("Basic wglCreateContext gives version: "),
                                     {QStringLiteral("2.1"), 7, QVariant()}),
                 QStringLiteral("[2026-12-06 13:35:10.123][] Basic wglCreateContext gives version:  2.1 7 "));
    }

    void fileBytesAreUtf16LeWithBomAndCrLf()
    {
        const QString path = m_dir.filePath(QStringLiteral("bytes.log"));
        CLogger::setOutputFileName(path);
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("Cat"), QStringLiteral("Grüße"), {});
        const QByteArray bytes = readAll(path);
        // The mark is present because the file was empty when opened.
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        QVERIFY(bytes.endsWith(QByteArray("\x0D\x00\x0A\x00", 4)));
        const QString text = decodeUtf16Le(bytes.mid(2));
        QVERIFY2(text.contains(QStringLiteral("][Cat] Grüße\r\n")), qPrintable(text));

        // Reopening a non-empty file appends without a second byte-order mark.
        CLogger::setOutputFileName(QString());
        CLogger::setOutputFileName(path);
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("Cat"), QStringLiteral("again"), {});
        const QByteArray after = readAll(path);
        // Exactly one mark shows that reopening a non-empty file skipped it, and the next check
        // shows the earlier bytes were left untouched.
        QCOMPARE(after.count(QByteArray("\xFF\xFE")), 1);
        QVERIFY(after.startsWith(bytes));
    }

    void rotationBoundary_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        // The bound is exclusive: a file of exactly MaximumFileSize bytes is appended to, and only
        // one byte more moves it aside at open.
        QTest::newRow("exactly 2 MiB is appended to") << qint64(2097152) << false;
        QTest::newRow("one byte more rotates") << qint64(2097153) << true;
    }

    void rotationBoundary()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        // The size goes into the name because both data rows share the same directory.
        const QString path = m_dir.filePath(QStringLiteral("rotate-%1.log").arg(size));
        const QString old = path + QStringLiteral(".old");
        {
            // A stale ".old" of 5 bytes lets the rotated row prove it was replaced rather than
            // kept.
            QFile stale(old);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale");
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
        }
        CLogger::setOutputFileName(path);
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("Rotation"), QStringLiteral("line"), {});
        if (rotated) {
            // The old file keeps its full earlier size, so the whole file was moved aside before
            // anything was written; the new file holds only the mark and one short line.
            QCOMPARE(QFileInfo(old).size(), size); // the stale .old was replaced
            QVERIFY(readAll(path).startsWith("\xFF\xFE"));
            QVERIFY(QFileInfo(path).size() < 200);
        } else {
            // Appended to; that line took it past the bound, so it moved aside after it.
            QVERIFY(decodeUtf16Le(readAll(old).mid(size)).endsWith(QStringLiteral("[Rotation] line\r\n")));
            // After the appended line crossed the bound, a fresh file was started holding only the
            // mark.
            QCOMPARE(readAll(path), QByteArray("\xFF\xFE"));
        }
    }

    // A program that runs for weeks, or a line that quotes a whole photo, never fills the
    // disk: the file moves to ".old" once past its bound while running, as at a start.
    void fileAndLinesStayBoundedWhileRunning()
    {
        const QString path = m_dir.filePath(QStringLiteral("running.log"));
        const QString old = path + QStringLiteral(".old");
        CLogger::setOutputFileName(path);
        const QString payload(1000, QLatin1Char('p'));
        // Two bytes per UTF-16 unit, with 40 characters allowed for stamp, category, counter and
        // spaces: about 2080 bytes per line.
        const qint64 lineBytes = 2 * (payload.size() + 40);
        int lines = 0;
        while (!QFile::exists(old)) {
            CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("Run"), QStringLiteral("line"), {lines++, payload});
            // The live file may exceed the bound by at most one line. At roughly 2080 bytes a
            // line, 2000 lines are about 4.2 MB, twice the bound, so a logger that never rotates
            // fails the guard below.
            QVERIFY(QFileInfo(path).size() <= CLogger::MaximumFileSize + lineBytes);
            QVERIFY2(lines < 2000, "the file was never moved aside");
        }
        // Strictly past the bound and within one line of it: the move happens right after the
        // write that crosses it.
        QVERIFY(QFileInfo(old).size() > CLogger::MaximumFileSize);
        QVERIFY(QFileInfo(old).size() <= CLogger::MaximumFileSize + lineBytes);
        QCOMPARE(readAll(path), QByteArray("\xFF\xFE"));
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("Run"), QStringLiteral("next"), {});
        QVERIFY(decodeUtf16Le(readAll(path).mid(2)).endsWith(QStringLiteral("[Run] next\r\n")));

        // Outside text is quoted in part, and no line holds more than its bound.
        const QString url = QStringLiteral("data:image/jpeg;base64,") + QString(13 * 1000 * 1000, QLatin1Char('A'));
        const QString quoted = CLogger::quoted(url);
        // The kept part is the first QuotedLength characters, and the total length follows; here
        // that is 23 prefix characters plus 13,000,000, so 13000023.
        QVERIFY(quoted.startsWith(url.left(CLogger::QuotedLength)));
        QVERIFY(quoted.contains(QString::number(url.size())));
        QVERIFY(quoted.size() < CLogger::QuotedLength + 64);
        QCOMPARE(CLogger::quoted(QStringLiteral("IMG_0001.JPG")), QStringLiteral("IMG_0001.JPG"));
        // The pair begins at index QuotedLength - 1, so cutting at exactly QuotedLength would end
        // on its high half.
        const QString pair = QString(CLogger::QuotedLength - 1, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x93\xB7!");
        QVERIFY(!CLogger::quoted(pair).at(CLogger::QuotedLength - 1).isHighSurrogate());
        const qint64 before = QFileInfo(path).size();
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("Run"), QStringLiteral("refused"), {url});
        const qint64 grown = QFileInfo(path).size() - before;
        // Even with the full URL passed as a raw argument, the written line stays within
        // MaximumLineLength plus a small note, at two bytes a character.
        QVERIFY2(grown <= 2 * (CLogger::MaximumLineLength + 64), qPrintable(QString::number(grown)));
        QVERIFY(decodeUtf16Le(readAll(path)).contains(QStringLiteral("characters in all")));
    }

    void thresholdDropsHigherLevels()
    {
        const QString path = m_dir.filePath(QStringLiteral("levels.log"));
        CLogger::setOutputFileName(path);
        CLogger::setLogLevel(CLogger::LogLevelWarning);
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("L"), QStringLiteral("info"), {});
        CLogger::logMessage(CLogger::LogLevelWarning, QStringLiteral("L"), QStringLiteral("warning"), {});
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("L"), QStringLiteral("error"), {});
        // Zero lies below every level used here, so even errors are dropped.
        CLogger::setLogLevel(static_cast<CLogger::LogLevel>(0));
        CLogger::logMessage(CLogger::LogLevelError, QStringLiteral("L"), QStringLiteral("silenced"), {});
        const QString text = decodeUtf16Le(readAll(path).mid(2));
        QVERIFY(!text.contains(QStringLiteral("info")));
        QVERIFY(text.contains(QStringLiteral("] warning\r\n")));
        QVERIFY(text.contains(QStringLiteral("] error\r\n")));
        QVERIFY(!text.contains(QStringLiteral("silenced")));
    }

    void clearAndSameNameKeepFileOpen()
    {
        CLogger::clearLogFile(); // no file: nothing to do, must not crash
        const QString path = m_dir.filePath(QStringLiteral("clear.log"));
        CLogger::setOutputFileName(path);
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("C"), QStringLiteral("first"), {});
        CLogger::clearLogFile();
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("C"), QStringLiteral("second"), {});
        // Cleared to zero bytes, the file gets no new mark, so the next line begins directly with
        // the encoded bracket.
        QVERIFY(readAll(path).startsWith(utf16Le(QStringLiteral("["))));

        // The same name again neither closes nor reopens: a file removed meanwhile is not recreated.
        QFile::remove(path);
        CLogger::setOutputFileName(path);
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("C"), QStringLiteral("third"), {});
        // The test expects the logger to keep its current handle, so the removed path is not
        // created again.
        QVERIFY(!QFile::exists(path));
    }

    void unopenableFileFallsBackToConsole()
    {
        // The parent folder does not exist, so opening fails; logging must neither crash nor
        // create the folder.
        CLogger::setOutputFileName(m_dir.filePath(QStringLiteral("missing-folder/x.log")));
        CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("C"), QStringLiteral("still fine"), {});
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing-folder/x.log"))));
    }

    void concurrentLinesAreNeverTorn()
    {
        const QString path = m_dir.filePath(QStringLiteral("threads.log"));
        CLogger::setOutputFileName(path);
        constexpr int kThreads = 4;
        constexpr int kLines = 500;
        QList<QThread*> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread puts its index in both the category and the payload, so a line mixed
            // from two threads breaks the pattern or the paired captures below.
            threads.append(QThread::create([t] {
                for (int i = 0; i < kLines; ++i)
                    CLogger::logMessage(CLogger::LogLevelInfo, QStringLiteral("T%1").arg(t),
                                        QStringLiteral("line"), {i, QStringLiteral("payload-%1-%2").arg(t).arg(i)});
            }));
        }
        for (QThread* thread : qAsConst(threads))
            thread->start();
        for (QThread* thread : qAsConst(threads)) {
            QVERIFY(thread->wait(60000));
            delete thread;
        }
        const QString text = decodeUtf16Le(readAll(path).mid(2));
        // SkipEmptyParts drops the empty piece after the final line break, so the count equals the
        // lines written.
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), kThreads * kLines);
        const QRegularExpression shape(QStringLiteral(
            R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[T(\d)\] line (\d+) payload-(\d)-(\d+)$)"));
        QString previousStamp;
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = shape.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QCOMPARE(match.captured(1), match.captured(3));
            QCOMPARE(match.captured(2), match.captured(4));
            // The stamp is 23 characters, date (10), space and time with milliseconds (12), and
            // being fixed-width and zero-padded, plain string order equals time order.
            const QString stamp = line.mid(1, 23);
            QVERIFY2(stamp >= previousStamp, "lines are written in time order");
            previousStamp = stamp;
        }
    }

private:
    // One directory per test object, removed when the object is destroyed; init checks that it was
    // created.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_CLogger)
#include "tst_CLogger.moc"
