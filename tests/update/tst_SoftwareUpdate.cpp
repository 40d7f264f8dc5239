/*
 * Exercises the update path end to end against a local UpdateServerPeer, whose routes, JSON
 * objects keyed by request path, script each answer: plain text or the installer file, error
 * statuses, redirects, and dropped, delayed, trickled, cut or compressed bodies. makeService
 * builds a SoftwareUpdater pointed at that server and a temporary download folder, with
 * RecordingLauncher taking the place of the desktop, and wraps it in an UpdateService; tests drive
 * check, download and install through the service and watch its signals with QSignalSpy.
 * Assertions cover the states and errors signalled, the paths and encodings the server saw, and
 * the download folder afterwards, which after a failure or cancel is expected to hold just the
 * files it held before.
 */
#include "managers/IUrlLauncher.h"
#include "update/CIniData.h"
#include "update/CUpdateScreenController.h"
#include "update/SoftwareUpdater.h"
#include "update/UpdateService.h"

#include "peers/update-server/UpdateServerPeer.h"

#include "CLogger.h"
#include "FileReplacement.h"

#include "support/KilledWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonObject>
#include <QTcpServer>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

namespace {

using State = UpdateService::UpdateState;

// Launcher handed to the updater by address in makeService; it records each URL the updater asks
// to open and answers with accept, so a test can make the launch fail without touching the
// desktop.
class RecordingLauncher : public IUrlLauncher
{
public:
    // Answer to every openUrl call; init sets it back to true before each test.
    bool accept = true;
    QList<QUrl> opened;

    // The URL is recorded even when refused, so opened counts attempted launches:
    // launchFailuresAreReported relies on it staying at one after a refused launch and a second
    // try with the installer deleted.
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return accept;
    }
};

// Stores only part of what it is given once the first piece is in.
class ShortWritingUpdater : public SoftwareUpdater
{
protected:
    // The first call writes all it is given; every later call hands the base only the first half
    // and returns what the base wrote, so the count comes back smaller than data.size(). For a
    // 65536-byte piece, 32768 bytes go through.
    qint64 writeInstallerData(const QByteArray& data) override
    {
        const qint64 written = SoftwareUpdater::writeInstallerData(m_first ? data : data.left(data.size() / 2));
        m_first = false;
        return written;
    }

private:
    bool m_first = true;
};

// Builds a version.conf text: a comment line, a [Windows] header ending in LF, and Version and
// File keys. The default File is the relative path the tests serve at the installer route.
QByteArray versionConf(const QByteArray& version, const QByteArray& file = "setup/Installer.exe")
{
    return "; offered build\n[Windows]\nVersion=" + version + "\nFile=" + file + "\n";
}

// Files only, hidden ones included, sorted by name: expected lists are written in name order, and
// a hidden leftover still shows up in the comparison.
QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A missing or unreadable file reads as an empty byte array, which a comparison with expected
// content then fails on.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Turns the first argument of each recorded emission into a State and collects them as ints,
// giving the order of transitions the spy saw.
QList<int> states(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.first().value<State>());
    return values;
}

// Limits short enough for a test: a missing head, a stall and a trickle each end within about
// a second.
Tovrin::Shared::TransferLimits shortLimits()
{
    Tovrin::Shared::TransferLimits limits;
    limits.headMs = 1000;
    limits.stallMs = 1000;
    // A body slower than 20000 bytes per second over a 1000 ms window fails: the trickle rows that
    // send 16 bytes every 100 ms deliver 160 bytes per second.
    limits.lowSpeedBytesPerSecond = 20000;
    limits.lowSpeedWindowMs = 1000;
    return limits;
}

// Copies every option into the route, replacing keys it already has; the route is taken by value,
// so the caller's object stays as it was.
QJsonObject withOptions(QJsonObject route, const QJsonObject& options)
{
    for (auto it = options.begin(); it != options.end(); ++it)
        route.insert(it.key(), it.value());
    return route;
}

QList<int> errors(const QSignalSpy& spy)
{
    QList<int> values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.first().value<UpdateError>());
    return values;
}

} // namespace

class tst_SoftwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void iniReaderRules();
    void errorTextsCarryTheirCodes();
    void safeFileNames();
    void runCommandAsksTheUpdatesOwnFolder();
    void newerVersionDownloadsAndLaunches();
    void sameOrOlderVersionIsUpToDate();
    // Each _data function fills the rows its test reads with QFETCH, and the test runs once per
    // row.
    void failedChecksShowTheirErrorAndNeverClaimUpToDate_data();
    void failedChecksShowTheirErrorAndNeverClaimUpToDate();
    void failedDownloadsLeaveNoFile_data();
    void failedDownloadsLeaveNoFile();
    void compressedInstallerIsRefusedAtItsHead();
    void redirectIsFollowed_data();
    void redirectIsFollowed();
    void redirectsThatAreRefused();
    void downloadWithoutLengthCompletes();
    void cancelsReturnToIdleAndLeaveTheFolderAsBefore();
    void theInstallerWaitsOnTheDiskOffTheGuiThread();
    void shortWriteIsAFileError();
    void downloadWithoutInstallerNameReturnsToIdle();
    void launchFailuresAreReported();
    void newCheckClearsTheOldVersion();
    void controllerProgressAndMessages();

private:
    void makeService(SoftwareUpdater* updater = nullptr);
    void checkUntilIdleOrAvailable();
    void reachAvailable(const QByteArray& installer);
    void reachAvailable(const QJsonObject& installerRoute);

    // Started once in initTestCase and shared by all tests; each test swaps in its own routes with
    // setRoutes.
    UpdateServerPeer m_server;
    // The download folder; init empties it before each test, and QTemporaryDir removes it together
    // with the test object.
    QTemporaryDir m_downloads;
    QString m_installerPath;
    // Written once to m_installerPath and compared byte for byte with what the updater stores.
    QByteArray m_installer;
    std::unique_ptr<SoftwareUpdater> m_updater;
    // Built over a raw pointer to *m_updater; declared after it, so it is destroyed first, as
    // cleanup also does explicitly.
    std::unique_ptr<UpdateService> m_service;
    // Passed to every updater by address, so it has to outlive them.
    RecordingLauncher m_launcher;
};

