// Inside the weather service: the HTTP fetch, the JSON scraper, the shared
// state and one pass of the worker, exposed so that tests and the fuzzer can
// drive them without threads, network or a real clock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pl_weather.h"

// ---- HTTP fetch (pl_net.cpp) ----

// Write target of one request: the caller's buffer, its capacity, the bytes
// stored so far and a flag set when the body did not fit.
struct http_sink {
    char *buf;
    uint32_t cap;
    uint32_t len;
    uint32_t overflow;
};

// Body callback handed to libcurl: appends while the body still leaves room
// for the terminating NUL, otherwise flags the overflow and returns 0 (abort).
size_t sink_cb(char *data, size_t size, size_t nmemb, void *sink);

// GETs url into buf (capacity cap bytes). Returns the body length with buf
// NUL-terminated after it, or -1 on any failure (no library, transport error,
// status other than 200 after redirects, body longer than cap - 1 bytes).
int pl_http_get(const char *url, char *buf, int cap);

// Test hooks: the library names tried by the lookup (null restores the
// defaults; the array must outlive its use) and a reset of the lookup state
// so that the next fetch looks the library up again.
void pl_net_set_lib_names(const char *const *names, int count);
void pl_net_reset_lookup(void);

// ---- JSON scraping and formatting (pl_weather.cpp) ----

// Start of the value of the first quoted key followed by ":", or null.
// Keys longer than 37 characters are refused.
const char *find_key(const char *json, const char *key);

// Reads a JSON number (optionally after one double quote). Returns 1 and
// stores a finite value, or 0 and leaves out untouched.
int parse_num(const char *text, double *out);

// Scrapes an IP-geolocation answer; cc (3 bytes) may be null.
int pl_parse_geo(const char *json, double *lat, double *lon, char *cc);

// Scrapes a forecast answer; each output may be null.
int pl_parse_weather(const char *json, float *temp, int *code, int *is_day);

// One coordinate with one decimal ("52.4", "-0.1", "0.0"). Returns the
// length, or -1 when v is not finite, too large, or the text does not fit.
int wx_format_coord(double v, char *out, size_t cap);

// The whole forecast URL for a service base ("https://host"). Returns the
// length, or -1 when it does not fit in cap bytes (no truncated URL).
int wx_forecast_url(const char *base, double lat, double lon, char *out, size_t cap);

// ---- the service ----

constexpr int64_t WX_IDLE_AFTER_MS = 60000;         // no request for a minute: idle
constexpr int64_t WX_IDLE_SLEEP_MS = 2000;          // sleep while idle
constexpr int64_t WX_WAIT_SLEEP_MS = 500;           // sleep while waiting for the next attempt
constexpr int64_t WX_REFRESH_MS = 1200000;          // weather refresh after a success
constexpr int64_t WX_RELOCATE_MS = 21600000;        // location refresh
constexpr int64_t WX_STALE_MS = 10800000;           // a record older than this is invalid
namespace backoff_ms_t {
constexpr int64_t t[5] = {30000, 60000, 120000, 300000, 600000};  // waits after failures 1 .. 5
}
constexpr int WX_BUF_CAP = 8192;
constexpr int WX_URL_CAP = 256;

// State shared by the views and the worker, guarded by the spin lock.
struct wx_shared {
    std::atomic<int32_t> lock;
    int32_t started;
    int64_t last_ask_ms;
    pl_weather wx;
    int64_t last_ok_ms;
};

// The worker's own state and its reply buffers.
struct wx_worker {
    double lat;
    double lon;
    char cc[3];
    int32_t need_loc;
    int64_t loc_ok_ms;
    int64_t next_ms;
    int32_t fails;
    char geo_buf[WX_BUF_CAP];
    char wx_buf[WX_BUF_CAP];
};

// What a worker pass takes from outside: the clock, the fetch and the three
// service bases ("https://host", no trailing slash).
struct wx_env {
    int64_t (*now)(void *ctx);
    int (*fetch)(void *ctx, const char *url, char *buf, int cap);
    void *ctx;
    const char *geo1;
    const char *geo2;
    const char *forecast;
};

void wx_lock(wx_shared *sh);
void wx_unlock(wx_shared *sh);

// Monotonic milliseconds.
int64_t wx_now_ms(void);

// Resets a worker to its state at thread start.
void wx_worker_init(wx_worker *wk);

// One pass of the worker loop: waits (returns the sleep in ms: 2000 idle,
// 500 before the next attempt) or makes one attempt and returns 0.
int64_t wx_worker_pass(wx_shared *sh, wx_worker *wk, const wx_env *env);

// pl_weather_start on a given state and clock; spawn creates the worker and
// returns 0 on success.
void wx_start(wx_shared *sh, int64_t now, int (*spawn)(void));

// pl_weather_get on a given state and clock.
int wx_get(wx_shared *sh, int64_t now, pl_weather *out);

// Test hook: the three service bases the real worker uses; null restores
// the default. Returns 0 when a base is too long (nothing changed).
// Call before pl_weather_start.
int pl_weather_set_bases(const char *geo1, const char *geo2, const char *forecast);
