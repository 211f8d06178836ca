#include "platform/printserver.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace vedomix::platform {
namespace {

// The print library is opened on the first print, not linked: loading it
// and its two dozen dependencies took a sixth of the window's start-up
// (8 of 48 ms), and most runs never print. Qt's print plugin opens the
// same library when it is needed.
struct Cups {
#define VEDOMIX_CUPS_CALLS(X) \
    X(cupsAddOption)          \
    X(cupsDoFileRequest)      \
    X(cupsDoRequest)          \
    X(cupsEncodeOptions2)     \
    X(cupsEncryption)         \
    X(cupsFreeOptions)        \
    X(cupsLastError)          \
    X(cupsLastErrorString)    \
    X(cupsServer)             \
    X(cupsUser)               \
    X(httpAssembleURIf)       \
    X(httpClose)              \
    X(httpConnect2)           \
    X(httpSetTimeout)         \
    X(ippAddString)           \
    X(ippDelete)              \
    X(ippFindAttribute)       \
    X(ippGetInteger)          \
    X(ippNewRequest)          \
    X(ippPort)
#define VEDOMIX_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    VEDOMIX_CUPS_CALLS(VEDOMIX_CUPS_POINTER)
#undef VEDOMIX_CUPS_POINTER
    bool loaded = false;

    Cups() {
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return;
        }
        bool all = true;
#define VEDOMIX_CUPS_LOOKUP(name)                                      \
    name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    all = all && name != nullptr;
        VEDOMIX_CUPS_CALLS(VEDOMIX_CUPS_LOOKUP)
#undef VEDOMIX_CUPS_LOOKUP
        loaded = all;  // the library stays open for the rest of the run
    }
#undef VEDOMIX_CUPS_CALLS
};

// The library, opened on the first call; `loaded` is false without it.
const Cups& Library() {
    static const Cups cups;
    return cups;
}

// How often a silent server is looked at again: the reaction time to Cancel.
constexpr double kPollSeconds = 0.2;

// The state of one connection's wait, seen by the library's timeout callback.
struct Watch {
    PrintServerWait* wait;
    int silentMs = 0;
    bool silent = false;
    bool cancelled = false;
};

// Called by the library each time the server stayed silent for kPollSeconds:
// non-zero keeps waiting.
int KeepWaiting(http_t* /*http*/, void* data) {
    auto* watch = static_cast<Watch*>(data);
    if (watch->wait->Cancelled()) {
        watch->cancelled = true;
        return 0;
    }
    watch->silentMs += static_cast<int>(kPollSeconds * 1000);
    if (watch->silentMs >= watch->wait->SilenceMs()) {
        watch->silent = true;
        return 0;
    }
    return 1;
}

struct HttpClose {
    void operator()(http_t* http) const { Library().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

// Connects with the wait's bounds; on failure fills `reply` and returns null.
Connection Connect(Watch& watch, PrintServerReply& reply) {
    const Cups& cups = Library();
    if (!cups.loaded) {
        reply.state = PrintServerState::Unreachable;
        return nullptr;
    }
    const auto start = std::chrono::steady_clock::now();
    http_t* http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                     cups.cupsEncryption(), 1, watch.wait->SilenceMs(),
                                     watch.wait->CancelFlag());
    if (http == nullptr) {
        // The library closes the socket before it returns, and the reason
        // (errno) with it: tell a timeout by the time it took.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (watch.wait->Cancelled()) {
            reply.state = PrintServerState::Cancelled;
        } else if (took.count() >= watch.wait->SilenceMs()) {
            reply.state = PrintServerState::Silent;
        } else {
            reply.state = PrintServerState::Unreachable;
        }
        return nullptr;
    }
    cups.httpSetTimeout(http, kPollSeconds, KeepWaiting, &watch);
    return Connection(http);
}

// What the wait ended in when a request failed in transport or was refused.
void Failed(const Watch& watch, PrintServerReply& reply) {
    const Cups& cups = Library();
    if (watch.cancelled) {
        reply.state = PrintServerState::Cancelled;
    } else if (watch.silent) {
        reply.state = PrintServerState::Silent;
    } else {
        reply.state = cups.cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                          ? PrintServerState::Unreachable
                          : PrintServerState::Refused;
        reply.reason = cups.cupsLastErrorString();
    }
}

}  // namespace

void PrintServerWait::Cancel() { std::atomic_ref<int>(cancel_).store(1); }

bool PrintServerWait::Cancelled() const {
    return std::atomic_ref<int>(const_cast<int&>(cancel_)).load() != 0;
}

std::string PrintServerName() {
    const Cups& cups = Library();
    return cups.loaded ? cups.cupsServer() : "(no libcups.so.2)";
}

PrintServerReply ProbePrintServer(PrintServerWait& wait) {
    PrintServerReply reply;
    Watch watch{&wait};
    const Connection http = Connect(watch, reply);
    if (http == nullptr) {
        return reply;
    }
    const Cups& cups = Library();
    // Any answer will do, "no default queue" included.
    ipp_t* response =
        cups.cupsDoRequest(http.get(), cups.ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    if (response != nullptr) {
        cups.ippDelete(response);
        reply.state = PrintServerState::Answers;
        return reply;
    }
    Failed(watch, reply);
    if (reply.state == PrintServerState::Refused) {
        reply.state = PrintServerState::Answers;  // an error status is an answer
    }
    return reply;
}

PrintServerReply SubmitPrintFile(const std::string& queue, const std::string& path,
                                 const std::string& title, const PrintOptions& options,
                                 PrintServerWait& wait) {
    PrintServerReply reply;
    Watch watch{&wait};
    const Connection http = Connect(watch, reply);
    if (http == nullptr) {
        return reply;
    }
    if (wait.Cancelled()) {
        reply.state = PrintServerState::Cancelled;
        return reply;
    }
    const Cups& cups = Library();
    // One Print-Job request on this connection: the library's job calls look
    // the queue up on a connection of their own, with no bound on the wait.
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                          cups.ippPort(), "/printers/%s", queue.c_str());
    ipp_t* request = cups.ippNewRequest(IPP_OP_PRINT_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                      cups.cupsUser());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                      "application/pdf");
    cups_option_t* list = nullptr;
    int count = 0;
    for (const auto& [name, value] : options) {
        count = cups.cupsAddOption(name.c_str(), value.c_str(), count, &list);
    }
    cups.cupsEncodeOptions2(request, count, list, IPP_TAG_OPERATION);
    cups.cupsEncodeOptions2(request, count, list, IPP_TAG_JOB);
    cups.cupsFreeOptions(count, list);
    const std::string resource = "/printers/" + queue;
    ipp_t* response = cups.cupsDoFileRequest(http.get(), request, resource.c_str(), path.c_str());
    if (response != nullptr && cups.cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        reply.state = PrintServerState::Answers;
        reply.job =
            cups.ippGetInteger(cups.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER), 0);
        cups.ippDelete(response);
        return reply;
    }
    cups.ippDelete(response);
    Failed(watch, reply);
    return reply;
}

}  // namespace vedomix::platform
