// A C library allocator that fails when a test says, preloaded into the
// program (LD_PRELOAD) so that every allocation of every thread passes
// through it: the C++ runtime's, the C library's and libdeflate's.
//
//   MOLRAY_FAIL_ALLOCATION=N    the N-th allocation fails (from 1)
//   MOLRAY_FAIL_ALLOCATION=N+   the N-th and every later one fail
//   MOLRAY_COUNT_ALLOCATIONS=F  the number of allocations is written to F
//                               when the program ends
//
// Allocations are counted from main on: those of the C++ runtime's start
// end the process whatever it does. Sizes and callers are not looked at: a
// test runs the program once to count, then makes each allocation in turn
// the one that fails.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<unsigned long> allocations{0};
unsigned long failing = 0;  // 0: none
bool failing_after = false;

// Read once, before main, without allocating.
__attribute__((constructor)) void read_settings() {
    const char* text = getenv("MOLRAY_FAIL_ALLOCATION");
    if (text == nullptr) return;
    unsigned long n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) n = n * 10 + unsigned(*text - '0');
    failing = n;
    failing_after = *text == '+';
}

__attribute__((destructor)) void write_count() {
    const char* name = getenv("MOLRAY_COUNT_ALLOCATIONS");
    if (name == nullptr) return;
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    char digits[24];
    int at = sizeof digits;
    unsigned long n = allocations.load();
    do {
        digits[--at] = char('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (write(fd, digits + at, sizeof digits - std::size_t(at)) < 0) {}
    close(fd);
}

bool fails() {
    if (!counting.load(std::memory_order_relaxed)) return false;
    const unsigned long n = allocations.fetch_add(1) + 1;
    if (failing == 0 || n < failing || (n > failing && !failing_after)) return false;
    errno = ENOMEM;
    return true;
}

using Main = int (*)(int, char**, char**);
Main program_main = nullptr;

int counted_main(int argc, char** argv, char** env) {
    counting = true;
    return program_main(argc, argv, env);
}

}  // namespace

extern "C" {

// The C library's start, which calls main: main is wrapped so that the
// count starts there.
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtld_fini)(),
                      void* stack_end) {
    using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
    const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
    program_main = main;
    return start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

void* malloc(std::size_t size) noexcept { return fails() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) noexcept { return fails() ? nullptr : __libc_calloc(count, size); }

void* realloc(void* old, std::size_t size) noexcept {
    // A realloc that frees is no allocation.
    if (old != nullptr && size == 0) return __libc_realloc(old, size);
    return fails() ? nullptr : __libc_realloc(old, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return fails() ? nullptr : __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return fails() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (fails()) return ENOMEM;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}
