// The leak check at a process's exit, under the options the test runs use, with a library
// loaded by dlopen whose thread-local block sits where the checker once misread its bounds.
#include <gtest/gtest.h>

#include <string>

#include "support/zrtest.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_ADDRESS_SANITIZER 1
#endif
#endif

// Without a leak the process ends with status 0 and the checker reports nothing, although a
// block is reachable only through the library's thread-local block; with a leak the checker
// still finds it. Either way the checker itself must not fail.
TEST(ExitCheck, LeaksAreFoundWithALoadedLibrarysThreadLocalBlockOnAPageEdge)
{
#ifndef ZR_ADDRESS_SANITIZER
    GTEST_SKIP() << "built without AddressSanitizer";
#endif
    const struct {
        const char* argument;
        bool leaks;
    } cases[] = {{"", false}, {"leak", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        int status = -1;
        const std::string out = zrtest_run(std::string(ZR_EXITCHECK) + " " + ZR_TLSMODULE + " " +
                                               c.argument + " 2>&1",
                                           &status);
        EXPECT_NE(out.find("block at page offset 16\n"), std::string::npos)
            << "the block did not land where it is needed:\n"
            << out;
        EXPECT_EQ(out.find("LeakSanitizer has encountered a fatal error"), std::string::npos)
            << out;
        EXPECT_EQ(out.find("Tracer caught signal"), std::string::npos) << out;
        if (c.leaks) {
            EXPECT_NE(status, 0) << out;
            EXPECT_NE(out.find("Direct leak of 77 byte(s) in 1 object(s)"), std::string::npos)
                << out;
        } else {
            EXPECT_EQ(status, 0) << out;
            EXPECT_EQ(out.find("detected memory leaks"), std::string::npos) << out;
        }
    }
}
