// Strict reading of the tools' command-line values: a value is taken only
// when the whole text is a number of the expected form inside its range.
// Anything else is refused, so a typo never runs a tool with a zero, a NaN
// or a count that would never end.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Whether a is one of the names.
template <size_t N> inline bool arg_among(const char *a, const char *const (&names)[N]) {
    for (const char *n : names)
        if (!std::strcmp(a, n)) return true;
    return false;
}

// A whole number (decimal, or 0x hex when hex is set) in lo..hi.
inline bool arg_int(const char *s, long long lo, long long hi, long long *out, bool hex = false) {
    if (!s || !*s || *s == ' ' || *s == '\t') return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, hex ? 0 : 10);
    if (errno || end == s || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// A finite real number in lo..hi.
inline bool arg_real(const char *s, double lo, double hi, double *out) {
    if (!s || !*s || *s == ' ' || *s == '\t') return false;
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    if (errno || end == s || *end || !std::isfinite(v) || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "WxH" with each side in 1..max.
inline bool arg_size(const char *s, long long max, int *w, int *h) {
    if (!s) return false;
    const char *x = s;
    while (*x && *x != 'x' && *x != 'X') x++;
    if (!*x || x == s || x - s > 8) return false;
    char a[9];
    for (int i = 0; i < x - s; i++) a[i] = s[i];
    a[x - s] = 0;
    long long ww, hh;
    if (!arg_int(a, 1, max, &ww) || !arg_int(x + 1, 1, max, &hh)) return false;
    *w = (int)ww;
    *h = (int)hh;
    return true;
}

// Days in month 1..12 of a year of the Gregorian calendar (a leap year is
// divisible by 4, except centuries not divisible by 400).
inline int month_days(int year, int month) {
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

// "YYYY-MM-DD HH:MM:SS" with the year 1..9999 and every field in its range;
// the day must be one its month has.
inline bool arg_date(const char *s, std::tm *out) {
    if (!s) return false;
    int Y, Mo, D, h, m, sec, n = 0;
    if (std::sscanf(s, "%4d-%2d-%2d %2d:%2d:%2d%n", &Y, &Mo, &D, &h, &m, &sec, &n) != 6 || s[n]) return false;
    if (Y < 1 || Y > 9999 || Mo < 1 || Mo > 12 || D < 1 || D > 31 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 ||
        sec > 60)
        return false;
    if (D > month_days(Y, Mo)) return false;
    std::tm t{};
    t.tm_year = Y - 1900;
    t.tm_mon = Mo - 1;
    t.tm_mday = D;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = sec;
    *out = t;
    return true;
}
