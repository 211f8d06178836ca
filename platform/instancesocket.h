// The private local socket through which a command-line request reaches the
// program already running for the same user on the same display.
//
// The socket lives in an owner-only folder: "$XDG_RUNTIME_DIR/vedomix", or
// "/tmp/vedomix-UID" when that variable is unset. A folder that belongs to
// someone else is never used for listening, and both ends check the other's
// user id (SO_PEERCRED), so no other user can answer or ask in our name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vedomix::platform {

// The display this process talks to, as a file-name part: "wayland-0" for
// WAYLAND_DISPLAY=wayland-0, "x11-0" for DISPLAY=:0 or :0.0; empty when neither
// is set.
std::string DisplayKey();

// The socket's path for this user and display, or nothing when there is no
// display or the path would not fit a socket address.
std::optional<std::string> InstanceSocketPath();

// The program's end: listens on the socket while it lives, and removes it at
// the end if it is still the one it made.
class InstanceListener {
public:
    InstanceListener() = default;
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Makes the private folder when needed and listens. Refuses (false, with
    // the reason in *why) when the folder is not this user's own or another
    // live program listens already; a socket left by a crashed run is replaced.
    bool Listen(const std::string& path, std::string* why = nullptr);

    // The listening descriptor (non-blocking), -1 when not listening.
    int fd() const { return fd_; }

    // Accepts one waiting connection and returns it (non-blocking) when its
    // peer is this user; a connection of another user is closed at once. -1
    // when none.
    int AcceptSameUser() const;

private:
    int fd_ = -1;
    std::string path_;
    unsigned long long inode_ = 0;
};

enum class ConnectResult { Connected, NoProgram, OtherUser };

// The command's end: connects to the socket. NoProgram when nobody listens
// there; OtherUser when the listener is not this user (the connection is
// dropped without a word sent).
ConnectResult ConnectInstance(const std::string& path, int* fd);

// One line ("\n"-terminated, at most 4 KB) each way on a connected socket,
// within a time limit in milliseconds for the whole line, however slowly its
// bytes come; false on failure, time-out or end of file.
bool WriteLine(int fd, std::string_view line, int timeoutMs);
std::optional<std::string> ReadLine(int fd, int timeoutMs);

enum class LineRead { Done, Waiting, Failed };

// Adds what has arrived of a line to *line without waiting: Done once its
// "\n" came (not kept), Waiting for more, Failed on end of file, an error or
// a line longer than 4 KB. For a caller that must not block, such as the
// window's event loop.
LineRead ReadAvailable(int fd, std::string* line);

// Closes a descriptor (ignores -1).
void CloseSocket(int fd);

}  // namespace vedomix::platform
