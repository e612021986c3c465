// Whole-program runs that end in every way a run can end, checking that the
// earlier image survives each one that does not make a new image.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dice.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using molray::testing::usage;

// Carbon and oxygen off the origin: every image size has something drawn.
const std::string molecule = "6 1 0 0\n8 -1 0.5 0\n";
const std::string old_image = "an earlier image, which must survive";

using molray::testing::read_file;
using molray::testing::write_file;

std::size_t image_size(int w, int h) { return 18 + 3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h); }

// Byte-for-byte equality that reports where two images part, not their bytes.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << got.size() << " bytes where " << want.size()
                                         << " were expected, first difference at byte " << at;
}

using molray::testing::Ended;
using molray::testing::Launch;
using molray::testing::Process;
using molray::testing::RunResult;

// The run directory holds the molecule. A run that hangs is ended by the
// runner's time limit, so that the test fails instead.
class OutputSafety : public molray::testing::ScratchRun {
  protected:
    void SetUp() override {
        ScratchRun::SetUp();
        write_file(path("m.mol"), molecule);
    }

    // The names in the run directory.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) found.insert(e.path().filename().string());
        return found;
    }

    // The image a plain run makes of `args`, made in a directory of its own.
    std::string reference(const std::vector<std::string>& size) {
        fs::create_directory(root_ / "ref");
        write_file(root_ / "ref/m.mol", molecule);
        std::vector<std::string> args = {"/I" + (root_ / "ref/m.mol").string(), "/T" + (root_ / "ref/r.tga").string()};
        args.insert(args.end(), size.begin(), size.end());
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 0);
        std::string image = read_file(root_ / "ref/r.tga");
        fs::remove_all(root_ / "ref");
        return image;
    }
};

// A console pipe that holds only a page: a run whose console is not read
// stops at its next dot once the page is full, in the middle of its rows, if
// it has more rows than two pages of dots (what the reader took, and the page).
bool small_console(int (&console)[2]) {
    return pipe2(console, O_CLOEXEC) == 0 && fcntl(console[0], F_SETPIPE_SZ, 4096) >= 0;
}

