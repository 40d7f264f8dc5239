// The HX connection controller with its query logic on the camera simulator: the connect
// sequence and configuration corrections, what lands in the storages, the poll, alert bits,
// recording time, and the ways a connection ends.

#include "CameraSimulator.h"
#include "FakeStorageProvider.h"
#include "LogCapture.h"

#include "hx/CHXConnectionController.h"
#include "hx/CHXQueryLogic.h"
#include "hx/CTetronCommandRunner.h"

#include <QtTest>

#include <memory>

using namespace Ulx;
using namespace Ulx::Communication;
using Ulx::RemoteMediaTypes;
using State = CAbstractConnectionController::State;

namespace {
// A poll interval no run of these tests reaches, however loaded the machine: only the polls a
// test asks for are sent.
constexpr int NoPoll = 3600000;

// As the camera answers the connect sequence's queries, in their order.
const QByteArray kConnectAnswers[] = {
    "0\nOK\nCamera.Record.Total=0\nCamera.MBytes.Remaining=2027\nCamera.Menu.UIMode=CAMERA\n"
    "Camera.Menu.Alert=0\nCamera.Battery.Level=57\n",
    "0\nOK\nCamera.Menu.FWversion=HX-9.9\n",
    "0\nOK\nCamera.Menu.Flicker=50Hz\nCamera.Menu.VideoRes=1080P60\nCamera.Menu.LoopingVideo=OFF\n"
    "Camera.Menu.ImageRes=3MP\n"};
} // namespace

// Runs the HX controller and its query logic against a camera simulator that logs each request by
// route. Every test gets a fresh storage provider and controller, and the simulator is kept across
// test functions.
class tst_CHXConnectionController : public QObject
{
    Q_OBJECT

private:
    // The simulator is obtained per test function in init and destroyed only after the last test.
    std::unique_ptr<CameraSimulator> m_sim;
    std::unique_ptr<FakeStorageProvider> m_provider;
    std::unique_ptr<CHXConnectionController> m_controller;

    // This is a shortcut to the media storage, where the controller stores capture mode,
    // resolutions, storage state and recording times.
    Multimedia::CRemoteMediaDataStorage* media() { return m_provider->remoteMediaDataStorage(); }

    // Returns, in the order sent, every value the controller sent through a "set" request for the
    // given property. An empty list means that property was never corrected.
    QStringList setValues(const QString& property)
    {
        QStringList values;
        const QList<QJsonObject> sets = m_sim->requestsTo("set");
        for (const QJsonObject& request : sets) {
            const QUrlQuery query(request.value("query").toString());
            if (query.queryItemValue("property") == property)
                values.append(query.queryItemValue("value"));
        }
        return values;
    }

    // Requests write-when-free access and waits up to 15 s for the connected state. It returns
    // false on timeout, so callers QVERIFY it.
    bool connectAndWait()
    {
        m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
        return QTest::qWaitFor([&]() { return m_controller->state() == CAbstractConnectionController::StateConnected; },
                               15000);
    }

    // Waits up to 15 s for the disconnected state, for tests where the connection must fail or be
    // aborted.
    bool waitDisconnected()
    {
        return QTest::qWaitFor(
            [&]() { return m_controller->state() == CAbstractConnectionController::StateDisconnected; }, 15000);
    }

private slots:
    void initTestCase()
    {
        // The controller's Error type must be registered before QSignalSpy can store errorOccurred
        // arguments and before value<Error>() can read them back.
        CAbstractConnectionController::registerMetaTypes();
    }

    void init()
    {
        // A simulator that cannot be started skips the test rather than failing it.
        if (!CameraSimulator::forTestFunction(m_sim))
            QSKIP("python3 could not start the camera simulator");
        m_provider = std::make_unique<FakeStorageProvider>();
        // The controller gets a raw pointer to the provider, so the provider must outlive it.
        m_controller = std::make_unique<CHXConnectionController>(m_provider.get());
    }

    void cleanup()
    {
        // The controller is destroyed first, because it was built with the provider's pointer and
        // may still reach the storages while it is torn down.
        m_controller.reset();
        m_provider.reset();
    }

    void cleanupTestCase() { m_sim.reset(); }

