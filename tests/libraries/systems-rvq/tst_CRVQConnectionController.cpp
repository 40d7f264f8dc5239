/*
 * Drives a CRVQConnectionController against a CRVQLinkSimulator listening on the local host, and
 * judges it only by the controller's state, its signals, the storages it fills and the frames the
 * simulator recorded. init builds a fresh simulator, storage provider and controller for every
 * test, with short timer intervals and a 5 ms communicator tick so that each QTRY wait ends on a
 * condition quickly; cleanup deletes them again. Frame lists are compared as FrameKey triples of
 * id, kind and payload. Errors are checked with hasError, which looks through every emission the
 * spy recorded rather than only the last one.
 */
#include "CRVQLinkSimulator.h"

#include "IStorageProvider.h"
#include "rvq/CRVQConnectionController.h"
#include "rvq/CRVQNetworkCommunicator.h"
#include "rvq/CRVQSystemQueryLogic.h"
#include "rvq/RVQMessages.h"
#include "systemcontrol/CSystemCapsStorage.h"
#include "systemcontrol/CSystemDataStorage.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Ulx;
using Ulx::Communication::CAbstractConnectionController;
using Ulx::Communication::CRVQConnectionController;

namespace {

// Only the two storages the controller touches.
class TestStorageProvider : public IStorageProvider
{
public:
    // Only caps and data are handed out, both owned by value below, so they live exactly as long
    // as the provider; the multimedia and overlay storages are null here.
    Multimedia::CRemoteMediaDataStorage* remoteMediaDataStorage() override { return nullptr; }
    SystemControl::CSystemCapsStorage* systemCapsStorage() override { return &caps; }
    SystemControl::CSystemDataStorage* systemDataStorage() override { return &data; }
    VideoOverlay::CVideoOverlayCapsStorage* videoOverlayCapsStorage() override { return nullptr; }
    VideoOverlay::CVideoOverlayDataStorage* videoOverlayDataStorage() override { return nullptr; }

    // Public so the tests can read what the controller stored, such as softwareVersion and
    // hardwareId, straight from data.
    SystemControl::CSystemCapsStorage caps;
    SystemControl::CSystemDataStorage data;
};

// The fields of a received frame that the tests compare; other frame fields such as the trailer
// are left out, and operator== lets QCOMPARE compare whole QList<FrameKey> values.
struct FrameKey
{
    quint8 id;
    quint8 kind;
    QByteArray payload;
    bool operator==(const FrameKey& other) const
    {
        return id == other.id && kind == other.kind && payload == other.payload;
    }
};

// QCOMPARE prints a mismatching FrameKey through this overload as id/kind/hex payload, so {253, 2,
// one zero byte} prints as 253/2/00.
char* toString(const FrameKey& key)
{
    return QTest::toString(QStringLiteral("%1/%2/%3").arg(key.id).arg(key.kind).arg(QString::fromLatin1(key.payload.toHex())));
}

// Keys of the frames from index first to the end; first 0 gives every frame, and a first at or
// past the end gives an empty list.
QList<FrameKey> framesSince(const CRVQLinkSimulator& simulator, int first)
{
    QList<FrameKey> keys;
    const auto frames = simulator.receivedFrames();
    for (int i = first; i < frames.size(); ++i)
        keys.append({frames.at(i).id, frames.at(i).kind, frames.at(i).payload});
    return keys;
}

using Error = CAbstractConnectionController::Error;

// Reads the first argument of each recorded emission as the Error, so the spied signal must carry
// the error as its first argument.
bool hasError(const QSignalSpy& spy, Error error)
{
    for (const QList<QVariant>& arguments : spy) {
        if (arguments.first().value<Error>() == error)
            return true;
    }
    return false;
}

} // namespace

