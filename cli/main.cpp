// vedomix-translit: the batch filter. Reads text in UTF-8, code page 1251 or
// 866 from files or standard input and writes its transliteration in UTF-8
// or code page 1251, by the same tables, systems and rules as the window.
// Which engine translates and what is counted is core's Translation
// (core/rule.h); this file keeps the options, the files and the pipes, and
// the slices, threads and streams are in block_translator.h.
#include <fcntl.h>
#include <langinfo.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/block_translator.h"
#include "cli/informal_run.h"
#include "cli/options.h"
#include "core/assignment_table.h"
#include "core/copyright.h"
#include "core/errors.h"
#include "core/fileio.h"
#include "core/paths.h"
#include "core/rule.h"
#include "core/rule_names.h"
#include "core/system.h"
#include "core/tablefile.h"
#include "core/textfile.h"
#include "core/translit_utf8.h"

#ifndef VEDOMIX_VERSION
#define VEDOMIX_VERSION "unknown"
#endif

namespace vedomix {
namespace {

constexpr const char* kProgram = "vedomix-translit";
// Large enough that the system calls cost little, small enough to stay in
// the caches; memory use does not grow with the input.
constexpr std::size_t kChunk = 512 * 1024;

constexpr int kExitOk = 0;
constexpr int kExitSubstituted = 1;
constexpr int kExitError = 2;

// An error that ends the run with a message on standard error and exit code 2.
struct Failure {
    std::string message;
};

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string SystemError(const std::string& what, const std::string& path, int error) {
    return what + " " + Quoted(path) + ": " + std::strerror(error);
}

void PrintHelp() {
    std::string folders;
    for (const std::string& dir : TableDirs()) {
        folders += "\n  " + dir;
    }
    std::printf(
        "Usage: %s [OPTION]... [FILE]...\n"
        "Transliterate Russian Cyrillic text into Latin letters.\n"
        "\n"
        "Reads each FILE in turn (standard input when there is none, or for \"-\")\n"
        "and writes the transliteration to standard output. Under a UTF-8 locale\n"
        "(see locale(1)) both are UTF-8, under any other code page 1251.\n"
        "Every Russian letter (А..Я, а..я, Ё, ё) becomes its table entry; every\n"
        "other byte, line ends included, passes unchanged.\n"
        "\n"
        "Options:\n",
        kProgram);
    for (const filter::OptionHelp& option : filter::kOptions) {
        std::string names = option.shortName != '\0' ? std::string{'-', option.shortName} + ", "
                                                     : std::string("    ");
        names += std::string("--") + option.longName;
        if (option.value != nullptr) {
            names += std::string("=") + option.value;
        }
        std::string text = option.text;
        for (std::size_t at = text.find('\n'); at != std::string::npos;
             at = text.find('\n', at + 1)) {
            text.insert(at + 1, 21, ' ');
        }
        std::printf("  %-18s %s\n", names.c_str(), text.c_str());
    }
    std::printf(
        "\n"
        "Written as code page 1251, characters that it lacks become \"?\", and a\n"
        "warning says how many. Invalid UTF-8 in the input is read as U+FFFD, with\n"
        "a warning that says how many sequences.\n"
        "\n"
        "Table files by name (NAME.vtb), searched in this order:%s\n"
        "\n"
        "Cyrillic letters that the table or system has no text for pass unchanged,\n"
        "and a warning says how many.\n"
        "\n"
        "Exit status: 0 on success, 1 when characters were written as \"?\",\n"
        "invalid UTF-8 was read or Cyrillic letters were left untranslated,\n"
        "2 on an error (a bad option, an input file or table file that cannot be\n"
        "read, output that cannot be written).\n",
        folders.c_str());
}

void PrintVersion() {
    std::printf("%s (Vedomix Translator) %s\n%s", kProgram, VEDOMIX_VERSION, kCopyrightLines);
}

// A UTF-8 locale (LANG=C.UTF-8, ru_RU.UTF-8, ...) means UTF-8 text; any other,
// the C locale included, code page 1251 as the window's files.
bool LocaleIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    const std::string_view codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
}

// The locale's encoding by its usual name.
std::string LocaleCodeset() {
    const std::string codeset = nl_langinfo(CODESET);
    return codeset == "ANSI_X3.4-1968" ? "ASCII" : codeset;
}

// utf-8, cp1251 or cp866 (any case). Code page 866 is read only, and through
// the letters of code page 1251, as the window's DOS import does.
Encoding ParseEncoding(const std::string& name, bool forOutput) {
    const std::optional<Encoding> encoding = EncodingFromName(name);
    if (!encoding) {
        throw Failure{"unknown encoding '" + name + "' (use " + std::string(kEncodingNamesHint) +
                      ")"};
    }
    if (*encoding == Encoding::Cp866 && forOutput) {
        throw Failure{"code page 866 can only be read: give it with --from"};
    }
    return *encoding;
}

struct Options {
    std::string table = std::string(kDefaultAssignmentName);
    std::string output;  // empty: standard output
    // Both sides follow the locale unless an option says otherwise.
    ByteSides sides;
    bool fromLocale = true;  // the input's encoding is the locale's, not an option's
    bool caps = false;
    bool tableGiven = false;
    bool list = false;
    std::vector<std::string> files;
};

void SetInput(Options& options, Encoding encoding) {
    options.sides.from = encoding;
    options.fromLocale = false;
}

// The value of an option that takes one: "--opt=V", "--opt V", "-oV", "-o V".
bool TakeValue(int argc, char** argv, int& i, std::string_view arg, std::string_view longName,
               char shortName, std::string& value) {
    if (arg.size() > longName.size() && arg.substr(0, longName.size()) == longName &&
        arg[longName.size()] == '=') {
        value = std::string(arg.substr(longName.size() + 1));
        return true;
    }
    const bool isLong = arg == longName;
    const bool isShort = arg.size() >= 2 && arg[0] == '-' && arg[1] == shortName;
    if (!isLong && !isShort) {
        return false;
    }
    if (isShort && arg.size() > 2) {
        value = std::string(arg.substr(2));
        return true;
    }
    if (i + 1 >= argc) {
        throw Failure{"option " + std::string(arg) + " needs a value"};
    }
    value = argv[++i];
    return true;
}

// Returns false when --help or --version has been answered.
bool ParseArguments(int argc, char** argv, Options& options) {
    options.sides.from = options.sides.to = LocaleIsUtf8() ? Encoding::Utf8 : Encoding::Cp1251;
    bool filesOnly = false;
    std::string charset;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (filesOnly || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            filesOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            PrintHelp();
            return false;
        } else if (arg == "-V" || arg == "--version") {
            PrintVersion();
            return false;
        } else if (TakeValue(argc, argv, i, arg, "--encoding", '\0', charset)) {
            SetInput(options, ParseEncoding(charset, false));
            options.sides.to = ParseEncoding(charset, true);
        } else if (TakeValue(argc, argv, i, arg, "--from", '\0', charset)) {
            SetInput(options, ParseEncoding(charset, false));
        } else if (TakeValue(argc, argv, i, arg, "--to", '\0', charset)) {
            options.sides.to = ParseEncoding(charset, true);
        } else if (arg == "--from-utf8") {
            SetInput(options, Encoding::Utf8);
        } else if (arg == "--to-utf8") {
            options.sides.to = Encoding::Utf8;
        } else if (arg == "--caps") {
            options.caps = true;
        } else if (arg == "--reverse") {
            options.sides.reverse = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (TakeValue(argc, argv, i, arg, "--table", 't', options.table)) {
            options.tableGiven = true;
        } else if (TakeValue(argc, argv, i, arg, "--output", 'o', options.output)) {
            if (options.output.empty()) {
                throw Failure{"the output file name is empty"};
            }
        } else {
            throw Failure{"unknown option " + std::string(arg) + "\nTry '" + kProgram +
                          " --help' for more information."};
        }
    }
    return true;
}

// The table, or the system, that -t names (how a name is looked up is in
// core/rule_names.h).
const SystemData* LoadTable(const std::string& requested, AssignmentTable& table) {
    TranslitRule rule;
    try {
        LoadRule(requested, rule);
    } catch (const ForeignTableFile& e) {
        throw Failure{"cannot read table file " + Quoted(e.path()) +
                      ": it belongs to another user; give it as " + Quoted("./" + e.path()) +
                      " to read it"};
    } catch (const FileError& e) {
        if (!e.detail().empty()) {
            throw Failure{"cannot read table file " + Quoted(e.path()) + ": " + e.detail()};
        }
        throw Failure{SystemError("cannot read table file", e.path(), e.error())};
    }
    CopyTable(table, rule.table);
    return rule.system;
}

void PrintList() {
    const auto line = [](const RuleListEntry& rule) {
        const char* reverse = rule.reverse == ReverseKind::Exact          ? "exact"
                              : rule.reverse == ReverseKind::LongestMatch ? "longest"
                                                                          : "-";
        std::printf("  %-20s %-7s %s\n", rule.name.c_str(), reverse, rule.description.c_str());
    };
    const std::vector<RuleListEntry> rules = RuleList();
    std::printf("Tables:\n");
    for (const RuleListEntry& rule : rules) {
        if (rule.kind != RuleKind::System) {
            line(rule);
        }
    }
    std::printf(
        "\nSystems (reverse: exact = gives back exactly the text it was made from,\n"
        "longest = by the longest match, - = cannot be reversed):\n");
    for (const RuleListEntry& rule : rules) {
        if (rule.kind == RuleKind::System) {
            line(rule);
        }
    }
}

// --- Output -------------------------------------------------------------------

// The signals that end the run and remove the temporary file first.
constexpr int kRemovalSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                   SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

// The temporary file beside OUT, removed on an interrupt as well.
volatile sig_atomic_t gHaveTemp = 0;
char gTempPath[4096];

void RemoveTempOnSignal(int signal) {
    if (gHaveTemp != 0) {
        ::unlink(gTempPath);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class Output {
public:
    explicit Output(const std::string& path) : path_(path) {
        if (path.empty() || path == "-") {
            toStdout_ = true;
            name_ = "standard output";
            return;
        }
        name_ = Quoted(path);
        // OUT that is this program's own standard output (/dev/stdout, and
        // the like) is written there as it stands: a pipe, a terminal, or a
        // file the shell opened for appending, which a replacement would lose.
        struct stat named {};
        struct stat out {};
        if (::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
            named.st_dev == out.st_dev && named.st_ino == out.st_ino) {
            toStdout_ = true;
            return;
        }
        if (const int error = file_.Open(path); error != 0) {
            throw Failure{SystemError("cannot create file", path, error)};
        }
        // Empty when OUT is a device or a FIFO, written in place.
        const std::string& temp = file_.tempPath();
        if (!temp.empty() && temp.size() < sizeof gTempPath) {
            std::memcpy(gTempPath, temp.c_str(), temp.size() + 1);
            gHaveTemp = 1;
        }
    }

    ~Output() { gHaveTemp = 0; }

    void Write(const void* data, std::size_t size) {
        const int error =
            toStdout_ ? vedomix::WriteAll(STDOUT_FILENO, data, size) : file_.Write(data, size);
        if (error != 0) {
            throw Failure{std::string("cannot write ") + name_ + ": " + std::strerror(error)};
        }
    }

    // Puts the finished output in place of OUT.
    void Commit() {
        if (toStdout_) {
            return;
        }
        // The temporary file is tracked until its rename is done: a signal
        // meanwhile waits, and then finds nothing left to remove.
        sigset_t removal;
        sigset_t before;
        sigemptyset(&removal);
        for (const int signal : kRemovalSignals) {
            sigaddset(&removal, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &removal, &before);
        const int error = file_.Commit();
        gHaveTemp = 0;
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        if (error != 0) {
            throw Failure{SystemError("cannot write", path_, error)};
        }
    }

private:
    std::string path_;
    std::string name_;
    bool toStdout_ = false;
    vedomix::AtomicFileWriter file_;
};

// --- Input ----------------------------------------------------------------------

class Input {
public:
    explicit Input(const std::string& path) : path_(path) {
        if (path == "-") {
            fd_ = STDIN_FILENO;
            return;
        }
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            throw Failure{SystemError("cannot open file", path, errno)};
        }
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            throw Failure{SystemError("cannot open file", path, EISDIR)};
        }
#ifdef POSIX_FADV_SEQUENTIAL
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() {
        if (fd_ > STDIN_FILENO) {
            ::close(fd_);
        }
    }

    int fd() const { return fd_; }

    [[noreturn]] void Fail(int error) const {
        throw Failure{SystemError("cannot read file",
                                  path_ == "-" ? std::string("standard input") : path_, error)};
    }

    bool IsRegularFile() const {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }

    // Fills as much of buffer as one read gives; 0 at the end.
    std::size_t Read(unsigned char* buffer, std::size_t size) {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0) {
                Keep(buffer, static_cast<std::size_t>(got));
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                Fail(errno);
            }
        }
    }

    // The first bytes of the input, for telling what it is written in: read
    // ahead where it is a regular file, else kept from the first reads.
    const std::string& start() {
        if (start_.empty() && IsRegularFile()) {
            start_.resize(kStartSize);
            const off_t at = ::lseek(fd_, 0, SEEK_CUR);
            const ssize_t got = ::pread(fd_, start_.data(), kStartSize, at < 0 ? 0 : at);
            start_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        return start_;
    }

private:
    static constexpr std::size_t kStartSize = 4096;

    void Keep(const unsigned char* data, std::size_t n) {
        const std::size_t room = kStartSize - std::min(kStartSize, start_.size());
        start_.append(reinterpret_cast<const char*>(data), std::min(room, n));
    }

    std::string path_;
    int fd_ = -1;
    std::string start_;
};

// Whether the descriptor is the file that `st` describes.
bool SameFile(const struct stat& st, int fd) {
    struct stat other {};
    return ::fstat(fd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

// --- The conversions ------------------------------------------------------------

// The processors this process may run on: fewer than the machine has under
// taskset or in a container's cpuset, and more threads than that only queue.
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

class Filter {
public:
    Filter(const Options& options, const Translation& translation, Output& out)
        : options_(options), translation_(translation), out_(out) {}

    void Run(Input& in) {
        // Code page 1251 by the locale, and bytes that read as UTF-8 with
        // letters outside ASCII: text in UTF-8 under the wrong locale.
        const bool sniff = options_.fromLocale && options_.sides.from != Encoding::Utf8;
        if (sniff) {
            (void)in.start();  // a regular file's, before it is read
        }
        RunInput(in);
        if (sniff && !looksUtf8_) {
            const std::string& start = in.start();
            bool multiByte = false;
            const auto* bytes = reinterpret_cast<const unsigned char*>(start.data());
            looksUtf8_ =
                IsValidUtf8(start.substr(0, CompleteUtf8Prefix(bytes, start.size())), &multiByte) &&
                multiByte;
        }
    }

    // Whether an input read by the locale's code page looked like UTF-8.
    bool looksUtf8() const { return looksUtf8_; }

    Counts counts() const {
        Counts all;
        if (blocks_) {
            all.malformed = blocks_->invalid();
            all.leftOver = blocks_->leftOver();
            all.substituted = blocks_->substituted();
        }
        return all;
    }

private:
    // Slices cut where the rule allows, translated by workers: none on one
    // processor, where the writer translates each slice itself; else up to
    // eight for a system, beyond which the writing is what counts, and two
    // for a per-letter rule, which they keep ahead of the writing (more only
    // cost processor time, in the mapping's faults and the hand-overs; one
    // alone falls behind the writer).
    void RunInput(Input& in) {
        if (!blocks_) {
            const SliceRule& rule = translation_.AnySlices();
            const unsigned cores = UsableCores();
            const unsigned workers = cores <= 1 ? 0 : std::min(cores, rule.Light() ? 2u : 8u);
            blocks_ = std::make_unique<BlockTranslator>(rule, kChunk, workers);
        }
        const auto write = [&](const unsigned char* data, std::size_t size) {
            out_.Write(data, size);
        };
        // Pipes of a slice each way: an eighth of the system calls and task
        // switches of the default 64 kB (an unprivileged process may grow
        // its pipes up to 1 MB; where it cannot, nothing changes).
        for (const int fd : {in.fd(), STDOUT_FILENO}) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
                ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kChunk));
            }
        }
        if (in.IsRegularFile()) {
            blocks_->RunFile(in.fd(), write, [&](int error) { in.Fail(error); });
        } else {
            blocks_->RunStream(
                [&](unsigned char* buffer, std::size_t size) { return in.Read(buffer, size); },
                write);
        }
    }

