// The tools refuse every value that is out of range or of the wrong form
// with one line on stderr and status 2, at once, instead of overflowing,
// running without end or quietly taking a zero.
#include <gtest/gtest.h>
#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tool_run.h"

namespace {

struct outcome {
    int status;
    std::string err;
    std::string files;  // names the tool left in its working folder, space-separated
};

// Runs one tool command in a fresh temporary folder, lists what it left there and removes the
// folder again, so each case starts empty and leaves nothing behind. When no folder can be made
// the status is -1, which fails both the refusal check (2) and the success check (0).
outcome run_tool(const std::string &tool, const std::string &args) {
    const std::string d = make_temp_dir("tools");
    if (d.empty()) return {-1, "", ""};
    // Run with no file-size limit and the default umask; the shell's 60-second time-out turns a
    // run without end into a non-exit status of -1.
    const tool_outcome o = run_in(d, tool + " " + args);
    std::string files;
    if (DIR *dp = opendir(d.c_str())) {
        while (const dirent *e = readdir(dp)) {
            const std::string n = e->d_name;
            // Each name is followed by one space and the dot entries are skipped, so an untouched
            // folder gives "" and a single file "part.png" gives "part.png ".
            if (n != "." && n != "..") files += n + " ";
        }
        closedir(dp);
    }
    remove_dir(d);
    return {o.status, o.err, files};
}

// Each refusal names what it refuses: the option, or the argument itself
// where the words alone would not say which (an unknown option or argument,
// a value of the sheet's, a date).
TEST(ToolOptions, RefusedWithOneLineAndStatusTwo) {
    // The cases below hold references to these three strings, so they must stay alive for the
    // whole loop.
    const std::string F = PL_TOOL_FRAME, T = PL_TOOL_TRACE, S = PL_TOOL_SHEET;
    const struct {
        const std::string &tool;
        const char *args;
        // A substring the stderr text must contain, not the whole message.
        const char *names;  // what the line must hold
    } cases[] = {
        {F, "--scale 10000000", "--scale"},
        {F, "--scale 3000", "--scale"},
        {F, "--scale 0", "--scale"},
        {F, "--size 16384x16384 --scale 5", "--scale"},  // a picture over 65535 a side
        {F, "--frames 2147483647 --every 0", "--frames"},
        {F, "--every 2147483647", "--every"},
        {F, "--every -1", "--every"},
        {F, "--seconds 1e17", "--seconds"},
        {F, "--seconds nan", "--seconds"},
        {F, "--seconds inf", "--seconds"},
        {F, "--seconds abc", "--seconds"},
        {F, "--seconds -1", "--seconds"},
        {F, "--seed abc", "--seed"},
        {F, "--seed 4294967296", "--seed"},
        {F, "--seed -1", "--seed"},
        {F, "--mode abc", "--mode"},
        {F, "--mode 12", "--mode"},
        {F, "--mode 1.5", "--mode"},
        {F, "--size 0x10", "--size"},
        {F, "--size 16385x10", "--size"},
        {F, "--size 320", "--size"},
        {F, "--size 99999999999999999999x1", "--size"},
        {F, "--date '2147483647-12-31 23:59:59'", "2147483647-12-31 23:59:59"},
        {F, "--date '-2147483648-01-01 00:00:00'", "-2147483648-01-01 00:00:00"},
        {F, "--date '2026-13-01 00:00:00'", "2026-13-01 00:00:00"},
        {F, "--date '2026-06-10'", "2026-06-10"},
        {F, "--date '2026-06-10 12:00:00x'", "2026-06-10 12:00:00x"},
        {F, "--ride 11 --mode 10", "--ride"},
        {F, "--ride 6 --mode 9", "--ride"},
        {F, "--ride 1", "--ride"},
        {F, "--guest 0", "--guest"},
        {F, "--guest 28", "--guest"},
        {F, "--weather 100,0", "--weather"},
        {F, "--weather 61,nan", "--weather"},
        {F, "--weather 61,-3.5,dusk", "--weather"},
        {F, "--units K", "--units"},
        {F, "--clock 13", "--clock"},
        {F, "--frobnicate 1", "unknown option: --frobnicate"},
        {F, "--frobnicate", "unknown option: --frobnicate"},
        {F, "-x 1", "unknown option: -x"},
        {F, "stray", "unknown argument: stray"},
        {F, "stray 1", "unknown argument: stray"},
        {F, "--seed", "--seed"},
        {F, "--out ''", "--out"},
        {F, "--theme 9", "--theme"},
        {F, "--theme -1", "--theme"},
        {F, "--theme night", "--theme"},
        {F, "--theme 2.5", "--theme"},
        {F, "--theme", "--theme"},
        {T, "--minutes 1e17", "--minutes"},
        {T, "--minutes nan", "--minutes"},
        {T, "--minutes -1", "--minutes"},
        {T, "--seed abc", "--seed"},
        {T, "--seed", "--seed"},
        {T, "--width 0", "--width"},
        {T, "--height 99999", "--height"},
        {T, "--date '2147483647-01-01 00:00:00'", "2147483647-01-01 00:00:00"},
        {T, "--date '2026-02-29 12:00:00'", "2026-02-29 12:00:00"},
        {T, "--bogus 1", "unknown option: --bogus"},
        {T, "--bogus", "unknown option: --bogus"},
        {T, "stray", "unknown argument: stray"},
        {S, "/tmp/x.png 0", ": 0"},
        {S, "/tmp/x.png 65", ": 65"},
        {S, "/tmp/x.png abc", ": abc"},
        {S, "/tmp/x.png 3 1 2", ": 1 2"},
        {S, "/tmp/x.png 3 a 0 10 10", ": a"},
        {S, "/tmp/x.png 3 0 0 0 10", ": 0 0 0 10"},
        {S, "/tmp/x.png 3 0 0 100000 10", ": 0 0 100000 10"},
        {S, "/tmp/x.png 3 0 0 10 10 9", ": 9"},
        {S, "--page nothing", "nothing"},
        {S, "--page trims /tmp/x.png 0", ": 0"},
        {S, "--page trims /tmp/x.png 2 9", ": 9"},
        // The monuments page at scale 64 is over 65535 pixels high: the scale
        // is refused as too large for it, not taken for a failed write.
        {S, "--page monuments out.png 64", "scale 64"},
        {S, "--page monuments out.png 64", "65535"},
        // An unknown option is never taken for the output file.
        {S, "--bogus", "unknown option: --bogus"},
        {S, "-x 2", "unknown option: -x"},
        {S, "-", "unknown option: -"},
        {S, "out.png --bogus", "unknown option: --bogus"},
        {S, "out.png 3 -x 0 10 10", "unknown option: -x"},
        {S, "out.png --page trims", "--page"},
        {S, "--page trims --bogus", "unknown option: --bogus"},
        {S, "--page rides out.png -s", "unknown option: -s"},
    };
    for (const auto &c : cases) {
        outcome o = run_tool(c.tool, c.args);
        // Exactly 2: a crash, a time-out (-1) or a refusal under another status all fail here.
        EXPECT_EQ(o.status, 2) << c.tool << " " << c.args << ": " << o.err;
        // lines() counts newline characters, so this asks for one newline-terminated line; a
        // message with no final newline would count as zero.
        EXPECT_EQ(lines(o.err), 1) << c.tool << " " << c.args << ": " << o.err;
        EXPECT_NE(o.err.find(c.names), std::string::npos) << c.tool << " " << c.args << ": " << o.err;
        // A refusal must come before any output is written; only files written relative to the
        // working folder show up here, such as "out.png" in the sheet cases.
        EXPECT_EQ(o.files, "") << c.tool << " " << c.args << " wrote files";
    }
}

TEST(ToolOptions, HelpStatesTheLimits) {
    for (const std::string &tool : {std::string(PL_TOOL_FRAME), std::string(PL_TOOL_TRACE)}) {
        // mkstemp replaces the X's in this array in place, so path names the real file afterwards;
        // the descriptor is closed at once because the shell redirect reopens the file by name.
        char path[] = "/tmp/pl-help-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        // std::system returns the shell's wait status, so 0 means the tool itself exited with 0.
        ASSERT_EQ(std::system((tool + " --help > " + path).c_str()), 0) << tool;
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        std::remove(path);
        // The largest accepted seed, which is also what "--seed 4294967295" uses in
        // GoodValuesAtTheirLimitsRun below.
        EXPECT_NE(ss.str().find("4294967295"), std::string::npos) << tool;
        // The largest side of --size; the refusal cases above reject 16385.
        EXPECT_NE(ss.str().find("16384"), std::string::npos) << tool;
        // The last accepted year, as in the '9999-12-31 23:59:59' date below.
        EXPECT_NE(ss.str().find("9999"), std::string::npos) << tool;
        if (tool == PL_TOOL_FRAME) {
            EXPECT_NE(ss.str().find("--theme K"), std::string::npos);
            // The --theme range; the refusal cases reject 9 and -1, and the limits test accepts 0
            // and 8.
            EXPECT_NE(ss.str().find("0..8"), std::string::npos);
        }
    }
}

// Each value sits at the edge of its range, next to the refused values listed above, and must run
// to status 0.
TEST(ToolOptions, GoodValuesAtTheirLimitsRun) {
    const std::string F = PL_TOOL_FRAME;
    EXPECT_EQ(run_tool(F, "--seed 0x10 --size 64x64 --scale 1 --date '9999-12-31 23:59:59' --seconds 0.5").status, 0);
    // Scale 64 is accepted on a 1x1 picture, unlike 5 on 16384x16384, so the scale limit depends
    // on the resulting picture size.
    EXPECT_EQ(run_tool(F, "--seed 4294967295 --size 1x1 --scale 64 --date '0001-01-01 00:00:00' --mode 0").status, 0);
    // Ride 10 with mode 10 is accepted, while ride 11 with mode 10 is refused above; "--every 0"
    // is accepted with two frames but refused with 2147483647 frames.
    EXPECT_EQ(run_tool(F, "--size 64x64 --mode 10 --ride 10 --frames 2 --every 0 --weather 61,-3.5,night --units C "
                          "--clock 24")
                  .status,
              0);
    EXPECT_EQ(run_tool(PL_TOOL_TRACE, "--seed 3 --minutes 0.5 --width 64 --height 64").status, 0);
    for (const char *k : {"0", "8"})
        EXPECT_EQ(run_tool(F, std::string("--size 64x64 --scale 1 --seconds 0.5 --theme ") + k).status, 0) << k;
    // The sheet tool with a relative output path must write that file and nothing else in the
    // working folder.
    const outcome sheet = run_tool(PL_TOOL_SHEET, "part.png 1 0 0 20 10");
    EXPECT_EQ(sheet.status, 0) << sheet.err;
    // Compared with the trailing space that run_tool adds after each name.
    EXPECT_EQ(sheet.files, "part.png ");
}

}  // namespace