void tst_SoftwareUpdate::initTestCase()
{
    Tovrin::Logging::CLogger::setPrintToConsole(false);
    // QSignalSpy can only record arguments of registered types; these registrations let the spies
    // keep the error and state values.
    qRegisterMetaType<UpdateError>("UpdateError");
    qRegisterMetaType<UpdateService::UpdateState>("UpdateService::UpdateState");
    QVERIFY2(m_server.start(), "the update server did not start");
    // Bytes that survive no text conversion unharmed.
    QByteArray installer;
    // 300000 bytes, more than one of the 4096-, 65536- or 100000-byte pieces the trickle routes
    // send, so a stall or a cancel can land part-way through.
    for (int i = 0; i < 300000; ++i)
        installer.append(static_cast<char>((unsigned(i) * 7919u + unsigned(i) / 256u) & 0xFFu));
    m_installer = installer;
    // Kept in the server's work folder, from where fileRoute serves it.
    m_installerPath = m_server.workDir() + QStringLiteral("/Installer.exe");
    QFile file(m_installerPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(m_installer);
}

// Runs before each test: empties the download folder, hidden files included, and resets the
// launcher; server routes are left alone, as each test sets its own.
void tst_SoftwareUpdate::init()
{
    QVERIFY(m_downloads.isValid());
    for (const QString& name : folderEntries(m_downloads.path()))
        QFile::remove(m_downloads.filePath(name));
    m_launcher.opened.clear();
    m_launcher.accept = true;
}

// The run command asks a helper for the folder its demo update must find a free name in: the
// helper answers the folder this updater stores into, not another guess of it.
void tst_SoftwareUpdate::runCommandAsksTheUpdatesOwnFolder()
{
    // A helper program from the build tree prints a folder; its trimmed output plus a slash must
    // equal the folder a default-constructed updater stores into. The helper gets 30 seconds, and
    // its error text is printed if it does not finish.
    QProcess helper;
    helper.start(QStringLiteral(CX_BINARY_ROOT "/bin/cx_download_location"), QStringList());
    QVERIFY2(helper.waitForFinished(30000), qPrintable(helper.errorString()));
    QCOMPARE(helper.exitCode(), 0);
    const QString answered = QString::fromLocal8Bit(helper.readAllStandardOutput()).trimmed();
    QVERIFY(!answered.isEmpty());
    QCOMPARE(answered + QLatin1Char('/'), SoftwareUpdater().downloadFolder());
}

// The service goes first, since it was built over a pointer to the updater.
void tst_SoftwareUpdate::cleanup()
{
    m_service.reset();
    m_updater.reset();
}

// Takes ownership of the updater passed in, or creates a plain one, points it at the test server,
// the temporary folder and the recording launcher, and only then builds the service over it. Each
// call replaces the previous updater and service.
void tst_SoftwareUpdate::makeService(SoftwareUpdater* updater)
{
    m_updater.reset(updater ? updater : new SoftwareUpdater());
    m_updater->setBaseUrl(QUrl(m_server.baseUrl()));
    m_updater->setDownloadFolder(m_downloads.path());
    m_updater->setUrlLauncher(&m_launcher);
    m_service = std::make_unique<UpdateService>(m_updater.get());
}

// The spy is attached before the check starts so a quick answer is not missed; the state must
// already be CheckInProgress when startUpdateCheck returns, and the wait ends at updateCheckDone
// whatever the outcome, which callers then check.
void tst_SoftwareUpdate::checkUntilIdleOrAvailable()
{
    QSignalSpy done(m_updater.get(), &SoftwareUpdater::updateCheckDone);
    m_service->startUpdateCheck();
    QCOMPARE(m_service->updateState(), UpdateService::CheckInProgress);
    QVERIFY(done.wait(20000));
}

// The bytes become the mode string of a file route for the installer: empty serves it plainly, and
// a name such as "no-length" selects another behaviour of the peer.
void tst_SoftwareUpdate::reachAvailable(const QByteArray& fault)
{
    reachAvailable(UpdateServerPeer::fileRoute(m_installerPath, QString::fromLatin1(fault)));
}

// Offers version 1.8, above the built-in 1.7.9, with the installer at the route the updater
// requests for its File path; a fresh service is made, and the check must end in UpdateAvailable.
void tst_SoftwareUpdate::reachAvailable(const QJsonObject& installerRoute)
{
    QJsonObject routes{{QStringLiteral("/version.conf"), UpdateServerPeer::textRoute(versionConf("1.8"))},
                       {QStringLiteral("/culvertix/setup/Installer.exe"), installerRoute}};
    QVERIFY(m_server.setRoutes(routes));
    makeService();
    checkUntilIdleOrAvailable();
    QCOMPARE(m_service->updateState(), UpdateService::UpdateAvailable);
}

// Each parse replaces what was read before, while the group chosen with setGroup stays in force
// across parse calls: the later parses are read under Windows without choosing it again.
void tst_SoftwareUpdate::iniReaderRules()
{
    CIniData ini;
    // Version=0.1 before any header is read back with an empty group name; the second complete
    // [Windows] header reopens the group, and its File=b.exe replaces a.exe.
    ini.parse("Version=0.1\n[Other]\nVersion=0.2\n[Windows]\n  Version  =  2.0  \nFile=a.exe\nBad=x=y\n"
              "NoEquals\n\n[Windows\n[Windows]\nFile=b.exe\r\n\0[Windows]\nVersion=9");
    ini.setGroup(QStringLiteral("Windows"));
    // Blanks around key and value go; a later line wins; a value with "=" is no line at all;
    // nothing after a NUL counts.
    QCOMPARE(ini.value(QStringLiteral("Version")).toString(), QStringLiteral("2.0"));
    QCOMPARE(ini.value(QStringLiteral("File")).toString(), QStringLiteral("b.exe"));
    QVERIFY(!ini.value(QStringLiteral("Bad")).isValid());
    QVERIFY(!ini.value(QStringLiteral("NoEquals")).isValid());
    ini.setGroup(QString());
    QCOMPARE(ini.value(QStringLiteral("Version")).toString(), QStringLiteral("0.1"));
    ini.setGroup(QStringLiteral("Other"));
    QCOMPARE(ini.value(QStringLiteral("Version")).toString(), QStringLiteral("0.2"));

    // A header with a carriage return is not a header; values with one still read.
    ini.parse("[Windows]\r\nVersion=1.8\r\nFile=setup/Installer.exe\r\n");
    ini.setGroup(QStringLiteral("Windows"));
    // Under this CRLF header the Windows group has no keys at all.
    QVERIFY(!ini.value(QStringLiteral("Version")).isValid());
    // The same text with an LF header reads both values, without their trailing carriage return.
    ini.parse("[Windows]\nVersion=1.8\r\nFile=setup/Installer.exe\r\n");
    QCOMPARE(ini.value(QStringLiteral("Version")).toString(), QStringLiteral("1.8"));
    QCOMPARE(ini.value(QStringLiteral("File")).toString(), QStringLiteral("setup/Installer.exe"));
    // Section names are case-sensitive and not trimmed.
    ini.parse("[windows]\nVersion=1\n[ Windows ]\nFile=x\n");
    QVERIFY(!ini.value(QStringLiteral("Version")).isValid());
    QVERIFY(!ini.value(QStringLiteral("File")).isValid());
    // Latin-1 text.
    ini.parse("[Windows]\nFile=Instal\xE9.exe\n");
    QCOMPARE(ini.value(QStringLiteral("File")).toString(), QStringLiteral("Instal\u00E9.exe"));
}

void tst_SoftwareUpdate::errorTextsCarryTheirCodes()
{
    QVERIFY(updateErrorText(UpdateErrorNone).isEmpty());
    QVERIFY(updateErrorText(static_cast<UpdateError>(7)).isEmpty());
    const QString connection = updateErrorText(UpdateErrorConnection);
    QVERIFY(connection.startsWith(QStringLiteral("Could not connect to the update server.\n")));
    // The connection text closes with a blank line and "Error Code:" followed by its code.
    QVERIFY(connection.endsWith(QStringLiteral("\n\nError Code: 0x30002")));
    // Internal and invalid information share one text and differ in their codes.
    const QString internal = updateErrorText(UpdateErrorInternal);
    const QString invalid = updateErrorText(UpdateErrorInvalidUpdateInfo);
    QVERIFY(internal.endsWith(QStringLiteral("0x30001")));
    QVERIFY(invalid.endsWith(QStringLiteral("0x30003")));
    // chopped(1) drops the last digit, the only place 0x30001 and 0x30003 differ, so the rest of
    // both texts must match character for character.
    QCOMPARE(internal.chopped(1), invalid.chopped(1));
    QVERIFY(updateErrorText(UpdateErrorNoUpdateAvailable).startsWith(QStringLiteral("Your software is up-to-date")));
    QVERIFY(updateErrorText(UpdateErrorDownload).endsWith(QStringLiteral("0x30005")));
    QVERIFY(updateErrorText(UpdateErrorFileIO).startsWith(QStringLiteral("Could not save the update file")));
}

void tst_SoftwareUpdate::safeFileNames()
{
    // Only the last path segment is kept.
    QCOMPARE(SoftwareUpdater::safeFileName(QUrl(QStringLiteral("http://h/culvertix/setup/Installer.exe"))),
             QStringLiteral("Installer.exe"));
    // The path is percent-decoded: the space stays, and "?" becomes "_".
    QCOMPARE(SoftwareUpdater::safeFileName(QUrl(QStringLiteral("http://h/culvertix/a%20b%3F.exe"))),
             QStringLiteral("a b_.exe"));
    // Decoded backslashes split the name too, so only the part after the last one is left.
    QCOMPARE(SoftwareUpdater::safeFileName(QUrl(QStringLiteral("http://h/culvertix/..%5C..%5Cevil.exe"))),
             QStringLiteral("evil.exe"));
    // Decoded slashes leave ".." as the last part, which yields no name at all; a trailing slash
    // and an encoded ".." do the same.
    QCOMPARE(SoftwareUpdater::safeFileName(QUrl(QStringLiteral("http://h/culvertix/x%2F..%2F.."))), QString());
    QCOMPARE(SoftwareUpdater::safeFileName(QUrl(QStringLiteral("http://h/culvertix/setup/"))), QString());
    QCOMPARE(SoftwareUpdater::safeFileName(QUrl(QStringLiteral("http://h/culvertix/%2E%2E"))), QString());
    // A decoded newline becomes "_", and the trailing dot and space are dropped.
    QCOMPARE(SoftwareUpdater::safeFileName(QUrl(QStringLiteral("http://h/culvertix/a%0Ab.exe. "))),
             QStringLiteral("a_b.exe"));
}

void tst_SoftwareUpdate::newerVersionDownloadsAndLaunches()
{
    // A file of the user's own under another name stays untouched.
    QFile own(m_downloads.filePath(QStringLiteral("notes.txt")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    reachAvailable(QByteArray());
    QCOMPARE(m_service->updateVersion(), QStringLiteral("1.8"));
    // Only version.conf has been fetched so far: the check does not request the installer.
    QCOMPARE(m_server.requestedPaths().last(), QStringLiteral("/version.conf"));

    // The spies start after the check, so they see only the download and the install.
    QSignalSpy stateSpy(m_service.get(), &UpdateService::updateStateChanged);
    QSignalSpy progress(m_service.get(), &UpdateService::updateDownloadProgress);
    QSignalSpy versionSpy(m_service.get(), &UpdateService::updateVersionChanged);
    QSignalSpy close(m_service.get(), &UpdateService::requestApplicationClose);
    QSignalSpy errorSpy(m_service.get(), &UpdateService::updateErrorOccurred);
    m_service->startUpdateDownload();
    // The state changes before startUpdateDownload returns, not on a later event.
    QCOMPARE(m_service->updateState(), UpdateService::DownloadInProgress);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::InstallReady, 20000);
    QCOMPARE(states(stateSpy), (QList<int>{UpdateService::DownloadInProgress, UpdateService::InstallReady}));
    QCOMPARE(m_server.requestedPaths().last(), QStringLiteral("/culvertix/setup/Installer.exe"));
    QVERIFY(!progress.isEmpty());
    // The last report counts all 300000 bytes of the installer.
    QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(m_installer.size()));
    // The installer is byte for byte what the server holds, and nothing else was left behind.
    const QString target = m_downloads.filePath(QStringLiteral("Installer.exe"));
    QCOMPARE(m_updater->installerFilePath(), target);
    QCOMPARE(readFile(target), m_installer);
    // Sorted names: the installer beside the user's file and nothing more, so no partial or
    // temporary file remains.
    QCOMPARE(folderEntries(m_downloads.path()), (QStringList{QStringLiteral("Installer.exe"), QStringLiteral("notes.txt")}));
    QCOMPARE(readFile(own.fileName()), QByteArray("mine"));
    // After the download the version text is gone, and the service said so.
    QVERIFY(m_service->updateVersion().isEmpty());
    QCOMPARE(versionSpy.count(), 1);

    // Installing opens the stored file as a local-file URL through the launcher, asks once for the
    // application to close and moves to InstallLaunching, with no error along the way.
    m_service->installUpdate();
    QCOMPARE(m_launcher.opened, QList<QUrl>{QUrl::fromLocalFile(target)});
    QCOMPARE(close.count(), 1);
    QCOMPARE(m_service->updateState(), UpdateService::InstallLaunching);
    QVERIFY(errorSpy.isEmpty());
}

void tst_SoftwareUpdate::sameOrOlderVersionIsUpToDate()
{
    // Equal, older, shorter and blank-padded offers all count as not newer than the built-in
    // 1.7.9; "1.7" is below it as a prefix. Each round gets fresh routes and a fresh service and
    // must end idle with one updateNotAvailable, no error and no version text; a failing round
    // prints its version.
    for (const QByteArray& version : {QByteArray("1.7.9"), QByteArray("1.7"), QByteArray("1.7.8.99"), QByteArray(" 1.7.9 ")}) {
        QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), UpdateServerPeer::textRoute(versionConf(version))}}));
        makeService();
        QSignalSpy notAvailable(m_service.get(), &UpdateService::updateNotAvailable);
        QSignalSpy errorSpy(m_service.get(), &UpdateService::updateErrorOccurred);
        checkUntilIdleOrAvailable();
        QCOMPARE(m_service->updateState(), UpdateService::Idle);
        QCOMPARE(notAvailable.count(), 1);
        QVERIFY2(errorSpy.isEmpty(), version.constData());
        QVERIFY(m_service->updateVersion().isEmpty());
    }
    // Compared with the build's number, never with the "v"-prefixed application version.
    QCOMPARE(m_updater->builtInVersion(), QVersionNumber(1, 7, 9));
}

