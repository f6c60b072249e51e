// libFuzzer entry for the login decoder (built by scripts/fuzz).
#include "tds_fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tdsfuzz::run("login", data, size);
    return 0;
}
