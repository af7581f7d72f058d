// The tools' --date takes only days of the calendar: a day its month does
// not have is refused, never moved quietly to the next month.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "tool_args.h"
#include "tool_run.h"

namespace {

// The C library's own calendar as the judge: a day is real when timegm
// leaves it where it was.
bool real_day(int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    if (timegm(&t) == (time_t)-1) return false;
    return t.tm_year == y - 1900 && t.tm_mon == m - 1 && t.tm_mday == d;
}

TEST(DateOption, TakesExactlyTheDaysOfEachMonth) {
    // Common years, leap years, centuries that are and are not leap years,
    // and the ends of the range.
    const int YEARS[] = {1, 4, 100, 400, 1900, 2000, 2024, 2026, 2028, 2100, 2400, 9996, 9999};
    for (int y : YEARS)
        for (int m = 1; m <= 12; m++)
            for (int d = 27; d <= 31; d++) {
                char s[40];
                std::snprintf(s, sizeof s, "%04d-%02d-%02d 12:00:00", y, m, d);
                std::tm t{};
                EXPECT_EQ(arg_date(s, &t), real_day(y, m, d)) << s;
            }
}

struct date_case {
    const char *date;
    bool valid;
};

const date_case DATES[] = {
    {"2026-02-30 12:00:00", false}, {"2026-04-31 12:00:00", false}, {"2026-02-29 12:00:00", false},
    {"2100-02-29 12:00:00", false}, {"2026-06-31 00:00:00", false}, {"2026-11-31 23:59:59", false},
    {"2026-02-00 12:00:00", false}, {"2026-01-32 12:00:00", false}, {"2028-02-29 12:00:00", true},
    {"2000-02-29 12:00:00", true},  {"2026-02-28 23:59:59", true},  {"2026-04-30 00:00:00", true},
    {"2026-12-31 23:59:59", true},
};

// The tool's status and stderr, run in a folder of its own.
int run(const std::string &cmd, std::string *err) {
    const std::string d = make_temp_dir("date");
    if (d.empty()) return -1;
    const tool_outcome o = run_in(d, cmd);
    remove_dir(d);
    *err = o.err;
    return o.status;
}

TEST(DateOption, FrameAndTraceRefuseADayTheMonthHasNot) {
    const std::string tools[] = {std::string(PL_TOOL_FRAME) + " --size 64x64 --scale 1",
                                 std::string(PL_TOOL_TRACE) + " --minutes 0.1 --width 64 --height 64"};
    for (const std::string &tool : tools)
        for (const date_case &c : DATES) {
            std::string err;
            const int st = run(tool + " --date '" + c.date + "'", &err);
            if (c.valid) {
                EXPECT_EQ(st, 0) << tool << " " << c.date << ": " << err;
            } else {
                EXPECT_EQ(st, 2) << tool << " " << c.date;
                EXPECT_NE(err.find("--date"), std::string::npos) << tool << " " << c.date << ": " << err;
                EXPECT_EQ(err.find('\n'), err.size() - 1) << tool << " " << c.date << ": " << err;
            }
        }
}

}  // namespace