class tst_CRVQConnectionController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writeAccessWhenControlIsFree();
    void keepAliveWhileConnected();
    void sequenceNumbersFollowTheSystemType();
    void spectatorConnectsWithoutControl();
    void controlTakenDeniesAccessModeOne();
    void accessModeTwoTakesTheControl();
    void unsupportedHardwareIds_data();
    void unsupportedHardwareIds();
    void readyAloneDoesNotEndTheIdentificationGuard();
    void lostHardwareIdIsAskedAgain();
    void notReadySystemIsAskedUntilReady();
    void shutdownReleasesThenPowersOffThenCloses();
    void shutdownIsBoundedWhenTheSystemIsSilent();
    void normalDisconnectGivesTheControlBack();
    void killedLinkReconnectsWithAccessModeTwo();
    void processorOfOtherIdsIsTheQueryLogic();
    void refusedLinkEndsDisconnected();

private:
    void connectController(int accessMode);

    // Built in init and deleted in cleanup, so no link, control state or stored data carries over
    // from one test to the next.
    CRVQLinkSimulator* m_simulator = nullptr;
    TestStorageProvider* m_storages = nullptr;
    CRVQConnectionController* m_controller = nullptr;
};

void tst_CRVQConnectionController::initTestCase()
{
    // Registers the controller's own types once, so QSignalSpy can record signal arguments of
    // those types and value<Error>() can read them back.
    CAbstractConnectionController::registerMetaTypes();
}

void tst_CRVQConnectionController::init()
{
    m_simulator = new CRVQLinkSimulator;
    // A failed listen fails the test here, before a controller is pointed at a port that nobody
    // serves.
    QVERIFY(m_simulator->listen());
    m_storages = new TestStorageProvider;
    m_controller = new CRVQConnectionController(m_storages);
    m_controller->setLinkEndpoint(QStringLiteral("127.0.0.1"), m_simulator->port());
    // Short intervals keep every test well inside the QTRY timeout;
    // readyAloneDoesNotEndTheIdentificationGuard sets its own values on top of these.
    m_controller->setTimerIntervals(200, 30, 10);
    m_controller->communicator()->setTickInterval(5);
    // Bounds how long a disconnect may wait on a silent system, which
    // shutdownIsBoundedWhenTheSystemIsSilent relies on.
    m_controller->communicator()->setDisconnectTimeout(1000);
}

void tst_CRVQConnectionController::cleanup()
{
    // The controller goes first, since it was built with the storages and talks to the simulator.
    delete m_controller;
    m_controller = nullptr;
    delete m_storages;
    m_storages = nullptr;
    delete m_simulator;
    m_simulator = nullptr;
}

void tst_CRVQConnectionController::connectController(int accessMode)
{
    // StateConnecting must hold as soon as connectToSystem returns, before any event is processed;
    // only StateConnected is waited for.
    m_controller->connectToSystem(accessMode);
    QCOMPARE(m_controller->state(), CAbstractConnectionController::StateConnecting);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateConnected);
}

void tst_CRVQConnectionController::writeAccessWhenControlIsFree()
{
    QSignalSpy controlSpy(m_controller, &CAbstractConnectionController::controlOnlineChanged);
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
    QVERIFY(m_controller->controlOnline());
    QVERIFY(m_controller->isReadyToSend());
    // A single controlOnlineChanged for the whole connect: the control came online once and did
    // not flicker.
    QCOMPARE(controlSpy.count(), 1);
    QCOMPARE(m_controller->systemType(), CommunicationTypes::SystemTypeZPX);
    QCOMPARE(m_storages->data.softwareVersion(), QStringLiteral("2.4.1"));
    QCOMPARE(m_storages->data.hardwareId(), QStringLiteral("ZPX_1.0 V01"));
    QVERIFY(m_simulator->controlHeldByClient());
    QVERIFY(m_controller->queryLogic());
    // Identification and the ready query go first, then 253 kind 1, a 253 kind 2 carrying a zero
    // byte, and 253 kind 1 again; mid() compares only these six, because keep-alives keep arriving
    // after them.
    const QList<FrameKey> expected = {
        {255, 1, {}}, {254, 1, {}}, {50, 1, {}}, {253, 1, {}}, {253, 2, QByteArray(1, 0)}, {253, 1, {}},
    };
    QCOMPARE(framesSince(*m_simulator, 0).mid(0, expected.size()), expected);
}

