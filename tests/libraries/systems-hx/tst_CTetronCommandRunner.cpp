// The command runner against the camera simulator: order, automatic log-in and one repeat,
// aborting, time-outs, and every reply fault of the simulator's CGI routes.

#include "CameraSimulator.h"
#include "LogCapture.h"

#include "hx/CDelayCommand.h"
#include "hx/CGetCameraAlertCommand.h"
#include "hx/CGetCameraInfoCommand.h"
#include "hx/CGetFileInfoCommand.h"
#include "hx/CGetThumbnailCommand.h"
#include "hx/CLoginCommand.h"
#include "hx/CLogoutCommand.h"
#include "hx/CSetCameraModeCommand.h"
#include "hx/CTetronCommandRunner.h"
#include "hx/TetronCameraUrls.h"

#include <QtTest>

#include <memory>

using namespace Ulx::Communication;
using Result = CAbstractTetronCommand::Result;

namespace {

// Remembers what each command reported, after the runner has released it.
struct Outcome
{
    // Counts finished signals, so a test can prove that a command reported only once, even across
    // a repeat or an abort.
    int finishedCount = 0;
    // Stays None until the finished signal copies the command's result, so a test that reads None
    // knows the signal never came.
    Result result = CAbstractTetronCommand::None;
    QHash<int, QVariant> values;
    // Here and in fileCount, -1 after the signal means the command was not of that type; a failed
    // file list sets fileCount to 0 instead.
    int alert = -1;
    int fileCount = -1;
    bool hasImage = false;
};

} // namespace

// Each test function gets a new runner in init, while m_sim is released only in cleanupTestCase.
// The simulator's routes() and requestsTo() show what it received, and the tests compare them with
// the expected request order.
class tst_CTetronCommandRunner : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CameraSimulator> m_sim;
    std::unique_ptr<CTetronCommandRunner> m_runner;
    // Holds every outcome of the current function alongside the lambdas that fill them; init
    // clears it.
    QList<std::shared_ptr<Outcome>> m_outcomes;
    // Counts every finished signal since init, so the count given to settle is absolute: settle(4)
    // waits for a log-in plus three more commands.
    int m_finished = 0;

    // Connects before enqueueing, so a finished signal sent during enqueueCommand is still caught.
    // The lambda copies the typed results while the command still exists, and qobject_cast picks
    // whichever getters apply.
    std::shared_ptr<Outcome> run(CAbstractTetronCommand* command)
    {
        auto outcome = std::make_shared<Outcome>();
        m_outcomes.append(outcome);
        connect(command, &CAbstractTetronCommand::finished, this, [this, command, outcome]() {
            ++outcome->finishedCount;
            ++m_finished;
            outcome->result = command->result();
            if (auto* info = qobject_cast<CGetCameraInfoCommand*>(command))
                outcome->values = info->values();
            if (auto* alert = qobject_cast<CGetCameraAlertCommand*>(command))
                outcome->alert = alert->alert();
            if (auto* list = qobject_cast<CGetFileInfoCommand*>(command))
                outcome->fileCount = list->fileList().size();
            if (auto* thumb = qobject_cast<CGetThumbnailCommand*>(command))
                outcome->hasImage = !thumb->image().isNull();
        });
        m_runner->enqueueCommand(command);
        return outcome;
    }

    // Waits (bounded) until the given number of commands reported and the runner is idle.
    bool settle(int finished)
    {
        // qWaitFor keeps processing events and returns false after 15 seconds. isIdle is required
        // as well, so a test does not go on while the runner still holds work.
        return QTest::qWaitFor([&]() { return m_finished >= finished && m_runner->isIdle(); }, 15000);
    }

    // Waits for one more finished signal than before. The wait's result is dropped, so a timeout
    // shows up as an outcome still holding None.
    std::shared_ptr<Outcome> runOne(CAbstractTetronCommand* command)
    {
        const int before = m_finished;
        auto outcome = run(command);
        settle(before + 1);
        return outcome;
    }

    // An explicit log-in gives the later requests a session, so no automatic log-in shows in the
    // routes.
    void login()
    {
        auto outcome = runOne(new CLoginCommand());
        QCOMPARE(outcome->result, CAbstractTetronCommand::Success);
    }

