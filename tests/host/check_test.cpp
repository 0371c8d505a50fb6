/*
 * Runs check_command on built module files and compares its status and the text it prints. The
 * helper captures standard output around one call, so each test sees its own report alone. A clean
 * run gives status 0 and one ok line a module; defects, or a file that is no gauge module, give
 * status 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/check.h"

namespace {

std::string checked(const std::vector<std::string>& paths, int* status) {
    testing::internal::CaptureStdout();
    *status = check_command(paths);
    return testing::internal::GetCapturedStdout();
}

TEST(Check, TheSwitchModulesAreClean) {
    int status;
    std::string out = checked({GAUGE_MODULES_DIR "/VORNAK_L_LIGHT_SW.gau", GAUGE_MODULES_DIR "/VORNAK_PRIMER.gau"}, &status);
    EXPECT_EQ(status, 0);
    // The whole output is compared, so an extra line fails too: one line a module, in the order of
    // the paths, named without folder or extension.
    EXPECT_EQ(out, "VORNAK_L_LIGHT_SW: ok\nVORNAK_PRIMER: ok\n");
}

TEST(Check, ListsEveryDefect) {
    int status;
    std::string out = checked({DEFECTIVE_MODULE}, &status);
    EXPECT_EQ(status, 1);
    const char* const expected[] = {
        "defective: gauge \"defective\": a host-owned header word is not 0",
        "defective: gauge \"defective\": element 0: owner is not the gauge's header",
        "defective: gauge \"defective\": element 1: picture 0: bitmap 500 is missing",
        "defective: gauge \"defective\": element 1: picture 1: bitmap 501 is missing",
        "defective: gauge \"defective\": element 2: kind 9 is not an element kind of version 700",
        "defective: gauge \"defective\": click_areas entry 1 answers no event",
        "defective: gauge \"defective\": click_areas entry 1 has neither a handler nor a key event",
        "defective: gauge \"defective\": click_areas does not close with a group end and the end of list",
    };
    // The added newline makes a match reach the end of its line. Order is not checked, and further
    // lines may stand between these.
    for (const char* line : expected) EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
}

TEST(Check, AFileThatIsNoModule) {
    int status;
    std::string out = checked({GAUGE_MODULES_DIR "/libFSSound.so"}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("is not a gauge module: it does not export Linkage"), std::string::npos) << out;
}

}  // namespace
