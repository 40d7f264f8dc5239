#pragma once

// A simulator program run for one test: started with its arguments, ready once it printed
// "READY <port>", stopped with terminate and then kill. The wait for readiness ends on that
// line or on the program's end (its errors are forwarded to the test's output); the bound
// behind it is a last resort against a hung program, far beyond what a loaded machine takes.
//
// A peer that never answers makes a test fail fast instead of waiting the full bound in every
// test function: a program that did not get ready once is not waited for again in the same
// test process, and a peer that let one control request run into its time-out (or died) is
// not asked again; its callers get the failure at once.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class PeerProcess
{
public:
    static constexpr int HungPeerBound = 180000;

    ~PeerProcess() { stop(); }

    // Returns the port the peer listens on, or 0 when it ended or hung before it was ready.
    int start(const QString& program, const QStringList& arguments, int timeoutMs = HungPeerBound)
    {
        m_answering = false;
        const QString key = program + QLatin1Char(' ') + arguments.value(0);
        if (neverReady().contains(key)) {
            qWarning("%s did not get ready earlier in this test; not waiting for it again", qPrintable(key));
            return 0;
        }
        const int port = startAndWait(program, arguments, timeoutMs);
        if (port == 0) {
            neverReady().insert(key);
            stop();
            return 0;
        }
        m_answering = true;
        return port;
    }

    void stop()
    {
        m_answering = false;
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // For a signal to the peer.
    qint64 processId() const { return m_process.processId(); }

    // Whether the peer may still be asked: it got ready, runs, and has not let a request
    // run into its time-out.
    bool isAnswering() const { return m_answering && m_process.state() == QProcess::Running; }
    // A request to the peer got no answer within its bound: later ones fail at once.
    void markNotAnswering()
    {
        if (m_answering)
            qWarning("The peer did not answer a control request in time; later requests fail at once");
        m_answering = false;
    }

private:
    int startAndWait(const QString& program, const QStringList& arguments, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(int(deadline.remainingTime()))) {
            qWarning("%s did not start: %s", qPrintable(program), qPrintable(m_process.errorString()));
            return 0;
        }
        QByteArray line;
        while (!line.contains('\n')) {
            const bool more = m_process.waitForReadyRead(int(deadline.remainingTime()));
            line += m_process.readAllStandardOutput();
            if (line.contains('\n'))
                break;
            if (m_process.state() != QProcess::Running) {
                qWarning("%s %s ended before it was ready (exit code %d); its errors are above",
                         qPrintable(program), qPrintable(arguments.value(0)), m_process.exitCode());
                return 0;
            }
            if (!more && deadline.hasExpired()) {
                qWarning("%s %s hung: not ready after %d ms", qPrintable(program), qPrintable(arguments.value(0)),
                         timeoutMs);
                return 0;
            }
        }
        if (!line.startsWith("READY ")) {
            qWarning("%s %s printed no READY line: %s", qPrintable(program), qPrintable(arguments.value(0)),
                     line.left(200).constData());
            return 0;
        }
        const int port = line.mid(6, line.indexOf('\n') - 6).trimmed().toInt();
        return port > 0 ? port : 0;
    }

    static QSet<QString>& neverReady()
    {
        static QSet<QString> programs;
        return programs;
    }

    QProcess m_process;
    bool m_answering = false;
};
