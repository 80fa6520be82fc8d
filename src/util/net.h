#pragma once
// Socket helpers: resolving a server, naming the peer of a connected socket.

#include <cstddef>
#include <netinet/in.h>

/// Fills an IPv4 address for host:port (null host: any address). False with errno ENOENT when
/// the host is neither a known name nor a dotted address with a reverse entry.
bool utilSetHostAddr(struct sockaddr_in *addr, const char *host, int port);
/// The peer's dotted address in buf (size >= 16), or null.
char *utilPeerAddr(int sd, char *buf, size_t size);
/// The peer's host name in buf (size >= 255), its dotted address without a reverse entry, or null.
char *utilPeerName(int sd, char *buf, size_t size);
/// Starts the socket library where the platform needs it; true here.
bool utilNetworkStartup();
