/*
 * Lets programs of one user on one display find each other and talk over a Unix stream socket. The
 * socket's path is built from a per-user folder and a key for the display; the listener binds it
 * there, and another program connects to it. Both ends compare the peer's user id with their own
 * before a descriptor is handed out. Requests are lines ended by a newline: ReadLine waits for
 * data and lets ReadAvailable gather it, keeping a partial line between rounds.
 */
#include "platform/instancesocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vedomix::platform {
namespace {

// The longest line in bytes, its newline not counted: 4096 bytes and then a newline still pass, a
// 4097th byte of text fails.
constexpr std::size_t kMaxLine = 4096;

// An unset variable and an empty one look the same to callers.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Letters, digits, ".", "-" and "_" stay; anything else (a "/" above all)
// becomes "_", so a display name can never lead out of the folder.
std::string FileNamePart(std::string_view text) {
    std::string part;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        part += plain ? c : '_';
    }
    // A leading dot would make a hidden file, or the name of a folder: ".." becomes "_..", and an
    // empty text becomes "_".
    if (part.empty() || part[0] == '.') {
        part.insert(0, "_");
    }
    return part;
}

std::string FolderPath() {
    // A relative value is ignored, since the path would then depend on each program's working
    // directory and two of them might not meet.
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty() && runtime[0] == '/') {
        return runtime + "/vedomix";
    }
    // Without a runtime folder: one of our own in /tmp, whose sticky bit keeps
    // other users from moving it away once it is ours.
    return "/tmp/vedomix-" + std::to_string(getuid());
}

// Refuses a path that is too long instead of cutting it, which would name another file. The
// comparison is >= so that at least one zero byte from the memset remains as the terminator.
bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The kernel supplies these credentials, so the peer cannot simply claim another user id. `uid` is
// written only on success.
bool PeerUid(int fd, uid_t& uid) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) {
        return false;
    }
    uid = cred.uid;
    return true;
}

bool PeerIsThisUser(int fd) {
    uid_t uid = 0;
    return PeerUid(fd, uid) && uid == getuid();
}

using Clock = std::chrono::steady_clock;

// Waits for the events until the deadline; false when it passed first.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        // Worked out anew each round, so signals that interrupt poll do not lengthen the wait.
        // Past the deadline the timeout is 0: one last look without waiting.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready >= 0 || errno != EINTR) {
            // An error or hang-up on the socket also counts as ready; the send or recv that
            // follows then reports it.
            return ready > 0;
        }
    }
}

// Whether a program answers on the socket file (a non-blocking probe: a busy
// listener counts as live).
bool SomeoneListens(const sockaddr_un& address) {
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) {
        return true;  // cannot tell: do not take the name away
    }
    const int rc = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Saved at once, because close may change errno.
    const int error = errno;
    close(probe);
    // A file left behind with no listener refuses the connection and so gives false.
    return rc == 0 || error == EAGAIN || error == EINPROGRESS;
}

}  // namespace

// Wayland wins when both variables are set. An empty result means no display, and
// InstanceSocketPath then has no path to give.
std::string DisplayKey() {
    const std::string wayland = Env("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        // An absolute WAYLAND_DISPLAY names the socket itself; its last part
        // still tells displays apart.
        const std::size_t slash = wayland.rfind('/');
        // For example, "/run/user/1000/wayland-1" gives "wayland-1".
        return FileNamePart(slash == std::string::npos ? wayland : wayland.substr(slash + 1));
    }
    std::string x = Env("DISPLAY");
    if (x.empty()) {
        return {};
    }
    // "host:number.screen": the screen does not make another display, and
    // ":0", "unix:0" and ":0.0" are one display.
    const std::size_t colon = x.rfind(':');
    if (colon == std::string::npos) {
        return "x11-" + FileNamePart(x);
    }
    std::string host = x.substr(0, colon);
    std::string number = x.substr(colon + 1);
    if (const std::size_t dot = number.find('.'); dot != std::string::npos) {
        number.resize(dot);
    }
    if (host == "unix" || host.rfind("/tmp/launch", 0) == 0) {
        host.clear();
    }
    // So ":0.0" gives "x11-0", and "localhost:10.0" gives "x11-localhost-10".
    return "x11-" + (host.empty() ? std::string() : FileNamePart(host) + "-") +
           FileNamePart(number);
}

// The address is filled only to test the length, so a returned path is known to fit a socket
// address.
std::optional<std::string> InstanceSocketPath() {
    const std::string key = DisplayKey();
    if (key.empty()) {
        return std::nullopt;
    }
    std::string path = FolderPath() + "/" + key + ".socket";
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        return std::nullopt;
    }
    return path;
}

InstanceListener::~InstanceListener() {
    if (fd_ < 0) {
        return;
    }
    // Only our own socket file goes; a later program's stays.
    struct stat st {};
    // The inode noted by Listen tells our file from one bound later under the same name; lstat
    // looks at the name itself and does not follow a link.
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        static_cast<unsigned long long>(st.st_ino) == inode_) {
        unlink(path_.c_str());
    }
    close(fd_);
}