// Reads the child's standard output until `text` has arrived; false when it
// ends first.
bool read_until(int fd, const std::string& text, std::string& seen) {
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

TEST_F(OutputSafety, EarlierFileIsReplacedOnlyByACompleteImage) {
    write_file(path("o.tga"), old_image);
    fs::permissions(path("o.tga"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat before {};
    ASSERT_EQ(stat(path("o.tga").c_str(), &before), 0);

    // A typo in the molecule name, nothing to draw, a molecule too far out.
    write_file(path("empty.mol"), "");
    write_file(path("far.mol"), "6 1e200 0 0\n");
    for (const char* molecule_name : {"missing.mol", "empty.mol", "far.mol"}) {
        SCOPED_TRACE(molecule_name);
        const RunResult r = run({std::string("/I") + molecule_name, "/To.tga", "/W4", "/H4"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(same_bytes(read_file(path("o.tga")), old_image));
        struct stat after {};
        ASSERT_EQ(stat(path("o.tga").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "o.tga", "empty.mol", "far.mol"}));
    }

    // A complete image replaces it, with the permission bits it had.
    const RunResult r = run({"/Im.mol", "/To.tga", "/W4", "/H4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(same_bytes(read_file(path("o.tga")), reference({"/W4", "/H4"})));
    struct stat after {};
    ASSERT_EQ(stat(path("o.tga").c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "o.tga", "empty.mol", "far.mol"}));
}

// mkstemp makes 0600; a new image gets what creating the file would give.
TEST_F(OutputSafety, NewFileGetsTheModeLessTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{027}}) {
        SCOPED_TRACE(mask);
        fs::remove(path("o.tga"));
        const RunResult r = run({"/Im.mol", "/To.tga", "/W4", "/H4"}, {.in_child = [mask] { umask(mask); }});
        EXPECT_EQ(r.status, 0);
        struct stat st {};
        ASSERT_EQ(stat(path("o.tga").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
    }
}

// Replacing a file with several links would split them: it is written in
// place, and every link sees the new image.
TEST_F(OutputSafety, HardLinkedFileIsWrittenInPlace) {
    write_file(path("o.tga"), old_image);
    fs::create_hard_link(path("o.tga"), path("other.tga"));
    const RunResult r = run({"/Im.mol", "/To.tga", "/W4", "/H4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs::hard_link_count(path("o.tga")), 2u);
    EXPECT_TRUE(same_bytes(read_file(path("other.tga")), reference({"/W4", "/H4"})));
    EXPECT_TRUE(same_bytes(read_file(path("o.tga")), read_file(path("other.tga"))));
}

// Each signal that ends a run on the terminal or from a supervisor, sent in
// the middle of a large render: the earlier image stays byte for byte, the
// new file is gone, and the process dies of the signal, so that the shell and
// make see the interruption. SIGPIPE comes from the console reader going away.
TEST_F(OutputSafety, InterruptedRenderLeavesTheEarlierImage) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        write_file(path("o.tga"), old_image);
        int console[2];
        ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
        Process render = start({"/Im.mol", "/To.tga", "/W4000", "/H4000"}, {.out = console[1]});
        close(console[1]);
        std::string seen;
        const bool rendering = read_until(console[0], "generating image file o.tga\n...", seen);
        if (sig == SIGPIPE) {
            close(console[0]);
        } else {
            render.signal(sig);
        }
        const Ended end = render.wait();
        if (sig != SIGPIPE) close(console[0]);
        EXPECT_TRUE(rendering) << seen;
        EXPECT_EQ(end.signal, sig);
        EXPECT_EQ(end.status, 128 + sig);
        EXPECT_TRUE(same_bytes(read_file(path("o.tga")), old_image));
        EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "o.tga"}));
    }
}

// A file with a second link is written in place, so its earlier bytes are gone
// once the run starts; interrupted, the run removes the name it wrote and
// empties the file, so the other link shows no header promising pixels.
TEST_F(OutputSafety, InterruptedRenderInPlaceLeavesNoPartialImage) {
    write_file(path("o.tga"), old_image);
    fs::create_hard_link(path("o.tga"), path("other.tga"));
    int console[2];
    ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
    Process render = start({"/Im.mol", "/To.tga", "/W4000", "/H4000"}, {.out = console[1]});
    close(console[1]);
    std::string seen;
    EXPECT_TRUE(read_until(console[0], "generating image file o.tga\n...", seen)) << seen;
    render.signal(SIGTERM);
    const Ended end = render.wait();
    close(console[0]);
    EXPECT_EQ(end.status, 128 + SIGTERM);
    EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "other.tga"}));
    EXPECT_EQ(fs::file_size(path("other.tga")), 0u);
}

// nohup and the background jobs of a shell ignore some signals for the
// program; that must still hold, so the render goes on to its image.
TEST_F(OutputSafety, SignalIgnoredAtTheStartStaysIgnored) {
    write_file(path("o.tga"), old_image);
    int console[2];
    ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
    Process render = start({"/Im.mol", "/To.tga", "/W2000", "/H2000"},
                           {.out = console[1], .in_child = [] { std::signal(SIGHUP, SIG_IGN); }});
    close(console[1]);
    std::string seen;
    EXPECT_TRUE(read_until(console[0], "generating image file o.tga\n.", seen));
    render.signal(SIGHUP);
    EXPECT_TRUE(read_until(console[0], "has been created", seen));
    close(console[0]);
    EXPECT_EQ(render.wait().status, 0);
    EXPECT_EQ(fs::file_size(path("o.tga")), image_size(2000, 2000));
}

