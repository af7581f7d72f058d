// Today's holiday from the calendar, and the calendar clock source.
#include <gtest/gtest.h>

#include <ctime>

#include "world_fixture.h"

namespace {

// Day of the week (0 = Sunday) of a Gregorian date, month 1..12.
int weekday(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February are counted as months of the year before, so the leap day added by y/4
    // - y/100 + y/400 only shifts dates after it. For 2000-01-01: y = 1999, and 1999 + 499 - 19 +
    // 4 + t[0] (0) + 1 = 2484, and 2484 % 7 = 6, a Saturday.
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

// Takes months 1..12, as the cases are written, and hands pl_holiday_for the zero-based month
// (November is 10) together with the weekday worked out from the date itself.
i32 holiday(int y, int m, int d) { return pl_holiday_for(y, m - 1, d, weekday(y, m, d)); }

// One date with its month written 1..12, and the holiday code it should get.
struct DateCase {
    int y, m, d;
    i32 want;
};

TEST(Calendar, WeekdayHelperIsRight) {
    EXPECT_EQ(weekday(2026, 12, 16), 3);  // a Wednesday
    EXPECT_EQ(weekday(2024, 2, 29), 4);
    EXPECT_EQ(weekday(2000, 1, 1), 6);
}

TEST(Calendar, FixedHolidays) {
    const DateCase cases[] = {
        {2030, 12, 24, PL_HOL_XMAS_EVE}, {2030, 12, 25, PL_HOL_XMAS},      {2030, 12, 31, PL_HOL_NEW_YEARS_EVE},
        {2031, 1, 1, PL_HOL_NEW_YEAR},   {2030, 10, 31, PL_HOL_HALLOWEEN}, {2030, 11, 11, PL_HOL_VETERANS},
        {2030, 2, 14, PL_HOL_VALENTINE}, {2019, 12, 24, PL_HOL_XMAS_EVE},  {2099, 1, 1, PL_HOL_NEW_YEAR},
        {2030, 12, 23, PL_HOL_NONE},     {2030, 12, 26, PL_HOL_NONE},      {2030, 10, 30, PL_HOL_NONE},
        {2030, 1, 2, PL_HOL_NONE},       {2030, 2, 13, PL_HOL_NONE},       {2030, 6, 15, PL_HOL_NONE},
    };
    for (const DateCase &c : cases) EXPECT_EQ(holiday(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Calendar, ThanksgivingIsTheFourthThursdayOfNovember) {
    const DateCase cases[] = {
        {2024, 11, 28, PL_HOL_THANKSGIVING}, {2025, 11, 27, PL_HOL_THANKSGIVING}, {2026, 11, 26, PL_HOL_THANKSGIVING},
        {2027, 11, 25, PL_HOL_THANKSGIVING}, {2028, 11, 23, PL_HOL_THANKSGIVING}, {2029, 11, 22, PL_HOL_THANKSGIVING},
        {2024, 11, 21, PL_HOL_NONE},         {2024, 11, 27, PL_HOL_NONE},         {2029, 11, 29, PL_HOL_NONE},
    };
    for (const DateCase &c : cases) EXPECT_EQ(holiday(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;

    // Exactly one Thanksgiving every year, always a Thursday from 22 to 28.
    for (int y = 1990; y <= 2100; ++y) {
        int found = 0;
        // Days 1 to 30 cover all of November, so a second Thanksgiving anywhere in the month would
        // raise found above 1.
        for (int d = 1; d <= 30; ++d) {
            if (holiday(y, 11, d) == PL_HOL_THANKSGIVING) {
                ++found;
                EXPECT_EQ(weekday(y, 11, d), 4);
                EXPECT_GE(d, 22);
                EXPECT_LE(d, 28);
            }
        }
        EXPECT_EQ(found, 1) << y;
    }
}

TEST(Calendar, ThanksgivingRuleByWeekday) {
    // The weekday passed in decides, not the calendar: Thursday the 22nd
    // counts, Thursday the 21st and Wednesday the 27th do not, and the 11th
    // is Veterans Day even on a Thursday.
    EXPECT_EQ(pl_holiday_for(2030, 10, 22, 4), PL_HOL_THANKSGIVING);
    // The 28th is the last day a fourth Thursday can fall on; the 29th in the next line is a
    // Thursday too but must not count.
    EXPECT_EQ(pl_holiday_for(2030, 10, 28, 4), PL_HOL_THANKSGIVING);
    EXPECT_EQ(pl_holiday_for(2030, 10, 21, 4), PL_HOL_NONE);
    EXPECT_EQ(pl_holiday_for(2030, 10, 29, 4), PL_HOL_NONE);
    EXPECT_EQ(pl_holiday_for(2030, 10, 27, 3), PL_HOL_NONE);
    EXPECT_EQ(pl_holiday_for(2030, 10, 11, 4), PL_HOL_VETERANS);
    // Thursday rule applies only in November.
    EXPECT_EQ(pl_holiday_for(2030, 9, 24, 4), PL_HOL_NONE);
}

TEST(Calendar, LunarNewYearTable) {
    // The whole table, one date per year from 2024 to 2044.
    const DateCase table[] = {
        {2024, 2, 10, PL_HOL_LUNAR_NEW_YEAR}, {2025, 1, 29, PL_HOL_LUNAR_NEW_YEAR}, {2026, 2, 17, PL_HOL_LUNAR_NEW_YEAR}, {2027, 2, 6, PL_HOL_LUNAR_NEW_YEAR},  {2028, 1, 26, PL_HOL_LUNAR_NEW_YEAR}, {2029, 2, 13, PL_HOL_LUNAR_NEW_YEAR}, {2030, 2, 3, PL_HOL_LUNAR_NEW_YEAR},
        {2031, 1, 23, PL_HOL_LUNAR_NEW_YEAR}, {2032, 2, 11, PL_HOL_LUNAR_NEW_YEAR}, {2033, 1, 31, PL_HOL_LUNAR_NEW_YEAR}, {2034, 2, 19, PL_HOL_LUNAR_NEW_YEAR}, {2035, 2, 8, PL_HOL_LUNAR_NEW_YEAR},  {2036, 1, 28, PL_HOL_LUNAR_NEW_YEAR}, {2037, 2, 15, PL_HOL_LUNAR_NEW_YEAR},
        {2038, 2, 4, PL_HOL_LUNAR_NEW_YEAR},  {2039, 1, 24, PL_HOL_LUNAR_NEW_YEAR}, {2040, 2, 12, PL_HOL_LUNAR_NEW_YEAR}, {2041, 2, 1, PL_HOL_LUNAR_NEW_YEAR},  {2042, 1, 22, PL_HOL_LUNAR_NEW_YEAR}, {2043, 2, 10, PL_HOL_LUNAR_NEW_YEAR}, {2044, 1, 30, PL_HOL_LUNAR_NEW_YEAR},
    };
    for (const DateCase &c : table) {
        EXPECT_EQ(holiday(c.y, c.m, c.d), PL_HOL_LUNAR_NEW_YEAR) << c.y;
        // Only the days right before and after the table date are checked, and for every table row
        // they stay within the same month.
        EXPECT_NE(holiday(c.y, c.m, c.d + 1), PL_HOL_LUNAR_NEW_YEAR) << c.y;
        EXPECT_NE(holiday(c.y, c.m, c.d - 1), PL_HOL_LUNAR_NEW_YEAR) << c.y;
    }
    // Outside the table's years there is none.
    const DateCase outside[] = {{2023, 2, 10, 0}, {2045, 2, 10, 0}, {2023, 1, 22, 0}, {2045, 1, 30, 0}, {0, 2, 10, 0}};
    // These calls pass c.m - 1 and a fixed weekday straight to pl_holiday_for, so year 0 needs no
    // weekday computation.
    for (const DateCase &c : outside) EXPECT_EQ(pl_holiday_for(c.y, c.m - 1, c.d, 2), PL_HOL_NONE) << c.y;
}

TEST(Calendar, OutOfRangeFieldsGiveNoHoliday) {
    EXPECT_EQ(pl_holiday_for(0, 0, 0, 0), PL_HOL_NONE);
    EXPECT_EQ(pl_holiday_for(-5, -1, 40, 9), PL_HOL_NONE);
    // Month index 12 is one past December in the zero-based months.
    EXPECT_EQ(pl_holiday_for(2030, 12, 24, 0), PL_HOL_NONE);  // month 13
}

TEST(Calendar, InstalledClockIsUsedAndNullRestoresTheRealOne) {
    pl_test_date d;
    d.year = 2041;
    d.hour = 3;
    {
        // While clock lives, pl_local_time answers from d, and setting its fail flag makes the
        // call return 0 instead of 1.
        ScopedClock clock(d);
        std::tm tm{};
        EXPECT_EQ(pl_local_time(&tm), 1);
        EXPECT_EQ(tm.tm_year + 1900, 2041);
        EXPECT_EQ(tm.tm_hour, 3);
        clock.date.fail = 1;
        EXPECT_EQ(pl_local_time(&tm), 0);
    }
    // Back on the real clock: the local time of this machine.
    std::tm tm{};
    ASSERT_EQ(pl_local_time(&tm), 1);
    // Only the year and the day of the year are compared, because the hour and the minutes can
    // move on between the two readings.
    std::time_t now = std::time(nullptr);
    std::tm want{};
    localtime_r(&now, &want);
    EXPECT_EQ(tm.tm_year, want.tm_year);
    EXPECT_EQ(tm.tm_yday, want.tm_yday);
    // A null tm is refused with 0, even on the real clock.
    EXPECT_EQ(pl_local_time(nullptr), 0);
}

}  // namespace