void tst_SoftwareUpdate::failedChecksShowTheirErrorAndNeverClaimUpToDate_data()
{
    // Rows give the route for version.conf, whether nothing should listen at all, and the single
    // error the check must report.
    QTest::addColumn<QJsonObject>("route");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("error");
    // The route is unused here: the test points the updater at a closed port instead.
    QTest::newRow("refused port") << QJsonObject() << true << int(UpdateErrorConnection);
    QTest::newRow("404") << UpdateServerPeer::textRoute(versionConf("1.8"), QStringLiteral("404")) << false
                         << int(UpdateErrorConnection);
    QTest::newRow("500") << UpdateServerPeer::textRoute(versionConf("1.8"), QStringLiteral("500")) << false
                         << int(UpdateErrorConnection);
    QTest::newRow("204 without a body") << UpdateServerPeer::textRoute(versionConf("1.8"), QStringLiteral("204"))
                                        << false << int(UpdateErrorConnection);
    // "redirect" with no location: a redirect with nowhere to go.
    QTest::newRow("302 without a target") << UpdateServerPeer::textRoute(versionConf("1.8"), QStringLiteral("redirect"))
                                          << false << int(UpdateErrorConnection);
    QTest::newRow("cut body") << UpdateServerPeer::textRoute(versionConf("1.8"), QStringLiteral("cut")) << false
                              << int(UpdateErrorConnection);
    // The CRLF header is not recognised, as iniReaderRules shows, so the Windows group has no
    // Version or File.
    QTest::newRow("CRLF lines") << UpdateServerPeer::textRoute("[Windows]\r\nVersion=1.8\r\nFile=setup/Installer.exe\r\n")
                                << false << int(UpdateErrorInvalidUpdateInfo);
    QTest::newRow("letters") << UpdateServerPeer::textRoute(versionConf("abc")) << false
                             << int(UpdateErrorInvalidUpdateInfo);
    QTest::newRow("missing File") << UpdateServerPeer::textRoute("[Windows]\nVersion=1.8\n") << false
                                  << int(UpdateErrorInvalidUpdateInfo);
    // Version and File are given only outside [Windows], so the Windows group is empty.
    QTest::newRow("keys outside Windows") << UpdateServerPeer::textRoute("Version=1.8\nFile=a.exe\n[Linux]\nVersion=2\n")
                                          << false << int(UpdateErrorInvalidUpdateInfo);
    // "setup/.." resolves to no file name, by the rules safeFileNames shows.
    QTest::newRow("File naming no file") << UpdateServerPeer::textRoute(versionConf("1.8", "setup/..")) << false
                                         << int(UpdateErrorInvalidUpdateInfo);
    // An address of another scheme than http and https names no installer of the server's.
    QTest::newRow("File a local file") << UpdateServerPeer::textRoute(versionConf("9.9", "file:///etc/passwd")) << false
                                       << int(UpdateErrorInvalidUpdateInfo);
    // These rows offer 9.9, newer than the build, so the File address alone decides that the offer
    // is refused.
    QTest::newRow("File on FTP") << UpdateServerPeer::textRoute(versionConf("9.9", "ftp://127.0.0.1/Installer.exe")) << false
                                 << int(UpdateErrorInvalidUpdateInfo);
    QTest::newRow("File a data address") << UpdateServerPeer::textRoute(versionConf("9.9", "data:application/x-msdownload;base64,TVo="))
                                         << false << int(UpdateErrorInvalidUpdateInfo);
    QTest::newRow("File a resource") << UpdateServerPeer::textRoute(versionConf("9.9", "qrc:/Installer.exe")) << false
                                     << int(UpdateErrorInvalidUpdateInfo);
    // The no-answer row waits 30000 ms before answering, far past the 1000 ms head limit of
    // shortLimits.
    const QJsonObject conf = UpdateServerPeer::textRoute(versionConf("1.8"));
    // Bounded on the peer's side; the check gives up long before.
    QTest::newRow("no answer") << withOptions(conf, {{"delay_ms", 30000}, {"max_seconds", 30}}) << false
                               << int(UpdateErrorConnection);
    // 16 bytes every 100 ms is 160 bytes per second, below the 20000 of shortLimits; the 4000
    // padding newlines bring the body to about 4060 bytes, some 25 seconds at that pace, well past
    // the one-second window.
    QTest::newRow("trickle") << withOptions(UpdateServerPeer::textRoute(versionConf("1.8") + QByteArray(4000, '\n'),
                                                                        QStringLiteral("trickle")),
                                            {{"chunk", 16}, {"interval", 100}, {"max_seconds", 30}})
                             << false << int(UpdateErrorConnection);
    // Endless for all a client could hold: given up past the cap of an answer held in memory.
    QTest::newRow("endless") << withOptions(conf, {{"pad_bytes", double(4 * Tovrin::Shared::TransferWatchdog::MaxReplyBytes)}})
                             << false << int(UpdateErrorConnection);
}

