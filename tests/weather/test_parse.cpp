// The scraper, the country tables and the forecast URL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "pl_weather_internal.h"

namespace {

// Each row gives a JSON text, a key to look for, and the text find_key should point at.
struct key_case {
    const char *json;
    const char *key;
    const char *rest;  // text from the returned position on, or null
};

// The rows show that find_key matches only a quoted name equal to the key, then skips whitespace
// and a colon and returns the start of the value. A quoted match followed by anything but a colon
// is passed over, and the search goes on. A 37-character key is found but a 38-character one is
// not, so key length has an upper bound between the two.
TEST(FindKey, Table) {
    // These two lengths sit on either side of the longest key that find_key accepts.
    const std::string k37(37, 'k'), k38(38, 'k');
    const std::string j37 = "{\"" + k37 + "\":7}";
    const std::string j38 = "{\"" + k38 + "\":8}";
    const key_case cases[] = {
        {"{\"a\":1}", "a", "1}"},
        {"{\"a\" \t\r\n : \n\t 2}", "a", "2}"},
        // The name as a string value is skipped: no ":" follows it.
        {"{\"k\":\"current\",\"current\":{\"x\":1}}", "current", "{\"x\":1}}"},
        {"{\"a\" , \"a\":3}", "a", "3}"},
        // A longer key that starts with the same letters does not match.
        {"{\"latitude_x\":1,\"latitude\":2}", "latitude", "2}"},
        // The first occurrence wins, even inside another object.
        {"{\"u\":{\"t\":\"C\"},\"t\":4}", "t", "\"C\"},\"t\":4}"},
        {"{\"b\":1}", "a", nullptr},
        {"{\"a\"}", "a", nullptr},
        {"{\"a\" ", "a", nullptr},
        {"", "a", nullptr},
        {j37.c_str(), k37.c_str(), "7}"},
        {j38.c_str(), k38.c_str(), nullptr},
    };
    // ASSERT_NE ends the row before EXPECT_STREQ could read through a null pointer. EXPECT_GE
    // checks that the result points into the caller's buffer rather than into a copy.
    for (const key_case &c : cases) {
        const char *p = find_key(c.json, c.key);
        if (!c.rest) {
            EXPECT_EQ(p, nullptr) << c.json;
        } else {
            ASSERT_NE(p, nullptr) << c.json;
            EXPECT_STREQ(p, c.rest) << c.json;
            EXPECT_GE(p, c.json);
        }
    }
    // A null text or a null key gives null, the same as no match.
    EXPECT_EQ(find_key(nullptr, "a"), nullptr);
    EXPECT_EQ(find_key("{\"a\":1}", nullptr), nullptr);
}

// value is compared only when ok is 1; otherwise the test checks that the output was left alone.
struct num_case {
    const char *text;
    int ok;
    double value;
};

// The rows show several rules. One leading quote is skipped. A digit must follow the optional
// sign, so ".5" and "e5" fail. Parsing stops at the first character that cannot continue the
// number, so "7e" gives 7 and "3.4,\"x\":1" gives 3.4. Underflow to zero is accepted (1e-400 gives
// 0). Too large an exponent is refused even with a zero mantissa, as 0e400 shows.
TEST(ParseNum, Table) {
    // Four hundred nines make a value near 1e400, beyond the range of a double.
    const std::string nines(400, '9');
    const num_case cases[] = {
        {"\"52.37", 1, 52.37},
        {"\"52.37\"", 1, 52.37},
        {"-0.5", 1, -0.5},
        {"+4", 1, 4.0},
        {"1e3", 1, 1000.0},
        {"2E-2", 1, 0.02},
        {"7e", 1, 7.0},
        {"7e+", 1, 7.0},
        {"12.", 1, 12.0},
        {"3.4,\"x\":1", 1, 3.4},
        {"1e-400", 1, 0.0},
        {".5", 0, 0.0},
        {"-a", 0, 0.0},
        {"", 0, 0.0},
        {"\"", 0, 0.0},
        {"e5", 0, 0.0},
        {"\"\"1", 0, 0.0},
        {"--1", 0, 0.0},
        // Non-finite results are not numbers.
        {"0e400", 0, 0.0},
        {"1e400", 0, 0.0},
        {"-1e308999", 0, 0.0},
        {"0.0e99999999999999999999", 0, 0.0},
        {nines.c_str(), 0, 0.0},
    };
    for (const num_case &c : cases) {
        // 123.25 is exactly representable, so the exact comparison on failure proves parse_num
        // wrote nothing.
        double out = 123.25;
        EXPECT_EQ(parse_num(c.text, &out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(out, c.value) << c.text;
        } else {
            EXPECT_EQ(out, 123.25) << c.text;  // untouched
        }
    }
    double out = 0;
    EXPECT_EQ(parse_num(nullptr, &out), 0);
    // A null output pointer is refused with 0, even for a valid number.
    EXPECT_EQ(parse_num("1", nullptr), 0);
}

// cc is the country code expected after a successful parse; it is empty when no code is accepted.
struct geo_case {
    const char *json;
    int ok;
    double lat, lon;
    const char *cc;
};

// A success needs latitude within [-90, 90] and longitude within [-180, 180]. Only a bare false
// after "success" refuses; the string "false" does not. The point (0, 0) is refused even with a
// country code, while a single zero coordinate is accepted. A code is kept only if it is quoted
// and begins with two uppercase letters: "DEU" gives "DE", while "us", "D" and an unquoted DE give
// "".
TEST(ParseGeo, Table) {
    const geo_case cases[] = {
        {"{\"ip\":\"1.2.3.4\",\"success\":true,\"latitude\":52.52,\"longitude\":13.405,"
         "\"country_code\":\"DE\"}",
         1, 52.52, 13.405, "DE"},
        // The second service quotes its numbers.
        {"{\"latitude\":\"-33.8688\",\"longitude\":\"151.2093\",\"country_code\":\"AU\"}", 1, -33.8688,
         151.2093, "AU"},
        {"{\"latitude\":10,\"longitude\":20,\"country_code\":\"us\"}", 1, 10, 20, ""},
        {"{\"latitude\":10,\"longitude\":20}", 1, 10, 20, ""},
        {"{\"latitude\":10,\"longitude\":20,\"country_code\":\"D\"}", 1, 10, 20, ""},
        {"{\"latitude\":10,\"longitude\":20,\"country_code\":\"DEU\"}", 1, 10, 20, "DE"},
        {"{\"latitude\":10,\"longitude\":20,\"country_code\":DE}", 1, 10, 20, ""},
        {"{\"success\":\"false\",\"latitude\":1,\"longitude\":2}", 1, 1, 2, ""},
        {"{\"success\" : true,\"latitude\":90,\"longitude\":-180}", 1, 90, -180, ""},
        {"{\"latitude\":0,\"longitude\":5}", 1, 0, 5, ""},
        {"{\"latitude\":-0.5,\"longitude\":0}", 1, -0.5, 0, ""},
        {"{\"success\":false,\"latitude\":1,\"longitude\":2}", 0, 0, 0, ""},
        {"{\"success\": false}", 0, 0, 0, ""},
        {"{\"latitude\":91,\"longitude\":2}", 0, 0, 0, ""},
        {"{\"latitude\":-90.01,\"longitude\":2}", 0, 0, 0, ""},
        {"{\"latitude\":1,\"longitude\":180.5}", 0, 0, 0, ""},
        {"{\"latitude\":0,\"longitude\":0,\"country_code\":\"DE\"}", 0, 0, 0, ""},
        {"{\"latitude\":\"0.0\",\"longitude\":-0}", 0, 0, 0, ""},
        {"{\"latitude\":1}", 0, 0, 0, ""},
        {"{\"longitude\":1}", 0, 0, 0, ""},
        {"{\"latitude\":\"abc\",\"longitude\":1}", 0, 0, 0, ""},
        {"{\"latitude\":null,\"longitude\":1}", 0, 0, 0, ""},
        {"{\"latitude\":0e400,\"longitude\":1}", 0, 0, 0, ""},
        {"{\"latitude\":1,\"longitude\":1e400}", 0, 0, 0, ""},
        {"{\"latitude\":1,\"longitude\":-1e400}", 0, 0, 0, ""},
        {"", 0, 0, 0, ""},
    };
    for (const geo_case &c : cases) {
        double lat = 777, lon = 888;
        // cc starts with no terminator, so on success the check of cc[2] shows that the parser
        // itself writes the terminating zero.
        char cc[3] = {'X', 'Y', 'Z'};
        int ok = pl_parse_geo(c.json, &lat, &lon, cc);
        EXPECT_EQ(ok, c.ok) << c.json;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(lat, c.lat) << c.json;
            EXPECT_DOUBLE_EQ(lon, c.lon) << c.json;
            EXPECT_EQ(cc[2], 0) << c.json;
            EXPECT_STREQ(cc, c.cc) << c.json;
        } else {
            // A refused answer writes nothing.
            EXPECT_EQ(lat, 777) << c.json;
            EXPECT_EQ(lon, 888) << c.json;
            // memcmp checks all three bytes because cc holds no terminator to compare strings
            // with.
            EXPECT_EQ(memcmp(cc, "XYZ", 3), 0) << c.json;
        }
    }
}

// A null text, latitude or longitude refuses the answer. A null cc is allowed, and the coordinates
// are still written.
TEST(ParseGeo, NullArguments) {
    const char *j = "{\"latitude\":10,\"longitude\":20,\"country_code\":\"DE\"}";
    double lat = 0, lon = 0;
    EXPECT_EQ(pl_parse_geo(nullptr, &lat, &lon, nullptr), 0);
    EXPECT_EQ(pl_parse_geo(j, nullptr, &lon, nullptr), 0);
    EXPECT_EQ(pl_parse_geo(j, &lat, nullptr, nullptr), 0);
    EXPECT_EQ(pl_parse_geo(j, &lat, &lon, nullptr), 1);
    EXPECT_EQ(lat, 10);
    EXPECT_EQ(lon, 20);
}

// An answer as the forecast service gives it: the units object, which holds
// the same key names with text values, comes before "current".
const char *const REAL_FORECAST =
    "{\"latitude\":52.52,\"longitude\":13.419998,\"generationtime_ms\":0.0289678573608398,"
    "\"utc_offset_seconds\":3600,\"timezone\":\"Europe/Berlin\",\"timezone_abbreviation\":\"GMT+1\","
    "\"elevation\":38.0,\"current_units\":{\"time\":\"iso8601\",\"interval\":\"seconds\","
    "\"temperature_2m\":\"\xC2\xB0" "C\",\"weather_code\":\"wmo code\",\"is_day\":\"\"},"
    "\"current\":{\"time\":\"2026-12-16T13:00\",\"interval\":900,\"temperature_2m\":-3.4,"
    "\"weather_code\":71,\"is_day\":0}}";

// code and day are the expected weather code and day flag. All three values are checked only when
// ok is 1.
struct wx_case {
    const char *json;
    int ok;
    float temp;
    int code;
    int day;
};

// Keys count only inside the object that follows "current", so the text values in the units object
// of REAL_FORECAST are ignored. A temperature within [-90, 65] is required. The code is cut toward
// zero (61.9 gives 61, -3.7 gives -3) and becomes 0 if it is not a number or does not fit an int.
// The day flag defaults to 1; a number of 0.5 or more gives 1 and 0.49 gives 0.
TEST(ParseWeather, Table) {
    const wx_case cases[] = {
        {REAL_FORECAST, 1, -3.4f, 71, 0},
        {"{\"current\":{\"temperature_2m\":21.5}}", 1, 21.5f, 0, 1},
        {"{\"current\" :\n {\"temperature_2m\":\"12.25\",\"weather_code\":\"3\",\"is_day\":\"1\"}}", 1,
         12.25f, 3, 1},
        {"{\"current\":{\"temperature_2m\":65,\"weather_code\":61.9,\"is_day\":0.5}}", 1, 65.0f, 61, 1},
        {"{\"current\":{\"temperature_2m\":-90,\"weather_code\":-3.7,\"is_day\":0.49}}", 1, -90.0f, -3, 0},
        {"{\"current\":{\"temperature_2m\":1,\"weather_code\":2147483647}}", 1, 1.0f, 2147483647, 1},
        {"{\"current\":{\"temperature_2m\":1,\"weather_code\":-2147483648}}", 1, 1.0f, -2147483647 - 1, 1},
        // Codes that fit no int, or are no number, count as missing.
        {"{\"current\":{\"temperature_2m\":1,\"weather_code\":2147483648}}", 1, 1.0f, 0, 1},
        {"{\"current\":{\"temperature_2m\":1,\"weather_code\":1e12}}", 1, 1.0f, 0, 1},
        {"{\"current\":{\"temperature_2m\":1,\"weather_code\":-1e300}}", 1, 1.0f, 0, 1},
        {"{\"current\":{\"temperature_2m\":1,\"weather_code\":0e400}}", 1, 1.0f, 0, 1},
        {"{\"current\":{\"temperature_2m\":1,\"weather_code\":null,\"is_day\":true}}", 1, 1.0f, 0, 1},
        {"{\"current\":{\"temperature_2m\":1,\"is_day\":1e400}}", 1, 1.0f, 0, 1},
        {"{\"current\":{\"temperature_2m\":66}}", 0, 0, 0, 0},
        {"{\"current\":{\"temperature_2m\":-90.5}}", 0, 0, 0, 0},
        {"{\"current\":{\"temperature_2m\":0e400}}", 0, 0, 0, 0},
        {"{\"current\":{\"temperature_2m\":1e400}}", 0, 0, 0, 0},
        {"{\"current\":{\"temperature_2m\":\"warm\"}}", 0, 0, 0, 0},
        {"{\"current\":{\"weather_code\":1}}", 0, 0, 0, 0},
        {"{\"current\":5,\"x\":{\"temperature_2m\":1}}", 0, 0, 0, 0},
        {"{\"current\":\"{\",\"temperature_2m\":1}", 0, 0, 0, 0},
        {"{\"current\":[{\"temperature_2m\":1}]}", 0, 0, 0, 0},
        // Keys before "current" do not count.
        {"{\"temperature_2m\":5,\"current\":{}}", 0, 0, 0, 0},
        {"{\"temperature_2m\":5}", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    // The sentinels show that a refused answer leaves all three outputs unchanged. Exact float
    // equality holds because each expected value is the float conversion of the same decimal.
    for (const wx_case &c : cases) {
        float temp = 999.0f;
        int code = 555, day = 7;
        int ok = pl_parse_weather(c.json, &temp, &code, &day);
        EXPECT_EQ(ok, c.ok) << c.json;
        if (c.ok) {
            EXPECT_EQ(temp, c.temp) << c.json;
            EXPECT_EQ(code, c.code) << c.json;
            EXPECT_EQ(day, c.day) << c.json;
        } else {
            EXPECT_EQ(temp, 999.0f) << c.json;
            EXPECT_EQ(code, 555) << c.json;
            EXPECT_EQ(day, 7) << c.json;
        }
    }
}

// Each output may be null on its own and the others are still filled. A null input returns 0 and
// leaves the output alone.
TEST(ParseWeather, NullOutputsAndInput) {
    EXPECT_EQ(pl_parse_weather(REAL_FORECAST, nullptr, nullptr, nullptr), 1);
    int code = 0;
    EXPECT_EQ(pl_parse_weather(REAL_FORECAST, nullptr, &code, nullptr), 1);
    EXPECT_EQ(code, 71);
    float t = 5;
    EXPECT_EQ(pl_parse_weather(nullptr, &t, nullptr, nullptr), 0);
    EXPECT_EQ(t, 5);
}

// All 676 uppercase pairs are checked against both sets. The totals fix the table sizes at 14 and
// 16, so any extra or missing entry fails.
TEST(CountryTables, EveryTwoLetterCode) {
    const std::set<std::string> fahr = {"AS", "BS", "BZ", "FM", "GU", "KY", "LR",
                                        "MH", "MP", "PR", "PW", "UM", "US", "VI"};
    const std::set<std::string> h12 = {"AS", "AU", "BD", "CA", "CO", "EG", "GU", "IN",
                                       "MY", "NZ", "PH", "PK", "PR", "SA", "US", "VI"};
    int nf = 0, nh = 0;
    for (char a = 'A'; a <= 'Z'; a++) {
        for (char b = 'A'; b <= 'Z'; b++) {
            // The explicit zero makes cc a two-letter C string for both lookups and for the set
            // lookup.
            const char cc[3] = {a, b, 0};
            EXPECT_EQ(pl_country_uses_fahrenheit(cc), fahr.count(cc) ? 1 : 0) << cc;
            EXPECT_EQ(pl_country_uses_12h(cc), h12.count(cc) ? 1 : 0) << cc;
            nf += pl_country_uses_fahrenheit(cc);
            nh += pl_country_uses_12h(cc);
        }
    }
    EXPECT_EQ(nf, 14);
    EXPECT_EQ(nh, 16);
}

// Only the first two characters are compared and case matters: "USA", "PRI" and "INx" behave like
// their prefixes. "us", "Us", "U", the empty string and null all give 0.
TEST(CountryTables, EdgeCases) {
    struct {
        const char *cc;
        int fahr, h12;
    } cases[] = {
        {"USA", 1, 1}, {"US", 1, 1}, {"us", 0, 0}, {"Us", 0, 0}, {"U", 0, 0},  {"", 0, 0},
        {"GB", 0, 0},  {"IN", 0, 1}, {"INx", 0, 1}, {"DE", 0, 0}, {"PRI", 1, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pl_country_uses_fahrenheit(c.cc), c.fahr) << c.cc;
        EXPECT_EQ(pl_country_uses_12h(c.cc), c.h12) << c.cc;
    }
    EXPECT_EQ(pl_country_uses_fahrenheit(nullptr), 0);
    EXPECT_EQ(pl_country_uses_12h(nullptr), 0);
}

// Values are rounded to one decimal, with ties going up toward positive infinity: 0.25 gives "0.3"
// but -0.25 gives "-0.2". A result that rounds to zero is printed as "0.0" with no minus sign, as
// -0.04 and -0.0 show. The return value is the number of characters written.
TEST(ForecastUrl, CoordinateFormat) {
    struct {
        double v;
        const char *text;
    } cases[] = {
        {52.37, "52.4"},  {-33.86, "-33.9"}, {-0.04, "0.0"},  {-0.06, "-0.1"},  {-0.25, "-0.2"},
        {0.25, "0.3"},    {0.0, "0.0"},      {-0.0, "0.0"},   {90.0, "90.0"},   {-180.0, "-180.0"},
        {13.405, "13.4"}, {151.2093, "151.2"}, {-151.96, "-152.0"},
    };
    for (const auto &c : cases) {
        char out[24];
        int n = wx_format_coord(c.v, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.v;
        EXPECT_EQ(n, (int)strlen(c.text)) << c.v;
    }
    // Starting from "junk" shows that every failure leaves an empty string. Failures include NaN,
    // infinity, a huge finite value such as 1e300, and a buffer that is too small.
    char out[24] = "junk";
    EXPECT_EQ(wx_format_coord(NAN, out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(wx_format_coord(INFINITY, out, sizeof out), -1);
    EXPECT_EQ(wx_format_coord(1e300, out, sizeof out), -1);
    EXPECT_EQ(wx_format_coord(-33.86, out, 5), -1);  // "-33.9" needs 6 bytes
    EXPECT_STREQ(out, "");
    // Six bytes hold the five characters and the terminator, so the call succeeds and returns 5.
    EXPECT_EQ(wx_format_coord(-33.86, out, 6), 5);
}

// The URL is the base followed by the fixed forecast path, with both coordinates formatted as
// wx_format_coord does; -13.41 becomes -13.4. The results show that a 255-character URL fits in
// WX_URL_CAP bytes and a 256-character one does not.
TEST(ForecastUrl, WholeUrlAndBound) {
    char url[WX_URL_CAP];
    int n = wx_forecast_url("https://api.example.test", 52.52, -13.41, url, sizeof url);
    const char *want =
        "https://api.example.test/v1/forecast?latitude=52.5&longitude=-13.4"
        "&current=temperature_2m,weather_code,is_day&timezone=auto";
    EXPECT_STREQ(url, want);
    EXPECT_EQ(n, (int)strlen(want));

    // The fixed part with both coordinates "0.1" is 96 characters: a base of
    // 159 fills 255 characters exactly, one more no longer fits.
    const std::string tail =
        "/v1/forecast?latitude=0.1&longitude=0.1&current=temperature_2m,weather_code,is_day&timezone=auto";
    // fits is 159 characters and too_long is 160.
    const std::string fits(255 - tail.size(), 'h'), too_long(256 - tail.size(), 'h');
    EXPECT_EQ(wx_forecast_url(fits.c_str(), 0.1, 0.1, url, sizeof url), 255);
    EXPECT_EQ(std::string(url), fits + tail);
    EXPECT_EQ(wx_forecast_url(too_long.c_str(), 0.1, 0.1, url, sizeof url), -1);
    EXPECT_STREQ(url, "");  // never a truncated URL
    // A null base or a non-finite coordinate also fails with -1.
    EXPECT_EQ(wx_forecast_url(nullptr, 1, 1, url, sizeof url), -1);
    EXPECT_EQ(wx_forecast_url("https://x", NAN, 1, url, sizeof url), -1);
}

}  // namespace