    const Options& options_;
    const Translation& translation_;
    Output& out_;
    std::unique_ptr<BlockTranslator> blocks_;
    bool looksUtf8_ = false;
};

int Run(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        return kExitOk;
    }
    if (options.list) {
        PrintList();
        return kExitOk;
    }
    if (options.files.empty()) {
        options.files.emplace_back("-");
    }
    // No system named with --reverse: informal Latin, read word by word,
    // from the same inputs into the same output as any other rule.
    std::unique_ptr<InformalFilter> informal;
    TranslitRule rule;
    if (options.sides.reverse && !options.tableGiven) {
        try {
            informal = std::make_unique<InformalFilter>(options.sides.from, options.sides.to);
        } catch (const std::runtime_error& error) {
            throw Failure{error.what()};
        }
    } else {
        rule.system = LoadTable(options.table, rule.table);
        rule.wholeWordCapitals = options.caps;
        if (options.sides.reverse && ReverseOf(rule) == ReverseKind::None) {
            throw Failure{rule.system == nullptr
                              ? "--reverse needs a transliteration system (see --list)"
                              : "the system " + Quoted(options.table) +
                                    " cannot be reversed: several letters share a text"};
        }
    }

    // Every input must open before any output is made, so a missing file
    // leaves standard output untouched as well as OUT. What is not a regular
    // file (a FIFO, a device) stays open from here on: opened a second time,
    // a FIFO whose writer has finished would wait forever and its data would
    // be lost. Regular files are opened again when their turn comes, so that
    // any number of them can be given.
    //
    // A regular file that standard output appends to or overwrites is no
    // input: the filter would read its own output until the disk is full.
    // (OUT of -o is a new file renamed over at the end, so it may be an input.)
    struct stat written {};
    const bool toStdout =
        options.output.empty() || options.output == "-" ||
        (::stat(options.output.c_str(), &written) == 0 && SameFile(written, STDOUT_FILENO));
    const bool checkWritten =
        toStdout && ::fstat(STDOUT_FILENO, &written) == 0 && S_ISREG(written.st_mode);
    std::vector<std::unique_ptr<Input>> inputs;
    for (const std::string& file : options.files) {
        auto input = std::make_unique<Input>(file);
        if (checkWritten && SameFile(written, input->fd())) {
            throw Failure{Quoted(file == "-" ? std::string("standard input") : file) +
                          ": the input is the output file"};
        }
        if (input->IsRegularFile()) {
            input.reset();
        }
        inputs.push_back(std::move(input));
    }

    // A file-size limit (ulimit -f) makes the write fail with EFBIG instead
    // of ending the program, so the error path below removes the temporary
    // file and leaves OUT as it was.
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction removal {};
    removal.sa_handler = RemoveTempOnSignal;
    sigemptyset(&removal.sa_mask);
    for (const int signal : kRemovalSignals) {
        ::sigaction(signal, &removal, nullptr);
    }
    Output out(options.output);
    const auto open = [&](std::size_t i) -> Input& {
        if (!inputs[i]) {
            inputs[i] = std::make_unique<Input>(options.files[i]);
        }
        return *inputs[i];
    };
    Counts counts;
    bool looksUtf8 = false;
    if (informal) {
        // The reader reads on from one input into the next.
        std::size_t current = 0;
        const auto read = [&](unsigned char* buffer, std::size_t size) -> std::size_t {
            for (; current < options.files.size(); ++current) {
                if (const std::size_t got = open(current).Read(buffer, size); got > 0) {
                    return got;
                }
                inputs[current].reset();
            }
            return 0;
        };
        informal->Run(
            read, [&](const unsigned char* data, std::size_t size) { out.Write(data, size); },
            counts);
    } else {
        const Translation translation(rule, options.sides);
        Filter filter(options, translation, out);
        for (std::size_t i = 0; i < options.files.size(); ++i) {
            filter.Run(open(i));
            inputs[i].reset();
        }
        counts = filter.counts();
        looksUtf8 = filter.looksUtf8();
    }
    out.Commit();
    int status = kExitOk;
    if (counts.malformed > 0) {
        std::fprintf(stderr,
                     "%s: warning: %zu invalid UTF-8 sequence(s) in the input were written "
                     "as U+FFFD; if the input is code page 1251, use --from=cp1251\n",
                     kProgram, counts.malformed);
        status = kExitSubstituted;
    }
    if (counts.substituted > 0) {
        std::fprintf(stderr,
                     "%s: warning: %zu character(s) that code page 1251 lacks were written "
                     "as \"?\"; use --to-utf8 to keep them\n",
                     kProgram, counts.substituted);
        status = kExitSubstituted;
    }
    if (looksUtf8) {
        // What the letters left over (and the odd output) come from.
        std::fprintf(stderr,
                     "%s: warning: the input looks like UTF-8; the locale's encoding is %s: use "
                     "--from=utf-8 or a UTF-8 locale\n",
                     kProgram, LocaleCodeset().c_str());
        if (counts.leftOver > 0) {
            status = kExitSubstituted;
        }
    } else if (counts.leftOver > 0) {
        std::fprintf(stderr,
                     options.sides.reverse
                         ? "%s: warning: %zu Latin letter(s) that %s has no reading for were "
                           "left as they were\n"
                         : "%s: warning: %zu Cyrillic letter(s) that %s has no text for were "
                           "left untranslated\n",
                     kProgram, counts.leftOver, Quoted(options.table).c_str());
        status = kExitSubstituted;
    }
    return status;
}

}  // namespace
}  // namespace vedomix

int main(int argc, char** argv) {
    try {
        return vedomix::Run(argc, argv);
    } catch (const vedomix::Failure& failure) {
        std::fprintf(stderr, "%s: %s\n", vedomix::kProgram, failure.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", vedomix::kProgram, e.what());
    }
    return vedomix::kExitError;
}