void tst_CRVQConnectionController::keepAliveWhileConnected()
{
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
    // Filtered by id and kind; at least two frames show the keep-alive repeats, and an empty
    // payload sets each one apart from the kind 2 frames that carry a byte.
    QTRY_VERIFY(m_simulator->receivedFrames(253, 0).size() >= 2);
    for (const auto& frame : m_simulator->receivedFrames(253, 0))
        QVERIFY(frame.payload.isEmpty());
}

void tst_CRVQConnectionController::sequenceNumbersFollowTheSystemType()
{
    m_simulator->setHardwareId(QStringLiteral("GLYRV_1.0 V01"));
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
    QCOMPARE(m_controller->systemType(), CommunicationTypes::SystemTypeGullyrover);
    QVERIFY(m_controller->communicator()->useSequenceNumbers());
    // Every 253 frame goes out after the system type is known, so each must carry the
    // sequence-number trailer.
    const auto frames = m_simulator->receivedFrames(253);
    QVERIFY(!frames.isEmpty());
    for (const auto& frame : frames)
        QVERIFY(frame.hasTrailer);
    // The identification queries went out before the type was known.
    QVERIFY(!m_simulator->receivedFrames(254).first().hasTrailer);
}

void tst_CRVQConnectionController::spectatorConnectsWithoutControl()
{
    QSignalSpy controlSpy(m_controller, &CAbstractConnectionController::controlOnlineChanged);
    m_simulator->setControlHeldByOtherClient(true);
    connectController(CAbstractConnectionController::AccessModeSpectator);
    QVERIFY(!m_controller->controlOnline());
    QVERIFY(!m_controller->isReadyToSend());
    // The signal fires once even though controlOnline stays false for a spectator.
    QCOMPARE(controlSpy.count(), 1);
    QVERIFY(!m_controller->queryLogic());
    // No 253 kind 2 frame with two arguments: a spectator never asks for the control.
    QVERIFY(m_simulator->receivedFrames(253, 2).isEmpty());
    // A round trip on the link later, still no keep-alive.
    m_controller->sendMessage(createRVQBatteryQueryMessage());
    QTRY_COMPARE(m_simulator->receivedFrames(42).size(), 1);
    QVERIFY(m_simulator->receivedFrames(253, 0).isEmpty());
}

void tst_CRVQConnectionController::controlTakenDeniesAccessModeOne()
{
    m_simulator->setControlHeldByOtherClient(true);
    QSignalSpy errorSpy(m_controller, &CAbstractConnectionController::errorOccurred);
    m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
    QTRY_VERIFY(hasError(errorSpy, CAbstractConnectionController::ErrorWriteAccessDenied));
    // A denied write access leaves the controller connecting rather than disconnected, so a forced
    // disconnect is needed to end it.
    QCOMPARE(m_controller->state(), CAbstractConnectionController::StateConnecting);
    QVERIFY(!m_controller->controlOnline());
    QVERIFY(m_simulator->receivedFrames(253, 2).isEmpty());
    m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeForced);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
}

void tst_CRVQConnectionController::accessModeTwoTakesTheControl()
{
    m_simulator->setControlHeldByOtherClient(true);
    connectController(CAbstractConnectionController::AccessModeWriteAlways);
    QVERIFY(m_controller->controlOnline());
    QVERIFY(m_simulator->controlHeldByClient());
}

void tst_CRVQConnectionController::unsupportedHardwareIds_data()
{
    QTest::addColumn<QString>("hardwareId");
    // Each row's hardware id must map to no supported system type, so the controller must report
    // ErrorUnsupportedSystem for all three.
    QTest::newRow("empty (the registry's Hoselux)") << QString();
    QTest::newRow("Pelkom") << QStringLiteral("Pelkom_1.0 V01");
    QTest::newRow("unknown") << QStringLiteral("ZPQ_9.9 V77");
}

