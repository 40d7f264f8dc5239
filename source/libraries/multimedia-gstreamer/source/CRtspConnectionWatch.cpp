#include "CRtspConnectionWatch.h"

#include <QSet>

#include <chrono>

using Tovrin::Shared::PeerConnections;

namespace Ulx {
namespace GStreamer {

namespace {

// The connections the process's watches hold, by socket: a new watch never takes another's
// (an old pipeline's, still tearing down, is the busiest connection to the camera).
std::mutex heldMutex;
QSet<quint64>& held()
{
    static QSet<quint64> sockets;
    return sockets;
}

} // namespace

CRtspConnectionWatch::CRtspConnectionWatch(quint16 peerPort, const QList<QHostAddress>& peerAddresses,
                                           Exceeded exceeded)
    : m_peerPort(peerPort)
    , m_peerAddresses(peerAddresses)
    , m_exceeded(std::move(exceeded))
    , m_thread([this] { run(); })
{
}

CRtspConnectionWatch::~CRtspConnectionWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        forgetConnection();
    }
    m_wake.notify_all();
    m_thread.join();
}

void CRtspConnectionWatch::begin()
{
    // The source has not connected yet: what is there now is not its.
    const QList<PeerConnections::Connection> before = PeerConnections::connections(m_peerPort, m_peerAddresses);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        forgetConnection();
        m_before = before;
        m_reported = false;
        m_active = true;
    }
    m_wake.notify_all();
}

void CRtspConnectionWatch::idle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_active = false;
    forgetConnection();
}

void CRtspConnectionWatch::requestSent()
{
    ++m_requestsSent;
    std::lock_guard<std::mutex> lock(m_mutex);
    qint64 received = 0;
    qint64 unread = 0;
    if (!m_active || PeerConnections::receivedAndUnread(m_connection, &received, &unread))
        return;
    // The source connected (again): its connection is the one new since the start that no other
    // watch holds. Where that is not one, it cannot be told apart yet; the next request asks again.
    forgetConnection();
    QList<PeerConnections::Connection> candidates;
    std::lock_guard<std::mutex> heldLock(heldMutex);
    for (const PeerConnections::Connection& connection : PeerConnections::connections(m_peerPort, m_peerAddresses)) {
        if (!m_before.contains(connection) && !held().contains(connection.socket))
            candidates.append(connection);
    }
    if (candidates.size() != 1)
        return;
    m_connection = candidates.first();
    held().insert(m_connection.socket);
}

bool CRtspConnectionWatch::cut()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool ended = PeerConnections::end(m_connection);
    forgetConnection();
    return ended;
}

// Under the mutex.
void CRtspConnectionWatch::forgetConnection()
{
    if (m_connection.descriptor < 0)
        return;
    std::lock_guard<std::mutex> heldLock(heldMutex);
    held().remove(m_connection.socket);
    m_connection = PeerConnections::Connection();
}

void CRtspConnectionWatch::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_active) {
            m_wake.wait(lock);
            continue;
        }
        m_wake.wait_for(lock, std::chrono::milliseconds(LookMs));
        if (m_quit || !m_active)
            continue;
        lock.unlock();
        look();
        lock.lock();
    }
}

void CRtspConnectionWatch::look()
{
    PeerConnections::Connection connection;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connection = m_connection;
    }
    qint64 received = 0;
    qint64 unread = 0;
    if (!PeerConnections::receivedAndUnread(connection, &received, &unread)) {
        m_looked = PeerConnections::Connection();
        return;
    }
    const qint64 taken = received - unread;
    const int ended = m_messagesEnded.load();
    const int requests = m_requestsSent.load();
    // A message ended since the last look: the next began at most here.
    if (!(connection == m_looked) || ended != m_messagesSeen) {
        m_looked = connection;
        m_messagesSeen = ended;
        m_requestsAtMessage = requests;
        m_messageStart = taken;
        return;
    }
    const qint64 message = taken - m_messageStart;
    const qint64 allowed = m_limitBytes + qint64(requests - m_requestsAtMessage) * AllowanceBytes;
    if (message <= allowed)
        return;
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!(m_connection == connection) || !PeerConnections::end(connection))
            return;
        forgetConnection();
        report = !m_reported;
        m_reported = true;
    }
    if (report)
        m_exceeded(message, allowed);
}

} // namespace GStreamer
} // namespace Ulx