// Interruptions at random moments from the start of the run (seeded, so a
// failure can be repeated): before the output is opened, while the new file
// is made, during the rows. Nothing but the earlier image is ever left. The
// console is a pipe of a page that nobody reads until the signal is sent:
// the run's dots, one a row, fill it and its own buffer long before the
// last row, so however late the signal comes, the run is still going.
TEST_F(OutputSafety, InterruptedAtRandomMoments) {
    molray::testing::Dice dice(20261222);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int i = 0; i < 20; ++i) {
        const int sig = signals[i % 4];
        const int wait = dice.pick(60001);
        SCOPED_TRACE(std::to_string(wait) + " microseconds, " + strsignal(sig));
        write_file(path("o.tga"), old_image);
        int console[2];
        ASSERT_TRUE(small_console(console));
        Process render = start({"/Im.mol", "/To.tga", "/W1600", "/H10000"}, {.out = console[1]});
        close(console[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        siginfo_t info{};
        ASSERT_EQ(waitid(P_PID, id_t(render.pid()), &info, WEXITED | WNOHANG | WNOWAIT), 0);
        EXPECT_EQ(info.si_pid, 0) << "the run ended before the signal";
        render.signal(sig);
        const Ended end = render.wait();
        close(console[0]);
        EXPECT_EQ(end.status, 128 + sig);
        EXPECT_TRUE(same_bytes(read_file(path("o.tga")), old_image));
        EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "o.tga"}));
    }
}

// Two runs onto one output at once (a batch script's mistake): each writes a
// file of its own, and the name ends up with one complete image.
TEST_F(OutputSafety, TwoRunsAtOnceLeaveOneCompleteImage) {
    const std::string wide = reference({"/W1200", "/H1000"});
    const std::string tall = reference({"/W1000", "/H1200"});
    write_file(path("o.tga"), old_image);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    Process a = start({"/Im.mol", "/To.tga", "/W1200", "/H1000"}, {.out = null});
    Process b = start({"/Im.mol", "/To.tga", "/W1000", "/H1200"}, {.out = null});
    close(null);
    EXPECT_EQ(a.wait().status, 0);
    EXPECT_EQ(b.wait().status, 0);
    const std::string image = read_file(path("o.tga"));
    EXPECT_TRUE(image == wide || image == tall) << image.size() << " bytes";
    EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "o.tga"}));
}

// With descriptors 0, 1 and 2 closed, the output would otherwise take
// descriptor 1 and receive the banner and the dots.
TEST_F(OutputSafety, ClosedStandardDescriptorsAreNotTakenByTheImage) {
    const std::string image = reference({"/W40", "/H30"});
    const std::vector<std::vector<int>> closed = {{1}, {1, 2}, {0, 1, 2}, {0}, {2}};
    for (const std::vector<int>& fds : closed) {
        SCOPED_TRACE(::testing::PrintToString(fds));
        fs::remove(path("o.tga"));
        const RunResult r = run({"/Im.mol", "/To.tga", "/W40", "/H30"}, {.in_child = [&fds] {
                                    for (int fd : fds) close(fd);
                                }});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(same_bytes(read_file(path("o.tga")), image));
    }
}

