// Single media files of a web project downloaded into the current project, against the
// web-service simulator, with hostile media links ("../", absolute names, a missing name) and a
// link in the file's place that leads out of the project.
#include "mediaimport/CWebMediaDownloadHandler.h"

#include "application/CAppRuntimeData.h"
#include "surveyprojects/CSurveyProject.h"

#include "ApplicationUrls.h"
#include "TovrinWebApi.h"
#include "TovrinWebLibrary.h"
#include "libraries/web/WebTestSupport.h"

#include "MediaTree.h"
#include "support/LogText.h"
#include "support/TestVolume.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

using namespace Tovrin::Web;
using namespace WebTestSupport;

namespace {

// Upper limit, in milliseconds, for every wait on the simulator or on a signal.
constexpr int WaitMs = 20000;
// The project that init adds to the scenario; stored() files media under this id and every
// downloadFile call except one uses it.
const QUuid ProjectId(QStringLiteral("6f1c2e0a-3b4d-4c5e-8f90-a1b2c3d4e5f6"));

// Builds one media record of the scenario. A null type or name omits the key, which is how the
// record without a name is made. requestName is the name the tests pass to downloadFile when it
// differs from name.
QJsonObject media(const QString& type, const QString& name, const QString& requestName = QString())
{
    QJsonObject item;
    // isNull rather than isEmpty, so an empty string would still be written as a key.
    if (!type.isNull())
        item.insert(QStringLiteral("type"), type);
    if (!name.isNull())
        item.insert(QStringLiteral("name"), name);
    // Here both a null and an empty string leave the key out.
    if (!requestName.isEmpty())
        item.insert(QStringLiteral("requestName"), requestName);
    return item;
}

// A photo whose address is the one given, not the storage's.
QJsonObject linkTo(const QString& name, const QString& url)
{
    QJsonObject item = media(QStringLiteral("Photos"), name);
    item.insert(QStringLiteral("url"), url);
    return item;
}

} // namespace

// Each test function runs against the web-service simulator, with a logged-in client and a project
// folder "projects/Culvert/" inside a temporary folder.
class tst_CWebMediaDownloadHandler : public QObject
{
    Q_OBJECT

private:
    // A new folder for each test, holding the project, the canary files and the log.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by all rows of one data-driven function and replaced when the function changes;
    // cleanupTestCase stops the last one.
    std::unique_ptr<WebServiceSimulator> m_sim;
    // The test function that the current simulator was started for; init compares it to decide
    // whether to reuse the simulator.
    QByteArray m_simFunction;
    std::unique_ptr<TovrinWebApi> m_api;
    std::unique_ptr<CAppRuntimeData> m_runtime;
    // Ends with a slash, so projectFiles can cut it off as a prefix and keep only relative names.
    QString m_projectPath;

    // Where the simulator keeps a media file of the project; "../canary.jpg" therefore lands next
    // to the project's object folder, outside it.
    QString stored(const QString& relative) const
    {
        return m_sim->storageDir() + QStringLiteral("/storage/objects/") + ProjectId.toString(QUuid::WithoutBraces)
            + QLatin1Char('/') + relative;
    }