void tst_SoftwareUpdate::failedChecksShowTheirErrorAndNeverClaimUpToDate()
{
    QFETCH(QJsonObject, route);
    QFETCH(bool, refused);
    QFETCH(int, error);
    QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), route},
                                {QStringLiteral("/current/version.conf"), UpdateServerPeer::textRoute(versionConf("1.8"))}}));
    makeService();
    // The short limits are set after makeService, before the check begins.
    m_updater->setTransferLimits(shortLimits());
    if (refused) {
        // A port that was just free: nothing listens there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        // Only the base URL changes; the server and its routes stay as set.
        m_updater->setBaseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    }
    QSignalSpy notAvailable(m_service.get(), &UpdateService::updateNotAvailable);
    QSignalSpy errorSpy(m_service.get(), &UpdateService::updateErrorOccurred);
    QSignalSpy stateSpy(m_service.get(), &UpdateService::updateStateChanged);
    checkUntilIdleOrAvailable();
    QCOMPARE(m_service->updateState(), UpdateService::Idle);
    // Exactly one error, of the row's kind, and no updateNotAvailable: a failed check is not
    // reported as up to date.
    QCOMPARE(errors(errorSpy), QList<int>{error});
    QCOMPARE(notAvailable.count(), 0);
    QCOMPARE(states(stateSpy), (QList<int>{UpdateService::CheckInProgress, UpdateService::Idle}));
    // A check stores nothing in the download folder.
    QVERIFY(folderEntries(m_downloads.path()).isEmpty());
}

void tst_SoftwareUpdate::failedDownloadsLeaveNoFile_data()
{
    QTest::addColumn<QJsonObject>("route");
    // Whether the answer is the installer (cut or slow) rather than a page in its place.
    QTest::addColumn<bool>("installer");
    // Wraps the installer file in a route with the given mode string and extra options; it reads
    // m_installerPath, which initTestCase sets.
    auto installer = [this](const QString& fault, const QJsonObject& options = {}) {
        return withOptions(UpdateServerPeer::fileRoute(m_installerPath, fault), options);
    };
    // These four answer with a status or a page in the installer's place, so no progress may be
    // reported.
    QTest::newRow("404") << installer(QStringLiteral("404")) << false;
    QTest::newRow("500") << installer(QStringLiteral("500")) << false;
    QTest::newRow("204 without a body") << installer(QStringLiteral("204")) << false;
    QTest::newRow("302 with an HTML body") << installer(QStringLiteral("redirect")) << false;
    QTest::newRow("cut body") << installer(QStringLiteral("cut")) << true;
    // Compressed whatever was asked for, and cut: the stored bytes must not pass for the file.
    QTest::newRow("cut compressed body") << installer(QStringLiteral("deflate-cut")) << true;
    // A zero-byte installer counts as a failed download.
    QTest::newRow("empty installer") << installer(QStringLiteral("empty")) << true;
    // No answer for 30000 ms, far beyond the one-second head limit the test sets.
    QTest::newRow("no answer") << installer(QString(), {{"delay_ms", 30000}, {"max_seconds", 30}}) << false;
    // One 100000-byte piece, then a 30000 ms pause: the transfer stops a third of the way into the
    // 300000 bytes, and the one-second stall limit ends it.
    QTest::newRow("stalled midway") << installer(QStringLiteral("trickle"), {{"chunk", 100000}, {"interval", 30000}, {"max_seconds", 30}})
                                    << true;
    QTest::newRow("trickle") << installer(QStringLiteral("trickle"), {{"chunk", 16}, {"interval", 100}, {"max_seconds", 30}}) << true;
    // The page sends 5 bytes but announces 1000; its target is not one of the two routes
    // reachAvailable sets.
    QTest::newRow("redirect page announcing more than it sends")
        << installer(QStringLiteral("redirect"), {{"location", "/store/Installer.exe"}, {"page", "12345"}, {"announce", 1000},
                                                  {"max_seconds", 30}})
        << false;
    // Compressed whatever was asked for and sent whole: not the file either.
    QTest::newRow("compressed body") << installer(QStringLiteral("gzip")) << true;
}

