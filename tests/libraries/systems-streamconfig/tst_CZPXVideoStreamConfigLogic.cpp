// The ZPX board's stream configuration: its page formats and code tables, and the logic
// against the board simulator (HTTP authentication with either password) with a live stream
// from the RTSP test peer that shows the board's mode.
#include "StreamConfigTestSupport.h"

#include "multimedia/CZPHVideoStreamConfigLogic.h"
#include "multimedia/CZPXVideoStreamConfigLogic.h"
#include "multimedia/ZPXBoardFormat.h"

#include <QtTest>

using namespace Ulx;
using namespace Ulx::Multimedia;
using VideoConfig = MultimediaTypes::VideoConfig;

namespace {

// Builds a minimal index page carrying the SYS_VER script variable in the exact form the firmware
// parser looks for. The firmware text goes in verbatim between the quotes.
QByteArray indexPage(const QByteArray& firmware)
{
    return "<html><script>\nvar SYS_NAME = \"ZPX\";\nvar SYS_VER = \"" + firmware + "\";\n</script></html>";
}

// Builds the exact url-encoded body expected for a change. Only FrameRate0 and ImgSize0 vary; they
// are the board's numeric codes, not VideoConfig values. FrameRate0 must stay the third field and
// ImgSize0 the fourth, because codeTablesPerMinor reads them by those positions. Example: form(10,
// 6) yields "...&FrameRate0=10&ImgSize0=6&...".
QByteArray form(int frameRate, int imageSize)
{
    return QStringLiteral("AudioInstalled=0&OsdTimeStamp=0&FrameRate0=%1&ImgSize0=%2&CodecType0=2&FwModId=0&FwCgiVer=0x0001")
        .arg(frameRate)
        .arg(imageSize)
        .toUtf8();
}

} // namespace

class tst_CZPXVideoStreamConfigLogic : public QObject, private BoardStreamFixture<CZPXVideoStreamConfigLogic>
{
    Q_OBJECT

private slots:
    void initTestCase() { startPeers(EncoderBoardSimulator::ZPX, "ZPX"); }
    void init()
    {
        // Each test starts on firmware 4.28-b17, which is minor 28, one of the minors that allow
        // changes. The board is in 1080p30, accepts the first password and uses basic
        // authentication.
        resetBoard(QJsonObject{{"mode", "1080p30"}, {"firmware", "4.28-b17"}, {"password", "first"}, {"auth", "basic"},
                               {"nonceUses", 0}});
    }
    void cleanup() { dropLogic(); }
    void cleanupTestCase() { stopPeers(); }