    // Lists every file under the project, hidden ones included, relative to the project folder and
    // sorted, so the result can be compared with a fixed list.
    QStringList projectFiles() const
    {
        QStringList files;
        QDirIterator it(m_projectPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(m_projectPath.size()));
        files.sort();
        return files;
    }

private slots:
    void initTestCase() { TovrinWebLibrary::initialize(); }
    void cleanupTestCase() { m_sim.reset(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The default scenario gets one more project. Its media are two genuine files plus records
        // whose type or name leaves the folder, an absolute name, a record without a name, and
        // photos whose address uses the file, ftp, data or qrc scheme.
        QJsonObject scenario = defaultScenario();
        QJsonArray projects = scenario.value(QStringLiteral("projects")).toArray();
        projects.append(QJsonObject{
            {QStringLiteral("projectName"), QStringLiteral("Culvert")},
            {QStringLiteral("projectId"), ProjectId.toString(QUuid::WithoutBraces)},
            {QStringLiteral("webProjectId"), QStringLiteral("w-culvert")},
            {QStringLiteral("projectFolderName"), QStringLiteral("Culvert")},
            {QStringLiteral("projectImportDate"), QStringLiteral("2026-01-02T03:04:05Z")},
            {QStringLiteral("media"),
             QJsonArray{media("Photos", "IMG_0001.JPG"), media("Videos", "B.mp4"),
                        media("../..", "canary.jpg", "up.jpg"), media("Photos", "/tmp/abs.jpg", "abs.jpg"),
                        media("Photos", "../../canary.jpg", "dots.jpg"), media("Photos", QString(), "missing.jpg"),
                        media("Photos/../../..", "x.jpg", "folder.jpg"), linkTo("file.jpg", QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("canary.jpg"))).toString()),
                        linkTo("ftp.jpg", QStringLiteral("ftp://127.0.0.1/canary.jpg")),
                        linkTo("data.jpg", QStringLiteral("data:image/jpeg;base64,Y2FuYXJ5")),
                        linkTo("qrc.jpg", QStringLiteral("qrc:/qml/main.qml"))}}});
        scenario.insert(QStringLiteral("projects"), projects);
        // The rows of a function share its simulator; each row sets the faults it needs.
        if (m_sim && m_simFunction == QTest::currentTestFunction()) {
            QVERIFY(m_sim->setFaults(QJsonArray()));
        } else {
            m_sim = std::make_unique<WebServiceSimulator>();
            m_simFunction = QTest::currentTestFunction();
            QVERIFY(m_sim->start(scenario));
        }
        // The web client sends its requests to the simulator of this test.
        Tovrin::Shared::ApplicationUrls::setRootUrl(m_sim->rootUrl());
        // The files are 300000 and 2000000 bytes, large enough to be cut midway by the faults of
        // 1000 and 20000 bytes used below.
        QVERIFY(MediaTree::writeBytes(stored("Photos/IMG_0001.JPG"), MediaTree::noise(300000, 1)));
        QVERIFY(MediaTree::writeBytes(stored("Videos/B.mp4"), MediaTree::noise(2000000, 2)));
        // A file served from outside the project's object folder, which a request climbing up with
        // ".." could reach.
        QVERIFY(MediaTree::writeBytes(stored("../canary.jpg"), "served"));

        m_api = std::make_unique<TovrinWebApi>();
        QSignalSpy login(m_api.get(), &TovrinWebApi::loginResult);
        m_api->login(QStringLiteral("alice"), QString::fromLatin1(alicePassword()));
        // Downloads need a session, so the login has to succeed first; its second signal argument
        // carries the result.
        QVERIFY(login.wait(WaitMs));
        QCOMPARE(login.first().at(1).value<TovrinWebApi::LoginResult>(), TovrinWebApi::LoginResultSuccess);