// Pixels and console text would corrupt each other, whatever the console is.
TEST_F(OutputSafety, OutputThatIsTheConsoleIsRefused) {
    write_file(path("o.tga"), old_image);
    // Standard output a regular file, named three ways.
    const fs::path console_file = root_ / "stdout";
    for (const std::string& name : std::vector<std::string>{"/dev/stdout", "/proc/self/fd/1", console_file.string()}) {
        SCOPED_TRACE(name);
        if (name.starts_with("/proc") && !fs::exists("/proc/self/fd/1")) continue;
        const int out = open(console_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(out, 0);
        const RunResult r = run({"/Im.mol", "/W4", "/H4", "/T" + name}, {.out = out});
        close(out);
        const std::string text = read_file(console_file);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(text.ends_with("the targa output file name is " + name + "\n" + "the output file " + name +
                                   " is also the console output \n"))
            << text;
        EXPECT_EQ(r.err, usage);
    }
    // Standard output a pipe, named through /dev/stdout.
    int console[2];
    ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
    Process piped = start({"/Im.mol", "/T/dev/stdout"}, {.out = console[1]});
    close(console[1]);
    std::string seen;
    read_until(console[0], "\x01", seen);  // to the end: no such byte comes
    close(console[0]);
    EXPECT_EQ(piped.wait().status, 1);
    EXPECT_TRUE(seen.ends_with("the output file /dev/stdout is also the console output \n")) << seen;
    EXPECT_TRUE(same_bytes(read_file(path("o.tga")), old_image));
    // Both thrown away: nothing to spoil, so the run goes ahead.
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    Process discarded = start({"/Im.mol", "/W4", "/H4", "/T/dev/null"}, {.out = null_fd});
    close(null_fd);
    EXPECT_EQ(discarded.wait().status, 0);
}

// A FIFO is written directly: its reader gets the image. Named as molecule and
// output it is refused, where opening it twice would hang.
TEST_F(OutputSafety, FifoIsWrittenDirectlyAndNeverTwice) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = read_file(path("fifo")); });
    const RunResult r = run({"/Im.mol", "/Tfifo", "/W40", "/H30"});
    reader.join();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(same_bytes(received, reference({"/W40", "/H30"})));
    struct stat st {};
    ASSERT_EQ(lstat(path("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "fifo"}));

    const RunResult twice = run({"/Ififo", "/Tfifo"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.out.find("the output file fifo is also an input file \n"), std::string::npos);
    EXPECT_EQ(twice.err, usage);
}

// The rows are checked as they go: a 64 KiB stream buffer holds five rows of
// 12000 bytes, so the sixth row's write fails and ends the run there.
TEST_F(OutputSafety, FullDeviceEndsTheRunAtTheFirstFailingRow) {
    struct stat st {};
    if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != makedev(1, 7)) {
        GTEST_SKIP() << "no /dev/full here";
    }
    const RunResult r = run({"/Im.mol", "/T/dev/full", "/W4000", "/H4000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("generating image file /dev/full\n......error writing file /dev/full \n"))
        << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
    EXPECT_EQ(r.err, usage);
}

// Lost console text is a failure, but the complete image stays.
TEST_F(OutputSafety, ConsoleWriteErrorIsReportedAndTheImageKept) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    Process render = start({"/Im.mol", "/To.tga", "/W40", "/H30"}, {.out = full});
    close(full);
    const RunResult r = render.wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "molray: error writing standard output\n");
    EXPECT_TRUE(same_bytes(read_file(path("o.tga")), reference({"/W40", "/H30"})));
}

// A directory that takes no new file and allows no removal, holding a file
// this user may write: written in place as before; a failed run leaves it
// empty, never with a header that promises pixels. Permission bits do not
// stop root, so root runs the program as the user nobody.
TEST_F(OutputSafety, DirectoryThatAllowsNoChange) {
    Launch nobody;
    if (geteuid() == 0 && !as_nobody(nobody)) GTEST_SKIP() << "root ignores permission bits and setpriv is missing";
    write_file(path("o.tga"), old_image);
    fs::permissions(path("o.tga"),
                    fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    RunResult r = run({"/Imissing.mol", "/To.tga"}, nobody);
    if (r.status == 126 || r.status == 127) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(fs::file_size(path("o.tga")), 0u);

    r = run({"/Im.mol", "/To.tga", "/W4", "/H4"}, nobody);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(fs::file_size(path("o.tga")), image_size(4, 4));

    r = run({"/Im.mol", "/Tnew.tga", "/W4", "/H4"}, nobody);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("error opening file new.tga \n"), std::string::npos);
    EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "o.tga"}));
}

