// The login session against the web-service simulator: request order, two-step code, choice
// among several users, refused credentials, expired tokens, time-outs, cancel, signatures
// checked by the peer (foreign locale, skewed service clock), TLS trust, and secrets kept out
// of the log.

#include "WebTestSupport.h"

#include "TovrinWebApiWorker.h"
#include "TovrinWebLibrary.h"
#include "WebCommunicator.h"

#include "ApplicationUrls.h"
#include "WorkerThread.h"
#include "CLogger.h"

#include <QLocale>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Tovrin::Web;
using namespace WebTestSupport;
using Tovrin::Logging::CLogger;

// Makes QList<QString> known to Qt's meta-type system, so values of that type can be held in a
// QVariant, which is how QSignalSpy keeps the arguments of the signals it records.
Q_DECLARE_METATYPE(QList<QString>)

class tst_WebLogin : public QObject
{
    Q_OBJECT

private:
    // The simulator of the running test: startSimulator replaces it and cleanup drops it, so no
    // route log, fault or token carries over from one test to the next.
    std::unique_ptr<WebServiceSimulator> m_sim;
    // Made anew by each startSimulator after the simulator is up and the root URL points at it.
    // cleanup drops it before the simulator it talks to.
    std::unique_ptr<TovrinWebApiWorker> m_worker;

    // Starts a fresh simulator, with TLS when tls is filled in, and points the program's root URL
    // at it. Then it builds and initialises a new worker and gives its communicator short limits.
    // On a failed start it returns false before any worker is made, so m_worker stays as cleanup
    // left it.
    bool startSimulator(const QJsonObject& scenario, const WebServiceSimulator::Tls& tls = {})
    {
        m_sim.reset(new WebServiceSimulator);
        if (!m_sim->start(scenario, tls))
            return false;
        Tovrin::Shared::ApplicationUrls::setRootUrl(m_sim->rootUrl());
        m_worker.reset(new TovrinWebApiWorker);
        m_worker->initialize();
        // Built from scratch rather than read from the communicator, so any field not set below
        // keeps the type's own default.
        WebCommunicator::Timeouts timeouts;
        // Server status 2 s, client credentials 5 s, head and stall 10 s each. All are well under
        // the 20 s that loginAndWait waits, so a step held past its limit still ends in a login
        // result.
        timeouts.serverStatusMs = 2000;
        timeouts.clientCredentialsMs = 5000;
        timeouts.transfer.headMs = 10000;
        timeouts.transfer.stallMs = 10000;
        m_worker->communicator()->setTimeouts(timeouts);
        return true;
    }

    // Starts a login and blocks until the worker's loginResult signal or 20 s. On a timeout it
    // returns LoginResult(-1), which no test expects, so the caller's QCOMPARE reports the missed
    // answer.
    TovrinWebApi::LoginResult loginAndWait(const QString& user, const QString& password)
    {
        QSignalSpy result(m_worker.get(), &TovrinWebApiWorker::loginResult);
        m_worker->login(user, password);
        if (!result.wait(20000))
            return TovrinWebApi::LoginResult(-1);
        // Argument 1 of loginResult is the result. Argument 0 is the user name, as
        // cancelBeforeTheLoginRequestEndsTheLogin checks.
        return result.at(0).at(1).value<TovrinWebApi::LoginResult>();
    }

private slots:
    // Runs once for the whole class. Registering QMap<QString, QString> lets
    // severalUsersAskForChoice pull the userChoiceNeeded argument out of its QVariant, and lets
    // that signal cross threads.
    void initTestCase()
    {
        TovrinWebLibrary::initialize();
        qRegisterMetaType<QMap<QString, QString>>();
    }

    // The worker goes before the simulator it is connected to. The default locale is put back to C
    // after serviceRequestsAreSignedUnderGermanLocaleAndSkewedClock changes it.
    void cleanup()
    {
        m_worker.reset();
        m_sim.reset();
        QLocale::setDefault(QLocale::c());
    }