void tst_SoftwareUpdate::failedDownloadsLeaveNoFile()
{
    QFETCH(QJsonObject, route);
    QFETCH(bool, installer);
    // The user's own file of the installer's name survives every failure unchanged.
    const QString target = m_downloads.filePath(QStringLiteral("Installer.exe"));
    QFile own(target);
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("the user's own file");
    own.close();
    // The short limits are set after reachAvailable, so they govern only the download.
    reachAvailable(route);
    m_updater->setTransferLimits(shortLimits());
    QSignalSpy errorSpy(m_service.get(), &UpdateService::updateErrorOccurred);
    QSignalSpy stateSpy(m_service.get(), &UpdateService::updateStateChanged);
    QSignalSpy progress(m_updater.get(), &SoftwareUpdater::updateDownloadProgress);
    m_service->startUpdateDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::Idle, 20000);
    // One download error and two state changes, whatever went wrong.
    QCOMPARE(errors(errorSpy), QList<int>{UpdateErrorDownload});
    QCOMPARE(states(stateSpy), (QList<int>{UpdateService::DownloadInProgress, UpdateService::Idle}));
    QVERIFY(!m_updater->installerReady());
    // The user's file is the only entry and keeps its content: a failed download neither replaces
    // it nor leaves a partial copy beside it.
    QCOMPARE(folderEntries(m_downloads.path()), QStringList{QStringLiteral("Installer.exe")});
    QCOMPARE(readFile(target), QByteArray("the user's own file"));
    // The bytes of a page in the installer's place are no progress of the installer.
    if (!installer)
        QCOMPARE(progress.count(), 0);
    // The installer is always asked for as stored.
    QCOMPARE(m_server.acceptEncodings().last(), QStringLiteral("identity"));
}

// The head says the installer comes compressed: it is refused there, while the server still
// holds its body back, and none of it is fetched.
void tst_SoftwareUpdate::compressedInstallerIsRefusedAtItsHead()
{
    // The body is held back 60 seconds while the test allows 20, so ending idle in time shows the
    // refusal came from the headers alone.
    reachAvailable(withOptions(UpdateServerPeer::fileRoute(m_installerPath, QStringLiteral("gzip")),
                               {{"body_delay_ms", 60000}, {"max_seconds", 60}}));
    QSignalSpy errorSpy(m_service.get(), &UpdateService::updateErrorOccurred);
    m_service->startUpdateDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::Idle, 20000);
    QCOMPARE(errors(errorSpy), QList<int>{UpdateErrorDownload});
    QVERIFY(!m_updater->installerReady());
    // With no user file placed here, the folder must stay empty.
    QCOMPARE(folderEntries(m_downloads.path()), QStringList());
}

void tst_SoftwareUpdate::redirectIsFollowed_data()
{
    QTest::addColumn<QString>("how");
    // A single redirect for each request.
    QTest::newRow("moved") << QString();
    // The first request on each path is dropped unanswered. The network stack may send it again
    // (on a reused connection it does, on a new one not always): the repeat is answered by a
    // redirect page of another length than the target's body. Where it does not, the check or
    // the download fails, says so and returns to idle, and the next try is answered.
    QTest::newRow("request sent twice") << QStringLiteral("repeat");
    // Every request for the installer dropped: however often it is sent, no answer comes.
    QTest::newRow("installer never answered") << QStringLiteral("drop");
    // Relative locations resolve against each request: "hop1/x" from the installer path gives
    // hop1/x in its setup folder, and "../../../hop2" from there climbs three folders to /hop2,
    // which leads to the stored installer: three redirects for the download.
    QTest::newRow("over three hops") << QStringLiteral("hops");
    // A redirect is taken from its head: a page that announces more than it sends is not waited for.
    QTest::newRow("page cut short") << QStringLiteral("cut");
    // The check and then the download each take every hop they may.
    QTest::newRow("as many hops as allowed, twice") << QStringLiteral("most");
}

void tst_SoftwareUpdate::redirectIsFollowed()
{
    QFETCH(QString, how);
    // Builds a redirect route to location. In the repeat row the first request on the path is
    // dropped and the repeat gets a 700-character page; in the cut row the page is 5 bytes while
    // 1000 are announced, held open for up to 30 seconds.
    const auto redirect = [&](const QString& location) {
        QJsonObject route = UpdateServerPeer::textRoute(QByteArray(), QStringLiteral("redirect"));
        route.insert(QStringLiteral("location"), location);
        if (how == QLatin1String("repeat")) {
            QJsonObject repeat = route;
            repeat.insert(QStringLiteral("page"), QString(700, QLatin1Char('r')));
            route.insert(QStringLiteral("first"), QStringLiteral("drop"));
            route.insert(QStringLiteral("repeat"), repeat);
        }
        if (how == QLatin1String("cut")) {
            route.insert(QStringLiteral("page"), QStringLiteral("12345"));
            route.insert(QStringLiteral("announce"), 1000);
            route.insert(QStringLiteral("max_seconds"), 30);
        }
        return route;
    };
    // Default chains: version.conf redirects by absolute URL to an offer of 2.0, and the installer
    // path redirects by absolute path to the stored installer.
    QJsonObject routes{
        {QStringLiteral("/version.conf"), redirect(m_server.baseUrl() + QStringLiteral("/current/version.conf"))},
        {QStringLiteral("/current/version.conf"), UpdateServerPeer::textRoute(versionConf("2.0"))},
        {QStringLiteral("/culvertix/setup/Installer.exe"), redirect(QStringLiteral("/store/Installer.exe"))},
        {QStringLiteral("/store/Installer.exe"), UpdateServerPeer::fileRoute(m_installerPath)}};
    if (how == QLatin1String("hops")) {
        routes.insert(QStringLiteral("/culvertix/setup/Installer.exe"), redirect(QStringLiteral("hop1/x")));
        routes.insert(QStringLiteral("/culvertix/setup/hop1/x"), redirect(QStringLiteral("../../../hop2")));
        routes.insert(QStringLiteral("/hop2"), redirect(QStringLiteral("/store/Installer.exe")));
    }
    // For "most" both chains take MaxRedirects redirects. With 3, say, the check goes from
    // /version.conf to /c/1, /c/2 and then /current/version.conf, and the download likewise
    // through /d/1 and /d/2.
    for (int i = 0; how == QLatin1String("most") && i < SoftwareUpdater::MaxRedirects; ++i) {
        const bool last = i + 1 == SoftwareUpdater::MaxRedirects;
        routes.insert(i ? QStringLiteral("/c/%1").arg(i) : QStringLiteral("/version.conf"),
                      redirect(last ? QStringLiteral("/current/version.conf") : QStringLiteral("/c/%1").arg(i + 1)));
        routes.insert(i ? QStringLiteral("/d/%1").arg(i) : QStringLiteral("/culvertix/setup/Installer.exe"),
                      redirect(last ? QStringLiteral("/store/Installer.exe") : QStringLiteral("/d/%1").arg(i + 1)));
    }
    const QString conf = QStringLiteral("/version.conf");
    const QString installer = QStringLiteral("/culvertix/setup/Installer.exe");
    if (how == QLatin1String("drop"))
        routes.insert(installer, UpdateServerPeer::textRoute(QByteArray(), QStringLiteral("drop")));
    QVERIFY(m_server.setRoutes(routes));
    // The requests of this row only.
    const int earlier = m_server.requestedPaths().size();
    // Counts requests for a path made after this row's routes were set.
    const auto asked = [&](const QString& path) { return m_server.requestedPaths().mid(earlier).count(path); };
    makeService();
    QSignalSpy progress(m_updater.get(), &SoftwareUpdater::updateDownloadProgress);
    QSignalSpy errorSpy(m_updater.get(), &SoftwareUpdater::updateErrorOccurred);
    checkUntilIdleOrAvailable();
    // A resend is up to the network stack: when the dropped check was not sent again, it must have
    // failed with one connection error after exactly one request, and a second check, answered by
    // the repeat route, is run.
    if (how == QLatin1String("repeat") && m_service->updateState() == UpdateService::Idle) {
        qInfo("the dropped check was not sent again");
        QCOMPARE(asked(conf), 1);
        QCOMPARE(errors(errorSpy), QList<int>{UpdateErrorConnection});
        errorSpy.clear();
        checkUntilIdleOrAvailable();
    }
    QCOMPARE(errors(errorSpy), QList<int>());
    QCOMPARE(m_service->updateState(), UpdateService::UpdateAvailable);
    QCOMPARE(m_service->updateVersion(), QStringLiteral("2.0"));
    m_service->startUpdateDownload();
    // Waits for either end, since the repeat and drop rows may fail the download.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->updateState() == UpdateService::InstallReady
                                 || m_service->updateState() == UpdateService::Idle, 20000);
    if ((how == QLatin1String("repeat") || how == QLatin1String("drop")) && m_service->updateState() == UpdateService::Idle) {
        // Failed, said so, and left nothing behind.
        QCOMPARE(errors(errorSpy), QList<int>{UpdateErrorDownload});
        QVERIFY(!m_updater->installerReady());
        QVERIFY(folderEntries(m_downloads.path()).isEmpty());
        QVERIFY(progress.isEmpty());
        // The drop row ends here: however often the installer was asked for, nothing could
        // complete.
        if (how == QLatin1String("drop")) {
            QVERIFY(asked(installer) >= 1);
            return;
        }
        qInfo("the dropped download was not sent again");
        // One request, failed; the retry below gets the repeat answer.
        QCOMPARE(asked(installer), 1);
        errorSpy.clear();
        checkUntilIdleOrAvailable();
        QCOMPARE(m_service->updateState(), UpdateService::UpdateAvailable);
        m_service->startUpdateDownload();
    }
    // Only rows whose download can complete reach this point.
    QVERIFY(how != QLatin1String("drop"));
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::InstallReady, 20000);
    // Two installer requests in either path: the dropped one plus its resend, or the failed try
    // plus the retry.
    if (how == QLatin1String("repeat"))
        QCOMPARE(asked(installer), 2);
    QCOMPARE(errors(errorSpy), QList<int>());
    QCOMPARE(readFile(m_downloads.filePath(QStringLiteral("Installer.exe"))), m_installer);
    QCOMPARE(folderEntries(m_downloads.path()), QStringList{QStringLiteral("Installer.exe")});
    // Only the installer's own bytes were progress, never a redirect page's.
    QVERIFY(!progress.isEmpty());
    // Every report's total is the installer's 300000 bytes, never the 700- or 5-byte size of a
    // redirect page.
    for (const QList<QVariant>& report : qAsConst(progress))
        QCOMPARE(report.at(1).toLongLong(), qlonglong(m_installer.size()));
}

