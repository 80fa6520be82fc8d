#pragma once
// Socket helpers: resolving a server, naming the peer of a connected socket. Name lookups can
// block for as long as the resolver likes; given cancel flags, they run on a helper thread and
// the caller stops waiting as soon as a flag rises.

#include <atomic>
#include <cstddef>
#include <functional>
#include <netinet/in.h>

/// The flags that end a cancellable wait: raising either ends it. Null entries are not watched;
/// with neither set the wait can't be cancelled.
struct UtilCancel {
    const std::atomic<bool> *first = nullptr;
    const std::atomic<bool> *second = nullptr;

    bool watched() const { return first != nullptr || second != nullptr; }
    bool raised() const { return (first && first->load()) || (second && second->load()); }
};

/// Fills an IPv4 address for host:port (null host: any address). False with errno EINVAL for a
/// port outside 0..65535, ENOENT when the host is neither a known name nor a dotted address,
/// ECANCELED when a cancel flag rose during the lookup.
bool utilSetHostAddr(struct sockaddr_in *addr, const char *host, int port,
                     const UtilCancel &cancel = {});
/// The peer's dotted address in buf (size >= 16), or null.
char *utilPeerAddr(int sd, char *buf, size_t size);
/// The peer's host name in buf (size >= 255), its dotted address without a reverse entry, or
/// null (ECANCELED when a cancel flag rose during the lookup; buf is then left as it was).
char *utilPeerName(int sd, char *buf, size_t size, const UtilCancel &cancel = {});
/// Starts the socket library where the platform needs it; true here.
bool utilNetworkStartup();

/// Runs a blocking job on a helper thread and waits for it, watching the cancel flags every few
/// milliseconds. True once the job has finished; false with ECANCELED when a flag rose first.
/// An abandoned job runs to its end alone, so it must own everything it touches (captures by
/// value or shared pointers). With no flags to watch, or no thread to be had, the job runs on
/// the calling thread.
bool utilRunCancellable(std::function<void()> job, const UtilCancel &cancel);