// Where the new file cannot be made beside the output for a cause that may
// pass, writing in place instead would destroy the earlier image for nothing:
// the run ends, says why, and leaves the earlier file as it was.
TEST_F(OutputSafety, NoRoomForTheNewFileKeepsTheEarlierImage) {
    // Three descriptors allowed, which standard input, output and error take.
    // The limit is set while the run reads its attribute data from a FIFO,
    // after the program was loaded, which takes a descriptor more; the leak
    // check of a sanitized build would need one at the end.
    write_file(path("o.tga"), old_image);
    ASSERT_EQ(mkfifo(path("c.dat").c_str(), 0600), 0);
    const char* const options = std::getenv("ASAN_OPTIONS");
    Process render =
        start({"/Im.mol", "/Cc.dat", "/To.tga", "/W40", "/H30"},
              {.environment = {{"ASAN_OPTIONS", std::string(options ? options : "") + ":detect_leaks=0"}}});
    const int writer = open(path("c.dat").c_str(), O_WRONLY | O_CLOEXEC);  // once the run reads it
    const struct rlimit three = {3, 3};
    EXPECT_EQ(prlimit(render.pid(), RLIMIT_NOFILE, &three, nullptr), 0);
    close(writer);
    const RunResult r = render.wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("error opening file o.tga \n")) << r.out;
    EXPECT_EQ(r.err,
              "molray: cannot create the new image file beside o.tga: too many open files in this process\n" + usage);
    EXPECT_TRUE(same_bytes(read_file(path("o.tga")), old_image));
    EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "c.dat", "o.tga"}));

    // A file system with no inode left, which takes writes to the file there.
    fs::create_directory(path("full"));
    if (mount("tmpfs", path("full").c_str(), "tmpfs", 0, "size=1m,nr_inodes=2") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    write_file(path("full/o.tga"), old_image);
    const RunResult full = run({"/Im.mol", "/Tfull/o.tga", "/W40", "/H30"});
    const std::string kept = read_file(path("full/o.tga"));
    std::set<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(path("full"))) left.insert(e.path().filename().string());
    umount2(path("full").c_str(), MNT_DETACH);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err,
              "molray: cannot create the new image file beside full/o.tga: no free inode on its file system\n" + usage);
    EXPECT_TRUE(same_bytes(kept, old_image));
    EXPECT_EQ(left, std::set<std::string>{"o.tga"});
}

// "name.XXXXXX" would pass the longest name a directory takes: the new file's
// stem is cut instead, and the output is replaced as any other.
TEST_F(OutputSafety, OutputNamesUpToTheLongestAreReplaced) {
    const std::string image = reference({"/W4", "/H4"});
    for (const std::size_t length : {248u, 249u, 252u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'a') + ".tga";
        write_file(path(name), old_image);
        const RunResult r = run({"/Im.mol", "/T" + name, "/W4", "/H4"});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(same_bytes(read_file(path(name)), image));
        EXPECT_EQ(names(), (std::set<std::string>{"m.mol", name}));
        fs::remove(path(name));
    }
}

// Only the thread that writes the output may run the handler: on a worker it
// could empty a file written in place under a write of the main thread, or,
// as the second of two signals, end the run while the first one's handler is
// still removing the new file. Read from the threads of a run held mid-image.
TEST_F(OutputSafety, WorkerAndSyncThreadsHoldTheSignalsThatEndARun) {
    int console[2];
    ASSERT_TRUE(small_console(console));
    Process render = start({"/Im.mol", "/To.tga", "/W1000", "/H16000"},
                           {.environment = {{"MOLRAY_THREADS", "4"}}, .out = console[1]});
    close(console[1]);
    std::string seen;
    // Past 4 MiB of rows, so that the sync thread runs too.
    ASSERT_TRUE(read_until(console[0], "generating image file o.tga\n" + std::string(1500, '.'), seen));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the page fills, the run waits
    const std::string pid = std::to_string(render.pid());
    std::vector<std::pair<std::string, std::uint64_t>> blocked;  // thread id, SigBlk
    std::error_code gone;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + pid + "/task", gone)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigBlk:")) {
                blocked.emplace_back(task.path().filename().string(), std::stoull(line.substr(7), nullptr, 16));
            }
        }
    }
    render.signal(SIGKILL);
    render.wait();
    close(console[0]);
    if (gone) GTEST_SKIP() << "no /proc here";
    std::uint64_t caught = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) caught |= std::uint64_t{1} << (sig - 1);
    // Main, four workers, the sync thread, and any a sanitizer adds.
    EXPECT_GE(blocked.size(), 6u);
    for (const auto& [id, mask] : blocked) {
        SCOPED_TRACE("thread " + id);
        EXPECT_EQ(mask & caught, id == pid ? 0 : caught);
    }
}