    // Major and minor are read only from a "major.minor-suffix" form: no hyphen, or a third dotted
    // part, gives 0 and 0 while the full text is still returned. A missing marker or an unclosed
    // quote gives a null text.
    void firmwareTexts_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::newRow("with build suffix") << indexPage("4.28-b17") << "4.28-b17" << 4 << 28;
        QTest::newRow("without hyphen") << indexPage("4.27") << "4.27" << 0 << 0;
        QTest::newRow("other major") << indexPage("5.1-b2") << "5.1-b2" << 5 << 1;
        QTest::newRow("three parts") << indexPage("4.28.1-b3") << "4.28.1-b3" << 0 << 0;
        // Only the part before the first hyphen is split, so "4.29-rc-2" still gives 4 and 29.
        QTest::newRow("hyphen in suffix") << indexPage("4.29-rc-2") << "4.29-rc-2" << 4 << 29;
        // A bare SYS_VER="..." without the "var SYS_VER = " form that indexPage writes does not
        // count as the marker.
        QTest::newRow("no marker") << QByteArray("<html>SYS_VER=\"4.28-b1\";</html>") << QString() << 0 << 0;
        QTest::newRow("no end") << QByteArray("var SYS_VER = \"4.28-b1") << QString() << 0 << 0;
    }

    void firmwareTexts()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, text);
        QFETCH(int, major);
        QFETCH(int, minor);
        const ZPXBoardFormat::FirmwareVersion version = ZPXBoardFormat::parseFirmwareVersion(page);
        QCOMPARE(version.text, text);
        QCOMPARE(version.major, major);
        QCOMPARE(version.minor, minor);
    }

    // The code pair for a configuration depends on the minor. For example, 1080p30 is (0, 9) on
    // 24, (10, 8) on 28 and (10, 9) on 29. An empty body means no codes: 1080p25 and PAL have none
    // on 28, and minors 23 and 30 have no table at all.
    void codeTablesPerMinor_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("config");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("24 1080p30") << 24 << 11 << form(0, 9);
        QTest::newRow("25 1080p15") << 25 << 8 << form(3, 9);
        QTest::newRow("27 720p30") << 27 << 6 << form(0, 6);
        QTest::newRow("28 1080p30") << 28 << 11 << form(10, 8);
        QTest::newRow("28 720p15") << 28 << 3 << form(11, 6);
        QTest::newRow("29 1080p30") << 29 << 11 << form(10, 9);
        QTest::newRow("29 720p30") << 29 << 6 << form(10, 6);
        QTest::newRow("1080p25 unknown") << 28 << 9 << QByteArray();
        QTest::newRow("PAL unknown") << 28 << 1 << QByteArray();
        QTest::newRow("minor 30") << 30 << 11 << QByteArray();
        QTest::newRow("minor 23") << 23 << 11 << QByteArray();
    }

    void codeTablesPerMinor()
    {
        QFETCH(int, minor);
        QFETCH(int, config);
        QFETCH(QByteArray, body);
        QCOMPARE(ZPXBoardFormat::formBody(static_cast<VideoConfig>(config), 4, minor), body);
        // With major 4, changes are supported exactly for minors 24 through 29, matching the
        // minors that have code tables above.
        QCOMPARE(ZPXBoardFormat::supportsChange(4, minor), minor >= 24 && minor <= 29);
        if (body.isEmpty())
            return;
        // The settings page written with the same codes reads back as the same configuration.
        const QByteArray page = QByteArray("FRAMERATE0=") + body.split('&').at(2).split('=').at(1)
                                + "; IMGSIZE0= " + body.split('&').at(3).split('=').at(1) + " ;";
        QCOMPARE(int(ZPXBoardFormat::parseSettingsPage(page, 4, minor)), config);
    }

    void settingsPages()
    {
        using ZPXBoardFormat::parseSettingsPage;
        // The same codes (size 9, rate 3) mean 1080p15 on minor 25 but nothing on 28, and an
        // unread firmware of 0.0 maps nothing.
        QCOMPARE(parseSettingsPage("IMGSIZE0=9;FRAMERATE0=3;", 4, 25), MultimediaTypes::VideoConfig1080P15FPS);
        QCOMPARE(parseSettingsPage("IMGSIZE0=9;FRAMERATE0=3;", 4, 28), MultimediaTypes::VideoConfigInvalid);
        QCOMPARE(parseSettingsPage("IMGSIZE0=9;FRAMERATE0=3;", 0, 0), MultimediaTypes::VideoConfigInvalid);
        // A page that gives only one of the two keys is not a configuration.
        QCOMPARE(parseSettingsPage("IMGSIZE0=9;", 4, 25), MultimediaTypes::VideoConfigInvalid);
        // The first statement after which both are known decides.
        QCOMPARE(parseSettingsPage("IMGSIZE0=6;FRAMERATE0=0;IMGSIZE0=9", 4, 24), MultimediaTypes::VideoConfig720P30FPS);
        // Keys are compared exactly; statements without "=" are skipped.
        QCOMPARE(parseSettingsPage("imgsize0=9;FRAMERATE0=0;junk;IMGSIZE0=6", 4, 24), MultimediaTypes::VideoConfig720P30FPS);
        QCOMPARE(parseSettingsPage("<html>error</html>", 4, 24), MultimediaTypes::VideoConfigInvalid);
        // A key without a number is no value, never code 0 (30 fps on minors 24 to 27).
        QCOMPARE(parseSettingsPage("IMGSIZE0=6;FRAMERATE0=;", 4, 25), MultimediaTypes::VideoConfigInvalid);
        QCOMPARE(parseSettingsPage("IMGSIZE0= ;FRAMERATE0=0;", 4, 25), MultimediaTypes::VideoConfigInvalid);
        // The non-numeric FRAMERATE0=x is skipped, and the later FRAMERATE0=3 decides: size 6 and
        // rate 3 on minor 25 give 720p15.
        QCOMPARE(parseSettingsPage("IMGSIZE0=6;FRAMERATE0=x;FRAMERATE0=3", 4, 25), MultimediaTypes::VideoConfig720P15FPS);
    }

    // The settings page sent without a length and cut by the board's close at every byte: a page
    // whose last statement is not closed by its ";" is a failed read, and no cut reads as
    // another mode than the board's (on minors 24 to 27, 0 is the code of 30 fps).
    void aCutSettingsPageNeverReadsAnotherMode_data()
    {
        // Both rows use frame-rate code 3, which on firmware 4.25 means 15 fps. So a cut that lost
        // the rate and read it as 0 would show up as 30 fps.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("config");
        QTest::newRow("720p15") << "720p15" << int(MultimediaTypes::VideoConfig720P15FPS);
        QTest::newRow("1080p15") << "1080p15" << int(MultimediaTypes::VideoConfig1080P15FPS);
    }

    void aCutSettingsPageNeverReadsAnotherMode()
    {
        QFETCH(QString, mode);
        QFETCH(int, config);
        // Firmware 4.25-b3 puts the board on minor 25, whose table maps rate code 3 to 15 fps.
        QVERIFY(m_board->setState(QJsonObject{{"mode", mode}, {"firmware", "4.25-b3"}}));
        QVERIFY(query());
        QCOMPARE(int(m_logic->activeConfig()), config);
        // The test rebuilds the page text it expects the board to send for this mode: image size 6
        // for 720 modes and 9 otherwise, with rate 3. It can then judge each cut position locally.
        const QByteArray page = QStringLiteral("FWMODID=0; CODECTYPE0=2; IMGSIZE0=%1; FRAMERATE0=3; BITRATE0=4096;")
                                    .arg(mode.startsWith(QLatin1String("720")) ? 6 : 9)
                                    .toLatin1();
        // The cut runs from 0 up to and including page.size(), so the last pass delivers the whole
        // page.
        for (int cut = 0; cut <= page.size(); ++cut) {
            // Reset before each pass so that a mode read in an earlier pass cannot survive a
            // failed read in this one.
            m_logic->reset();
            QVERIFY(m_board->fault(QStringLiteral("settings"), QStringLiteral("cut:%1").arg(cut), -1));
            QSignalSpy errors(m_logic.get(), &CAbstractVideoStreamConfigLogic::errorOccurred);
            const bool read = query();
            const QByteArray came = page.left(cut);
            const QString where = QStringLiteral("cut after %1 bytes: %2").arg(cut).arg(QString::fromLatin1(came));
            // A prefix that does not end properly must fail with TimeOut and leave no mode. A
            // prefix that does end must succeed: it shows the row's mode only if the complete
            // "FRAMERATE0=3;" arrived, and otherwise shows Invalid, even when the image size was
            // read.
            if (!ZPXBoardFormat::settingsPageEnds(came)) {
                QVERIFY2(!read && errorAt(errors, 0) == MultimediaTypes::StreamConfigErrorTimeOut, qPrintable(where));
                QCOMPARE(m_logic->activeConfig(), MultimediaTypes::VideoConfigInvalid);
            } else {
                QVERIFY2(read, qPrintable(where));
                QVERIFY2(int(m_logic->activeConfig()) == (came.contains("FRAMERATE0=3;") ? config : int(MultimediaTypes::VideoConfigInvalid)),
                         qPrintable(where));
            }
        }
    }

    void zphIsFixedAtPal()
    {
        // The ZPH logic is built directly, without the fixture or board. Its query succeeds
        // synchronously, since the count is checked without waiting.
        CZPHVideoStreamConfigLogic logic;
        QSignalSpy succeeded(&logic, &CAbstractVideoStreamConfigLogic::configQuerySucceeded);
        QSignalSpy errors(&logic, &CAbstractVideoStreamConfigLogic::errorOccurred);
        logic.queryActiveConfig();
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfigPAL25FPS);
        logic.changeActiveConfig(MultimediaTypes::VideoConfig720P30FPS);
        // A change on ZPH is refused at once with StreamConfigErrorInternal, and no change flag or
        // board request is involved.
        QCOMPARE(errorAt(errors, 0), MultimediaTypes::StreamConfigErrorInternal);
        QVERIFY(!logic.supportsConfigChange());
        logic.reset();
        QCOMPARE(logic.activeConfig(), MultimediaTypes::VideoConfigInvalid);
    }

    void queryWithEitherPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("indexRequests");
        // The first request carries no credentials. The first password then takes 2 index requests
        // in all, and the second takes 3 because the first is tried before it.
        QTest::newRow("first") << "first" << true << 2;
        QTest::newRow("second") << "second" << true << 3;
        // A third question within one exchange aborts the request.
        QTest::newRow("none") << "none" << false << 3;
    }

    void queryWithEitherPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, succeeds);
        QFETCH(int, indexRequests);
        QVERIFY(m_board->setState(QJsonObject{{"password", password}}));
        QSignalSpy errors(m_logic.get(), &CAbstractVideoStreamConfigLogic::errorOccurred);
        QCOMPARE(query(), succeeds);
        QCOMPARE(m_board->requestsTo(QStringLiteral("index")).size(), indexRequests);
        if (succeeds) {
            QCOMPARE(m_logic->activeConfig(), MultimediaTypes::VideoConfig1080P30FPS);
            QCOMPARE(m_logic->firmwareMajor(), 4);
            QCOMPARE(m_logic->firmwareMinor(), 28);
            QVERIFY(m_logic->supportsConfigChange());
        } else {
            QCOMPARE(errorAt(errors, 0), MultimediaTypes::StreamConfigErrorTimeOut);
            // A failed log-in on index means the settings page is never requested.
            QVERIFY(m_board->requestsTo(QStringLiteral("settings")).isEmpty());
        }
        QVERIFY(!m_logic->configChangeInProgress());
    }

    // Once the board's challenge is answered, the exchange's later requests carry the
    // credentials from the start, in the scheme the board asked for; a digest nonce the board
    // has let go stale is answered once more without asking for credentials again.
    void credentialsGoWithLaterRequests_data()
    {
        QTest::addColumn<QString>("auth");
        QTest::addColumn<int>("nonceUses");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("indexRequests");
        QTest::addColumn<int>("settingsRequests");
        QTest::newRow("basic") << "basic" << 0 << "first" << 2 << 1;
        QTest::newRow("basic, second password") << "basic" << 0 << "second" << 3 << 1;
        QTest::newRow("digest") << "digest" << 0 << "first" << 2 << 1;
        QTest::newRow("digest, second password") << "digest" << 0 << "second" << 3 << 1;
        // The stale row expects two settings requests, the first marked stale, but still only 2
        // index requests. The stale nonce is answered again on settings without a new challenge
        // round on index.
        QTest::newRow("digest, stale nonce") << "digest" << 1 << "first" << 2 << 2;
    }

    void credentialsGoWithLaterRequests()
    {
        QFETCH(QString, auth);
        QFETCH(int, nonceUses);
        QFETCH(QString, password);
        QFETCH(int, indexRequests);
        QFETCH(int, settingsRequests);
        QVERIFY(m_board->setState(QJsonObject{{"auth", auth}, {"nonceUses", nonceUses}, {"password", password}}));
        QVERIFY(query());
        QCOMPARE(m_logic->activeConfig(), MultimediaTypes::VideoConfig1080P30FPS);
        const QList<QJsonObject> index = m_board->requestsTo(QStringLiteral("index"));
        const QList<QJsonObject> settings = m_board->requestsTo(QStringLiteral("settings"));
        QCOMPARE(index.size(), indexRequests);
        QCOMPARE(settings.size(), settingsRequests);
        // The very first index request carries no scheme: credentials are sent only after the
        // board's challenge.
        QCOMPARE(index.first().value("scheme").toString(), QString());
        const QString scheme = auth == QLatin1String("digest") ? QStringLiteral("Digest") : QStringLiteral("Basic");
        // Every later request, both the index retries and all settings reads, carries the scheme
        // the board asked for, named as "Basic" or "Digest".
        for (const QJsonObject& request : index.mid(1) + settings)
            QCOMPARE(request.value("scheme").toString(), scheme);
        QVERIFY(index.last().value("authorised").toBool());
        QVERIFY(settings.last().value("authorised").toBool());
        if (settingsRequests > 1)
            QVERIFY(settings.first().value("stale").toBool());
    }

    void firmwareWithoutHyphenReadsNothing()
    {
        // "4.27" has no hyphen, so major and minor read as 0. The query still succeeds, but
        // changes are off and no settings page can be decoded.
        QVERIFY(m_board->setState(QJsonObject{{"firmware", "4.27"}}));
        QVERIFY(query());
        QCOMPARE(m_logic->firmwareMajor(), 0);
        QVERIFY(!m_logic->supportsConfigChange());
        QCOMPARE(m_logic->activeConfig(), MultimediaTypes::VideoConfigInvalid);
    }

    // Transport faults on index fail the query. An index without a firmware marker, or a garbled
    // settings page, still ends with success but with no mode.
    void pageFaults_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("index 500") << "index" << "status:500" << false;
        QTest::newRow("index closed") << "index" << "close" << false;
        QTest::newRow("index never answered") << "index" << "no-answer" << false;
        QTest::newRow("index without firmware") << "index" << "no-marker" << true;
        QTest::newRow("settings late") << "settings" << "slow" << false;
        QTest::newRow("settings garbage") << "settings" << "garbage" << true;
    }

    void pageFaults()
    {
        QFETCH(QString, route);
        QFETCH(QString, fault);
        QFETCH(bool, succeeds);
        // Every request: the network layer sends a request again once when the board closes.
        QVERIFY(m_board->fault(route, fault, -1));
        QSignalSpy errors(m_logic.get(), &CAbstractVideoStreamConfigLogic::errorOccurred);
        QCOMPARE(query(), succeeds);
        if (succeeds)
            QCOMPARE(m_logic->activeConfig(), MultimediaTypes::VideoConfigInvalid);
        else
            QCOMPARE(errorAt(errors, 0), MultimediaTypes::StreamConfigErrorTimeOut);
        QVERIFY(m_board->clearFaults());
        QVERIFY(query()); // the next exchange runs
    }

    void changePostsTheFormAndRestarts()
    {
        // The query needs the second password, so the change below must once more go through the
        // first password before it gets in.
        QVERIFY(m_board->setState(QJsonObject{{"password", "second"}}));
        QVERIFY(query());
        QVERIFY(m_stream.run());
        QVERIFY(m_stream.showsPicture(QSize(1920, 1080)));
        QSignalSpy errors(m_logic.get(), &CAbstractVideoStreamConfigLogic::errorOccurred);
        bool startedBeforeReadBack = true;
        connect(m_logic.get(), &CAbstractVideoStreamConfigLogic::activeConfigChanged, this,
                [&]() {
                    // The stop itself may still be finishing off the GUI thread.
                    startedBeforeReadBack = m_stream.state() != MultimediaTypes::StreamingStopped
                        && m_stream.state() != MultimediaTypes::StreamingStopping;
                });
        // After a query that needed the second password, a change starts with the first again.
        m_logic->changeActiveConfig(MultimediaTypes::VideoConfig720P30FPS);
        QVERIFY(m_logic->configChangeInProgress());
        QTRY_COMPARE_WITH_TIMEOUT(m_logic->activeConfig(), MultimediaTypes::VideoConfig720P30FPS, kBoardWait);
        // The stream must be stopped or stopping when the read-back mode arrives, so the restart
        // comes only after the board's new mode has been read.
        QVERIFY(!startedBeforeReadBack);
        QTRY_VERIFY_WITH_TIMEOUT(!m_logic->configChangeInProgress(), kStreamWait);
        QCOMPARE(m_stream.state(), MultimediaTypes::StreamingRunning);
        QVERIFY(m_stream.showsPicture(QSize(1280, 720)));
        QVERIFY(errors.isEmpty());
        QList<QJsonObject> posts = m_board->requestsTo(QStringLiteral("form"));
        // On minor 28, 720p30 is posted as frame-rate code 10 and image size 6.
        QCOMPARE(posts.last().value("body").toString(), QString::fromUtf8(form(10, 6)));
        // Unlike the Brennic board's JSON body, the ZPX change is posted as a url-encoded form.
        QCOMPARE(posts.last().value("contentType").toString(), QStringLiteral("application/x-www-form-urlencoded"));
        QVERIFY(posts.last().value("authorised").toBool());
    }

    void failedChangeBringsTheOldModeBack_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("config");
        QTest::addColumn<int>("error");
        // Config 6 is 720p30. The password is switched to "none" only after the query, so only the
        // change meets the refusal, which is reported as StreamConfigErrorAuthentication.
        QTest::newRow("refused log-in") << "none" << "" << 6 << int(MultimediaTypes::StreamConfigErrorAuthentication);
        QTest::newRow("500") << "first" << "status:500" << 6 << int(MultimediaTypes::StreamConfigErrorTimeOut);
        // A request cut off by the time-out is not a refused log-in.
        QTest::newRow("never answered") << "first" << "no-answer" << 6 << int(MultimediaTypes::StreamConfigErrorTimeOut);
        // Config 9 is 1080p25, which has no codes on minor 28 (formBody gives an empty body). That
        // change ends with TimeOut and the old mode restored.
        QTest::newRow("1080p25 empty form") << "first" << "" << 9 << int(MultimediaTypes::StreamConfigErrorTimeOut);
    }

    void failedChangeBringsTheOldModeBack()
    {
        QFETCH(QString, password);
        QFETCH(QString, fault);
        QFETCH(int, config);
        QFETCH(int, error);
        QVERIFY(query());
        QVERIFY(m_stream.run());
        QVERIFY(m_board->setState(QJsonObject{{"password", password}}));
        if (!fault.isEmpty())
            QVERIFY(m_board->fault(QStringLiteral("form"), fault, -1));
        QSignalSpy errors(m_logic.get(), &CAbstractVideoStreamConfigLogic::errorOccurred);
        m_logic->changeActiveConfig(static_cast<VideoConfig>(config));
        QVERIFY(errors.wait(kBoardWait));
        QCOMPARE(int(errorAt(errors, 0)), error);
        // Whatever the failure, the active configuration stays 1080p30, the stream comes back at
        // 1920x1080, and the board's mode is unchanged.
        QCOMPARE(m_logic->activeConfig(), MultimediaTypes::VideoConfig1080P30FPS);
        QTRY_COMPARE_WITH_TIMEOUT(m_stream.state(), MultimediaTypes::StreamingRunning, kStreamWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_logic->configChangeInProgress(), kStreamWait);
        QVERIFY(m_stream.showsPicture(QSize(1920, 1080)));
        QCOMPARE(m_board->state().value("mode").toString(), QStringLiteral("1080p30"));
    }

    void streamerGivingUpEndsTheChange()
    {
        QVERIFY(query());
        QVERIFY(m_stream.run());
        QSignalSpy errors(m_logic.get(), &CAbstractVideoStreamConfigLogic::errorOccurred);
        // Broken before the change: the restart may come as soon as the board has answered.
        m_stream.breakNextStart();
        m_logic->changeActiveConfig(MultimediaTypes::VideoConfig720P15FPS);
        QTRY_COMPARE_WITH_TIMEOUT(m_logic->activeConfig(), MultimediaTypes::VideoConfig720P15FPS, kBoardWait);
        // The restart fails because of breakNextStart; this is reported as TimeOut and ends the
        // change.
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), kStreamWait);
        QCOMPARE(errorAt(errors, 0), MultimediaTypes::StreamConfigErrorTimeOut);
        QVERIFY(!m_logic->configChangeInProgress());
        // The logic is back in ExchangeIdle, so the next query or change is not ignored.
        QCOMPARE(m_logic->exchangeState(), quint32(CZPXVideoStreamConfigLogic::ExchangeIdle));
    }
};

QTEST_MAIN(tst_CZPXVideoStreamConfigLogic)
#include "tst_CZPXVideoStreamConfigLogic.moc"
