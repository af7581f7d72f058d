// The pellowyn program when it cannot have the image of its window: a
// 16000 x 16000 window needs a gigabyte, more than the program may map.
// Given so at start-up, or resized so by its owner while the program
// draws, the window cannot be drawn into: one line and status 1 either
// way, never a quiet stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "x_program.h"

#ifdef PL_HOST_PROGRAM

namespace {

struct image_case {
    const char *name;
    bool at_start;  // the window is that large from the start, else resized so
    bool shm;       // shared-memory images, else plain puts
};

void PrintTo(const image_case &c, std::ostream *os) { *os << c.name; }

class image_failure : public x_program, public ::testing::WithParamInterface<image_case> {};

TEST_P(image_failure, ends_with_status_1_and_says_so) {
    const image_case &c = GetParam();
#ifdef __SANITIZE_ADDRESS__
    if (c.shm) GTEST_SKIP() << "the sanitizers' allocator cannot refuse a shared-memory image";
#endif
    const Window given = given_window(c.at_start ? 16000 : 400, c.at_start ? 16000 : 300);
    ASSERT_NE(given, 0u);
    std::vector<std::string> args = {"--window-id", std::to_string(given)};
    if (!c.shm) args.push_back("--no-shm");
    program_launch l = launch(args);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers reserve far more address space than such a limit
    // allows; their allocator refuses the image instead.
    const char *asan = std::getenv("ASAN_OPTIONS");
    l.env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                    ":allocator_may_return_null=1:max_allocation_size_mb=512");
#else
    l.as_limit = 512ull << 20;  // the program itself needs some 25 MB
#endif
    start(l);
    if (!c.at_start) {
        ASSERT_EQ(wait_shown(given), given) << "the program showed nothing; it said: " << prog.err_text();
        XResizeWindow(owner, given, 16000, 16000);
        XSync(owner, False);
    }
    EXPECT_EQ(prog.wait_exit(10), 1);
    std::string err = prog.err_text();
#ifdef __SANITIZE_ADDRESS__
    // The allocator's own note of the refusal.
    if (err.rfind("==", 0) == 0 && err.find("WARNING: AddressSanitizer failed to allocate") < err.find('\n'))
        err.erase(0, err.find('\n') + 1);
#endif
    EXPECT_EQ(err, "pellowyn: cannot make an image of 16000x16000\n");
}

INSTANTIATE_TEST_SUITE_P(host, image_failure,
                         ::testing::Values(image_case{"at_start", true, true},
                                           image_case{"at_start_plain_puts", true, false},
                                           image_case{"resized_by_its_owner", false, true},
                                           image_case{"resized_by_its_owner_plain_puts", false, false}),
                         [](const ::testing::TestParamInfo<image_case> &i) { return std::string(i.param.name); });

}  // namespace

#endif  // PL_HOST_PROGRAM
