// libFuzzer target over the answer scrapers: whatever arrives from the
// network, the scrapers neither crash nor accept a number outside its range.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pl_weather_internal.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool upper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The worker never hands the scrapers more than its buffer holds.
    if (size > (size_t)WX_BUF_CAP - 1) size = (size_t)WX_BUF_CAP - 1;
    // An exact-size heap copy, so any read past the terminator is caught.
    char *text = (char *)malloc(size + 1);
    if (!text) return 0;
    memcpy(text, data, size);
    text[size] = 0;

    double lat = 1234.0, lon = 5678.0;
    char cc[3] = {'x', 'y', 'z'};
    if (pl_parse_geo(text, &lat, &lon, cc)) {
        check(std::isfinite(lat) && std::isfinite(lon));
        check(fabs(lat) <= 90.0 && fabs(lon) <= 180.0 && !(lat == 0.0 && lon == 0.0));
        check(cc[2] == 0);
        check((cc[0] == 0 && cc[1] == 0) || (upper(cc[0]) && upper(cc[1])));
        char url[WX_URL_CAP];
        check(wx_forecast_url("https://forecast.example.test", lat, lon, url, sizeof url) > 0);
    } else {
        check(lat == 1234.0 && lon == 5678.0 && cc[0] == 'x' && cc[1] == 'y' && cc[2] == 'z');
    }

    float temp = 999.0f;
    int code = 555, day = 7;
    if (pl_parse_weather(text, &temp, &code, &day)) {
        check(std::isfinite(temp) && temp >= -90.0f && temp <= 65.0f);
        check(day == 0 || day == 1);
    } else {
        check(temp == 999.0f && code == 555 && day == 7);
    }

    double v = 0.0;
    if (parse_num(text, &v)) check(std::isfinite(v));
    const char *p = find_key(text, "latitude");
    if (p) check(p >= text && p <= text + size);

    free(text);
    return 0;
}
