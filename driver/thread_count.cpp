#include "driver/thread_count.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace molray {

namespace {

// A positive integer in plain digits, saturated far above any thread count.
bool parse_positive(const char* text, int& value) {
    long long v = 0;
    if (*text == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        if (v > 1000000) v = 1000000;
    }
    if (v < 1) return false;
    value = int(v);
    return true;
}

// The cores the process may run on: taskset and container limits shrink the
// set, which the count of online cores would not show.
int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const unsigned known = std::thread::hardware_concurrency();
    return known > 0 ? int(known) : 1;
}

}  // namespace

bool thread_count_forced() { return std::getenv("MOLRAY_THREADS") != nullptr; }

int get_thread_count() {
    const char* const text = std::getenv("MOLRAY_THREADS");
    if (text == nullptr) return usable_cores();
    int value = 0;
    if (!parse_positive(text, value)) {
        std::fprintf(stderr, "molray: MOLRAY_THREADS must be a positive integer, not \"%s\"\n", text);
        return 0;
    }
    return value;
}

}  // namespace molray