void tst_SoftwareUpdate::redirectsThatAreRefused()
{
    // A loop of redirects ends as a failed check, and a download redirected in a loop leaves no file.
    QJsonObject loop = UpdateServerPeer::textRoute(QByteArray(), QStringLiteral("redirect"));
    // /version.conf and /again both redirect to /again, so the check loops until its redirect
    // limit.
    loop.insert(QStringLiteral("location"), QStringLiteral("/again"));
    QJsonObject installerLoop = loop;
    // The installer route redirects to itself.
    installerLoop.insert(QStringLiteral("location"), QStringLiteral("/culvertix/setup/Installer.exe"));
    QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), loop}, {QStringLiteral("/again"), loop}}));
    makeService();
    QSignalSpy errorSpy(m_updater.get(), &SoftwareUpdater::updateErrorOccurred);
    checkUntilIdleOrAvailable();
    QCOMPARE(errors(errorSpy), QList<int>{UpdateErrorConnection});
    // The first hop leads from /version.conf to the loop: every hop allowed is taken, one more is not.
    QCOMPARE(m_server.requestedPaths().count(QStringLiteral("/again")), SoftwareUpdater::MaxRedirects);

    // A valid offer now, with the looping installer; the same service checks again.
    QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), UpdateServerPeer::textRoute(versionConf("1.8"))},
                                {QStringLiteral("/culvertix/setup/Installer.exe"), installerLoop}}));
    errorSpy.clear();
    checkUntilIdleOrAvailable();
    QCOMPARE(m_service->updateState(), UpdateService::UpdateAvailable);
    QSignalSpy serviceErrors(m_service.get(), &UpdateService::updateErrorOccurred);
    m_service->startUpdateDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::Idle, 20000);
    QCOMPARE(errors(serviceErrors), QList<int>{UpdateErrorDownload});
    QVERIFY(folderEntries(m_downloads.path()).isEmpty());

    // From HTTPS down to plain HTTP is never followed; nothing is asked of the plain address.
    QCOMPARE(SoftwareUpdater::redirectAllowed(QUrl(QStringLiteral("https://a.example/v")),
                                              QUrl(QStringLiteral("http://a.example/v"))), false);
    // Moving up from HTTP to HTTPS is followed, even to another host.
    QCOMPARE(SoftwareUpdater::redirectAllowed(QUrl(QStringLiteral("http://a.example/v")),
                                              QUrl(QStringLiteral("https://b.example/v"))), true);
    // A redirect to FTP is refused.
    QCOMPARE(SoftwareUpdater::redirectAllowed(QUrl(QStringLiteral("https://a.example/v")),
                                              QUrl(QStringLiteral("ftp://a.example/v"))), false);
}

void tst_SoftwareUpdate::downloadWithoutLengthCompletes()
{
    // The installer is served without a length, so progress reports may carry unknown totals.
    reachAvailable("no-length");
    CUpdateScreenController controller;
    controller.setUpdateService(m_service.get());
    QSignalSpy progress(m_service.get(), &UpdateService::updateDownloadProgress);
    QList<int> shown;
    // Records each percentage the controller shows as it changes.
    connect(&controller, &CUpdateScreenController::updateProgressChanged, this,
            [&] { shown.append(controller.updateProgress()); });
    m_service->startUpdateDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::InstallReady, 20000);
    QCOMPARE(readFile(m_downloads.filePath(QStringLiteral("Installer.exe"))), m_installer);
    // Whatever totals arrive (unknown ones included), the bar stays within its range.
    QVERIFY(!progress.isEmpty());
    for (int value : qAsConst(shown))
        QVERIFY(value >= 0 && value <= 100);
    // At most one change of the shown value: a report with an unknown total leaves the percentage
    // where it is, as controllerProgressAndMessages shows.
    QVERIFY(shown.size() <= 1);
}