    void connectSequenceCorrectsTheVideoResolution()
    {
        QSignalSpy errors(m_controller.get(), &CAbstractConnectionController::errorOccurred);
        QVERIFY(connectAndWait());
        QVERIFY(m_controller->controlOnline());
        QCOMPARE(m_controller->systemType(), CommunicationTypes::SystemTypeHoselux);
        QCOMPARE(errors.count(), 0);
        const QStringList routes = m_sim->routes();
        // The sequence begins with a logout, then logs in, reads the alert and three gets, and
        // only then sends its first correction.
        QCOMPARE(routes.mid(0, 7), QStringList({"logout", "login", "alert", "get", "get", "get", "set"}));
        // Exactly one video correction is sent, to 1440P30.
        QCOMPARE(setValues("Videores"), QStringList({"1440P30"}));
        // The time setting is sent as six dollar-separated numeric fields, the first of four
        // digits and the rest of two.
        QVERIFY(QRegularExpression("^\\d{4}\\$\\d{2}\\$\\d{2}\\$\\d{2}\\$\\d{2}\\$\\d{2}$")
                    .match(setValues("TimeSettings").value(0))
                    .hasMatch());

        QCOMPARE(media()->captureMode(), RemoteMediaTypes::CaptureModeVideo);
        QCOMPARE(media()->videoCaptureConfig(), MultimediaTypes::VideoConfig1440P30FPS);
        QCOMPARE(media()->photoCaptureResolution(), MultimediaTypes::PhotoResolution8MP);
        QCOMPARE(media()->mediaStorageState(), RemoteMediaTypes::MediaStorageReady);
        // The free size is reported in MiB and stored in bytes.
        QCOMPARE(media()->availableSize(), qint64(2027) * 1048576);
        // 2027 MiB at 1440p30: 1048.576 s, rounded to 1049 s.
        QCOMPARE(media()->availableVideoRecordingTime(), RemoteMediaTypes::RecordingTime(1049000));
        // Battery, version and temperature come from the simulator's default state, not from
        // kConnectAnswers, which only the cut tests feed in.
        QCOMPARE(m_provider->systemDataStorage()->batteryPower(), quint8(80));
        QCOMPARE(m_provider->systemDataStorage()->softwareVersion(), QStringLiteral("HX-1.4.2"));
        QCOMPARE(m_provider->systemDataStorage()->cameraTemperatureState(), SystemTypes::TemperatureStateOK);
    }

    void supportedVideoNeedsNoCorrection()
    {
        // 720P30 is a resolution the controller accepts as it is, so no Videores set must follow.
        QVERIFY(m_sim->setState(QJsonObject{{"videores", "720P30"}}));
        QVERIFY(connectAndWait());
        QVERIFY(setValues("Videores").isEmpty());
        QCOMPARE(media()->videoCaptureConfig(), MultimediaTypes::VideoConfig720P30FPS);
        // The expected value is computed by the same function the controller uses, with the flag
        // set to false for this resolution.
        QCOMPARE(media()->availableVideoRecordingTime(),
                 RemoteMediaTypes::RecordingTime(CHXQueryLogic::availableRecordingTime(qint64(2027) * 1048576, false)));
    }

    void photoModeIsSetTo3MP()
    {
        // In photo mode only the image resolution is corrected; the video resolution stays
        // untouched.
        QVERIFY(m_sim->setState(QJsonObject{{"mode", "CAMERA"}, {"imageres", "8MP"}}));
        QVERIFY(connectAndWait());
        QCOMPARE(setValues("Imageres"), QStringList({"3MP"}));
        QVERIFY(setValues("Videores").isEmpty());
        QCOMPARE(media()->photoCaptureResolution(), MultimediaTypes::PhotoResolution3MP);
    }

    void unknownModeBecomesVideoThenIsChecked()
    {
        // A mode the controller does not recognise is first set to VIDEO, and the video resolution
        // is then checked and corrected like any video mode.
        QVERIFY(m_sim->setState(QJsonObject{{"mode", "SETTING"}}));
        QVERIFY(connectAndWait());
        QCOMPARE(setValues("UIMode"), QStringList({"VIDEO"}));
        QCOMPARE(setValues("Videores"), QStringList({"1440P30"}));
        QCOMPARE(media()->captureMode(), RemoteMediaTypes::CaptureModeVideo);
    }

