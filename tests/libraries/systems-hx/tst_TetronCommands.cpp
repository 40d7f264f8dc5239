// The camera command set without a camera: request URLs, value tables, conversions and the
// file list parser, including hostile file names.

#include "LogCapture.h"

#include "hx/CDeleteFileCommand.h"
#include "hx/CGetCameraAlertCommand.h"
#include "hx/CGetCameraInfoCommand.h"
#include "hx/CGetFileInfoCommand.h"
#include "hx/CGetThumbnailCommand.h"
#include "hx/CLoginCommand.h"
#include "hx/CLogoutCommand.h"
#include "hx/CSetCameraActionCommand.h"
#include "hx/CSetDateTimeCommand.h"
#include "hx/CSetPhotoResolutionCommand.h"
#include "hx/CSetTimestampingStateCommand.h"
#include "hx/CSetVideoClipLengthCommand.h"
#include "hx/CSetVideoCyclingCommand.h"
#include "hx/CSetVideoResolutionCommand.h"
#include "hx/CSetWifiNameCommand.h"
#include "hx/TetronCameraUrls.h"
#include "hx/TetronFileListParser.h"
#include "hx/TetronValueTables.h"

#include <QtTest>

#include <limits>

using namespace Ulx;
using namespace Ulx::Communication;

// Builds command objects only to read their request URLs, and calls the table, conversion and
// parser functions directly. No camera or simulator is involved, so a GUI-less main is enough.
class tst_TetronCommands : public QObject
{
    Q_OBJECT

private slots:
    void init() { setCameraHttpPort(8081); }
    void cleanup() { setCameraHttpPort(0); }

    void realCameraIsAskedOnHttpsOwnPort()
    {
        // A real camera's web server answers on port 80, which the URL leaves out; only a
        // simulator's port comes from the environment or the test.
        qunsetenv("CX_HOSELUX_HTTP_PORT");
        // Port 0 with the variable unset leaves the port out of the base URL entirely.
        setCameraHttpPort(0);
        QCOMPARE(cameraBaseUrl(), QStringLiteral("http://127.0.0.1"));
        QCOMPARE(CLogoutCommand().requestUrl(), QStringLiteral("http://127.0.0.1/cgi-bin/User.cgi?action=logout"));
        QCOMPARE(cameraFilePath(QStringLiteral("http://127.0.0.1/SD/DCIM/F1.JPG")), QStringLiteral("/SD/DCIM/F1.JPG"));
        // A file URL with an explicit port does not match the port-less camera, so no path is
        // returned.
        QCOMPARE(cameraFilePath(QStringLiteral("http://127.0.0.1:8580/SD/DCIM/F1.JPG")), QString());

        qputenv("CX_HOSELUX_HTTP_PORT", "8580");
        // The variable is read when setCameraHttpPort(0) is called. Removing it afterwards does
        // not change the base URL, while the next call with 0 drops the port again.
        setCameraHttpPort(0);
        qunsetenv("CX_HOSELUX_HTTP_PORT");
        QCOMPARE(cameraBaseUrl(), QStringLiteral("http://127.0.0.1:8580"));
        setCameraHttpPort(0);
        QCOMPARE(cameraBaseUrl(), QStringLiteral("http://127.0.0.1"));
    }

