#pragma once

#include <PeerConnections.h>

#include <QHostAddress>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Ulx {
namespace GStreamer {

// Bounds each RTSP message the camera sends on the RTSP source's own connection, on a thread of
// its own (the source hides its socket and takes a head or a body of any length).
//
// The connection is told apart once, when the source sends a request on it: the one connection to
// the camera that was not there when the start began and that no other watch holds. From then on
// only that descriptor is looked at, every LookMs, whatever else the process holds.
// What the source has taken in since it last passed a message's end (an interleaved packet of a
// stream it set up, a request of the camera's) is one message, and may be up to the limit, plus
// AllowanceBytes for each request the source sent meanwhile (each brings an answer). What waits
// unread in the socket is bounded by the kernel's receive buffer.
// Past that the connection is ended below the source (and any later one of the same start that
// gets there too); exceeded is called once per start, on the watch's thread.
class CRtspConnectionWatch
{
public:
    static constexpr int LookMs = 20;
    static constexpr qint64 AllowanceBytes = 64 * 1024;

    using Exceeded = std::function<void(qint64 messageBytes, qint64 allowedBytes)>;

    CRtspConnectionWatch(quint16 peerPort, const QList<QHostAddress>& peerAddresses, Exceeded exceeded);
    ~CRtspConnectionWatch();
    CRtspConnectionWatch(const CRtspConnectionWatch&) = delete;
    CRtspConnectionWatch& operator=(const CRtspConnectionWatch&) = delete;

    void setLimitBytes(qint64 bytes) { m_limitBytes = bytes; }

    // A start from NULL, before the source connects: forgets the last connection and its counts
    // and looks until idle().
    void begin();
    // The stop has ended: nothing more to look at until the next begin().
    void idle();

    // The source's thread.
    void requestSent();
    void messageEnded() { ++m_messagesEnded; }

    // Ends the watched connection (a stop the camera holds); false without one.
    bool cut();

private:
    void run();
    void look();
    void forgetConnection();

    const quint16 m_peerPort;
    const QList<QHostAddress> m_peerAddresses;
    const Exceeded m_exceeded;
    std::atomic<qint64> m_limitBytes { 0 };
    std::atomic<int> m_requestsSent { 0 };
    std::atomic<int> m_messagesEnded { 0 };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_active = false;
    bool m_quit = false;
    // Under the mutex: the connections there were at the start, and the source's connection.
    QList<Tovrin::Shared::PeerConnections::Connection> m_before;
    Tovrin::Shared::PeerConnections::Connection m_connection;
    bool m_reported = false;

    // The watch thread's own.
    Tovrin::Shared::PeerConnections::Connection m_looked;
    int m_messagesSeen = -1;
    int m_requestsAtMessage = 0;
    qint64 m_messageStart = 0;

    std::thread m_thread;
};

} // namespace GStreamer
} // namespace Ulx
