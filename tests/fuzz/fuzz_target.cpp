// One libFuzzer program per check of harness.h; MOLRAY_FUZZ_CHECK names it.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers report on standard output; at this rate that is only noise.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = molray::fuzz::MOLRAY_FUZZ_CHECK(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz check failed: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