// Two signals close together, the second while the first one's handler runs,
// with many threads: whatever the pair and the gap, nothing is left behind
// and the run dies of one of them. Seeded, so that a failure can be repeated.
TEST_F(OutputSafety, SignalPairsLeaveOnlyTheEarlierImage) {
    molray::testing::Dice dice(20261225);
    const int pairs[][2] = {{SIGTERM, SIGINT}, {SIGPIPE, SIGINT}, {SIGINT, SIGTERM}, {SIGHUP, SIGQUIT}};
    for (int i = 0; i < 200; ++i) {
        const int first = pairs[i % 4][0], second = pairs[i % 4][1];
        const int gap = dice.pick(201);  // microseconds
        SCOPED_TRACE("pair " + std::to_string(i) + ": " + strsignal(first) + ", " + std::to_string(gap) +
                     " microseconds, " + strsignal(second));
        write_file(path("o.tga"), old_image);
        int console[2];
        ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
        Process render = start({"/Im.mol", "/To.tga", "/W2000", "/H2000"},
                               {.environment = {{"MOLRAY_THREADS", "64"}}, .out = console[1]});
        close(console[1]);
        std::string seen;
        const bool rendering = read_until(console[0], "generating image file o.tga\n.", seen);
        if (first == SIGPIPE) {
            close(console[0]);  // the next dot raises it
        } else {
            render.signal(first);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(gap));
        render.signal(second);
        const Ended end = render.wait();
        if (first != SIGPIPE) close(console[0]);
        ASSERT_TRUE(rendering) << seen;
        EXPECT_TRUE(end.signal == first || end.signal == second) << end.status;
        ASSERT_TRUE(same_bytes(read_file(path("o.tga")), old_image));
        ASSERT_EQ(names(), (std::set<std::string>{"m.mol", "o.tga"}));
    }
}