    void requestUrls()
    {
        const QString base = cameraBaseUrl();
        QCOMPARE(base, QStringLiteral("http://127.0.0.1:8081"));
        // Each known id becomes one property parameter in the given order: 4 is
        // Camera.Total.File.Number and 9 is Camera.MBytes.Remaining.
        QCOMPARE(CGetCameraInfoCommand({4, 9}).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=get&property=Camera.Total.File.Number&property=Camera.MBytes.Remaining");
        // Unknown ids add nothing.
        QCOMPARE(CGetCameraInfoCommand({0, 99}).requestUrl(), base + "/cgi-bin/Config.cgi?action=get");
        // The two arguments become from and count: 25 entries starting at 0.
        QCOMPARE(CGetFileInfoCommand(0, 25).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=dir&property=DCIM&format=all&gmode=all&count=25&from=0");
        QCOMPARE(CGetCameraAlertCommand().requestUrl(),
                 base + "/cgi-bin/Alert.cgi?action=get&property=Camera.Menu.Alert");
        QCOMPARE(CLogoutCommand().requestUrl(), base + "/cgi-bin/User.cgi?action=logout");
        QVERIFY(CLoginCommand::requestUrl().startsWith(base + "/cgi-bin/User.cgi?action=login&user="));
        QVERIFY(CLoginCommand::requestUrl().endsWith("&pass=tovel"));
        // Date and time go out as year, month, day, hour, minute and second, two digits each
        // except the year, joined by dollar signs.
        QCOMPARE(CSetDateTimeCommand(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=TimeSettings&value=2026$03$04$05$06$07");
        // Ids are sent as the camera's names: action 1 is record_start, video resolution 1 is
        // 1440P30 and photo resolution 3 is 3MP.
        QCOMPARE(CSetCameraActionCommand(1).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=Video&value=record_start");
        QCOMPARE(CSetVideoResolutionCommand(1).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=Videores&value=1440P30");
        QCOMPARE(CSetPhotoResolutionCommand(3).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=Imageres&value=3MP");
        // An id missing from its table leaves the value empty.
        QCOMPARE(CSetPhotoResolutionCommand(9).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=Imageres&value=");
        // Timestamp state 0 goes out as value 1, so the id is not sent unchanged.
        QCOMPARE(CSetTimestampingStateCommand(0).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=Camera.Timestamp.Enable&value=1");
        // Clip length 2 and cycling 2 send different names, 5MIN and 10MIN; in valueTables, 5MIN
        // is id 2 for clips but id 3 for looping.
        QCOMPARE(CSetVideoClipLengthCommand(2).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=VideoClipTime&value=5MIN");
        QCOMPARE(CSetVideoCyclingCommand(2).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=LoopingVideo&value=10MIN");
        // The name is percent-encoded, with the space as %20, the ampersand as %26 and the equals
        // sign as %3D, so it stays a single value.
        QCOMPARE(CSetWifiNameCommand(QStringLiteral("HX cam&x=1")).requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=set&property=Net.WIFI_AP.SSID&value=HX%20cam%26x%3D1");
    }

    void fileUrlsAreEncoded()
    {
        const QString base = cameraBaseUrl();
        // The camera path becomes the property, with each slash turned into a dollar sign.
        QCOMPARE(CDeleteFileCommand(base + "/SD/DCIM/F1.JPG").requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=del&property=$SD$DCIM$F1.JPG");
        // A name with query characters cannot add parameters.
        QCOMPARE(CDeleteFileCommand(base + "/SD/DCIM/a&action=x.JPG").requestUrl(),
                 base + "/cgi-bin/Config.cgi?action=del&property=$SD$DCIM$a%26action%3Dx.JPG");
        // Thumbnails are fetched from /thumb followed by the percent-encoded file path.
        QCOMPARE(CGetThumbnailCommand(base + "/SD/DCIM/my photo.JPG").requestUrl(),
                 base + "/thumb/SD/DCIM/my%20photo.JPG");
    }

    void cameraPaths()
    {
        const QString base = cameraBaseUrl();
        // For a path under the camera's base, cameraFileUrl and cameraFilePath undo each other.
        QCOMPARE(cameraFileUrl("/SD/DCIM/F1.JPG"), base + "/SD/DCIM/F1.JPG");
        QCOMPARE(cameraFilePath(base + "/SD/DCIM/F1.JPG"), QStringLiteral("/SD/DCIM/F1.JPG"));
        QCOMPARE(cameraFilePath("http://elsewhere/SD/F1.JPG"), QString());
        // The same host on a longer port number is not the camera.
        QCOMPARE(cameraFilePath(base + "1/SD/F1.JPG"), QString());
        // A path without its leading slash would move the host: "@evil.example/x".
        QCOMPARE(cameraFileUrl("@evil.example/x.JPG"), QString());
        // Paths with dot-dot segments, backslashes or empty segments are each refused with an
        // empty string.
        QCOMPARE(cameraFileUrl("/SD/../../etc/passwd"), QString());
        QCOMPARE(cameraFileUrl("/SD/DCIM\\..\\x.JPG"), QString());
        QCOMPARE(cameraFileUrl("/SD//x.JPG"), QString());
        QVERIFY(isSafeCameraPath("/SD/DCIM/100MEDIA/IMG0001.JPG"));
    }

    void valueTables()
    {
        // name maps an id to the camera's word and id does the reverse. An unknown word gives id
        // 0, and an unknown id gives an empty name, as 37 shows below.
        QCOMPARE(TetronTables::cameraModeNames().name(2), QStringLiteral("CAMERA"));
        QCOMPARE(TetronTables::cameraModeNames().id("VIDEO"), 1);
        QCOMPARE(TetronTables::cameraModeNames().id("video"), 0); // case-sensitive
        // The on-off table gives id 1 the string "0".
        QCOMPARE(TetronTables::onOffNames().name(1), QStringLiteral("0"));
        QCOMPARE(TetronTables::videoClipTimeNames().id("5MIN"), 2);
        QCOMPARE(TetronTables::loopingVideoNames().id("5MIN"), 3);
        QCOMPARE(TetronTables::cameraParameterNames().name(36), QStringLiteral("Camera.Menu.VideoRes"));
        QCOMPARE(TetronTables::cameraParameterNames().name(37), QString());

        // Parameter 7 is uppercased, while values of 16 and 9 that do not convert become 0 rather
        // than an invalid variant.
        QCOMPARE(TetronTables::convertParameterValue(7, "sd/normal/f001.mp4"), QVariant(QStringLiteral("SD/NORMAL/F001.MP4")));
        QCOMPARE(TetronTables::convertParameterValue(16, "55Hz"), QVariant(0));
        QCOMPARE(TetronTables::convertParameterValue(9, "lots"), QVariant(0));
        QVERIFY(!TetronTables::convertParameterValue(13, "x").isValid()); // dropped parameter
    }

    void conversions()
    {
        // Resolution ids 1 to 5 have configs, and each maps back to its own id. Id 6 gives
        // Invalid, and a config with no camera id maps to 0.
        QCOMPARE(cameraVideoResolutionToVideoConfig(1), MultimediaTypes::VideoConfig1440P30FPS);
        QCOMPARE(cameraVideoResolutionToVideoConfig(4), MultimediaTypes::VideoConfig720P60FPS);
        QCOMPARE(cameraVideoResolutionToVideoConfig(6), MultimediaTypes::VideoConfigInvalid);
        for (int id = 1; id <= 5; ++id)
            QCOMPARE(videoConfigToCameraVideoResolution(cameraVideoResolutionToVideoConfig(id)), id);
        QCOMPARE(videoConfigToCameraVideoResolution(MultimediaTypes::VideoConfig1080P25FPS), 0);
        // Photo id 0 and the Unknown resolution map to each other in both directions.
        QCOMPARE(cameraPhotoResolutionToPhotoResolution(1), MultimediaTypes::PhotoResolution8MP);
        QCOMPARE(cameraPhotoResolutionToPhotoResolution(3), MultimediaTypes::PhotoResolution3MP);
        QCOMPARE(cameraPhotoResolutionToPhotoResolution(0), MultimediaTypes::PhotoResolutionUnknown);
        QCOMPARE(photoResolutionToCameraPhotoResolution(MultimediaTypes::PhotoResolution3MP), 3);
        QCOMPARE(photoResolutionToCameraPhotoResolution(MultimediaTypes::PhotoResolutionUnknown), 0);
        // Mode 2 is photo capture and 3 has no capture mode; video capture maps back to mode 1,
        // the id that cameraModeNames gives VIDEO.
        QCOMPARE(cameraModeToCaptureMode(2), RemoteMediaTypes::CaptureModePhoto);
        QCOMPARE(cameraModeToCaptureMode(3), RemoteMediaTypes::CaptureModeInvalid);
        QCOMPARE(captureModeToCameraMode(RemoteMediaTypes::CaptureModeVideo), 1);
    }

    void fileListEntries()
    {
        LogCapture log;
        // Of the ten top-level file elements, eight are listed. C is dropped for its mov format
        // and D, lacking only a time, is dropped too; the file nested inside other is not read as
        // an entry.
        const QByteArray xml =
            "<DCIM>"
            "<file><name>/SD/DCIM/A.JPG</name><format>JPEG</format><size>10</size><time>2026-01-02 03:04:05</time></file>"
            "<file><name>/SD/DCIM/B.MP4</name><format>Mp4</format><size>x</size><time>2026-01-02 03:04:06</time></file>"
            "<file><name>/SD/DCIM/C.MOV</name><format>mov</format><size>1</size><time>2026-01-02 03:04:07</time></file>"
            "<file><name>/SD/DCIM/D.JPG</name><format>jpeg</format><size>1</size></file>"
            "<file><name>/SD/DCIM/E.JPG</name><format>jpeg</format><size>1</size><time>yesterday</time><extra/></file>"
            "<other><file/></other>"
            "<file><name>/SD/DCIM/F.MP4</name><format>MP4</format><size>9223372036854775808</size><time>2026-01-02 03:04:08</time></file>"
            "<file><name>/SD/DCIM/G.MP4</name><format>MP4</format><size>18446744073709551615</size><time>2026-01-02 03:04:09</time></file>"
            "<file><name>/SD/DCIM/H.JPG</name><format>jpeg</format><time>2026-01-02 03:04:10</time></file>"
            "<file><name>/SD/DCIM/I.JPG</name><format>jpeg</format><size>12kB</size><time>2026-01-02 03:04:11</time></file>"
            "<file><name>/SD/DCIM/J.JPG</name><format>jpeg</format><size>-5</size><time>2026-01-02 03:04:12</time></file>"
            "</DCIM>";
        QVector<Multimedia::CRemoteFileInfo> files;
        QVERIFY(parseTetronFileList(xml, &files));
        QCOMPARE(files.size(), 8);
        QCOMPARE(files.at(0).fileName(), QStringLiteral("A.JPG"));
        QCOMPARE(files.at(0).fileUrl(), cameraBaseUrl() + "/SD/DCIM/A.JPG");
        QCOMPARE(files.at(0).fileType(), RemoteMediaTypes::FileTypePhoto);
        QCOMPARE(files.at(0).fileSize(), qint64(10));
        QCOMPARE(files.at(0).creationTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(files.at(1).fileType(), RemoteMediaTypes::FileTypeVideo);
        QCOMPARE(files.at(2).fileName(), QStringLiteral("E.JPG")); // an invalid time becomes "now"
        // A number beyond any size is the largest, which no volume holds; a size that is no
        // number or is not given is unknown (0), each logged, and the file stays listed.
        for (int i : {3, 4})
            QCOMPARE(files.at(i).fileSize(), std::numeric_limits<qint64>::max());
        for (int i : {1, 5, 6, 7})
            QCOMPARE(files.at(i).fileSize(), qint64(0));
        QCOMPARE(files.at(5).fileName(), QStringLiteral("H.JPG"));
        QCOMPARE(files.at(6).fileName(), QStringLiteral("I.JPG"));
        // Only C's format is refused.
        QCOMPARE(log.count("File list parser - invalid file type detected."), 1);
        // One line for each kind, however many entries of the list it concerns.
        QCOMPARE(log.count("File list parser - invalid file size detected. (3 entries of the list read so)"), 1);
        // A count of 1 finds the same line as above, so the out-of-range sizes of F and G add no
        // line with this text.
        QCOMPARE(log.count("File list parser - invalid file size detected."), 1);
        QCOMPARE(log.count("File list parser - no file size given."), 1);
        // The message quotes the file name and the time text as received.
        QCOMPARE(log.count("File list parser - invalid date detected - E.JPG yesterday."), 1);
    }

    void fileListRefusesHostileNames()
    {
        LogCapture log;
        // Five names are refused: one without a leading slash, one that would move the host, one
        // ending in dot-dot, one with dot-dot segments and one with backslash segments. Only
        // OK.JPG is kept.
        const QByteArray xml =
            "<DCIM>"
            "<file><name>NOSLASH.JPG</name><format>jpeg</format><size>1</size><time>2026-01-02 03:04:05</time></file>"
            "<file><name>@evil.example/x.JPG</name><format>jpeg</format><size>1</size><time>2026-01-02 03:04:05</time></file>"
            "<file><name>/SD/DCIM/..</name><format>jpeg</format><size>1</size><time>2026-01-02 03:04:05</time></file>"
            "<file><name>/SD/../../home/x.JPG</name><format>jpeg</format><size>1</size><time>2026-01-02 03:04:05</time></file>"
            "<file><name>/SD/DCIM/a\\..\\b.JPG</name><format>jpeg</format><size>1</size><time>2026-01-02 03:04:05</time></file>"
            "<file><name>/SD/DCIM/OK.JPG</name><format>jpeg</format><size>1</size><time>2026-01-02 03:04:05</time></file>"
            "</DCIM>";
        QVector<Multimedia::CRemoteFileInfo> files;
        QVERIFY(parseTetronFileList(xml, &files));
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).fileName(), QStringLiteral("OK.JPG"));
        // All five refusals share a single log line.
        QCOMPARE(log.count("File list parser - invalid file name detected."), 1);
    }

    // A camera list of 50,000 entries whose dates cannot be read (6 MB of names and dates) is
    // one line in the log, quoting one entry in part: the log's start is kept.
    void fileListOfUnreadableDatesKeepsTheLog()
    {
        // The logger writes to a file in a temporary directory, so its content can be checked
        // after the parse.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString logFile = dir.filePath(QStringLiteral("log.txt"));
        Tovrin::Logging::CLogger::setOutputFileName(logFile);
        // This first line is logged before the parse and must still be in the file after 50,000
        // unreadable dates.
        Tovrin::Logging::CLogger::logMessage(Tovrin::Logging::CLogger::LogLevelInfo, QStringLiteral("Test"),
                                             QStringLiteral("The log's first line"));
        const int entries = 50000;
        // Each time is this run of 60 'd' characters followed by the entry's number, so no entry's
        // time can be read; the first entry's time is the run plus '0'.
        const QByteArray date(60, 'd');
        QByteArray xml = "<DCIM>";
        for (int i = 0; i < entries; ++i)
            xml += "<file><name>/SD/DCIM/100MEDIA/" + QByteArray(20, 'n') + QByteArray::number(i)
                + ".JPG</name><format>jpeg</format><size>1</size><time>" + date + QByteArray::number(i)
                + "</time></file>";
        xml += "</DCIM>";
        LogCapture log;
        QVector<Multimedia::CRemoteFileInfo> files;
        QVERIFY(parseTetronFileList(xml, &files));
        // File output is turned off again before the file is read.
        Tovrin::Logging::CLogger::setOutputFileName(QString());
        QCOMPARE(files.size(), entries); // each listed, at the time it was read
        QCOMPARE(log.count("invalid date detected"), 1);
        QCOMPARE(log.count("(50000 entries of the list read so)"), 1);
        // Only the first entry's time, the one ending in 0, is quoted.
        QCOMPARE(log.count(QString::fromLatin1(date + '0')), 1);
        QFile file(logFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file is read as UTF-16 code units of two bytes each, so the byte count is halved.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        QVERIFY(text.contains(QStringLiteral("The log's first line")));
        // No file with the .old suffix exists, so the log was not moved aside.
        QVERIFY(!QFile::exists(logFile + QStringLiteral(".old")));
        // Text from the camera is quoted in part.
        const QString longName(1000, QLatin1Char('x'));
        // A 1000-character name and a 1000-character time, with no size given, must give a log
        // line that states the full length yet is itself shorter than 1000 characters.
        QVERIFY(parseTetronFileList("<DCIM><file><name>/SD/" + longName.toLatin1() + "</name><format>jpeg</format>"
                                    "<time>" + QByteArray(1000, 't') + "</time></file></DCIM>", &files));
        const int line = log.indexOf(QStringLiteral("1000 characters in all"));
        QVERIFY(line >= 0);
        QVERIFY(log.lines().at(line).size() < 1000);
    }

    void fileListErrors()
    {
        LogCapture log;
        QVector<Multimedia::CRemoteFileInfo> files;
        // An unfinished document and mismatched tags are each invalid XML and return false, and
        // the list stays empty after the failure.
        QVERIFY(!parseTetronFileList("<DCIM><file><name>/SD/A.JPG</name>", &files));
        QVERIFY(files.isEmpty());
        QVERIFY(!parseTetronFileList("<html><body><p>broken</html>", &files));
        // Each failure is logged with its own line.
        QCOMPARE(log.count("File list parser - invalid XML detected."), 2);
        // Another root element is an empty list, not an error.
        QVERIFY(parseTetronFileList("<LIST><file/></LIST>", &files));
        QVERIFY(files.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_TetronCommands)
#include "tst_TetronCommands.moc"