        // Only Photos is created here, so a Videos folder appears only if a download makes it.
        m_projectPath = m_dir->filePath(QStringLiteral("projects/Culvert/"));
        QVERIFY(QDir().mkpath(m_projectPath + QStringLiteral("Photos")));
        m_runtime = std::make_unique<CAppRuntimeData>();
        m_runtime->setCurrentProject(std::make_shared<CSurveyProject>(QStringLiteral("Culvert"), QStringLiteral("en_US"),
                                                                      ProjectTypes::DistanceUnitMetric),
                                     m_projectPath);
    }

    // The client and the runtime data are destroyed before the temporary folder they point into.
    void cleanup()
    {
        m_api.reset();
        m_runtime.reset();
        m_dir.reset();
    }

    // Covers a full download and then the handler's state after a cancel, after a late link, after
    // a stray error and after reports about another download id.
    void downloadsIntoTheProjectAndKeepsFinishedFiles()
    {
        CWebMediaDownloadHandler handler(m_api.get(), m_runtime.get());
        QSignalSpy finished(&handler, &CWebMediaDownloadHandler::downloadFinished);
        QSignalSpy progress(&handler, &CWebMediaDownloadHandler::overallProgressChanged);
        QSignalSpy names(&handler, &CWebMediaDownloadHandler::fileNameChanged);
        QSignalSpy errors(&handler, &CWebMediaDownloadHandler::errorOccurred);
        handler.downloadFile(ProjectId, QStringLiteral("IMG_0001.JPG"));
        // The download counts as in progress as soon as downloadFile returns, before any event has
        // been processed.
        QVERIFY(handler.downloadInProgress());
        QVERIFY(finished.wait(WaitMs));
        QVERIFY(errors.isEmpty());
        QVERIFY(!handler.downloadInProgress());
        QCOMPARE(handler.fileName(), QStringLiteral("IMG_0001.JPG"));
        // One name change, from empty to the requested name.
        QCOMPARE(names.size(), 1);
        QVERIFY(!progress.isEmpty());
        // With a single file, the overall progress ends equal to the file's progress.
        QCOMPARE(handler.overallProgress(), handler.fileProgress());
        const QString a = m_projectPath + QStringLiteral("Photos/IMG_0001.JPG");
        QVERIFY(MediaTree::sameContent(stored("Photos/IMG_0001.JPG"), a));

        // B is asked for and cancelled before its link arrives: A is not B's to remove.
        QSignalSpy cancelled(&handler, &CWebMediaDownloadHandler::downloadCancelled);
        QSignalSpy links(m_api.get(), &TovrinWebApi::singleFileDownloadLinkReceived);
        handler.downloadFile(ProjectId, QStringLiteral("B.mp4"));
        // The cancel comes before the event loop runs, so the link for B has not arrived yet.
        handler.cancelDownload();
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(!handler.downloadInProgress());
        QVERIFY(QFile::exists(a));
        // The late link of the cancelled request starts nothing.
        QVERIFY(links.wait(WaitMs));
        QVERIFY(!handler.downloadInProgress());
        // Still only the one finish, from the first download.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!QFile::exists(m_projectPath + QStringLiteral("Videos/B.mp4")));

        // An error of the web client while nothing is followed changes nothing.
        handler.onErrorOccurred(ErrorNetwork);
        QVERIFY(errors.isEmpty());
        QVERIFY(QFile::exists(a));
        // Reports of other downloads are not ours.
        handler.onDownloadFileProgressChanged(4242, QStringLiteral("x"), 50);
        handler.onDownloadFinished(4242);
        // The report about id 4242 was ignored, so the progress stays at 100 from the finished
        // download.
        QCOMPARE(handler.overallProgress(), 100);
        QCOMPARE(finished.size(), 1);
    }

    // Every hostile record ends in an error with the same code and nothing else happens. The
    // canaries keep their bytes, the project stays empty and no storage_get request is made, so
    // each request is refused before any fetch.
    void hostileLinksWriteNothing()
    {
        const QString canary = m_dir->filePath(QStringLiteral("canary.jpg"));
        QVERIFY(MediaTree::writeBytes(canary, "canary"));
        QVERIFY(MediaTree::writeBytes(m_dir->filePath(QStringLiteral("projects/canary.jpg")), "canary"));
        CWebMediaDownloadHandler handler(m_api.get(), m_runtime.get());
        QSignalSpy errors(&handler, &CWebMediaDownloadHandler::errorOccurred);
        QSignalSpy finished(&handler, &CWebMediaDownloadHandler::downloadFinished);
        // Names that leave the project, and addresses of other schemes than http and https.
        const QStringList requests = {"up.jpg", "abs.jpg", "dots.jpg", "missing.jpg", "folder.jpg",
                                      "file.jpg", "ftp.jpg", "data.jpg", "qrc.jpg"};
        // Each request waits for its own error before the next one starts, so errors.last()
        // belongs to that request.
        for (const QString& request : requests) {
            handler.downloadFile(ProjectId, request);
            QVERIFY2(errors.wait(WaitMs), qPrintable(request));
            QVERIFY2(errors.last().first().toString().endsWith(QLatin1String("0x5000D")),
                     qPrintable(request + QLatin1String(": ") + errors.last().first().toString()));
            QVERIFY(!handler.downloadInProgress());
        }
        QCOMPARE(errors.size(), requests.size());
        QVERIFY(finished.isEmpty());
        QCOMPARE(MediaTree::readBytes(canary), QByteArray("canary"));
        QCOMPARE(MediaTree::readBytes(m_dir->filePath(QStringLiteral("projects/canary.jpg"))), QByteArray("canary"));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/abs.jpg")));
        QCOMPARE(projectFiles(), QStringList());
        // With no storage request at all, each refusal was based on the record alone.
        QVERIFY(m_sim->requestsTo(QStringLiteral("storage_get")).isEmpty());
    }

    // A record whose file is a link out of the project shows as missing, and its download is
    // offered: the complete file replaces the link, a cut one leaves the link as it was, and the
    // file outside keeps its bytes either way.
    void aLinkInTheFilesPlaceIsNeverWrittenThrough()
    {
        const QString outside = m_dir->filePath(QStringLiteral("outside.jpg"));
        const QByteArray canary = MediaTree::noise(300000, 9);
        QVERIFY(MediaTree::writeBytes(outside, canary));
        const QString target = m_projectPath + QStringLiteral("Photos/IMG_0001.JPG");
        // The photo's place holds a symbolic link to a file outside the project.
        QVERIFY(QFile::link(outside, target));
        CWebMediaDownloadHandler handler(m_api.get(), m_runtime.get());
        QSignalSpy finished(&handler, &CWebMediaDownloadHandler::downloadFinished);
        QSignalSpy errors(&handler, &CWebMediaDownloadHandler::errorOccurred);

        // The connection closes after 20000 of the 300000 bytes.
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("storage_get"), {{QStringLiteral("closeAfterBytes"), 20000}})}));
        handler.downloadFile(ProjectId, QStringLiteral("IMG_0001.JPG"));
        // QTRY, because the attempt may end some time after the error is emitted.
        QTRY_VERIFY_WITH_TIMEOUT(!handler.downloadInProgress(), WaitMs);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(MediaTree::readBytes(outside), canary);
        // After the failed attempt the link is still there and still points outside.
        QCOMPARE(QFileInfo(target).symLinkTarget(), outside);
        // The link is the only entry; no partial or temporary file is left.
        QCOMPARE(projectFiles(), QStringList({QStringLiteral("Photos/IMG_0001.JPG")}));

        // Without faults, the complete file replaces the link itself, and the outside file keeps
        // its bytes.
        QVERIFY(m_sim->setFaults(QJsonArray()));
        handler.downloadFile(ProjectId, QStringLiteral("IMG_0001.JPG"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, WaitMs);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(MediaTree::readBytes(outside), canary);
        QVERIFY(!QFileInfo(target).isSymLink());
        QVERIFY(MediaTree::sameContent(stored("Photos/IMG_0001.JPG"), target));
        QCOMPARE(projectFiles(), QStringList({QStringLiteral("Photos/IMG_0001.JPG")}));
    }

    // A download the tablet cannot keep is told as the tablet's matter, with the file or the
    // folder to look at, and logged: a full drive, and a folder of the project that is a link
    // out of it (nothing is fetched for that one).
    void theTabletsOwnCausesAreNamed()
    {
        // The handler's log goes to a temporary file so the test can read what was written.
        const QString log = m_dir->filePath(QStringLiteral("handler.log"));
        Tovrin::Logging::CLogger::setOutputFileName(log);
        // The guard turns file logging off on every exit, QSKIP included.
        const auto noLog = qScopeGuard([] { Tovrin::Logging::CLogger::setOutputFileName(QString()); });
        CWebMediaDownloadHandler handler(m_api.get(), m_runtime.get());
        QSignalSpy errors(&handler, &CWebMediaDownloadHandler::errorOccurred);
        QSignalSpy finished(&handler, &CWebMediaDownloadHandler::downloadFinished);
        const QString photos = m_projectPath + QStringLiteral("Photos");

        TestVolume small;
        // Photos becomes a small tmpfs that the 300000-byte photo cannot fit into.
        if (!small.mountTmpfs(photos, 128))
            QSKIP("mounting a tmpfs needs the right to mount (root in CI)");
        handler.downloadFile(ProjectId, QStringLiteral("IMG_0001.JPG"));
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), WaitMs);
        QString message = errors.last().first().toString();
        QVERIFY2(message.startsWith(QStringLiteral("IMG_0001.JPG: Download from the Web failed - there is not enough "
                                                   "free storage space on your tablet."))
                     && message.endsWith(QStringLiteral("0x5000F")),
                 qPrintable(message));
        QTRY_VERIFY_WITH_TIMEOUT(!handler.downloadInProgress(), WaitMs);
        // The failed write leaves nothing behind in Photos.
        QVERIFY(QDir(photos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(takeLogText(log).contains(QStringLiteral("No space left on device")));
        small.unmount();

        const QString outside = m_dir->filePath(QStringLiteral("outside"));
        // Photos is replaced by a link to a folder outside the project.
        QVERIFY(QDir().mkpath(outside) && QDir(photos).removeRecursively() && QFile::link(outside, photos));
        // The count of storage requests is taken now, to show that this attempt fetches nothing.
        const int requests = m_sim->requestsTo(QStringLiteral("storage_get")).size();
        const int errorsBefore = errors.count();
        handler.downloadFile(ProjectId, QStringLiteral("IMG_0001.JPG"));
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() > errorsBefore, WaitMs);
        message = errors.last().first().toString();
        QVERIFY2(message.startsWith(QStringLiteral("The download could not be started because the folder Photos of the "
                                                   "project is a link to a place outside the project."))
                     && message.endsWith(QStringLiteral("0x70008")),
                 qPrintable(message));
        QVERIFY(!handler.downloadInProgress());
        QVERIFY(takeLogText(log).contains(QStringLiteral("a folder of the project leads out of it")));
        // Nothing was written through the link.
        QVERIFY(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(m_sim->requestsTo(QStringLiteral("storage_get")).size(), requests);
        QCOMPARE(errors.size(), 2);
        QVERIFY(finished.isEmpty());
    }

    // A photo or video sent without a length and cut by a close at chosen points fails as a file
    // that arrived incomplete and never takes its name: an older copy stays byte for byte. Sent
    // whole, it arrives, padded too where its length or its format shows it whole (bytes after
    // a JPEG's end marker); bytes after an MP4's last box without a length may be a box cut short.
    void mediaCutWithoutALengthIsNeverPublished_data()
    {
        // Columns: the stored file, the number of bytes after which the body is cut (-1 for no
        // cut), whether an older local copy exists, how many zero bytes are appended, whether a
        // length is sent, and whether the file must arrive.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("older");
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("withLength");
        QTest::addColumn<bool>("published");
        // Row "jpeg 100 over an older copy", for example, has cut 100, older true and published
        // false; rows with cut -1 are sent whole without a length and must arrive.
        for (const bool older : {false, true}) {
            for (const int cut : {2, 100, 600, -1})
                QTest::addRow("jpeg %d%s", cut, older ? " over an older copy" : "")
                    << "Photos/IMG_0001.JPG" << cut << older << 0 << false << (cut < 0);
            // The MP4 built in the test function is a 24-byte ftyp box, a 48-byte moov box ending
            // at 72 and a 20008-byte mdat box, 20080 bytes in all, so 20079 cuts off only the last
            // byte.
            for (const int cut : {12, 24, 72, 5000, 20079, -1})
                QTest::addRow("mp4 %d%s", cut, older ? " over an older copy" : "")
                    << "Videos/B.mp4" << cut << older << 0 << false << (cut < 0);
        }
        // JPEGs sent whole without a length but padded with zeros still arrive, because the
        // trailing bytes come after the end marker.
        for (const int padding : {1, 512})
            QTest::addRow("jpeg padded by %d", padding) << "Photos/IMG_0001.JPG" << -1 << true << padding << false << true;
        // With a length, the padded MP4 is known to be complete; without one, its trailing byte
        // may be a cut box, so it must not arrive.
        QTest::newRow("mp4 padded, with a length") << "Videos/B.mp4" << -1 << true << 1 << true << true;
        QTest::newRow("mp4 padded, without a length") << "Videos/B.mp4" << -1 << true << 1 << false << false;
    }

    void mediaCutWithoutALengthIsNeverPublished()
    {
        QFETCH(QString, file);
        QFETCH(int, cut);
        QFETCH(bool, older);
        QFETCH(int, padding);
        QFETCH(bool, withLength);
        QFETCH(bool, published);
        // Builds a box: a 4-byte big-endian size covering header and body, then the type, then the
        // body; box("udta", 32 bytes) is 40 bytes.
        const auto box = [](const char* type, const QByteArray& body) {
            QByteArray size(4, '\0');
            qToBigEndian<quint32>(quint32(8 + body.size()), size.data());
            return size + type + body;
        };
        QByteArray content = box("ftyp", QByteArray("isom\0\0\x02\0isomiso2", 16)) + box("moov", box("udta", QByteArray(32, 'u')))
            + box("mdat", QByteArray(20000, 'm'));
        // JPEG rows use a small encoded image instead of the MP4 bytes.
        if (file.endsWith(QLatin1String(".JPG"))) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG");
            content = buffer.data();
        }
        content.append(QByteArray(padding, '\0'));
        // A cut must fall inside the content, or the row would test nothing.
        QVERIFY(cut < content.size());
        QVERIFY(MediaTree::writeBytes(stored(file), content));
        const QString local = m_projectPath + file;
        // Filler that cannot match any served content, so an overwrite would show.
        const QByteArray olderBytes(32768, 'o');
        if (older)
            QVERIFY(MediaTree::writeBytes(local, olderBytes));
        // Rows with a length use no fault. Rows without one either drop the Content-Length header
        // (cut < 0) or end the body after cut bytes.
        if (!withLength)
            QVERIFY(m_sim->setFaults({fault(QStringLiteral("storage_get"),
                                            cut < 0 ? QJsonObject{{QStringLiteral("noContentLength"), true}}
                                                    : QJsonObject{{QStringLiteral("cutBodyAfterBytes"), cut}})}));
        CWebMediaDownloadHandler handler(m_api.get(), m_runtime.get());
        QSignalSpy finished(&handler, &CWebMediaDownloadHandler::downloadFinished);
        QSignalSpy errors(&handler, &CWebMediaDownloadHandler::errorOccurred);
        // The request uses the name without its folder: "Photos/IMG_0001.JPG" becomes
        // "IMG_0001.JPG".
        handler.downloadFile(ProjectId, file.mid(file.indexOf(QLatin1Char('/')) + 1));
        QTRY_VERIFY_WITH_TIMEOUT(!handler.downloadInProgress(), WaitMs);
        if (published) {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(MediaTree::readBytes(local), content);
        } else {
            QVERIFY(finished.isEmpty());
            QCOMPARE(errors.size(), 1);
            // The file arrived incomplete: neither the connection nor the service is blamed.
            const QString name = file.mid(file.indexOf(QLatin1Char('/')) + 1);
            QCOMPARE(errors.first().first().toString(),
                     name + QStringLiteral(": Download from the Web failed - the file arrived incomplete and was not saved.\n"
                                           "Please try again.\n\nError Code: 0x50010"));
            QCOMPARE(QFile::exists(local), older);
            if (older)
                QCOMPARE(MediaTree::readBytes(local), olderBytes);
        }
        // Eventually only the published file or the older copy remains, with no temporary file
        // beside it.
        QTRY_COMPARE_WITH_TIMEOUT(projectFiles(), QFile::exists(local) ? QStringList({file}) : QStringList(), WaitMs);
    }

    void failuresRemoveOnlyTheirOwnFile()
    {
        CWebMediaDownloadHandler handler(m_api.get(), m_runtime.get());
        QSignalSpy errors(&handler, &CWebMediaDownloadHandler::errorOccurred);
        // No project identifier: reported, and the web client's own answer ends the attempt.
        handler.downloadFile(QUuid(), QStringLiteral("IMG_0001.JPG"));
        // The error may already have been emitted inside downloadFile, so the count is checked
        // before waiting.
        QVERIFY(errors.size() == 1 || errors.wait(WaitMs));
        QVERIFY(errors.first().first().toString().endsWith(QLatin1String("0x5000B")));
        // The attempt ends only once the web client's own answer arrives, which can be after the
        // error.
        QTRY_VERIFY_WITH_TIMEOUT(!handler.downloadInProgress(), WaitMs);

        // A transfer that fails midway leaves no part of the file behind.
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("storage_get"), {{QStringLiteral("closeAfterBytes"), 1000}})}));
        // Errors are counted from here, so only this attempt's error is checked.
        const int before = errors.size();
        QSignalSpy finished(&handler, &CWebMediaDownloadHandler::downloadFinished);
        handler.downloadFile(ProjectId, QStringLiteral("B.mp4"));
        // However the cut shows (an error, or the request sent again and the reply ended without
        // one), the attempt ends as a failure, never as a finished file.
        QTRY_VERIFY_WITH_TIMEOUT(!handler.downloadInProgress(), WaitMs);
        QVERIFY(finished.isEmpty());
        QCOMPARE(errors.size(), before + 1);
        // Closed short of its length: the connection is named, not the file's content.
        QVERIFY2(errors.last().first().toString().startsWith(QLatin1String("Failed to connect to the Tovrin Web server."))
                     && errors.last().first().toString().endsWith(QLatin1String("0x5000E")),
                 qPrintable(errors.last().first().toString()));
        // No partial video is left in the project.
        QVERIFY(!QFile::exists(m_projectPath + QStringLiteral("Videos/B.mp4")));
    }
};

QTEST_GUILESS_MAIN(tst_CWebMediaDownloadHandler)
#include "tst_CWebMediaDownloadHandler.moc"
