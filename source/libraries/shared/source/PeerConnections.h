#pragma once

#include <QHostAddress>
#include <QList>
#include <QtGlobal>

namespace Tovrin {
namespace Shared {

// This process's TCP connections to a peer, found among its own descriptors (Linux), for a
// library that hides its sockets: GStreamer's RTSP source. A
// peer is a port and one of the addresses; any address when none is given (a host name that
// resolves anew at every lookup would otherwise match none).
class PeerConnections
{
public:
    // The most bytes that any one of the connections has received so far (0 without one).
    static qint64 mostBytesReceived(quint16 remotePort, const QList<QHostAddress>& remoteAddresses);

    // One connection, told apart from a later one on the same descriptor by its socket.
    struct Connection
    {
        int descriptor = -1;
        quint64 socket = 0;
        bool operator==(const Connection& other) const
        {
            return descriptor == other.descriptor && socket == other.socket;
        }
    };
    // The connections to the peer now (one walk of the process's descriptors).
    static QList<Connection> connections(quint16 remotePort, const QList<QHostAddress>& remoteAddresses);
    // What one connection has received so far and what of it waits unread; false once its
    // descriptor holds another socket or none. Costs a few system calls, not a walk.
    static bool receivedAndUnread(const Connection& connection, qint64* received, qint64* unread);
    // Ends that one connection below its library: shuts it down and resets it (whatever thread
    // reads it sees the end, and what it holds unread is dropped); the descriptor stays its
    // owner's. False when its descriptor holds another socket by now.
    static bool end(const Connection& connection);
};

} // namespace Shared
} // namespace Tovrin
