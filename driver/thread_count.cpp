#include "driver/thread_count.h"

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "input/text_matching.h"

namespace molray {

namespace {

// A positive integer in plain digits, saturated far above any thread count.
bool parse_positive(const char* text, int& value) {
    std::int64_t number = 0;
    if (!read_plain_digits(text, 1000000, number) || number < 1) return false;
    value = int(number);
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