void tst_CRVQConnectionController::unsupportedHardwareIds()
{
    QFETCH(QString, hardwareId);
    m_simulator->setHardwareId(hardwareId);
    QSignalSpy errorSpy(m_controller, &CAbstractConnectionController::errorOccurred);
    m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
    QTRY_VERIFY(hasError(errorSpy, CAbstractConnectionController::ErrorUnsupportedSystem));
    QCOMPARE(m_controller->systemType(), CommunicationTypes::SystemTypeUnknown);
    // The link itself stays up: the battery query below still reaches the simulator, while no 253
    // frame at all has gone out.
    QCOMPARE(m_controller->state(), CAbstractConnectionController::StateConnecting);
    // No negotiation started for a system that does not speak the link's control.
    m_controller->sendMessage(createRVQBatteryQueryMessage());
    QTRY_COMPARE(m_simulator->receivedFrames(42).size(), 1);
    QVERIFY(m_simulator->receivedFrames(253).isEmpty());
    // Exactly one error, even after the later round trip on the link.
    QCOMPARE(errorSpy.count(), 1);
}

void tst_CRVQConnectionController::readyAloneDoesNotEndTheIdentificationGuard()
{
    // With hardware id queries never answered and the first interval cut to 20, the ready query
    // still goes out, yet the controller must end disconnected with ErrorConnection instead of
    // negotiating the control.
    m_simulator->setIgnoredId(254);
    m_controller->setTimerIntervals(20, 30, 10);
    QSignalSpy errorSpy(m_controller, &CAbstractConnectionController::errorOccurred);
    m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
    QTRY_COMPARE(m_simulator->receivedFrames(50).size() >= 1, true);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
    QVERIFY(hasError(errorSpy, CAbstractConnectionController::ErrorConnection));
    QVERIFY(m_simulator->receivedFrames(253).isEmpty());
}

void tst_CRVQConnectionController::lostHardwareIdIsAskedAgain()
{
    m_simulator->setIgnoredId(254);
    // Stops ignoring hardware id queries once the third one has arrived; at least four queries
    // then show the controller asked again after the ones left unanswered.
    connect(m_simulator, &CRVQLinkSimulator::frameReceived, this, [this](quint8 id, quint8) {
        if (id == 254 && m_simulator->receivedFrames(254).size() == 3)
            m_simulator->setIgnoredId(-1);
    });
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
    QVERIFY(m_simulator->receivedFrames(254).size() >= 4);
}

void tst_CRVQConnectionController::notReadySystemIsAskedUntilReady()
{
    m_simulator->setReady(false);
    m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
    // Three ready queries while still connecting prove the controller keeps asking instead of
    // giving up or going on.
    QTRY_VERIFY(m_simulator->receivedFrames(50).size() >= 3);
    QCOMPARE(m_controller->state(), CAbstractConnectionController::StateConnecting);
    QVERIFY(m_simulator->receivedFrames(253).isEmpty());
    // Once the system reports ready, the connect completes without a new connectToSystem call.
    m_simulator->setReady(true);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateConnected);
}

void tst_CRVQConnectionController::shutdownReleasesThenPowersOffThenCloses()
{
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
    QSignalSpy controlSpy(m_controller, &CAbstractConnectionController::controlOnlineChanged);
    // Frames counted before the shutdown, so only what it sent is compared below.
    const int before = m_simulator->receivedFrames().size();
    m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeShutdown);
    QCOMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnecting);
    // The control goes offline at once, before any frame of the shutdown has been answered.
    QVERIFY(!m_controller->controlOnline());
    QCOMPARE(controlSpy.count(), 1);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
    const QList<FrameKey> expected = {{253, 2, QByteArray(1, 1)}, {16, 0, QByteArray(1, 10)}};
    // From the release on: a keep-alive sent before the shutdown began may reach the system
    // after the count above, or be sent again while it waits for its answer.
    QList<FrameKey> sent = framesSince(*m_simulator, before);
    while (!sent.isEmpty() && !(sent.first() == expected.first()))
        sent.removeFirst();
    QCOMPARE(sent, expected);
    QVERIFY(m_simulator->shutdownReceived());
    // The system saw the power-off and got its control back, and the controller cleared the type,
    // the stored software version and its query logic.
    QVERIFY(m_simulator->controlAvailable());
    QCOMPARE(m_controller->systemType(), CommunicationTypes::SystemTypeUnknown);
    QCOMPARE(m_storages->data.softwareVersion(), QString());
    QVERIFY(!m_controller->queryLogic());
}