private slots:
    void init()
    {
        // forTestFunction takes m_sim by reference and returns false when the simulator cannot
        // run; the whole function is then skipped.
        if (!CameraSimulator::forTestFunction(m_sim))
            QSKIP("python3 could not start the camera simulator");
        m_runner = std::make_unique<CTetronCommandRunner>();
        m_outcomes.clear();
        m_finished = 0;
    }

    void cleanup()
    {
        // Releasing the runner ends each function with no runner left holding its commands.
        m_runner.reset();
    }

    void cleanupTestCase() { m_sim.reset(); }

    void commandsRunInOrderOneAtATime()
    {
        login();
        // The simulator answers ids 33, 9, 1 and 17 with the values checked below. In the URL test
        // of the other file, id 9 is Camera.MBytes.Remaining.
        auto first = run(new CGetCameraInfoCommand({33, 9, 1, 17}));
        auto second = run(new CGetCameraAlertCommand());
        // The delay sends no CGI request, which is why routes() lists only the log-in, the get and
        // the alert.
        auto third = run(new CDelayCommand(1));
        QVERIFY(settle(4));
        QCOMPARE(first->result, CAbstractTetronCommand::Success);
        QCOMPARE(first->values.value(33).toInt(), 1);
        QCOMPARE(first->values.value(9).toInt(), 2027);
        QCOMPARE(first->values.value(1).toInt(), 80);
        QCOMPARE(first->values.value(17).toString(), QStringLiteral("HX-1.4.2"));
        QCOMPARE(second->result, CAbstractTetronCommand::Success);
        QCOMPARE(second->alert, 0);
        QCOMPARE(third->result, CAbstractTetronCommand::Success);
        // The routes follow the order of arrival, so this also shows the commands ran in the order
        // they were enqueued.
        QCOMPARE(m_sim->routes(), QStringList({"login", "get", "alert"}));
        // The session cookie of the log-in went with the following requests.
        QVERIFY(m_sim->requestsTo("get").first().value("cookie").toString().contains("hxsession="));
    }

    // Without a prior log-in the get is refused. The runner logs in and sends the same get again,
    // and the command still finishes once, with the values of the second answer.
    void loginRequiredRepeatsOnceBehindALogin()
    {
        LogCapture log;
        auto info = run(new CGetCameraInfoCommand({1}));
        QVERIFY(settle(1));
        QCOMPARE(info->finishedCount, 1);
        QCOMPARE(info->result, CAbstractTetronCommand::Success);
        QCOMPARE(info->values.value(1).toInt(), 80);
        QCOMPARE(m_sim->routes(), QStringList({"get", "login", "get"}));
        // Passing a start index to indexOf turns this into an order check: the repeat line must
        // come after the line that logged the refusal.
        const int processing = log.indexOf("Processing Tetron command: GetCameraInfo LoginRequired");
        QVERIFY(processing >= 0);
        QVERIFY(log.indexOf("Repeating command: GetCameraInfo LoginRequired", processing) > processing);
        // The log-in never sends a stale cookie.
        QVERIFY(m_sim->requestsTo("login").first().value("cookie").toString().isEmpty());
    }

    void repeatIsNotStuckAfterASuccessfulRepeat()
    {
        // With the repeat flag left set, the second refusal would be taken for a failed repeat
        // log-in and the alert query would fail.
        auto info = runOne(new CGetCameraInfoCommand({1}));
        QCOMPARE(info->result, CAbstractTetronCommand::Success);
        // expireSessions makes the simulator refuse the old session, so the alert query meets a
        // second refusal. That refusal must again lead to a log-in and one repeat, as the six
        // routes show.
        QVERIFY(m_sim->expireSessions());
        auto alert = runOne(new CGetCameraAlertCommand());
        QCOMPARE(alert->result, CAbstractTetronCommand::Success);
        QCOMPARE(alert->finishedCount, 1);
        QCOMPARE(m_sim->routes(), QStringList({"get", "login", "get", "alert", "login", "alert"}));
    }

    void refusedRepeatLoginFailsTheWaitingCommand()
    {
        LogCapture log;
        // With -1, every log-in is refused, so no repeat follows. The get is not sent again, and
        // the waiting command ends with the refusal's result.
        QVERIFY(m_sim->fault("login", "status:712", -1));
        auto info = run(new CGetCameraInfoCommand({1}));
        QVERIFY(settle(1));
        QCOMPARE(info->finishedCount, 1);
        QCOMPARE(info->result, CAbstractTetronCommand::LoginRequired);
        QCOMPARE(log.count("Repeating of command failed."), 1);
        QCOMPARE(m_sim->routes(), QStringList({"get", "login"}));
        // The runner goes on with the next command.
        QVERIFY(m_sim->clearFaults());
        auto next = runOne(new CGetCameraAlertCommand());
        QCOMPARE(next->result, CAbstractTetronCommand::Success);
    }

    void repeatedCommandRefusedAgainIsNotRepeatedForever()
    {
        login();
        // The get is refused even after the log-in. The routes show exactly one automatic log-in
        // and one repeat before the command ends as LoginRequired.
        QVERIFY(m_sim->fault("get", "status:712", -1));
        auto info = runOne(new CGetCameraInfoCommand({1}));
        QCOMPARE(info->result, CAbstractTetronCommand::LoginRequired);
        QCOMPARE(info->finishedCount, 1);
        QCOMPARE(m_sim->routes(), QStringList({"login", "get", "login", "get"}));
    }

    void logoutRefusedStartsNoLogin()
    {
        // No log-in has been made, yet a refused log-out ends at once as LoginRequired; the routes
        // hold only logout, so the runner starts no log-in for it.
        auto logout = runOne(new CLogoutCommand());
        QCOMPARE(logout->result, CAbstractTetronCommand::LoginRequired);
        QCOMPARE(m_sim->routes(), QStringList({"logout"}));
    }

    void loginNotAvailable()
    {
        // setState changes the simulator's answers; with log-in unavailable, the log-in command
        // reports LoginNotAvailable instead of Success.
        QVERIFY(m_sim->setState(QJsonObject{{"login_available", false}}));
        auto outcome = runOne(new CLoginCommand());
        QCOMPARE(outcome->result, CAbstractTetronCommand::LoginNotAvailable);
    }

    void statusLineFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("expected");
        // Each row names a simulator fault for the get route and the result the command must end
        // with: malformed or unexpected answers give InternalError, a 404 or a cut connection
        // gives NetworkError, and a slow answer or CRLF line ends still give Success.
        QTest::newRow("one-line") << "one-line" << int(CAbstractTetronCommand::InternalError);
        // A status line that is no number is no success.
        QTest::newRow("non-numeric") << "non-numeric" << int(CAbstractTetronCommand::InternalError);
        QTest::newRow("html") << "html" << int(CAbstractTetronCommand::InternalError);
        QTest::newRow("status 1") << "status:1" << int(CAbstractTetronCommand::InternalError);
        QTest::newRow("404") << "404" << int(CAbstractTetronCommand::NetworkError);
        QTest::newRow("close-mid-body") << "close-mid-body" << int(CAbstractTetronCommand::NetworkError);
        QTest::newRow("slow") << "slow" << int(CAbstractTetronCommand::Success);
        QTest::newRow("crlf") << "crlf" << int(CAbstractTetronCommand::Success);
    }

    void statusLineFaults()
    {
        QFETCH(QString, fault);
        QFETCH(int, expected);
        // Logging in first keeps the get from being refused, so the result comes from the fault
        // alone.
        login();
        // Every answer has the fault: the network stack may ask once more on a new connection
        // when the camera closed one before the answer was read.
        QVERIFY(m_sim->fault("get", fault, -1));
        // Two ids are asked for, so the CRLF row checks that both values survive.
        auto outcome = runOne(new CGetCameraInfoCommand({1, 33}));
        QCOMPARE(int(outcome->result), expected);
        if (expected == CAbstractTetronCommand::Success) {
            // Carriage returns do not spoil the values.
            QCOMPARE(outcome->values.value(1).toInt(), 80);
            QCOMPARE(outcome->values.value(33).toInt(), 1);
        } else {
            // A failed get leaves the values empty rather than partly filled.
            QVERIFY(outcome->values.isEmpty());
        }
        // A failed command does not block the next one.
        auto next = runOne(new CGetCameraAlertCommand());
        QCOMPARE(next->result, CAbstractTetronCommand::Success);
    }

    void crlfStatusIsStillLoginRequired()
    {
        // A refusal whose lines end in CRLF must still be read as the refusal, giving the same
        // LoginRequired as the plain log-out test.
        QVERIFY(m_sim->fault("logout", "crlf"));
        auto logout = runOne(new CLogoutCommand());
        QCOMPARE(logout->result, CAbstractTetronCommand::LoginRequired);
    }

    void silentCameraEndsWithNetworkError()
    {
        login();
        // Set on the runner before the request, these limits apply to the unanswered get, which
        // must end as NetworkError rather than keep the runner busy.
        m_runner->setTransferLimits({300, 300, 0, 0});
        QVERIFY(m_sim->fault("get", "no-answer"));
        auto outcome = runOne(new CGetCameraInfoCommand({1}));
        QCOMPARE(outcome->result, CAbstractTetronCommand::NetworkError);
        auto next = runOne(new CGetCameraAlertCommand());
        QCOMPARE(next->result, CAbstractTetronCommand::Success);
    }

    void alertReadFromTheThirdLineOnly()
    {
        login();
        // This raw answer has only two lines, a status and an alert assignment of 17. The test
        // expects 0, so the second line is not read as the alert.
        QVERIFY(m_sim->fault("alert", "raw:0\nCamera.Menu.Alert=17\n"));
        auto twoLines = runOne(new CGetCameraAlertCommand());
        QCOMPARE(twoLines->result, CAbstractTetronCommand::Success);
        QCOMPARE(twoLines->alert, 0);
        // With the simulator's state at 0x11, the normal answer yields 0x11, that is 17.
        QVERIFY(m_sim->setState(QJsonObject{{"alert", 0x11}}));
        auto real = runOne(new CGetCameraAlertCommand());
        QCOMPARE(real->alert, 0x11);
    }

    void fileListAndThumbnails()
    {
        login();
        auto list = runOne(new CGetFileInfoCommand(0, 10));
        QCOMPARE(list->result, CAbstractTetronCommand::Success);
        // The simulator lists two files for this dir request of count 10 from 0.
        QCOMPARE(list->fileCount, 2);
        auto thumb = runOne(new CGetThumbnailCommand(cameraFileUrl("/SD/DCIM/100MEDIA/IMG0001.JPG")));
        QCOMPARE(thumb->result, CAbstractTetronCommand::Success);
        QVERIFY(thumb->hasImage);

        // With the html fault, the thumbnail answer does not decode as an image; this ends as
        // InternalError, not as Success with a null image.
        QVERIFY(m_sim->fault("thumb", "html"));
        auto notAnImage = runOne(new CGetThumbnailCommand(cameraFileUrl("/SD/DCIM/100MEDIA/IMG0001.JPG")));
        QCOMPARE(notAnImage->result, CAbstractTetronCommand::InternalError);
        // A file the simulator does not have ends as NetworkError, unlike the undecodable answer
        // above.
        auto missing = runOne(new CGetThumbnailCommand(cameraFileUrl("/SD/DCIM/100MEDIA/NONE.JPG")));
        QCOMPARE(missing->result, CAbstractTetronCommand::NetworkError);
        // A URL of another host is refused without a request.
        const int before = m_sim->routes().size();
        auto foreign = runOne(new CGetThumbnailCommand(QStringLiteral("http://127.0.0.2:1/SD/X.JPG")));
        QCOMPARE(foreign->result, CAbstractTetronCommand::InternalError);
        QCOMPARE(m_sim->routes().size(), before);

        // A dir answer that is not a file list ends as InternalError and sets fileCount to 0.
        QVERIFY(m_sim->fault("dir", "html"));
        auto broken = runOne(new CGetFileInfoCommand(0, 10));
        QCOMPARE(broken->result, CAbstractTetronCommand::InternalError);
        QCOMPARE(broken->fileCount, 0);
    }

    void abortAllCommandsAbortsQueueAndLateArrivals()
    {
        login();
        QVERIFY(m_sim->fault("get", "no-answer"));
        auto running = run(new CGetCameraInfoCommand({1}));
        // Wait until the first command is on the wire, so it is aborted in flight.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->routes().size(), 2, 10000);
        auto queued1 = run(new CGetCameraAlertCommand());
        auto queued2 = run(new CSetCameraModeCommand(1));
        auto queued3 = run(new CDelayCommand(10));

        // A listener that reacts to an abort by enqueueing more work, as the logics do.
        std::shared_ptr<Outcome> late;
        int lateEnqueued = 0;
        // trigger is enqueued directly, not through run, so its finished signal feeds only the
        // listener below and not m_finished.
        auto* trigger = new CDelayCommand(10);
        connect(trigger, &CAbstractTetronCommand::finished, this, [&]() {
            // The counter makes the listener enqueue only once, even if finished comes again.
            if (lateEnqueued++ == 0)
                late = run(new CGetCameraAlertCommand());
        });
        m_runner->enqueueCommand(trigger);

        // Nothing waits after this call, and every abort is checked at once. So the runner reports
        // each abort during abortAllCommands, including the command the listener enqueued while
        // the abort was under way.
        m_runner->abortAllCommands();
        QCOMPARE(running->result, CAbstractTetronCommand::Aborted);
        QCOMPARE(queued1->result, CAbstractTetronCommand::Aborted);
        QCOMPARE(queued2->result, CAbstractTetronCommand::Aborted);
        QCOMPARE(queued3->result, CAbstractTetronCommand::Aborted);
        QVERIFY(late);
        QCOMPARE(late->result, CAbstractTetronCommand::Aborted);
        // The aborted queued command reported once.
        QCOMPARE(queued1->finishedCount, 1);
        QVERIFY(m_runner->isIdle());

        // The runner works on afterwards.
        QVERIFY(m_sim->clearFaults());
        auto after = runOne(new CGetCameraAlertCommand());
        QCOMPARE(after->result, CAbstractTetronCommand::Success);
    }

    void abortDuringRepeatReportsEachCommandOnce()
    {
        // Without a log-in the get is refused, and this fault makes the automatic log-in hang, so
        // the abort hits a command waiting on its repeat.
        QVERIFY(m_sim->fault("login", "no-answer"));
        auto info = run(new CGetCameraInfoCommand({1}));
        // get (712), then the automatic log-in hangs.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->routes().size(), 2, 10000);
        m_runner->abortAllCommands();
        // The waiting command finishes once, as Aborted, and leaves the runner idle.
        QCOMPARE(info->finishedCount, 1);
        QCOMPARE(info->result, CAbstractTetronCommand::Aborted);
        QVERIFY(m_runner->isIdle());
    }
};

QTEST_MAIN(tst_CTetronCommandRunner)
#include "tst_CTetronCommandRunner.moc"