    void loginNotAvailableIsWriteAccessDenied()
    {
        // LogCapture records log lines during the test, so the count below can confirm the logic
        // error was logged exactly once.
        LogCapture log;
        // When the camera reports that no login is available, this is read as someone else holding
        // write access.
        QVERIFY(m_sim->setState(QJsonObject{{"login_available", false}}));
        QSignalSpy errors(m_controller.get(), &CAbstractConnectionController::errorOccurred);
        m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
        QVERIFY(waitDisconnected());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).value<CAbstractConnectionController::Error>(),
                 CAbstractConnectionController::ErrorWriteAccessDenied);
        // A failed connect leaves no control and no known system type.
        QVERIFY(!m_controller->controlOnline());
        QCOMPARE(m_controller->systemType(), CommunicationTypes::SystemTypeUnknown);
        QCOMPARE(log.count("onLogicErrorOccurred StateConnecting LoginNotAvailable"), 1);
        // Nothing after the failed log-in was sent.
        QCOMPARE(m_sim->routes(), QStringList({"logout", "login"}));
    }

    void silentCameraIsAConnectionError()
    {
        // Short transfer limits make the unanswered login give up well inside the 15 s disconnect
        // wait.
        m_controller->runner()->setTransferLimits({300, 300, 0, 0});
        // The login gets no answer at all, which is reported as a connection error, not as an
        // internal one.
        QVERIFY(m_sim->fault("login", "no-answer"));
        QSignalSpy errors(m_controller.get(), &CAbstractConnectionController::errorOccurred);
        m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
        QVERIFY(waitDisconnected());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).value<CAbstractConnectionController::Error>(),
                 CAbstractConnectionController::ErrorConnection);
    }

    void garbledAnswerWhileConnectingIsInternal()
    {
        // An HTML page instead of the expected text answer to the alert query counts as an
        // internal error.
        QVERIFY(m_sim->fault("alert", "html"));
        QSignalSpy errors(m_controller.get(), &CAbstractConnectionController::errorOccurred);
        m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
        QVERIFY(waitDisconnected());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).value<CAbstractConnectionController::Error>(),
                 CAbstractConnectionController::ErrorInternal);
        // The aborted rest of the sequence queued no corrections.
        QVERIFY(m_sim->requestsTo("set").isEmpty());
    }

    // An answer without a length that the camera's close cuts at a chosen point, in the status,
    // version or settings answer of the connect sequence: no value of it is shown, and nothing is
    // set on the camera because of it. A cut inside a line fails the connection; one at a line's
    // end is a camera leaving the rest out, which connects without checking what it left out.
    void cutAnswersWhileConnectingShowAndSetNothing_data()
    {
        // The answer column is the index in kConnectAnswers of the answer that is cut. The cut
        // column is how many bytes of it the camera sends before closing.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("cut");
        for (int answer = 0; answer < 3; ++answer) {
            // A cut of n keeps bytes 0 to n-1, so a cut is at a line end exactly when byte n-1 is
            // '\n'.
            const QByteArray& body = kConnectAnswers[answer];
            // After the status line, at every line end and inside each value.
            QVector<int> cuts = {2};
            // For the first answer the first "\nCamera" is at 4. A cut of 5 keeps "0\nOK\n" and
            // ends at a line end.
            for (int at = body.indexOf("\nCamera"); at >= 0; at = body.indexOf("\nCamera", at + 1)) {
                const int equals = body.indexOf('=', at);
                // Each value line gives three cuts. The first is just after the preceding newline,
                // at a line end. The second is just after '=', and the third drops the value's
                // last byte and the newline; both of those are inside the line.
                cuts << at + 1 << equals + 1 << body.indexOf('\n', equals) - 1;
            }
            // The final cut keeps everything but the closing newline, so the last value is present
            // but its line is unterminated.
            cuts << body.size() - 1;
            for (const int cut : qAsConst(cuts))
                QTest::addRow("answer %d cut at %d", answer, cut) << answer << cut;
        }
    }

    void cutAnswersWhileConnectingShowAndSetNothing()
    {
        QFETCH(int, answer);
        // The state mirrors kConnectAnswers, so any value the controller shows can be told apart
        // from the simulator's defaults.
        QFETCH(int, cut);
        QVERIFY(m_sim->setState(QJsonObject{{"mode", "CAMERA"}, {"imageres", "3MP"}, {"battery", 57}, {"firmware", "HX-9.9"}}));
        QJsonArray rules;
        // The first `answer` gets are answered whole, so that the one cut is the answer under
        // test.
        if (answer > 0)
            rules.append(QJsonObject{{"fault", "whole"}, {"count", answer}});
        // This one cut rule applies to the next get only.
        rules.append(QJsonObject{{"fault", QStringLiteral("cut:%1").arg(cut)}, {"count", 1}});
        QVERIFY(m_sim->setFaults(QJsonObject{{"get", rules}}));
        QSignalSpy errors(m_controller.get(), &CAbstractConnectionController::errorOccurred);
        m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
        // A cut inside a line must fail the connection, while a cut at a line end must connect.
        const bool cutInsideALine = kConnectAnswers[answer].at(cut - 1) != '\n';
        QVERIFY(cutInsideALine ? waitDisconnected()
                               : QTest::qWaitFor([&]() { return m_controller->state() == CAbstractConnectionController::StateConnected; },
                                                 15000));
        QCOMPARE(errors.count(), cutInsideALine ? 1 : 0);
        // The count is at least answer plus one: the whole answers before the cut one, then the
        // cut answer itself.
        QVERIFY(m_sim->requestsTo("get").size() >= answer + 1);
        // No correction may be based on a truncated settings answer, whether the connection failed
        // or not.
        for (const char* setting : {"UIMode", "VideoRes", "ImageRes"})
            QVERIFY2(setValues(setting).isEmpty(), setting);
        const quint8 battery = m_provider->systemDataStorage()->batteryPower();
        if (!cutInsideALine) {
            // Connected: what is shown is the camera's own or nothing.
            QVERIFY(battery == 0 || battery == 57);
            QVERIFY(media()->captureMode() == RemoteMediaTypes::CaptureModeInvalid
                    || media()->captureMode() == RemoteMediaTypes::CaptureModePhoto);
            QVERIFY(media()->photoCaptureResolution() == MultimediaTypes::PhotoResolutionUnknown
                    || media()->photoCaptureResolution() == MultimediaTypes::PhotoResolution3MP);
            return;
        }
        // What an earlier whole answer brought, or nothing.
        QVERIFY2(battery == (answer > 0 ? 57 : 0), qPrintable(QString::number(battery)));
        // UIMode=CAMERA is in the status answer, so photo mode is shown only if that answer came
        // whole.
        QCOMPARE(media()->captureMode(), answer > 0 ? RemoteMediaTypes::CaptureModePhoto : RemoteMediaTypes::CaptureModeInvalid);
        // The version answer is index 1, so the version is shown only when answer is 2 and that
        // answer came whole.
        QCOMPARE(m_provider->systemDataStorage()->softwareVersion(), answer > 1 ? QStringLiteral("HX-9.9") : QString());
        // The resolution is in the settings answer, the last one, which is either the cut one or
        // never reached, so it stays unknown.
        QCOMPARE(media()->photoCaptureResolution(), MultimediaTypes::PhotoResolutionUnknown);
    }

    // A poll's answer cut by a close, or a value line without its value: the battery shown
    // stays what the camera last told whole.
    void cutPollAnswersShowNoValue_data()
    {
        // In "0\nOK\nCamera.Battery.Level=33\n" the '=' is at 25 and the newline at 28. Cuts 2 and
        // 5 end after a line, 26 right after the "=", 27 keeps only "3", and 28 keeps "33" without
        // its newline.
        QTest::addColumn<QString>("fault");
        // "0\nOK\nCamera.Battery.Level=33\n": after a line, after the "=", inside the value.
        for (const int cut : {2, 5, 26, 27, 28})
            QTest::addRow("cut at %d", cut) << QStringLiteral("cut:%1").arg(cut);
        // A raw answer whose value line has no value stands beside the cuts.
        QTest::newRow("no value") << QStringLiteral("raw:0\nOK\nCamera.Battery.Level=\n");
    }

    void cutPollAnswersShowNoValue()
    {
        QFETCH(QString, fault);
        // With polls off, only the poll this test calls is sent, so the fault hits exactly that
        // info query.
        m_controller->queryLogic()->setPollInterval(NoPoll);
        QVERIFY(m_sim->setState(QJsonObject{{"battery", 57}}));
        QVERIFY(connectAndWait());
        // The connect sequence's own queries must be done first, or the fault could hit one of
        // them.
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->runner()->isIdle(), 10000);
        QCOMPARE(m_provider->systemDataStorage()->batteryPower(), quint8(57));
        QVERIFY(m_sim->setState(QJsonObject{{"battery", 33}}));
        QVERIFY(m_sim->fault("get", fault));
        QVERIFY(m_sim->clearLog());
        m_controller->queryLogic()->poll();
        // The info query is no longer pending only once its cut answer has been handled; the
        // battery is checked after that.
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->queryLogic()->infoQueryPending(), 10000);
        QCOMPARE(m_provider->systemDataStorage()->batteryPower(), quint8(57));
    }

    void pollReadsAlertAndBattery()
    {
        // A 20 ms interval lets the poll timer pick up the simulator's state changes within the
        // waits below.
        m_controller->queryLogic()->setPollInterval(20);
        QVERIFY(connectAndWait());
        QVERIFY(m_controller->queryLogic()->pollTimerActive());
        QVERIFY(m_sim->setState(QJsonObject{{"alert", 0x11}, {"battery", 42}}));
        // A battery level of 42 in the simulator shows up in storage after a poll.
        QTRY_COMPARE_WITH_TIMEOUT(m_provider->systemDataStorage()->batteryPower(), quint8(42), 10000);
        // 0x10 wins over 0x01.
        QTRY_COMPARE_WITH_TIMEOUT(media()->mediaStorageState(), RemoteMediaTypes::MediaStorageNotAvailable, 10000);
        // With the storage bits cleared, the same poll shows the storage ready again, alongside
        // the high temperature.
        QVERIFY(m_sim->setState(QJsonObject{{"alert", 0x02}}));
        QTRY_COMPARE_WITH_TIMEOUT(m_provider->systemDataStorage()->cameraTemperatureState(),
                                  SystemTypes::TemperatureStateTooHigh, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(media()->mediaStorageState(), RemoteMediaTypes::MediaStorageReady, 10000);
        // The free size is read while recording only (and on storage changes).
        QVERIFY(m_sim->setState(QJsonObject{{"recording", true}, {"mbytes", 100}}));
        // The free size is read during recording, so recording must be seen to start before the
        // new size can arrive.
        QTRY_COMPARE_WITH_TIMEOUT(media()->captureState(), RemoteMediaTypes::CaptureRunning, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(media()->availableSize(), qint64(100) * 1048576, 10000);
    }

    void pollSkipsQueriesStillPending()
    {
        // With the timer off, each poll is explicit, so the queue contents are exactly what these
        // polls added.
        m_controller->queryLogic()->setPollInterval(NoPoll);
        QVERIFY(connectAndWait());
        CHXQueryLogic* logic = m_controller->queryLogic();
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->runner()->isIdle(), 10000);
        // The alert query never gets an answer, so it stays pending and blocks the runner.
        QVERIFY(m_sim->fault("alert", "no-answer"));
        QVERIFY(m_sim->clearLog());
        logic->poll();
        // The poll marks both queries pending at once: the alert is sent and the info query waits
        // in the queue behind it.
        QVERIFY(logic->alertQueryPending() && logic->infoQueryPending());
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->routes(), QStringList({"alert"}), 10000);
        QCOMPARE(m_controller->runner()->queuedCommandCount(), 1); // the info query waits
        // Polls while both are pending add nothing to the queue; the count stays at one.
        logic->poll();
        logic->poll();
        QCOMPARE(m_controller->runner()->queuedCommandCount(), 1);
    }

    void pollSendsOnlyWhatIsNotPending()
    {
        m_controller->queryLogic()->setPollInterval(NoPoll);
        QVERIFY(connectAndWait());
        CHXQueryLogic* logic = m_controller->queryLogic();
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->runner()->isIdle(), 10000);
        // Gets never get an answer, so the info query hangs while the alert query completes.
        QVERIFY(m_sim->fault("get", "no-answer"));
        QVERIFY(m_sim->clearLog());
        logic->poll();
        // The alert query is answered, the info query hangs: the next poll asks the alert only.
        // The info query counts as pending from its queueing on: wait until the camera has it,
        // so the queue holds only what the next poll adds.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->routes(), QStringList({"alert", "get"}), 10000);
        QVERIFY(!logic->alertQueryPending() && logic->infoQueryPending());
        logic->poll();
        QVERIFY(logic->alertQueryPending());
        // The single queued command is the new alert query; the hanging info query is not queued
        // again.
        QCOMPARE(m_controller->runner()->queuedCommandCount(), 1);
    }

    void failedPollDisconnectsWithoutError()
    {
        m_controller->queryLogic()->setPollInterval(20);
        // Alert 0x01 shows as storage full at connect, a state that a wrongly read failed poll
        // would clear.
        QVERIFY(m_sim->setState(QJsonObject{{"alert", 0x01}}));
        QVERIFY(connectAndWait());
        QCOMPARE(media()->mediaStorageState(), RemoteMediaTypes::MediaStorageFull);
        QSignalSpy errors(m_controller.get(), &CAbstractConnectionController::errorOccurred);
        // A non-zero status in the alert answer fails the poll.
        QVERIFY(m_sim->fault("alert", "status:1"));
        QVERIFY(waitDisconnected());
        QCOMPARE(errors.count(), 0);
        // The failed poll still ends with a logout, without any error signal.
        QCOMPARE(m_sim->routes().last(), QStringLiteral("logout"));
        QVERIFY(!m_controller->controlOnline());
        // No aborted alert query was taken for "all clear".
        QCOMPARE(media()->mediaStorageState(), RemoteMediaTypes::MediaStorageFull);
    }

    void abortedAlertQueryChangesNothing()
    {
        // Alert 0x21 shows as storage full at connect; the test then checks that an aborted query
        // does not reset it.
        QVERIFY(m_sim->setState(QJsonObject{{"alert", 0x21}}));
        m_controller->queryLogic()->setPollInterval(NoPoll);
        QVERIFY(connectAndWait());
        QCOMPARE(media()->mediaStorageState(), RemoteMediaTypes::MediaStorageFull);
        // The connect sequence's own queries must be done before the fault is set, so the fault
        // hits only the poll's alert query.
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->runner()->isIdle(), 10000);
        QVERIFY(m_sim->fault("alert", "no-answer"));
        QVERIFY(m_sim->clearLog());
        m_controller->queryLogic()->poll();
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->routes(), QStringList({"alert"}), 10000);
        // The disconnect aborts the alert query in flight: that is no "all clear".
        m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeNormal);
        QVERIFY(waitDisconnected());
        QCOMPARE(media()->mediaStorageState(), RemoteMediaTypes::MediaStorageFull);
    }

    void expiredCameraSessionLogsInAgain()
    {
        // A 20 ms poll makes the expired session show up quickly, through a failed query and a new
        // login.
        m_controller->queryLogic()->setPollInterval(20);
        QVERIFY(connectAndWait());
        // The log is cleared first: the 20 ms poll may log in again while the expiry is still
        // being answered.
        QVERIFY(m_sim->clearLog());
        QVERIFY(m_sim->expireSessions());
        // The controller logs in again on its own after the simulator drops its sessions.
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->routes().contains("login"), 10000);
        // At least two alert queries after the last login show the poll kept running on the new
        // session.
        QTRY_VERIFY_WITH_TIMEOUT(([this] {
                                     const QStringList routes = m_sim->routes();
                                     return routes.mid(routes.lastIndexOf("login")).count("alert") >= 2;
                                 }()),
                                 10000);
        // The connection survived the expiry; no disconnect happened.
        QCOMPARE(m_controller->state(), CAbstractConnectionController::StateConnected);
    }

    void normalDisconnectLogsOut()
    {
        // With polls off, the only request after clearing the log is the logout.
        m_controller->queryLogic()->setPollInterval(NoPoll);
        QVERIFY(connectAndWait());
        QVERIFY(m_sim->clearLog());
        QSignalSpy states(m_controller.get(), &CAbstractConnectionController::stateChanged);
        m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeNormal);
        // A normal disconnect passes through the disconnecting state first, synchronously, before
        // it ends.
        QCOMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnecting);
        QVERIFY(waitDisconnected());
        QCOMPARE(m_sim->routes(), QStringList({"logout"}));
        // The simulator holds no session after the logout.
        QCOMPARE(m_sim->state().value("sessions").toInt(), 0);
        m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeNormal);
        // The two changes are to disconnecting and to disconnected; a second disconnect when
        // already disconnected adds none.
        QCOMPARE(states.count(), 2); // nothing more when already disconnected
    }

    void abortWhenDisconnected()
    {
        QSignalSpy states(m_controller.get(), &CAbstractConnectionController::stateChanged);
        // Even with no connection, an abort goes through disconnecting back to disconnected, which
        // makes two state changes.
        m_controller->abortConnection();
        QCOMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnecting);
        QVERIFY(waitDisconnected());
        QCOMPARE(states.count(), 2);
    }

    void abortWhileConnecting()
    {
        // The first get hangs, so the abort lands in the middle of the connect sequence.
        QVERIFY(m_sim->fault("get", "no-answer"));
        QSignalSpy errors(m_controller.get(), &CAbstractConnectionController::errorOccurred);
        m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
        QTRY_VERIFY_WITH_TIMEOUT(m_sim->routes().contains("get"), 10000);
        m_controller->abortConnection();
        QVERIFY(waitDisconnected());
        // An abort is not an error, and it leaves the runner idle with no correction sent.
        QCOMPARE(errors.count(), 0);
        QVERIFY(m_controller->runner()->isIdle());
        QVERIFY(m_sim->requestsTo("set").isEmpty());
    }

    void recordingTimeCounts()
    {
        // A 10 ms tick makes the recording time climb quickly, yet it still moves in whole
        // seconds, as the modulo check shows.
        m_controller->queryLogic()->setRecordingTick(10);
        // Recording time is driven from the media storage alone, so this test needs no connection
        // to the simulator.
        media()->setCaptureMode(RemoteMediaTypes::CaptureModeVideo);
        media()->setCaptureState(RemoteMediaTypes::CaptureRunning);
        QTRY_VERIFY_WITH_TIMEOUT(media()->videoRecordingTime() >= 3000, 10000);
        QCOMPARE(media()->videoRecordingTime() % 1000, 0u);
        media()->setCaptureState(RemoteMediaTypes::CaptureStopped);
        // Stopping resets the recording time to 0 and stops the timer.
        QCOMPARE(media()->videoRecordingTime(), 0u);
        QVERIFY(!m_controller->queryLogic()->recordingTimerActive());
        // Photos do not count.
        media()->setCaptureMode(RemoteMediaTypes::CaptureModePhoto);
        // In photo mode, a running capture does not start the timer.
        media()->setCaptureState(RemoteMediaTypes::CaptureRunning);
        QVERIFY(!m_controller->queryLogic()->recordingTimerActive());
    }

    void availableRecordingTimeRounding()
    {
        QCOMPARE(CHXQueryLogic::availableRecordingTime(0, true), 0u);
        // 2027 MiB is 2,125,463,552 bytes, which gives 1048.576 s at about 2,027,000 bytes a
        // second; rounded to 1049 s, that is 1,049,000 ms.
        QCOMPARE(CHXQueryLogic::availableRecordingTime(qint64(2027) * 1048576, true), 1049000u);
        // For the second rate, half of 1,522,700 bytes is half a second, and rounding takes it up
        // to a whole second of 1000 ms.
        QCOMPARE(CHXQueryLogic::availableRecordingTime(1522700 / 2, false), 1000u); // a half rounds up
        // A negative size is held at 0 rather than giving a negative time.
        QCOMPARE(CHXQueryLogic::availableRecordingTime(-5, false), 0u);
    }
};

// QTEST_MAIN creates the application object that the controller and the simulator's sockets need
// for their event loop.
QTEST_MAIN(tst_CHXConnectionController)
#include "tst_CHXConnectionController.moc"
