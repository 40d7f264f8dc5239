// A project's lock as the program finds it on the drives of the field: left by a program that
// ended here, by another tablet, by this very process, or damaged by a pulled stick. Every
// lock file is written as QLockFile writes it, into a real folder.
#include "surveyprojects/CProjectFolderHold.h"
#include "surveyprojects/ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char SleeperVariable[] = "CX_TEST_LOCK_SLEEPER";
const QDateTime Taken(QDate(2026, 3, 5), QTime(7, 45), Qt::UTC);

QByteArray lockText(qint64 pid, const QByteArray& application, const QByteArray& host, const QByteArray& machineId,
                    const QByteArray& bootId)
{
    return QByteArray::number(pid) + '\n' + application + '\n' + host + '\n' + machineId + '\n' + bootId + '\n';
}

QByteArray thisProgram()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
}

QByteArray here()
{
    return QSysInfo::machineHostName().toUtf8();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A process id that no process has now: a child's, after it ended.
qint64 deadPid()
{
    QProcess child;
    child.start(QStringLiteral("true"), QStringList());
    if (!child.waitForStarted(30000))
        return 0;
    const qint64 pid = child.processId();
    child.waitForFinished(30000);
    return pid;
}

} // namespace

class tst_CProjectFolderHold : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_project;

    QString lockPath() const { return m_project + QLatin1String(ProjectFiles::ProjectLockFileName); }

    bool writeLock(const QByteArray& contents)
    {
        QFile file(lockPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return false;
        file.close();
        return file.open(QIODevice::ReadWrite) && file.setFileTime(Taken, QFileDevice::FileModificationTime);
    }

private slots:
    void init()
    {
        m_project = m_dir.path() + QStringLiteral("/%1/").arg(QTest::currentTestFunction());
        QVERIFY(QDir().mkpath(m_project));
        QFile::remove(lockPath());
    }

    void aLockNobodyCanBeShownToHoldIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("contents");
        const QByteArray machineId = QSysInfo::machineUniqueId();
        const QByteArray bootId = QSysInfo::bootUniqueId();
        // What a stick can hold after its power went while the lock was written.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("zero-filled") << QByteArray(64, '\0');
        QTest::newRow("cut short") << QByteArray("4711\ntst_");
        QTest::newRow("dead holder here") << lockText(deadPid(), thisProgram(), here(), machineId, bootId);
        // A live process that is no copy of this program has the id of the one that ended.
        QTest::newRow("id taken by another program") << lockText(1, thisProgram(), here(), machineId, bootId);
        QTest::newRow("earlier boot") << lockText(1, thisProgram(), here(), machineId, "9f1c0000-0000-4000-8000-0000000000b1");
        // The host was renamed; without a machine id the boot tells that it is this machine.
        QTest::newRow("host renamed, no machine id")
            << lockText(deadPid(), thisProgram(), "old-name", QByteArray(), bootId);
        // A drive that went and came back carries this very process's lock.
        QTest::newRow("this process") << lockText(QCoreApplication::applicationPid(), thisProgram(), here(), machineId, bootId);
    }

    void aLockNobodyCanBeShownToHoldIsTakenOver()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(writeLock(contents));
        QVERIFY(!CProjectFolderHold::heldByAnotherProgram(m_project));
        ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorInternal;
        std::unique_ptr<CProjectFolderHold> hold = CProjectFolderHold::take(m_project, error);
        QCOMPARE(error, ProjectTypes::ProjectErrorNone);
        QVERIFY(hold);
        QVERIFY(!hold->readOnly());
        QVERIFY(readAll(lockPath()).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        hold.reset();
        QVERIFY(!QFileInfo::exists(lockPath()));
    }

    // Another tablet's lock, or one whose holder cannot be checked, is named with its time and
    // stays until the operator says that no other tablet uses the project.
    void aLockOfAnotherMachineIsTakenOverOnlyWhenAsked_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("host");
        QTest::newRow("another machine") << lockText(1, thisProgram(), "tablet-a", "0123456789abcdef0123456789abcdef",
                                                     "6a1c0000-0000-4000-8000-0000000000a2")
                                         << "tablet-a";
        QTest::newRow("no machine id, another boot")
            << lockText(1, thisProgram(), "tablet-b", QByteArray(), "6a1c0000-0000-4000-8000-0000000000a3") << "tablet-b";
    }

    void aLockOfAnotherMachineIsTakenOverOnlyWhenAsked()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, host);
        QVERIFY(writeLock(contents));
        QVERIFY(CProjectFolderHold::heldByAnotherProgram(m_project));
        QVERIFY(CProjectFolderHold::heldElsewhere(m_project));
        ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
        CProjectFolderHold::Holder holder;
        QVERIFY(!CProjectFolderHold::take(m_project, false, error, &holder));
        QCOMPARE(error, ProjectTypes::ProjectErrorProjectLockedElsewhere);
        QCOMPARE(holder.hostName, host);
        QCOMPARE(holder.since.toUTC(), Taken);
        QCOMPARE(readAll(lockPath()), contents);

        std::unique_ptr<CProjectFolderHold> hold = CProjectFolderHold::take(m_project, true, error, &holder);
        QCOMPARE(error, ProjectTypes::ProjectErrorNone);
        QVERIFY(hold);
        QVERIFY(readAll(lockPath()).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    }

    // A live copy of the program here keeps its project, also from a take-over; so does a hold
    // of this process.
    void aLiveHolderKeepsItsProject()
    {
        QProcess sleeper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(SleeperVariable), QStringLiteral("1"));
        sleeper.setProcessEnvironment(environment);
        sleeper.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(sleeper.waitForStarted(30000));
        const QByteArray contents = lockText(sleeper.processId(), thisProgram(), here(), QSysInfo::machineUniqueId(),
                                             QSysInfo::bootUniqueId());
        QVERIFY(writeLock(contents));
        QVERIFY(CProjectFolderHold::heldByAnotherProgram(m_project));
        ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
        QVERIFY(!CProjectFolderHold::take(m_project, true, error, nullptr));
        QCOMPARE(error, ProjectTypes::ProjectErrorProjectInUse);
        QCOMPARE(readAll(lockPath()), contents);
        // Killed, it holds nothing.
        sleeper.kill();
        QVERIFY(sleeper.waitForFinished(30000));

        std::unique_ptr<CProjectFolderHold> hold = CProjectFolderHold::take(m_project, error);
        QVERIFY(hold);
        QVERIFY(!CProjectFolderHold::take(m_project, true, error, nullptr));
        QCOMPARE(error, ProjectTypes::ProjectErrorProjectInUse);
        QVERIFY(!CProjectFolderHold::heldByAnotherProgram(m_project));
    }

    // The folder goes with its drive while held and comes back with the lock this process
    // wrote: opening it again takes the lock back at once, and the hold of the gone folder
    // never removes the new lock. The lock comes back as the very file (a mount put back) or
    // as a copy.
    void theOwnLockOfAFolderPutBackIsTakenBack_data()
    {
        QTest::addColumn<bool>("sameFile");
        QTest::newRow("same file") << true;
        QTest::newRow("copy") << false;
    }

    void theOwnLockOfAFolderPutBackIsTakenBack()
    {
        QFETCH(bool, sameFile);
        ProjectTypes::ProjectError error = ProjectTypes::ProjectErrorNone;
        std::unique_ptr<CProjectFolderHold> gone = CProjectFolderHold::take(m_project, error);
        QVERIFY(gone);
        const QString away = m_dir.path() + QStringLiteral("/away");
        QVERIFY(QDir().rename(m_project, away));
        QVERIFY(!gone->present());
        QVERIFY(QDir().mkpath(m_project));
        const QString awayLock = away + QLatin1Char('/') + QLatin1String(ProjectFiles::ProjectLockFileName);
        QVERIFY(sameFile ? QFile::rename(awayLock, lockPath()) : QFile::copy(awayLock, lockPath()));
        QVERIFY(QDir(away).removeRecursively());
        // The program closes a project whose folder went before it is opened again.
        gone.reset();
        QVERIFY(QFileInfo::exists(lockPath()));

        std::unique_ptr<CProjectFolderHold> back = CProjectFolderHold::take(m_project, error);
        QCOMPARE(error, ProjectTypes::ProjectErrorNone);
        QVERIFY(back);
        QVERIFY(readAll(lockPath()).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        back.reset();
        QVERIFY(!QFileInfo::exists(lockPath()));
    }
};

int main(int argc, char** argv)
{
    // A live copy of this program: runs until its input ends or it is killed.
    if (!qgetenv(SleeperVariable).isEmpty()) {
        char byte = 0;
        while (fread(&byte, 1, 1, stdin) == 1) {
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_CProjectFolderHold test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CProjectFolderHold.moc"
