/*
 * On Linux, finds this process's own TCP connections to a peer by listing /proc/self/fd and asking
 * each descriptor for its type and peer address in connectedTo(). Callers can then read a
 * connection's TCP_INFO counters and its unread queue, or shut it down and reset it. A Connection
 * pairs a descriptor with the socket's inode from fstat, and each per-connection call checks that
 * pairing again first, so a descriptor since reused for another socket is left alone. On other
 * systems every method returns an empty list, false or 0.
 */
#include "PeerConnections.h"

#include <QtGlobal>

#include <functional>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#endif

namespace Tovrin {
namespace Shared {

#ifdef Q_OS_LINUX
namespace {

bool connectedTo(int descriptor, quint16 port, const QList<QHostAddress>& addresses)
{
    int type = 0;
    socklen_t typeLength = sizeof type;
    // getsockopt fails on files and pipes, which rules them out; Unix stream sockets pass here and
    // are turned away by their family below.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
        return false;
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    QHostAddress address;
    quint16 peerPort = 0;
    if (peer.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
        // ntohl gives the host-order number that this QHostAddress setter takes.
        address.setAddress(ntohl(in->sin_addr.s_addr));
        peerPort = ntohs(in->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        address.setAddress(in6->sin6_addr.s6_addr);
        peerPort = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    if (peerPort != port)
        return false;
    // An empty list matches any address on the port.
    if (addresses.isEmpty())
        return true;
    for (const QHostAddress& candidate : addresses) {
        // TolerantConversion lets an IPv4-mapped IPv6 peer (::ffff:a.b.c.d) equal the plain IPv4
        // a.b.c.d, so dual-stack sockets still match.
        if (candidate.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

// Calls visit with each of this process's descriptors that is a TCP connection to the peer;
// false when the descriptors cannot be listed. Each is looked at the moment it is visited, so
// a descriptor closed and reused since the listing is seen as what it is now.
bool forEachConnection(quint16 port, const QList<QHostAddress>& addresses, const std::function<void(int)>& visit)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return false;
    // The listing's own descriptor appears among the entries and is not a connection.
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        // Skips "." and ".." and any other name that does not start with a digit.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int descriptor = std::atoi(entry->d_name);
        if (descriptor != own && connectedTo(descriptor, port, addresses))
            visit(descriptor);
    }
    ::closedir(folder);
    return true;
}

quint64 socketOf(int descriptor)
{
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode))
        return 0;
    // The inode tells one socket from a later one on the same descriptor; 0 stands for "no
    // socket", so callers treat it as absent.
    return quint64(status.st_ino);
}

// The shutdown wakes a reader blocked on it; connecting a TCP socket to AF_UNSPEC then resets it
// and drops what it holds, so that nothing more is taken in.
bool endConnection(int descriptor)
{
    const bool shut = ::shutdown(descriptor, SHUT_RDWR) == 0;
    sockaddr unspecified {};
    unspecified.sa_family = AF_UNSPEC;
    // Reports success when either step worked, so a socket already shut down still counts as ended
    // if the reset took.
    return ::connect(descriptor, &unspecified, sizeof unspecified) == 0 || shut;
}

} // namespace

qint64 PeerConnections::mostBytesReceived(quint16 remotePort, const QList<QHostAddress>& remoteAddresses)
{
    qint64 most = 0;
    forEachConnection(remotePort, remoteAddresses, [&most](int descriptor) {
        tcp_info info {};
        socklen_t length = sizeof info;
        if (::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) == 0)
            most = qMax(most, qint64(info.tcpi_bytes_received));
    });
    return most;
}

QList<PeerConnections::Connection> PeerConnections::connections(quint16 remotePort,
                                                               const QList<QHostAddress>& remoteAddresses)
{
    QList<Connection> found;
    forEachConnection(remotePort, remoteAddresses, [&found](int descriptor) {
        const quint64 socket = socketOf(descriptor);
        // A descriptor that stopped being a socket between the walk's check and fstat is left out.
        if (socket != 0)
            found.append(Connection{descriptor, socket});
    });
    return found;
}

bool PeerConnections::receivedAndUnread(const Connection& connection, qint64* received, qint64* unread)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    int waiting = 0;
    // The inode check comes first, so the counters and the unread count (SIOCINQ, bytes waiting in
    // the receive queue) are read only from the socket recorded at lookup.
    if (connection.socket == 0 || socketOf(connection.descriptor) != connection.socket
        || ::getsockopt(connection.descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0
        || ::ioctl(connection.descriptor, SIOCINQ, &waiting) != 0)
        return false;
    *received = qint64(info.tcpi_bytes_received);
    *unread = waiting;
    return true;
}

bool PeerConnections::end(const Connection& connection)
{
    // A default Connection (socket 0) is never ended, and a reused descriptor fails the inode
    // check before anything is shut.
    return connection.socket != 0 && socketOf(connection.descriptor) == connection.socket
           && endConnection(connection.descriptor);
}

#else

QList<PeerConnections::Connection> PeerConnections::connections(quint16, const QList<QHostAddress>&)
{
    return {};
}

bool PeerConnections::receivedAndUnread(const Connection&, qint64*, qint64*)
{
    return false;
}

bool PeerConnections::end(const Connection&)
{
    return false;
}

qint64 PeerConnections::mostBytesReceived(quint16, const QList<QHostAddress>&)
{
    return 0;
}

#endif

} // namespace Shared
} // namespace Tovrin