void tst_SoftwareUpdate::cancelsReturnToIdleAndLeaveTheFolderAsBefore()
{
    // A check cancelled while the server trickles.
    QJsonObject slowConf = UpdateServerPeer::textRoute(versionConf("1.8") + QByteArray(4000, '\n'), QStringLiteral("trickle"));
    // 16 bytes every 20 ms is 800 bytes per second: the body of about 4060 bytes takes some five
    // seconds, so the cancel lands while it is still coming.
    slowConf.insert(QStringLiteral("chunk"), 16);
    slowConf.insert(QStringLiteral("interval"), 20);
    QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), slowConf}}));
    makeService();
    QSignalSpy stateSpy(m_service.get(), &UpdateService::updateStateChanged);
    QSignalSpy notAvailable(m_service.get(), &UpdateService::updateNotAvailable);
    QSignalSpy errorSpy(m_service.get(), &UpdateService::updateErrorOccurred);
    QSignalSpy checkDone(m_updater.get(), &SoftwareUpdater::updateCheckDone);
    m_service->startUpdateCheck();
    // Waits until the server has the request, so the cancel hits a check in flight.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestedPaths().size() > 0
                                 && m_server.requestedPaths().last() == QLatin1String("/version.conf"), 10000);
    m_service->cancelUpdateCheck();
    // Cancelling ends the check with updateCheckDone before cancelUpdateCheck returns, yet reports
    // neither an error nor that no update exists.
    QCOMPARE(checkDone.count(), 1);
    QCOMPARE(m_service->updateState(), UpdateService::Idle);
    QCOMPARE(states(stateSpy), (QList<int>{UpdateService::CheckInProgress, UpdateService::Idle}));
    QVERIFY(notAvailable.isEmpty());
    QVERIFY(errorSpy.isEmpty());

    // A download cancelled half-way.
    QFile own(m_downloads.filePath(QStringLiteral("mine.txt")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    QJsonObject slowInstaller = UpdateServerPeer::fileRoute(m_installerPath, QStringLiteral("trickle"));
    // 4096 bytes every 20 ms: about 74 pieces and 1.5 seconds for the 300000 bytes.
    slowInstaller.insert(QStringLiteral("chunk"), 4096);
    slowInstaller.insert(QStringLiteral("interval"), 20);
    QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), UpdateServerPeer::textRoute(versionConf("1.8"))},
                                {QStringLiteral("/culvertix/setup/Installer.exe"), slowInstaller}}));
    // The same service checks again, now against an offer of 1.8.
    checkUntilIdleOrAvailable();
    QCOMPARE(m_service->updateState(), UpdateService::UpdateAvailable);
    QSignalSpy progress(m_service.get(), &UpdateService::updateDownloadProgress);
    m_service->startUpdateDownload();
    // The cancel comes only after some installer bytes have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() > 0, 20000);
    // Cleared so the spy keeps only what the cancel and the later steps emit.
    stateSpy.clear();
    m_service->cancelUpdateDownload();
    QCOMPARE(m_service->updateState(), UpdateService::Idle);
    QCOMPARE(states(stateSpy), QList<int>{UpdateService::Idle});
    QVERIFY(errorSpy.isEmpty());
    // The partial download is gone and the user's file stays.
    QCOMPARE(folderEntries(m_downloads.path()), QStringList{QStringLiteral("mine.txt")});
    // Late replies of the aborted requests change nothing: a whole new check, from its request
    // to its answer, is all that moves the service meanwhile.
    progress.clear();
    checkUntilIdleOrAvailable();
    // The Idle of the cancel, then just the new check's two states.
    QCOMPARE(states(stateSpy), (QList<int>{UpdateService::Idle, UpdateService::CheckInProgress,
                                           UpdateService::UpdateAvailable}));
    QVERIFY(progress.isEmpty());
    QVERIFY(notAvailable.isEmpty());
    QVERIFY(errorSpy.isEmpty());
    QCOMPARE(folderEntries(m_downloads.path()), QStringList{QStringLiteral("mine.txt")});
}

// The sync before the installer takes its name waits on the disk, which on a memory card takes
// seconds: the window goes on meanwhile, and a cancel then still leaves the folder as it was.
void tst_SoftwareUpdate::theInstallerWaitsOnTheDiskOffTheGuiThread()
{
    // Blocks the sync observer until released, for at most 20 seconds.
    QSemaphore held;
    // Counts file syncs reached; the first download's sync is held, the second's is not.
    QAtomicInt reached;
    // Counts syncs run on the test's own thread, which must stay zero.
    QAtomicInt onGuiThread;
    // While 1, each file sync waits on held.
    QAtomicInt hold(1);
    QAtomicInt foldersSyncedAfterTheRename;
    const QString target = m_downloads.filePath(QStringLiteral("Installer.exe"));
    // Called for each sync with its path: a directory is counted only when it is the target's
    // folder and the target already holds the installer, while a file is counted and, while hold
    // is set, held.
    FileReplacement::setSyncObserver([&](const QString& synced) {
        if (QThread::currentThread() == thread())
            onGuiThread.ref();
        if (QFileInfo(synced).isDir()) {
            // Only a rename made durable keeps the installer's name through a power cut.
            if (QDir(synced) == QFileInfo(target).dir() && readFile(target) == m_installer)
                foldersSyncedAfterTheRename.ref();
            return;
        }
        reached.ref();
        if (hold.loadAcquire())
            held.tryAcquire(1, 20000);
    });
    // Removes the observer on every way out, failed checks included, so later tests are not held.
    const auto stopWatching = qScopeGuard([] { FileReplacement::setSyncObserver(nullptr); });
    QFile own(target);
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("the user's own file");
    own.close();
    reachAvailable(QByteArray());
    QSignalSpy errorSpy(m_service.get(), &UpdateService::updateErrorOccurred);
    m_service->startUpdateDownload();
    // This thread turns its events while the whole installer waits in its sync.
    QTRY_COMPARE_WITH_TIMEOUT(reached.loadAcquire(), 1, 20000);
    // The download is still in progress while its sync waits, and the user's file is untouched.
    QCOMPARE(m_service->updateState(), UpdateService::DownloadInProgress);
    QCOMPARE(readFile(target), QByteArray("the user's own file"));
    // Cancelled while the sync is held; releasing it afterwards must not let the installer take
    // the user's file's name.
    m_service->cancelUpdateDownload();
    QCOMPARE(m_service->updateState(), UpdateService::Idle);
    held.release();
    // Waits until the folder is back to the user's file alone.
    QTRY_COMPARE_WITH_TIMEOUT(folderEntries(m_downloads.path()), QStringList{QStringLiteral("Installer.exe")}, 20000);
    QCOMPARE(readFile(target), QByteArray("the user's own file"));
    QVERIFY(!m_updater->installerReady());

    // A copy that a killed download left behind goes with the next download, which then stores
    // the installer.
    QVERIFY(!KilledWriter::leftCopy(m_downloads.filePath(QStringLiteral("Installer.exe")), "cut short").isEmpty());
    // The second download passes its sync without waiting.
    hold.storeRelease(0);
    reachAvailable(QByteArray());
    m_service->startUpdateDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::InstallReady, 20000);
    QCOMPARE(readFile(target), m_installer);
    QCOMPARE(folderEntries(m_downloads.path()), QStringList{QStringLiteral("Installer.exe")});
    // One file sync per download, one folder sync after the rename, and none on the test's thread.
    QCOMPARE(reached.loadAcquire(), 2);
    QCOMPARE(foldersSyncedAfterTheRename.loadAcquire(), 1);
    QCOMPARE(onGuiThread.loadAcquire(), 0);
    QVERIFY(errorSpy.isEmpty());
}

