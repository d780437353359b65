// Text to number conversion against the C library's strtol on the same text.
#include "platform/XpTextToNumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

TEST(XpTextToInt32, ReadsAsTheCLibraryDoesAndSaturates) {
    // The texts cover leading white space, signs, missing or trailing characters, and values on
    // both sides of each 32-bit limit.
    const char* const texts[] = {
        "0",
        "42",
        "  \t\n-17",
        "+8x",
        "x8",
        "",
        "-",
        "12 34",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "99999999999999999999999",
        "-000123",
        "\v\f\r5",
        "3.9",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        // The reference is brought into the 32-bit range, so 2147483648 becomes 2147483647. The
        // long run of nines already saturates inside strtol and then clamps to the same value.
        const long reference =
            std::clamp<long>(std::strtol(text, nullptr, 10), std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max());
        EXPECT_EQ(XpTextToInt32(XpFromUtf8(text)), reference);
    }
}

}  // namespace