    // A plain password login sends exactly five requests in this order and leaves no rejection at
    // the peer. The client id switches from "FieldPad" to the one the service hands out, and
    // logout switches it back.
    void passwordLoginGoesInOrder()
    {
        QVERIFY(startSimulator(defaultScenario()));
        QSignalSpy status(m_worker.get(), &TovrinWebApiWorker::loginStatusChanged);
        QSignalSpy user(m_worker.get(), &TovrinWebApiWorker::currentUserChanged);
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedOut);
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultSuccess);
        QCOMPARE(m_sim->routes(), QStringList({QStringLiteral("status_check"), QStringLiteral("two_step"),
                                               QStringLiteral("login_json"), QStringLiteral("server_status"),
                                               QStringLiteral("client_credentials")}));
        QVERIFY(m_sim->rejections().isEmpty());
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedIn);
        QCOMPARE(m_worker->currentUser(), QStringLiteral("alice"));
        QCOMPARE(m_worker->currentUserCompanyId(), QStringLiteral("company-u-alice"));
        QCOMPARE(m_worker->currentUserRole(), TovrinWebApi::Guest);
        QVERIFY(m_worker->currentUserFirstName().isEmpty());
        QCOMPARE(status.count(), 2);
        QCOMPARE(user.count(), 1);
        QCOMPARE(m_worker->communicator()->requestBuilder().clientId(), QByteArray("client-1"));
        // Expiry 3600 s, armed 600 s early.
        QVERIFY(qAbs(m_worker->communicator()->loginExpiryInterval() - 3000000) < 10000);

        // logout changes the status before it returns: the count is read with no wait, and exactly
        // one change is expected.
        QSignalSpy loggedOut(m_worker.get(), &TovrinWebApiWorker::loginStatusChanged);
        m_worker->logout();
        QCOMPARE(loggedOut.count(), 1);
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedOut);
        QCOMPARE(m_worker->communicator()->requestBuilder().clientId(), QByteArray("FieldPad"));
    }

    // bob's password holds '&' and '=', so a form encoding that is not strict would corrupt it.
    // The code request arrives with no login result yet and no login in progress. A wrong code
    // gives false credentials, the right one succeeds, and each code makes one login_form request.
    void twoStepAccountAsksForCode()
    {
        QVERIFY(startSimulator(defaultScenario()));
        QSignalSpy needCode(m_worker.get(), &TovrinWebApiWorker::tokenAuthenticationNeeded);
        QSignalSpy result(m_worker.get(), &TovrinWebApiWorker::loginResult);
        m_worker->login(QStringLiteral("bob"), QStringLiteral("b0b & co=1"));
        QVERIFY(needCode.wait(10000));
        QCOMPARE(result.count(), 0);
        QVERIFY(!m_worker->loginInProgress());

        m_worker->loginWithToken(QStringLiteral("999 999"));
        QVERIFY(result.wait(10000));
        QCOMPARE(result.at(0).at(1).value<TovrinWebApi::LoginResult>(), TovrinWebApi::LoginResultFalseCredentials);

        m_worker->loginWithToken(QStringLiteral("123 456"));
        QVERIFY(result.wait(10000));
        QCOMPARE(result.at(1).at(1).value<TovrinWebApi::LoginResult>(), TovrinWebApi::LoginResultSuccess);
        QCOMPARE(m_worker->currentUser(), QStringLiteral("bob"));
        // The peer checks the strict form encoding of every field.
        QVERIFY(m_sim->rejections().isEmpty());
        QCOMPARE(m_sim->requestsTo(QStringLiteral("login_form")).size(), 2);
    }

    // carol has two users. The choice offers their display names mapped to their ids, the login
    // continues by id, and the current user then shows the display name. One token exchange
    // follows the choice.
    void severalUsersAskForChoice()
    {
        QVERIFY(startSimulator(defaultScenario()));
        QSignalSpy choice(m_worker.get(), &TovrinWebApiWorker::userChoiceNeeded);
        QSignalSpy result(m_worker.get(), &TovrinWebApiWorker::loginResult);
        m_worker->login(QStringLiteral("carol"), QStringLiteral("carol-pw"));
        QVERIFY(choice.wait(10000));
        QCOMPARE(result.count(), 0);
        const QMap<QString, QString> users = choice.at(0).at(0).value<QMap<QString, QString>>();
        QCOMPARE(users.value(QStringLiteral("North")), QStringLiteral("u-n"));
        QCOMPARE(users.value(QStringLiteral("South")), QStringLiteral("u-s"));

        m_worker->loginChosenUser(QStringLiteral("u-n"));
        QVERIFY(result.wait(10000));
        QCOMPARE(result.at(0).at(1).value<TovrinWebApi::LoginResult>(), TovrinWebApi::LoginResultSuccess);
        QCOMPARE(m_worker->currentUser(), QStringLiteral("North"));
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedIn);
        const QList<QJsonObject> exchange = m_sim->requestsTo(QStringLiteral("token"));
        QCOMPARE(exchange.size(), 1);
        QCOMPARE(exchange.at(0).value(QStringLiteral("login")).toString(), QStringLiteral("accepted"));
    }

    // An empty refusal means the simulator refuses inside a 200 answer. "Bearer" and "Basic" make
    // it answer 401 with that challenge scheme instead.
    void wrongCredentialsAreRefused_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("in the answer") << QString();
        // As token services refuse: a 401 whose challenge the client has no credentials for.
        QTest::newRow("401 with a Bearer challenge") << QStringLiteral("Bearer");
        QTest::newRow("401 with a Basic challenge") << QStringLiteral("Basic");
    }

    // Told as wrong credentials after one request, never retried as a network error.
    void wrongCredentialsAreRefused()
    {
        QFETCH(QString, refusal);
        QJsonObject scenario = defaultScenario();
        if (!refusal.isEmpty())
            scenario.insert(QStringLiteral("refuseLoginWith"), refusal);
        QVERIFY(startSimulator(scenario));
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QStringLiteral("wrong")), TovrinWebApi::LoginResultFalseCredentials);
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedOut);
        QVERIFY(m_worker->currentUser().isEmpty());
        QVERIFY(!m_sim->routes().contains(QStringLiteral("client_credentials")));
        const QList<QJsonObject> logins = m_sim->requestsTo(QStringLiteral("login_json"));
        QCOMPARE(logins.size(), 1);
        // The status recorded for the single login request ties each row to its case: 200 for a
        // refusal in the answer, 401 for a challenge.
        QCOMPARE(logins.first().value(QStringLiteral("status")).toInt(), refusal.isEmpty() ? 200 : 401);
    }

    // The second login is started before the first has sent anything. Only one result comes back,
    // and the service sees a single connection check, so the first login never reached it.
    void secondLoginReplacesTheFirst()
    {
        QVERIFY(startSimulator(defaultScenario()));
        QSignalSpy result(m_worker.get(), &TovrinWebApiWorker::loginResult);
        m_worker->login(QStringLiteral("alice"), QStringLiteral("wrong"));
        m_worker->login(QStringLiteral("alice"), QString::fromLatin1(alicePassword()));
        QVERIFY(result.wait(10000));
        QCOMPARE(result.count(), 1);
        QCOMPARE(result.at(0).at(1).value<TovrinWebApi::LoginResult>(), TovrinWebApi::LoginResultSuccess);
        QCOMPARE(m_sim->requestsTo(QStringLiteral("status_check")).size(), 1);
    }

    // route names the simulator route that gets the fault, action is the fault itself, and result
    // is the expected LoginResult stored as int.
    void badLoginRepliesFail_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QJsonObject>("action");
        QTest::addColumn<int>("result");
        const QString login = QStringLiteral("login_json");
        // Answers that are no login reply are told apart from a lost connection.
        QTest::newRow("malformed JSON") << login << QJsonObject{{QStringLiteral("malformed"), true}}
                                        << int(TovrinWebApi::LoginResultInvalidReply);
        QTest::newRow("portal page") << login << WebServiceSimulator::portalPage() << int(TovrinWebApi::LoginResultInvalidReply);
        QTest::newRow("accepted without token") << login << QJsonObject{{QStringLiteral("body"), QStringLiteral("{\"error\":null}")}}
                                                << int(TovrinWebApi::LoginResultInvalidReply);
        // Refused before it is read, an answer too large or compressed is no login either.
        QTest::newRow("oversized") << login << QJsonObject{{QStringLiteral("padBytes"), double(RequestHandle::MaxReplyBytes)}}
                                   << int(TovrinWebApi::LoginResultInvalidReply);
        QTest::newRow("compressed") << login << QJsonObject{{QStringLiteral("gzip"), true}}
                                    << int(TovrinWebApi::LoginResultInvalidReply);
        // Its head shows it: refused there, not waited for as a body that comes only after
        // the login has been waited for.
        QTest::newRow("compressed as it is carried")
            << login << QJsonObject{{QStringLiteral("transferGzip"), true}, {QStringLiteral("bodyDelayMs"), 600000}}
            << int(TovrinWebApi::LoginResultInvalidReply);
        QTest::newRow("portal page for the client data")
            << QStringLiteral("client_credentials") << WebServiceSimulator::portalPage() << int(TovrinWebApi::LoginResultInvalidReply);
        // A redirect, a server error and a connection cut after 60 bytes are all reported as
        // LoginResultTimeOut. Only answers that arrive but are no usable login become
        // LoginResultInvalidReply.
        QTest::newRow("redirect") << login << QJsonObject{{QStringLiteral("status"), 302}} << int(TovrinWebApi::LoginResultTimeOut);
        QTest::newRow("server error") << login << QJsonObject{{QStringLiteral("status"), 500}} << int(TovrinWebApi::LoginResultTimeOut);
        QTest::newRow("cut off") << login << QJsonObject{{QStringLiteral("closeAfterBytes"), 60}} << int(TovrinWebApi::LoginResultTimeOut);
        // A slow body that keeps moving is not a stalled transfer: 16 bytes every 20 ms, for at
        // least twice the stall limit that badLoginRepliesFail sets for it.
        QTest::newRow("slow but moving") << login
                                         << QJsonObject{{QStringLiteral("slowBodyMs"), 20}, {QStringLiteral("padBytes"), 3200}}
                                         << int(TovrinWebApi::LoginResultSuccess);
    }

    // The logged-in state must match the expected outcome exactly: logged in on success, logged
    // out on every failure row.
    void badLoginRepliesFail()
    {
        QFETCH(QString, route);
        QFETCH(QJsonObject, action);
        QFETCH(int, result);
        QVERIFY(startSimulator(defaultScenario()));
        // The slow body takes longer than this in all, but never stops for a hundredth of it.
        // The other rows keep the usual limits: none of them is told by a wait.
        if (action.contains(QStringLiteral("slowBodyMs"))) {
            WebCommunicator::Timeouts timeouts = m_worker->communicator()->timeouts();
            timeouts.transfer.stallMs = 2000;
            m_worker->communicator()->setTimeouts(timeouts);
        }
        // Each row installs its single fault before the login starts, so the first request on that
        // route gets it.
        QVERIFY(m_sim->setFaults({fault(route, action)}));
        QCOMPARE(int(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword()))), result);
        QCOMPARE(m_worker->loginStatus() == TovrinWebApi::LoginStatusLoggedIn, result == int(TovrinWebApi::LoginResultSuccess));
    }

    // The connection check is padded to four times RequestHandle::MaxReplyBytes. The log, decoded
    // as UTF-16, must name the oversized body, and the login still succeeds.
    void oversizedConnectionCheckIsCutShort()
    {
        // The connection check's answer goes through the cap of every reply: a huge one is given
        // up once it passes the cap, not read whole, and the login goes on.
        QVERIFY(startSimulator(defaultScenario()));
        QTemporaryDir logFolder;
        const QString logPath = logFolder.filePath(QStringLiteral("Culvertix.log"));
        CLogger::setOutputFileName(logPath);
        QVERIFY(m_sim->setFaults(
            {fault(QStringLiteral("status_check"), {{QStringLiteral("padBytes"), double(4 * RequestHandle::MaxReplyBytes)}})}));
        const TovrinWebApi::LoginResult result = loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword()));
        // The logger stops writing to the file before it is read and before the temporary folder
        // is removed at the end of the test.
        CLogger::setOutputFileName(QString());
        QCOMPARE(result, TovrinWebApi::LoginResultSuccess);
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray raw = log.readAll();
        // The log file is read as UTF-16 code units. raw.size() / 2 drops an odd trailing byte, if
        // there is one.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        QVERIFY(text.contains(QStringLiteral("Reply body larger than")));
    }

    // Once the tokens have expired, the project list ends in false credentials after exactly one
    // request to projects: the refusal is not retried. The handle is a raw pointer owned by the
    // test, hence the delete.
    void expiredTokenIsRefusedAndNotRetried()
    {
        QVERIFY(startSimulator(defaultScenario()));
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultSuccess);
        QVERIFY(m_sim->expireTokens());
        UserProjectsRequestHandle* handle = m_worker->communicator()->queryUserProjects();
        QSignalSpy finished(handle, &UserProjectsRequestHandle::requestFinished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(1).value<Error>(), ErrorFalseCredentials);
        QCOMPARE(m_sim->requestsTo(QStringLiteral("projects")).size(), 1);
        delete handle;
    }

    // dave's token is short enough that loginExpired may already have fired inside loginAndWait.
    // The count is checked before any wait for that reason.
    void shortTokenExpiresAtOnce()
    {
        QVERIFY(startSimulator(defaultScenario()));
        QSignalSpy expired(m_worker.get(), &TovrinWebApiWorker::loginExpired);
        QCOMPARE(loginAndWait(QStringLiteral("dave"), QStringLiteral("dave-pw")), TovrinWebApi::LoginResultSuccess);
        QVERIFY(expired.count() == 1 || expired.wait(5000));
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedOut);
    }

    // 5368709120 is 5 × 2^30, beyond a 32-bit int, so the disk usage must be parsed into 64 bits
    // for this to match.
    void projectListReadsLargeSizes()
    {
        QVERIFY(startSimulator(defaultScenario()));
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultSuccess);
        UserProjectsRequestHandle* handle = m_worker->communicator()->queryUserProjects();
        QSignalSpy finished(handle, &UserProjectsRequestHandle::requestFinished);
        QVERIFY(finished.wait(10000));
        const UserProjectsResponse response = finished.at(0).at(0).value<UserProjectsResponse>();
        QCOMPARE(response.projects().size(), 1);
        QCOMPARE(response.projects().at(0).diskUsage, Q_INT64_C(5368709120));
        delete handle;
    }

    // The client-credentials answer is delayed 3000 ms against a 300 ms limit. The login reports a
    // time-out with ErrorTimeOut as the first error. The request builder keeps the client id
    // "FieldPad" and the service root it had before the login.
    void clientCredentialsTimeOutFailsTheLogin()
    {
        QVERIFY(startSimulator(defaultScenario()));
        WebCommunicator::Timeouts timeouts = m_worker->communicator()->timeouts();
        timeouts.clientCredentialsMs = 300;
        m_worker->communicator()->setTimeouts(timeouts);
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("client_credentials"), {{QStringLiteral("delayMs"), 3000}})}));
        const QString serviceRoot = m_worker->communicator()->requestBuilder().serviceRoot();
        QSignalSpy errors(m_worker.get(), &TovrinWebApiWorker::errorOccurred);
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultTimeOut);
        QVERIFY(errors.count() >= 1);
        QCOMPARE(errors.at(0).at(0).value<Error>(), ErrorTimeOut);
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedOut);
        QCOMPARE(m_worker->communicator()->requestBuilder().clientId(), QByteArray("FieldPad"));
        QCOMPARE(m_worker->communicator()->requestBuilder().serviceRoot(), serviceRoot);
    }

    // A 300 ms wait limit against a login answer delayed 3000 ms must end as a time-out, not as a
    // reply.
    void stalledLoginTimesOut()
    {
        QVERIFY(startSimulator(defaultScenario()));
        setWaitLimit(*m_worker->communicator(), 300);
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("login_json"), {{QStringLiteral("delayMs"), 3000}})}));
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultTimeOut);
    }

    // The trickle sends 16 bytes every 100 ms, which is 160 B/s, far below 20000 B/s. Its 100000
    // padding bytes would take about 625 s to arrive, so only the rate check can end it. After the
    // faults are cleared the same limits still let a login and a trickled project list run, and
    // the list ends as ErrorTimeOut.
    void answersEndByTheirPaceNotTheirLength()
    {
        // Under a minimum rate of 20000 B/s over any second: answers that trickle 16 bytes at a
        // time never stall, yet end as time-outs, while long answers that keep coming above the
        // rate arrive whole however long they take.
        QVERIFY(startSimulator(defaultScenario()));
        WebCommunicator::Timeouts timeouts = m_worker->communicator()->timeouts();
        timeouts.transfer.lowSpeedBytesPerSecond = 20000;
        timeouts.transfer.lowSpeedWindowMs = 1000;
        m_worker->communicator()->setTimeouts(timeouts);
        const QJsonObject trickle{{QStringLiteral("slowBodyMs"), 100}, {QStringLiteral("padBytes"), 100000}};
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("status_check"), trickle), fault(QStringLiteral("two_step"), trickle),
                                  fault(QStringLiteral("login_json"), trickle)}));
        // The connection check has to end before the login goes on.
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultTimeOut);
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedOut);

        QVERIFY(m_sim->setFaults({}));
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultSuccess);
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("projects"), trickle)}));
        std::unique_ptr<UserProjectsRequestHandle> trickled(m_worker->communicator()->queryUserProjects());
        QSignalSpy trickledDone(trickled.get(), &UserProjectsRequestHandle::requestFinished);
        QTRY_COMPARE_WITH_TIMEOUT(trickledDone.size(), 1, 20000);
        QCOMPARE(trickledDone.at(0).at(1).value<Error>(), ErrorTimeOut);

        // 250000 bytes at 100000 B/s: several windows long, each well above the rate.
        const QJsonObject paced{{QStringLiteral("paceBytesPerSecond"), 100000}, {QStringLiteral("padBytes"), 250000}};
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("projects"), paced), fault(QStringLiteral("media_links"), paced)}));
        std::unique_ptr<UserProjectsRequestHandle> list(m_worker->communicator()->queryUserProjects());
        QSignalSpy listDone(list.get(), &UserProjectsRequestHandle::requestFinished);
        std::unique_ptr<SingleProjectFileDownloadRequestHandle> links(
            m_worker->communicator()->requestAllMediaLinks(QStringLiteral("p-big")));
        QSignalSpy linksDone(links.get(), &SingleProjectFileDownloadRequestHandle::requestFinished);
        QTRY_VERIFY_WITH_TIMEOUT(!listDone.isEmpty() && !linksDone.isEmpty(), 30000);
        QCOMPARE(listDone.at(0).at(1).value<Error>(), ErrorNone);
        // Both lists are read as they arrive, their padding with them: whole, as their announced
        // lengths say.
        QCOMPARE(listDone.at(0).at(0).value<UserProjectsResponse>().projects().size(), 1);
        QCOMPARE(linksDone.at(0).at(0).value<SingleProjectFileDownloadResponse>().error(), ErrorNone);
        QCOMPARE(linksDone.at(0).at(0).value<SingleProjectFileDownloadResponse>().links().size(), 2);
    }

    // The server-status answer is delayed 3000 ms against a 300 ms limit. The login still
    // succeeds, and the server time offset stays 0 rather than taking a value from a reply that
    // never came.
    void slowServerStatusLeavesOffsetZero()
    {
        QVERIFY(startSimulator(defaultScenario()));
        WebCommunicator::Timeouts timeouts = m_worker->communicator()->timeouts();
        timeouts.serverStatusMs = 300;
        m_worker->communicator()->setTimeouts(timeouts);
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("server_status"), {{QStringLiteral("delayMs"), 3000}})}));
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultSuccess);
        QCOMPARE(m_worker->communicator()->serverTimeOffset(), Q_INT64_C(0));
    }

    // The login answer is delayed 5 s, so the cancel lands while the request is pending. Exactly
    // one Cancelled result follows, and a second cancel emits nothing more.
    void cancelLoginWhileRunning()
    {
        QVERIFY(startSimulator(defaultScenario()));
        QVERIFY(m_sim->setFaults({fault(QStringLiteral("login_json"), {{QStringLiteral("delayMs"), 5000}})}));
        QSignalSpy result(m_worker.get(), &TovrinWebApiWorker::loginResult);
        m_worker->login(QStringLiteral("alice"), QString::fromLatin1(alicePassword()));
        QTRY_VERIFY_WITH_TIMEOUT(m_worker->loginRequestPending(), 10000);
        m_worker->cancelLogin();
        QVERIFY(result.count() == 1 || result.wait(5000));
        QCOMPARE(result.at(0).at(1).value<TovrinWebApi::LoginResult>(), TovrinWebApi::LoginResultCancelled);
        m_worker->cancelLogin(); // nothing left to cancel
        QCOMPARE(result.count(), 1);
    }

    // Before the login request goes out (connection check, two-step check) a cancel or logout
    // still ends the login with one cancelled result, and no login request follows.
    void cancelBeforeTheLoginRequestEndsTheLogin_data()
    {
        QTest::addColumn<QString>("heldRoute");
        QTest::addColumn<bool>("byLogout");
        QTest::newRow("cancel during the connection check") << QStringLiteral("status_check") << false;
        QTest::newRow("cancel during the two-step check") << QStringLiteral("two_step") << false;
        QTest::newRow("logout during the connection check") << QStringLiteral("status_check") << true;
        QTest::newRow("logout during the two-step check") << QStringLiteral("two_step") << true;
    }

    // The held route keeps the step open until heldRequests shows it reached the simulator. The
    // cancel or logout comes first, and the release after it, so the late answer arrives at a
    // login that is already over. The single login_json request at the end comes from the second
    // login alone.
    void cancelBeforeTheLoginRequestEndsTheLogin()
    {
        QFETCH(QString, heldRoute);
        QFETCH(bool, byLogout);
        QVERIFY(startSimulator(defaultScenario()));
        QVERIFY(m_sim->setFaults({fault(heldRoute, {{QStringLiteral("hold"), true}})}));
        QSignalSpy result(m_worker.get(), &TovrinWebApiWorker::loginResult);
        m_worker->login(QStringLiteral("alice"), QString::fromLatin1(alicePassword()));
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->heldRequests(heldRoute), 1, 10000);
        if (byLogout)
            m_worker->logout();
        else
            m_worker->cancelLogin();
        QVERIFY(m_sim->release(heldRoute));
        QVERIFY(result.count() == 1 || result.wait(10000));
        QCOMPARE(result.at(0).at(0).toString(), QStringLiteral("alice"));
        QCOMPARE(result.at(0).at(1).value<TovrinWebApi::LoginResult>(), TovrinWebApi::LoginResultCancelled);
        QVERIFY(!m_worker->loginInProgress());
        QVERIFY(!m_worker->isLoggedIn());
        m_worker->cancelLogin(); // nothing left to cancel
        // A login started now goes through from the start.
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultSuccess);
        QCOMPARE(result.count(), 2);
        QCOMPARE(m_sim->requestsTo(QStringLiteral("login_json")).size(), 1);
    }

    // The German locale writes numbers differently from the C locale, and the service clock runs
    // 7200 s ahead. The offset must come within 5 s of that skew. With no rejection at the peer,
    // every signed request passed the peer's checks, including a bucket name the service
    // lowercases and a key with spaces and '&'.
    void serviceRequestsAreSignedUnderGermanLocaleAndSkewedClock()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(startSimulator(defaultScenario(7200)));
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultSuccess);
        WebCommunicator* communicator = m_worker->communicator();
        QVERIFY(qAbs(communicator->serverTimeOffset() - 7200) <= 5);

        BucketCreateRequestHandle* create = communicator->bucketCreate(QStringLiteral("MyBucket"));
        const BucketCreateResponse created = BucketCreateRequestHandle::waitForResponse(create, 10000);
        delete create;
        QCOMPARE(created.error(), ErrorNone);
        QCOMPARE(created.name(), QStringLiteral("mybucket"));

        BucketGetRequestHandle* get = communicator->bucketGet(QStringLiteral("MyBucket"));
        const BucketGetResponse got = BucketGetRequestHandle::waitForResponse(get, 10000);
        delete get;
        QVERIFY(got.exists());

        BucketListFilesFromLocationsRequestHandle* list =
            communicator->listFilesFromLocations(QStringLiteral("MyBucket"), QStringLiteral("/"), {QStringLiteral("Picture/")});
        QSignalSpy listed(list, &BucketListFilesFromLocationsRequestHandle::requestFinished);
        QVERIFY(listed.wait(10000));
        QCOMPARE(listed.at(0).at(0).value<ListOfFilesFromLocationResponse>().error(), ErrorNone);
        delete list;

        communicator->putJobForEachPreset(UploadFileDescriptor(QStringLiteral("p"), QStringLiteral("MyBucket"), QString(),
                                                               QString(), QStringLiteral("Video/Sec/a & b.mp4"), true));
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestsTo(QStringLiteral("transcoding")).size(), 1, 10000);
        // On failure this prints the first rejection as JSON, so the refused request can be seen.
        QVERIFY2(m_sim->rejections().isEmpty(),
                 qPrintable(QJsonDocument(m_sim->rejections().value(0)).toJson()));
    }

    // Before any login the client data are still the defaults. The bucket request ends in false
    // credentials, and the peer records exactly one rejection.
    void peerRejectsRequestsWithoutClientData()
    {
        QVERIFY(startSimulator(defaultScenario()));
        WebCommunicator* communicator = m_worker->communicator();
        // Not logged in: client id "FieldPad" and the empty key are refused by the service.
        BucketGetRequestHandle* get = communicator->bucketGet(QStringLiteral("b"));
        const BucketGetResponse response = BucketGetRequestHandle::waitForResponse(get, 10000);
        delete get;
        QCOMPARE(response.error(), ErrorFalseCredentials);
        QCOMPARE(m_sim->rejections().size(), 1);
    }

    // The test's own worker is dropped so that a second worker can live on a WorkerThread. The
    // simulator and the root URL set by startSimulator stay.
    void workerOnItsOwnThread()
    {
        // As in the program: the worker lives on its thread, calls arrive queued, results come
        // back as queued signals (which needs the registered meta-types) and the getters are
        // read from this thread meanwhile.
        QVERIFY(startSimulator(defaultScenario()));
        m_worker.reset();
        Tovrin::Shared::WorkerThread thread;
        auto* worker = new TovrinWebApiWorker;
        worker->moveToThread(&thread);
        QVERIFY(thread.blockingStart());
        bool done = false;
        TovrinWebApi::LoginResult result = TovrinWebApi::LoginResultTimeOut;
        QStringList users;
        connect(worker, &TovrinWebApiWorker::currentUserChanged, this, [&users](const QString& user) { users << user; });
        connect(worker, &TovrinWebApiWorker::loginResult, this,
                [&done, &result](const QString&, TovrinWebApi::LoginResult value) {
                    result = value;
                    done = true;
                });
        QMetaObject::invokeMethod(worker, "initialize", Qt::QueuedConnection);
        QMetaObject::invokeMethod(worker, "login", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("alice")),
                                  Q_ARG(QString, QString::fromLatin1(alicePassword())));
        int polls = 0;
        // Through the comma operator, each poll also reads loginStatus and currentUser from this
        // thread while the worker runs on its own. Only done decides the wait.
        QTRY_VERIFY_WITH_TIMEOUT((++polls, worker->loginStatus(), worker->currentUser(), done), 20000);
        QCOMPARE(result, TovrinWebApi::LoginResultSuccess);
        QCOMPARE(worker->loginStatus(), TovrinWebApi::LoginStatusLoggedIn);
        QCOMPARE(users, QStringList{QStringLiteral("alice")});
        // deleteLater is queued so the worker is deleted by its own thread's event loop before
        // that loop is told to quit.
        QMetaObject::invokeMethod(worker, "deleteLater", Qt::QueuedConnection);
        thread.quit();
        QVERIFY(thread.wait(10000));
    }

    // The simulator serves a certificate from a CA the system does not trust. The login ends as a
    // time-out and stays logged out.
    void untrustedCertificateFailsTheLogin()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("TLS is not available in this Qt build");
        QTemporaryDir certificates;
        WebServiceSimulator::Tls tls;
        QString error;
        QVERIFY2(WebServiceSimulator::makeCertificates(certificates.path(), &tls, &error), qPrintable(error));
        QVERIFY(startSimulator(defaultScenario(), tls));
        QCOMPARE(loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())), TovrinWebApi::LoginResultTimeOut);
        QCOMPARE(m_worker->loginStatus(), TovrinWebApi::LoginStatusLoggedOut);
    }

    // The results are collected first and checked only after the worker is gone and the CA is
    // untrusted again. A failing QVERIFY returns at once, so checking earlier could leave the test
    // CA trusted.
    void trustedCertificateLetsTheLoginThrough()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("TLS is not available in this Qt build");
        QTemporaryDir certificates;
        WebServiceSimulator::Tls tls;
        QString error;
        QVERIFY2(WebServiceSimulator::makeCertificates(certificates.path(), &tls, &error), qPrintable(error));
        TrustedTestCa trust(tls.caFile);
        QVERIFY(trust.trusted());
        const bool started = startSimulator(defaultScenario(), tls);
        const TovrinWebApi::LoginResult result =
            started ? loginAndWait(QStringLiteral("alice"), QString::fromLatin1(alicePassword())) : TovrinWebApi::LoginResult(-1);
        m_worker.reset();
        trust.untrust();
        QVERIFY(started);
        QCOMPARE(result, TovrinWebApi::LoginResultSuccess);
    }
};

// Generates a main on QCoreApplication, which is enough for the network and thread parts, since
// the tests need no GUI.
QTEST_GUILESS_MAIN(tst_WebLogin)
#include "tst_WebLogin.moc"