void tst_SoftwareUpdate::shortWriteIsAFileError()
{
    // The installer comes in 65536-byte pieces 40 ms apart, about five pieces for 300000 bytes, so
    // the data arrives in several parts and ShortWritingUpdater halves the later ones.
    QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), UpdateServerPeer::textRoute(versionConf("1.8"))},
                                {QStringLiteral("/culvertix/setup/Installer.exe"),
                                 [this] {
                                     QJsonObject route = UpdateServerPeer::fileRoute(m_installerPath, QStringLiteral("trickle"));
                                     route.insert(QStringLiteral("chunk"), 65536);
                                     route.insert(QStringLiteral("interval"), 40);
                                     return route;
                                 }()}}));
    makeService(new ShortWritingUpdater());
    checkUntilIdleOrAvailable();
    QSignalSpy errorSpy(m_service.get(), &UpdateService::updateErrorOccurred);
    m_service->startUpdateDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::Idle, 20000);
    // One failure, one message: the file error, not a second download error on top.
    QCOMPARE(errors(errorSpy), QList<int>{UpdateErrorFileIO});
    // Nothing of the short-written file remains.
    QVERIFY(folderEntries(m_downloads.path()).isEmpty());

    // A Downloads folder that cannot be made is a file error as well.
    reachAvailable(QByteArray());
    // A plain file named blocked, so blocked/Downloads cannot be created beneath it.
    const QString blocked = m_downloads.filePath(QStringLiteral("blocked"));
    QFile blocker(blocked);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_updater->setDownloadFolder(blocked + QStringLiteral("/Downloads"));
    QSignalSpy errors2(m_service.get(), &UpdateService::updateErrorOccurred);
    m_service->startUpdateDownload();
    // The failure comes at once: the state is Idle as startUpdateDownload returns.
    QCOMPARE(m_service->updateState(), UpdateService::Idle);
    QCOMPARE(errors(errors2), QList<int>{UpdateErrorFileIO});

    // A missing Downloads folder is made.
    const QString fresh = m_downloads.filePath(QStringLiteral("fresh/Downloads"));
    // A fresh updater from reachAvailable, told to store two levels below a folder that does not
    // exist yet.
    reachAvailable(QByteArray());
    m_updater->setDownloadFolder(fresh);
    m_service->startUpdateDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::InstallReady, 20000);
    QCOMPARE(readFile(fresh + QStringLiteral("/Installer.exe")), m_installer);
}

void tst_SoftwareUpdate::downloadWithoutInstallerNameReturnsToIdle()
{
    // Asked to download with no check behind it, the updater reports that no update is available
    // and stays idle.
    makeService();
    QSignalSpy errorSpy(m_updater.get(), &SoftwareUpdater::updateErrorOccurred);
    m_updater->downloadUpdate();
    QCOMPARE(errors(errorSpy), QList<int>{UpdateErrorNoUpdateAvailable});
    QCOMPARE(m_updater->state(), int(SoftwareUpdater::StateIdle));

    // Reaching the download through the service with a name the updater has since lost.
    reachAvailable(QByteArray());
    m_updater->checkForUpdate(); // the updater on its own: the name is cleared at the start
    m_updater->cancelUpdateCheck();
    QSignalSpy serviceErrors(m_service.get(), &UpdateService::updateErrorOccurred);
    // The service still holds UpdateAvailable, yet the download fails at once with
    // NoUpdateAvailable and the service returns to Idle.
    m_service->startUpdateDownload();
    QCOMPARE(errors(serviceErrors), QList<int>{UpdateErrorNoUpdateAvailable});
    QCOMPARE(m_service->updateState(), UpdateService::Idle);
}

void tst_SoftwareUpdate::launchFailuresAreReported()
{
    reachAvailable(QByteArray());
    CUpdateScreenController controller;
    controller.setUpdateService(m_service.get());
    QSignalSpy messages(&controller, &CUpdateScreenController::updateErrorOccurred);
    QSignalSpy close(m_service.get(), &UpdateService::requestApplicationClose);
    m_service->startUpdateDownload();
    QTRY_COMPARE_WITH_TIMEOUT(m_service->updateState(), UpdateService::InstallReady, 20000);

    // The desktop refuses: a message, and the user may try again.
    m_launcher.accept = false;
    // A refused launch keeps InstallReady, shows one message ending in 0x30003 and asks nothing to
    // close.
    m_service->installUpdate();
    QCOMPARE(m_service->updateState(), UpdateService::InstallReady);
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.last().first().toString().endsWith(QStringLiteral("0x30003")));
    QVERIFY(close.isEmpty());

    // The installer vanished: a file error, and the service leaves InstallLaunching.
    QVERIFY(QFile::remove(m_updater->installerFilePath()));
    // With the file removed, installing fails before reaching the launcher: opened still holds
    // only the refused attempt, and the message ends in 0x30006.
    m_launcher.accept = true;
    m_service->installUpdate();
    QCOMPARE(m_service->updateState(), UpdateService::Idle);
    QCOMPARE(messages.count(), 2);
    QVERIFY(messages.last().first().toString().endsWith(QStringLiteral("0x30006")));
    QCOMPARE(m_launcher.opened.size(), 1);
    QVERIFY(close.isEmpty());
}

void tst_SoftwareUpdate::newCheckClearsTheOldVersion()
{
    reachAvailable(QByteArray());
    QCOMPARE(m_service->updateVersion(), QStringLiteral("1.8"));
    // Back to Idle through a cancelled download, then the server is up to date again.
    m_service->startUpdateDownload();
    m_service->cancelUpdateDownload();
    QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), UpdateServerPeer::textRoute(versionConf("1.7.9"))}}));
    QSignalSpy versionSpy(m_service.get(), &UpdateService::updateVersionChanged);
    QSignalSpy notAvailable(m_service.get(), &UpdateService::updateNotAvailable);
    // The new check finds 1.7.9, which is not newer: the version text is cleared with one change
    // signal.
    checkUntilIdleOrAvailable();
    QCOMPARE(versionSpy.count(), 1);
    QVERIFY(m_service->updateVersion().isEmpty());
    QCOMPARE(m_service->updateState(), UpdateService::Idle);
    QCOMPARE(notAvailable.count(), 1);
}

void tst_SoftwareUpdate::controllerProgressAndMessages()
{
    makeService();
    CUpdateScreenController controller;
    // Attaching the service emits updateServiceChanged once.
    QSignalSpy serviceChanged(&controller, &CUpdateScreenController::updateServiceChanged);
    controller.setUpdateService(m_service.get());
    QCOMPARE(serviceChanged.count(), 1);
    QSignalSpy progressSpy(&controller, &CUpdateScreenController::updateProgressChanged);
    // The percentage is the first value over the second, truncated: 50 of 200 gives 25.
    controller.onUpdateDownloadProgress(50, 200);
    QCOMPARE(controller.updateProgress(), 25);
    controller.onUpdateDownloadProgress(51, 200); // 25.5 truncates to the same value
    QCOMPARE(progressSpy.count(), 1);
    // Totals of -1 and 0 are ignored, so the percentage stays 25.
    controller.onUpdateDownloadProgress(10, -1);
    controller.onUpdateDownloadProgress(10, 0);
    QCOMPARE(controller.updateProgress(), 25);
    // 199 of 200 is 99.5, which truncates to 99.
    controller.onUpdateDownloadProgress(199, 200);
    QCOMPARE(controller.updateProgress(), 99);

    QSignalSpy messages(&controller, &CUpdateScreenController::updateErrorOccurred);
    // A service error, emitted directly, resets the bar to 0 and is passed on as text; a download
    // error's text starts with "Error during download".
    emit m_service->updateErrorOccurred(UpdateErrorDownload);
    QCOMPARE(controller.updateProgress(), 0);
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.first().first().toString().startsWith(QStringLiteral("Error during download")));

    QSignalSpy stateSpy(&controller, &CUpdateScreenController::updateStateChanged);
    QSignalSpy notAvailable(&controller, &CUpdateScreenController::updateNotAvailable);
    QVERIFY(m_server.setRoutes({{QStringLiteral("/version.conf"), UpdateServerPeer::textRoute(versionConf("1.7.9"))}}));
    // The controller starts a check through the service and reports it in its own state values:
    // CheckInProgress at once, Idle after the 1.7.9 offer, two changes in all.
    controller.startUpdateCheck();
    QCOMPARE(controller.updateState(), CUpdateScreenController::UpdateStateCheckInProgress);
    QVERIFY(notAvailable.wait(20000));
    QCOMPARE(controller.updateState(), CUpdateScreenController::UpdateStateIdle);
    QCOMPARE(stateSpy.count(), 2);
}

// Runs the tests on a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_SoftwareUpdate)
#include "tst_SoftwareUpdate.moc"
