// Runs a program as a shell would start it, with the arguments, environment,
// working directory and standard streams a test chooses, and tells how it
// ended. A test that must signal a run, or watch its console while it goes,
// starts it and waits for it itself.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace molray::testing {

// For Launch's streams: the default, or none at all.
inline constexpr int default_stream = -2;  // input from /dev/null, output and error captured
inline constexpr int closed_stream = -1;

struct Launch {
    std::vector<std::string> args{};  // after the program's name
    std::filesystem::path dir{};      // the working directory; empty keeps the test's
    std::string program = MOLRAY_EXE;
    std::vector<std::string> prefix{};  // words before the program, such as setpriv and its options
    // Each variable set to its value, or removed when it has none; the rest
    // of the test's environment is passed on.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment{};
    // Standard input, output and error: the default, closed, or a descriptor
    // of the test's (a pipe's end, /dev/full), which the test closes.
    int in = default_stream, out = default_stream, err = default_stream;
    // Runs in the child just before exec (umask, a resource limit, closing
    // or ignoring something); only calls that are safe after fork.
    std::function<void()> in_child{};
    // A run that hangs is killed by SIGALRM after this many seconds, so that
    // the test fails instead of waiting.
    unsigned time_limit = 60;
};

// How a process ended.
struct Ended {
    int status = -1;  // as a shell gives it: the exit status, or 128 + the signal that ended it
    int signal = 0;   // that signal, or 0 when it exited
};

struct RunResult : Ended {
    std::string out;  // standard output, byte for byte, when captured
    std::string err;
};

// A started process. One left running when it goes out of scope (a failed
// assertion) is killed and reaped.
class Process {
  public:
    explicit Process(const Launch& launch);
    Process(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process& operator=(Process&&) = delete;
    ~Process();

    pid_t pid() const { return pid_; }
    void signal(int sig) const;
    // Waits for the end and collects what was captured; once only.
    RunResult wait();

  private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;  // the capture files, unlinked
};

inline Process start(const Launch& launch) { return Process(launch); }
inline RunResult run(const Launch& launch) { return Process(launch).wait(); }

}  // namespace molray::testing
