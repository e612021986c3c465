/*
 * Starts a program with fork and exec and returns its exit status and console text. The
 * constructor builds the argument and environment arrays and the capture files before the fork;
 * the child then sets up signals, limits and descriptors and calls exec. wait() reaps the child
 * first and reads the capture files afterwards. A positive pid_ marks a child still to be reaped,
 * and wait(), signal() and the destructor all test it before acting.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>

extern char** environ;

namespace molray::testing {

namespace {

// An unnamed scratch file: nothing of a run's console shows up in any directory.
int capture_file() {
    std::string pattern = (std::filesystem::temp_directory_path() / "molray-console-XXXXXX").string();
    // mkostemp writes the chosen name over the X's, so the pattern must be a modifiable string;
    // unlink then needs that same name.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) unlink(pattern.c_str());
    return fd;
}

std::string contents(int fd) {
    std::string text;
    char buffer[65536];
    // pread takes its own offset: the child's writes moved the offset that both processes share,
    // so a plain read would start at the end.
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

// Strings held whole, and the null-ended array of pointers into them that
// exec takes; made before fork, since the child may not allocate.
struct Words {
    // The pointers are taken only after the move, and `words` must not change later: a short
    // string keeps its text inside the string object itself.
    explicit Words(std::vector<std::string> w) : words(std::move(w)) {
        for (std::string& s : words) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> words;
    std::vector<char*> pointers;
};

std::vector<std::string> environment_of(const Launch& launch) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::size_t eq = entry.find('=');
        // Splitting at the first '=' keeps later ones in the value: "A=b=c" gives A the value
        // "b=c".
        if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : launch.environment) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

// Descriptor `fd` becomes `target`, or `target` is closed.
bool place(int fd, int target) {
    // EBADF means the target was closed already, which is the state asked for.
    if (fd == closed_stream) return close(target) == 0 || errno == EBADF;
    return fd == target || dup2(fd, target) == target;
}

}  // namespace

Process::Process(const Launch& launch) {
    std::vector<std::string> command = launch.prefix;
    command.push_back(launch.program);
    command.insert(command.end(), launch.args.begin(), launch.args.end());
    const Words argv(std::move(command));
    const Words envp(environment_of(launch));
    const std::string dir = launch.dir.string();

    if (launch.out == default_stream) out_ = capture_file();
    if (launch.err == default_stream) err_ = capture_file();
    const int null_input = launch.in == default_stream ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    const int in = launch.in == default_stream ? null_input : launch.in;
    const int out = launch.out == default_stream ? out_ : launch.out;
    const int err = launch.err == default_stream ? err_ : launch.err;

    if ((launch.out == default_stream && out_ < 0) || (launch.err == default_stream && err_ < 0) ||
        (launch.in == default_stream && null_input < 0)) {
        if (null_input >= 0) close(null_input);
        // pid_ is still -1 here, so wait() returns the default status -1.
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // The test decides the dispositions, not whoever started it.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(sig, SIG_DFL);
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave a core file
        // A pending alarm survives exec, so it limits the program itself.
        alarm(launch.time_limit);
        if (!place(in, 0) || !place(out, 1) || !place(err, 2)) _exit(126);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        if (launch.in_child) launch.in_child();
        execvpe(argv.pointers[0], argv.pointers.data(), envp.pointers.data());
        _exit(127);
    }
    if (null_input >= 0) close(null_input);
}

Process::Process(Process&& other) noexcept : pid_(other.pid_), out_(other.out_), err_(other.err_) {
    other.pid_ = -1;
    other.out_ = other.err_ = -1;
}

Process::~Process() {
    // The test matters beyond tidiness: kill(-1, ...) would signal every process the user may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

void Process::signal(int sig) const {
    if (pid_ > 0) kill(pid_, sig);
}

RunResult Process::wait() {
    RunResult r;
    if (pid_ <= 0) return r;
    int raw = 0;
    pid_t waited;
    while ((waited = waitpid(pid_, &raw, 0)) < 0 && errno == EINTR) {}
    // Once reaped, the number may go to another process, so it is forgotten before the destructor
    // could kill it.
    pid_ = -1;
    if (waited < 0) return r;
    if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) {
        r.signal = WTERMSIG(raw);
        // A run ended by SIGALRM, signal 14, gets status 142.
        r.status = 128 + r.signal;
    }
    if (out_ >= 0) r.out = contents(out_);
    if (err_ >= 0) r.err = contents(err_);
    return r;
}

}  // namespace molray::testing