// The members are set only at the very end, so a refused call leaves the object as it was.
bool InstanceListener::Listen(const std::string& path, std::string* why) {
    auto refuse = [why](std::string reason) {
        if (why != nullptr) {
            *why = std::move(reason);
        }
        return false;
    };
    if (fd_ >= 0) {
        return refuse("already listening");
    }
    sockaddr_un address{};
    const std::size_t slash = path.rfind('/');
    // A slash at position 0 would leave an empty folder name.
    if (!FillAddress(path, address) || slash == std::string::npos || slash == 0) {
        return refuse("the socket path does not fit: " + path);
    }
    const std::string folder = path.substr(0, slash);
    // Makes only the last folder of the path. One that already exists is accepted here and judged
    // below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return refuse("cannot make " + folder + ": " + std::strerror(errno));
    }
    // The checks below and the lock all use this descriptor, so they concern the same folder even
    // if its name is changed meanwhile. A symbolic link in its place is refused.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        return refuse("cannot open " + folder + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (fstat(dir, &st) != 0 || st.st_uid != getuid()) {
        close(dir);
        return refuse(folder + " belongs to another user");
    }
    // Bits for group or others are taken away, so 0755 becomes 0700; only a failure to do so is
    // refused.
    if ((st.st_mode & 077) != 0 && fchmod(dir, 0700) != 0) {
        close(dir);
        return refuse(folder + " is open to other users");
    }
    // Two programs starting at once must not both take a stale socket's place.
    flock(dir, LOCK_EX);

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Bind fails the same way for a live listener and for a leftover file, so a probe decides. The
    // lock must last from here until listen has succeeded: a program that has bound but does not
    // listen yet would look like a leftover.
    if (!bound && fd >= 0 && errno == EADDRINUSE) {
        if (SomeoneListens(address)) {
            close(fd);
            close(dir);
            return refuse("another program listens on " + path);
        }
        unlink(path.c_str());  // left by a run that ended without cleaning up
        bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    const int error = errno;
    // The mode is set before listen, as nobody can connect until then. The lstat fetches the inode
    // that the destructor compares.
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0 ||
        lstat(path.c_str(), &st) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        close(dir);
        return refuse("cannot listen on " + path + ": " + std::strerror(bound ? errno : error));
    }
    close(dir);  // releases the lock
    fd_ = fd;
    path_ = path;
    inode_ = static_cast<unsigned long long>(st.st_ino);
    return true;
}

// Returns a non-blocking descriptor that the caller must close, or -1 when nobody is waiting or
// accepting fails. A foreign connection is dropped and the loop goes on, so it does not hide the
// next one in the queue.
int InstanceListener::AcceptSameUser() const {
    if (fd_ < 0) {
        return -1;
    }
    for (;;) {
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (PeerIsThisUser(client)) {
            return client;
        }
        close(client);  // another user: not a word
    }
}

// On Connected the caller owns `*fd`; otherwise it is -1. NoProgram covers each failure before the
// user check, a path that is too long included.
ConnectResult ConnectInstance(const std::string& path, int* fd) {
    *fd = -1;
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        return ConnectResult::NoProgram;
    }
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        return ConnectResult::NoProgram;
    }
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(s);
        return ConnectResult::NoProgram;
    }
    if (!PeerIsThisUser(s)) {
        close(s);
        return ConnectResult::OtherUser;
    }
    *fd = s;
    return ConnectResult::Connected;
}

// `line` must not contain a newline itself, as the reader would take the first one for the end.
bool WriteLine(int fd, std::string_view line, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string data(line);
    data += '\n';
    std::size_t done = 0;
    while (done < data.size()) {
        if (!WaitFor(fd, POLLOUT, deadline)) {
            return false;
        }
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // process.
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // A send may take only part: if 6 of 10 bytes went, the next round starts at byte 6.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Adds to `line`, so after Waiting the caller must come back with the same string.
LineRead ReadAvailable(int fd, std::string* line) {
    char chunk[512];
    for (;;) {
        // Never past the line's end: what follows it is not this request's.
        const std::size_t room = std::min(sizeof chunk, kMaxLine + 1 - line->size());
        // Only peeks, since the place of the newline must be known before bytes are removed. With
        // 4096 bytes gathered `room` is 1: a newline completes the line, any other byte takes it
        // over the limit.
        const ssize_t n = recv(fd, chunk, room, MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return LineRead::Waiting;
        }
        // Zero means the peer closed, so a line without its newline is a failure.
        if (n <= 0) {
            return LineRead::Failed;
        }
        const auto* end = static_cast<const char*>(std::memchr(chunk, '\n', n));
        // With "hi\nmore" waiting, `take` is 3: "hi" is appended, the newline dropped and "more"
        // left in the socket.
        const std::size_t take = end != nullptr ? static_cast<std::size_t>(end - chunk) + 1
                                                : static_cast<std::size_t>(n);
        if (recv(fd, chunk, take, MSG_DONTWAIT) != static_cast<ssize_t>(take)) {
            return LineRead::Failed;
        }
        line->append(chunk, end != nullptr ? take - 1 : take);
        if (end != nullptr) {
            return LineRead::Done;
        }
        if (line->size() > kMaxLine) {
            return LineRead::Failed;
        }
    }
}

// One deadline covers the whole line, so a peer sending a byte at a time cannot stretch it.
std::optional<std::string> ReadLine(int fd, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline)) {
            return std::nullopt;
        }
        switch (ReadAvailable(fd, &line)) {
            case LineRead::Done:
                return line;
            case LineRead::Failed:
                return std::nullopt;
            case LineRead::Waiting:
                // Leaves the switch, not the loop: the wait starts again with the partial line
                // kept.
                break;
        }
    }
}

// Accepts the -1 that AcceptSameUser and ConnectInstance give on failure.
void CloseSocket(int fd) {
    if (fd >= 0) {
        close(fd);
    }
}

}  // namespace vedomix::platform