// A second run onto a file written in place waits for the first, which holds
// it locked; the file then holds the second's image alone. The first is held
// in the middle of its rows while the second starts.
TEST_F(OutputSafety, RunsOntoAFileWrittenInPlaceTakeTurns) {
    const std::string small = reference({"/W40", "/H30"});
    write_file(path("o.tga"), old_image);
    fs::create_hard_link(path("o.tga"), path("other.tga"));
    int console[2];
    ASSERT_TRUE(small_console(console));
    Process first = start({"/Im.mol", "/To.tga", "/W400", "/H16000"}, {.out = console[1]});
    close(console[1]);
    std::string seen;
    EXPECT_TRUE(read_until(console[0], "generating image file o.tga\n...", seen)) << seen;
    Process second = start({"/Im.mol", "/To.tga", "/W40", "/H30"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    read_until(console[0], "\x01", seen);  // to the end: no such byte comes
    close(console[0]);
    EXPECT_EQ(first.wait().status, 0);
    EXPECT_EQ(second.wait().status, 0);
    EXPECT_TRUE(same_bytes(read_file(path("o.tga")), small));
    EXPECT_TRUE(same_bytes(read_file(path("other.tga")), small));
}

// A new file that could not keep the earlier owner and group must not keep
// its set-ID bits either (a set-group-ID bit without group execute survives
// the writes, so it shows). Root keeps the owner, and so the bits.
TEST_F(OutputSafety, SetIdBitsStayOnlyWithTheOwner) {
    Launch nobody;
    if (!as_nobody(nobody)) GTEST_SKIP() << "needs root and setpriv, to run as nobody on a file of root's";
    fs::permissions(dir_, fs::perms::all);
    write_file(path("o.tga"), old_image);
    ASSERT_EQ(chown(path("o.tga").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(path("o.tga").c_str(), 02666), 0);
    const RunResult r = run({"/Im.mol", "/To.tga", "/W4", "/H4"}, nobody);
    if (r.status == 126 || r.status == 127) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(r.status, 0);
    struct stat st {};
    ASSERT_EQ(stat(path("o.tga").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);

    ASSERT_EQ(chmod(path("o.tga").c_str(), 06644), 0);
    EXPECT_EQ(run({"/Im.mol", "/To.tga", "/W4", "/H4"}).status, 0);
    ASSERT_EQ(stat(path("o.tga").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 06644u);
}

// An input that never ends (a label of NUL characters that never stops) ends
// the reading as a read error, well within the time limit of every run.
TEST_F(OutputSafety, EndlessInputIsAReadError) {
    if (!fs::is_character_file("/dev/zero")) GTEST_SKIP() << "no /dev/zero here";
    write_file(path("o.tga"), old_image);
    const RunResult r = run({"/Im.mol", "/C/dev/zero", "/To.tga"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(
        r.out.ends_with("/dev/zero is opened for image rendering attributes !\n"
                        "error reading file /dev/zero \n"))
        << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
    EXPECT_EQ(r.err, usage);
    EXPECT_TRUE(same_bytes(read_file(path("o.tga")), old_image));
}

// At 100 x 100 every pixel waits in the stream buffer until the close, so
// only the final flush meets the file size limit: the image is incomplete
// and must not take the name.
TEST_F(OutputSafety, FailedFinalFlushKeepsTheEarlierImage) {
    write_file(path("o.tga"), old_image);
    const RunResult r = run({"/Im.mol", "/To.tga", "/W100", "/H100"}, {.in_child = [] {
                                const struct rlimit one_block = {1024, 1024};
                                setrlimit(RLIMIT_FSIZE, &one_block);
                            }});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("error writing file o.tga \n")) << r.out.substr(r.out.size() - 100);
    EXPECT_TRUE(same_bytes(read_file(path("o.tga")), old_image));
    EXPECT_EQ(names(), (std::set<std::string>{"m.mol", "o.tga"}));
}

// A file moved onto the name of an output written in place, while the run
// is held mid-image, belongs to someone else: the interrupted run empties its
// own file, seen under its other link, and leaves the newcomer alone.
TEST_F(OutputSafety, InterruptionSparesAFileMovedOntoTheOutput) {
    write_file(path("o.tga"), old_image);
    fs::create_hard_link(path("o.tga"), path("other.tga"));
    int console[2];
    ASSERT_TRUE(small_console(console));
    Process render = start({"/Im.mol", "/To.tga", "/W400", "/H16000"}, {.out = console[1]});
    close(console[1]);
    std::string seen;
    EXPECT_TRUE(read_until(console[0], "generating image file o.tga\n...", seen)) << seen;
    write_file(path("newcomer"), "someone else's file");
    ASSERT_EQ(std::rename(path("newcomer").c_str(), path("o.tga").c_str()), 0);
    render.signal(SIGTERM);
    const Ended end = render.wait();
    close(console[0]);
    EXPECT_EQ(end.status, 128 + SIGTERM);
    EXPECT_EQ(read_file(path("o.tga")), "someone else's file");
    EXPECT_EQ(fs::file_size(path("other.tga")), 0u);
}

}  // namespace