void tst_CRVQConnectionController::shutdownIsBoundedWhenTheSystemIsSilent()
{
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
    m_simulator->setSilent(true);
    m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeShutdown);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
    // With no answers, the power-off frame goes out at least once and at most three times before
    // the disconnect timeout ends the wait.
    QVERIFY(m_simulator->receivedFrames(16, 0).size() >= 1);
    QVERIFY(m_simulator->receivedFrames(16, 0).size() <= 3);
}

void tst_CRVQConnectionController::normalDisconnectGivesTheControlBack()
{
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
    m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeNormal);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
    QVERIFY(m_simulator->controlAvailable());
    // A normal disconnect gives the control back without powering the system off.
    QVERIFY(!m_simulator->shutdownReceived());
    // Disconnected: a second disconnect does nothing.
    m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeNormal);
    QCOMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
}

void tst_CRVQConnectionController::killedLinkReconnectsWithAccessModeTwo()
{
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
    QSignalSpy errorSpy(m_controller, &CAbstractConnectionController::errorOccurred);
    // A reset link is an error, not a disconnect the controller asked for.
    m_simulator->closeClientsWithRst();
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
    QVERIFY(hasError(errorSpy, CAbstractConnectionController::ErrorConnection));
    QVERIFY(!m_controller->controlOnline());
    // The system still believes the dead link holds the control.
    QVERIFY(m_simulator->controlHeldByClient());
    errorSpy.clear();
    // Mode one is denied because the dead link still holds the control on the system's side; a
    // forced disconnect clears the attempt, and mode two then takes the control over.
    m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
    QTRY_VERIFY(hasError(errorSpy, CAbstractConnectionController::ErrorWriteAccessDenied));
    m_controller->disconnectFromSystem(CAbstractConnectionController::DisconnectTypeForced);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
    connectController(CAbstractConnectionController::AccessModeWriteAlways);
    QVERIFY(m_controller->controlOnline());
}

void tst_CRVQConnectionController::processorOfOtherIdsIsTheQueryLogic()
{
    // Replies of other ids before a query logic exists are dropped without harm.
    m_controller->connectToSystem(CAbstractConnectionController::AccessModeSpectator);
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateConnected);
    // Frames of ids 42, 254 and 50 pushed unasked to a spectator, which has no query logic; the
    // controller must stay connected and still send the climate query afterwards.
    m_simulator->sendRaw(CRVQLinkSimulator::buildFrame(42, 1, QByteArray(1, 50)));
    m_simulator->sendRaw(CRVQLinkSimulator::buildFrame(254, 1, QByteArray()));
    m_simulator->sendRaw(CRVQLinkSimulator::buildFrame(50, 1, QByteArray()));
    m_controller->sendMessage(createRVQClimateQueryMessage());
    QTRY_COMPARE(m_simulator->receivedFrames(40).size(), 1);
    QCOMPARE(m_controller->state(), CAbstractConnectionController::StateConnected);
}

void tst_CRVQConnectionController::refusedLinkEndsDisconnected()
{
    m_simulator->setRefuseConnections(true);
    QSignalSpy errorSpy(m_controller, &CAbstractConnectionController::errorOccurred);
    m_controller->connectToSystem(CAbstractConnectionController::AccessModeWriteWhenFree);
    // A refused link ends disconnected with ErrorConnection, and the same controller connects
    // normally once the simulator accepts again.
    QTRY_COMPARE(m_controller->state(), CAbstractConnectionController::StateDisconnected);
    QVERIFY(hasError(errorSpy, CAbstractConnectionController::ErrorConnection));
    m_simulator->setRefuseConnections(false);
    connectController(CAbstractConnectionController::AccessModeWriteWhenFree);
}

// Runs the tests under a QCoreApplication, so the event loop drives the sockets and timers without
// a GUI.
QTEST_GUILESS_MAIN(tst_CRVQConnectionController)
#include "tst_CRVQConnectionController.moc"
