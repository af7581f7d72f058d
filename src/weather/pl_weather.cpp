// The weather and location service: one detached worker for the whole
// process finds the machine's approximate location from its IP address,
// fetches the current weather there, refreshes it every 20 minutes and the
// location every 6 hours, backs off after failures and idles when nobody has
// asked for a minute. The views copy a small record under a spin lock.
// Also here: the JSON scraper that reads the answers and the country tables.
#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pl_weather_internal.h"

// ---------------------------------------------------------------------------
// JSON scraping: a handful of keys read from plain text, no parser.

namespace {

// find_key refuses longer keys, so its pattern buffer of quote, key, quote and NUL never needs
// more than 40 bytes.
constexpr size_t KEY_MAX = 37;

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

const char *skip_ws(const char *p) {
    while (is_ws(*p)) p++;
    return p;
}

}  // namespace

// Scans for the quoted key followed, after optional whitespace, by a colon, and returns the first
// non-whitespace character of its value. The first such match anywhere wins, nested or not. A
// quoted string equal to the key but not followed by a colon, such as a value "a" when looking for
// a, is passed over and the search resumes after it. For {"a" : 5} and key a the result points at
// the 5.
const char *find_key(const char *json, const char *key) {
    if (!json || !key) return nullptr;
    size_t kl = strlen(key);
    if (kl > KEY_MAX) return nullptr;
    char pat[KEY_MAX + 3];
    pat[0] = '"';
    memcpy(pat + 1, key, kl);
    pat[kl + 1] = '"';
    pat[kl + 2] = 0;
    const char *p = json;
    while ((p = strstr(p, pat)) != nullptr) {
        p += kl + 2;
        const char *q = skip_ws(p);
        if (*q == ':') return skip_ws(q + 1);
    }
    return nullptr;
}

// Accepts an optional opening quote, so "12.5" parses like 12.5. Reading stops at the first
// character that cannot continue the number, and nothing after it is checked. At least one integer
// digit is required, so ".5" fails. Trace of -3.5e1: integer part 3, fraction adds 0.5, exponent
// multiplies by 10, sign gives -35. The value is written only on success.
int parse_num(const char *text, double *out) {
    if (!text || !out) return 0;
    const char *s = text;
    if (*s == '"') s++;
    int neg = 0;
    if (*s == '-' || *s == '+') {
        neg = *s == '-';
        s++;
    }
    if (!is_digit(*s)) return 0;
    double v = 0.0;
    while (is_digit(*s)) v = v * 10.0 + (double)(*s++ - '0');
    if (*s == '.') {
        s++;
        double w = 0.1;
        while (is_digit(*s)) {
            v += (double)(*s++ - '0') * w;
            w *= 0.1;
        }
    }
    if (*s == 'e' || *s == 'E') {
        s++;
        int eneg = 0;
        if (*s == '-' || *s == '+') {
            eneg = *s == '-';
            s++;
        }
        int e = 0;
        while (is_digit(*s) && e < 400) e = e * 10 + (*s++ - '0');
        v *= pow(10.0, (double)(eneg ? -e : e));
    }
    if (neg) v = -v;
    // Overlong digit strings and huge exponents give infinities, and a zero
    // times an infinite power gives NaN: such a number is no number at all.
    if (!std::isfinite(v)) return 0;
    *out = v;
    return 1;
}

// A "success" value beginning with f rejects the answer; a missing key does not. Both coordinates
// must parse, lie within ±90 and ±180, and not both be exactly zero. Outputs are written only
// after that, so on failure the caller's previous location is untouched. cc stays empty unless the
// value starts with a quote and two uppercase ASCII letters.
int pl_parse_geo(const char *json, double *lat, double *lon, char *cc) {
    if (!json || !lat || !lon) return 0;
    const char *s = find_key(json, "success");
    if (s && *s == 'f') return 0;
    const char *a = find_key(json, "latitude");
    const char *b = find_key(json, "longitude");
    double la = 0.0, lo = 0.0;
    if (!a || !b || !parse_num(a, &la) || !parse_num(b, &lo)) return 0;
    if (!std::isfinite(la) || !std::isfinite(lo)) return 0;
    if (fabs(la) > 90.0 || fabs(lo) > 180.0 || (la == 0.0 && lo == 0.0)) return 0;
    *lat = la;
    *lon = lo;
    if (cc) {
        cc[0] = cc[1] = cc[2] = 0;
        const char *c = find_key(json, "country_code");
        if (c && c[0] == '"' && is_upper(c[1]) && is_upper(c[2])) {
            cc[0] = c[1];
            cc[1] = c[2];
        }
    }
    return 1;
}

// Keys are searched from the opening brace of "current" onward, so same-named keys earlier in the
// document are skipped. A temperature in -90..65 is required. weather_code falls back to 0 and
// is_day to 1, with any value of 0.5 or more counting as day. Nothing is written on failure, and
// null output pointers are allowed.
int pl_parse_weather(const char *json, float *temp, int *code, int *is_day) {
    if (!json) return 0;
    const char *cur = find_key(json, "current");
    if (!cur || *cur != '{') return 0;
    const char *t = find_key(cur, "temperature_2m");
    double tv = 0.0;
    if (!t || !parse_num(t, &tv)) return 0;
    if (!std::isfinite(tv) || tv < -90.0 || tv > 65.0) return 0;
    int cd = 0;
    double kv = 0.0;
    const char *k = find_key(cur, "weather_code");
    // A code that does not fit an int is treated as missing.
    if (k && parse_num(k, &kv) && kv > -2147483649.0 && kv < 2147483648.0) cd = (int)kv;
    int day = 1;
    double dv = 0.0;
    const char *d = find_key(cur, "is_day");
    if (d && parse_num(d, &dv)) day = dv >= 0.5 ? 1 : 0;
    if (temp) *temp = (float)tv;
    if (code) *code = cd;
    if (is_day) *is_day = day;
    return 1;
}

// ---------------------------------------------------------------------------
// Country tables: default temperature unit and clock style by country.

namespace {

// Each entry is two letters plus a NUL, and only the letters are compared.
constexpr char FAHRENHEIT_CC[14][3] = {"AS", "BS", "BZ", "FM", "GU", "KY", "LR",
                                       "MH", "MP", "PR", "PW", "UM", "US", "VI"};
constexpr char CLOCK12_CC[16][3] = {"AS", "AU", "BD", "CA", "CO", "EG", "GU", "IN",
                                    "MY", "NZ", "PH", "PK", "PR", "SA", "US", "VI"};

// Linear scan, case-sensitive, so "us" matches nothing. A null code or one shorter than two
// characters gives 0.
template <size_t N>
int cc_in(const char *cc, const char (&tab)[N][3]) {
    if (!cc || !cc[0] || !cc[1]) return 0;
    for (size_t i = 0; i < N; i++)
        if (cc[0] == tab[i][0] && cc[1] == tab[i][1]) return 1;
    return 0;
}

}  // namespace

int pl_country_uses_fahrenheit(const char *cc) { return cc_in(cc, FAHRENHEIT_CC); }
int pl_country_uses_12h(const char *cc) { return cc_in(cc, CLOCK12_CC); }

// ---------------------------------------------------------------------------
// URLs.

int wx_format_coord(double v, char *out, size_t cap) {
    // Rounds to one decimal through n = floor(v*10 + 0.5). For example, 52.37 gives 524, printed
    // "52.4", and -13.46 gives -135, printed "-13.5". -0.04 gives 0, printed "0.0" with no sign.
    // The 1e8 limit keeps v*10 within int. Negating in unsigned avoids overflow at INT_MIN. The
    // result is the length, or -1 with out emptied when it does not fit.
    if (!out || cap == 0) return -1;
    out[0] = 0;
    if (!std::isfinite(v) || fabs(v) > 1.0e8) return -1;
    int n = (int)floor(v * 10.0 + 0.5);
    unsigned an = n < 0 ? 0u - (unsigned)n : (unsigned)n;
    int r = snprintf(out, cap, "%s%u.%u", n < 0 ? "-" : "", an / 10u, an % 10u);
    if (r < 0 || (size_t)r >= cap) {
        out[0] = 0;
        return -1;
    }
    return r;
}

// The base is followed directly by /v1/forecast. Coordinates are at most 12 characters within the
// 1e8 limit, so the 24-byte buffers hold them.
int wx_forecast_url(const char *base, double lat, double lon, char *out, size_t cap) {
    if (!out || cap == 0) return -1;
    out[0] = 0;
    if (!base) return -1;
    char a[24], b[24];
    if (wx_format_coord(lat, a, sizeof a) < 0 || wx_format_coord(lon, b, sizeof b) < 0) return -1;
    int r = snprintf(out, cap,
                     "%s/v1/forecast?latitude=%s&longitude=%s"
                     "&current=temperature_2m,weather_code,is_day&timezone=auto",
                     base, a, b);
    if (r < 0 || (size_t)r >= cap) {
        out[0] = 0;
        return -1;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Clock, sleep and lock.

int64_t wx_now_ms(void) {
    // A monotonic clock, so wall-clock changes do not move it. Only differences between its
    // readings are meaningful.
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + (int64_t)ts.tv_nsec / 1000000;
}

namespace {

// nanosleep writes the time still remaining back into ts, so an interrupted sleep resumes for the
// rest only.
void sleep_ms(int64_t ms) {
    struct timespec ts;
    ts.tv_sec = (time_t)(ms / 1000);
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace

// Spins on an atomic exchange, sleeping 1 ms per failed try. The acquire here pairs with the
// release in wx_unlock, so writes made under the lock are visible to the next holder. The lock is
// not reentrant: taking it twice on one thread never returns.
void wx_lock(wx_shared *sh) {
    while (sh->lock.exchange(1, std::memory_order_acquire) == 1) sleep_ms(1);
}

void wx_unlock(wx_shared *sh) { sh->lock.store(0, std::memory_order_release); }

// ---------------------------------------------------------------------------
// The worker.

void wx_worker_init(wx_worker *wk) {
    // need_loc set and next_ms at zero make the first pass look up the location at once, without
    // waiting.
    wk->lat = 0.0;
    wk->lon = 0.0;
    wk->cc[0] = wk->cc[1] = wk->cc[2] = 0;
    wk->need_loc = 1;
    wk->loc_ok_ms = 0;
    wk->next_ms = 0;
    wk->fails = 0;
    wk->geo_buf[0] = 0;
    wk->wx_buf[0] = 0;
}

namespace {

// Fetches url into buf; the answer counts only with a positive length that
// fits the buffer, and is always NUL-terminated for the scraper.
int wx_fetch(const wx_env *env, const char *url, char *buf) {
    buf[0] = 0;
    int n = env->fetch(env->ctx, url, buf, WX_BUF_CAP);
    if (n <= 0 || n >= WX_BUF_CAP) return 0;
    buf[n] = 0;
    return 1;
}

// A null base counts as a failed lookup, so the caller moves on to the next service. pl_parse_geo
// writes the worker's location only on success.
int wx_locate_at(const wx_env *env, wx_worker *wk, const char *base, const char *path) {
    if (!base) return 0;
    char url[WX_URL_CAP];
    int r = snprintf(url, sizeof url, "%s%s", base, path);
    if (r < 0 || r >= (int)sizeof url) return 0;
    if (!wx_fetch(env, url, wk->geo_buf)) return 0;
    return pl_parse_geo(wk->geo_buf, &wk->lat, &wk->lon, wk->cc);
}

// Failures 1 to 5 pick entries 0 to 4 of the backoff table; every later failure reuses entry 4.
// The counter stops at a million so it cannot overflow. The delay counts from the time after the
// failed fetch.
void wx_fail(const wx_env *env, wx_worker *wk) {
    if (wk->fails < 1000000) wk->fails++;
    int i = wk->fails < 5 ? wk->fails : 5;
    wk->next_ms = env->now(env->ctx) + backoff_ms_t::t[i - 1];
}

}  // namespace

// One step of the worker, returning how long to sleep. A 0 makes worker_main run again
// immediately; that pass then finds now < next_ms and returns WX_WAIT_SLEEP_MS. The idle check
// comes first, so an unwatched service does no fetching even when a fetch is due.
int64_t wx_worker_pass(wx_shared *sh, wx_worker *wk, const wx_env *env) {
    int64_t now = env->now(env->ctx);
    wx_lock(sh);
    int64_t ask = sh->last_ask_ms;
    wx_unlock(sh);
    // Signed differences: a request recorded just after now was read is
    // simply "recent", never a wrapped-around huge age.
    if (now - ask >= WX_IDLE_AFTER_MS) return WX_IDLE_SLEEP_MS;
    // While backing off, the worker wakes every WX_WAIT_SLEEP_MS and rechecks idleness.
    if (now < wk->next_ms) return WX_WAIT_SLEEP_MS;

    if (wk->need_loc || now - wk->loc_ok_ms > WX_RELOCATE_MS) {
        if (!wx_locate_at(env, wk, env->geo1, "/") &&
            !wx_locate_at(env, wk, env->geo2, "/v1/ip/geo.json")) {
            wk->need_loc = 1;
            wx_fail(env, wk);
            return 0;
        }
        // Taken after the lookup, so the relocation interval counts from the successful answer.
        wk->loc_ok_ms = env->now(env->ctx);
    }

    char url[WX_URL_CAP];
    float temp = 0.0f;
    int code = 0, day = 1;
    if (wx_forecast_url(env->forecast, wk->lat, wk->lon, url, sizeof url) < 0 ||
        !wx_fetch(env, url, wk->wx_buf) || !pl_parse_weather(wk->wx_buf, &temp, &code, &day)) {
        // Getting here means a location is known, so a weather failure backs off without forcing a
        // new lookup.
        wk->need_loc = 0;
        wx_fail(env, wk);
        return 0;
    }

    // The record is built before locking, so the critical section is only a copy.
    pl_weather rec;
    rec.valid = 1;
    rec.temp = temp;
    rec.code = code;
    rec.is_day = day;
    rec.cc[0] = wk->cc[0];
    rec.cc[1] = wk->cc[1];
    rec.cc[2] = 0;
    int64_t t = env->now(env->ctx);
    wx_lock(sh);
    sh->wx = rec;
    sh->last_ok_ms = t;
    wx_unlock(sh);
    wk->next_ms = env->now(env->ctx) + WX_REFRESH_MS;
    wk->fails = 0;
    wk->need_loc = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// Start and get on a given state.

void wx_start(wx_shared *sh, int64_t now, int (*spawn)(void)) {
    // The started flag is claimed under the lock, so only one caller spawns. The spawn itself runs
    // outside the lock. A null spawn or a failed one clears the flag again, letting a later start
    // retry.
    int create = 0;
    wx_lock(sh);
    sh->last_ask_ms = now;
    if (!sh->started) {
        sh->started = 1;
        create = 1;
    }
    wx_unlock(sh);
    if (create && (!spawn || spawn() != 0)) {
        wx_lock(sh);
        sh->started = 0;
        wx_unlock(sh);
    }
}

// Every read refreshes last_ask_ms, which keeps the worker from idling. The copy keeps its old
// values but is marked invalid if no fetch ever succeeded or the last one is older than
// WX_STALE_MS. A null out returns 0 without touching the ask time.
int wx_get(wx_shared *sh, int64_t now, pl_weather *out) {
    if (!out) return 0;
    wx_lock(sh);
    sh->last_ask_ms = now;
    *out = sh->wx;
    int64_t ok = sh->last_ok_ms;
    wx_unlock(sh);
    if (ok == 0 || now - ok > WX_STALE_MS) out->valid = 0;
    return out->valid;
}

// ---------------------------------------------------------------------------
// The process-wide service.

namespace {

// Bases must fit in 160 bytes including the NUL.
constexpr size_t BASE_CAP = 160;
constexpr const char *DEFAULT_GEO1 = "https://ipwho.is";
constexpr const char *DEFAULT_GEO2 = "https://get.geojs.io";
constexpr const char *DEFAULT_FORECAST = "https://api.open-meteo.com";

// G is shared with the views under its lock; g_worker is used only by the worker thread.
wx_shared G;
wx_worker g_worker;
// The buffers start out holding the defaults, so the worker runs without pl_weather_set_bases.
char g_geo1[BASE_CAP] = "https://ipwho.is";
char g_geo2[BASE_CAP] = "https://get.geojs.io";
char g_forecast[BASE_CAP] = "https://api.open-meteo.com";

int64_t real_now(void *) { return wx_now_ms(); }
int real_fetch(void *, const char *url, char *buf, int cap) { return pl_http_get(url, buf, cap); }

// env points at the global base buffers rather than copies, so passes read their current contents.
// The loop never ends.
void *worker_main(void *) {
    wx_worker_init(&g_worker);
    wx_env env = {real_now, real_fetch, nullptr, g_geo1, g_geo2, g_forecast};
    for (;;) {
        int64_t s = wx_worker_pass(&G, &g_worker, &env);
        if (s > 0) sleep_ms(s);
    }
    return nullptr;
}

// Detached, so nobody joins the thread. A failure of attribute setup or thread creation returns
// -1, which makes wx_start clear started.
int spawn_worker(void) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return -1;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t th;
    int rc = pthread_create(&th, &attr, worker_main, nullptr);
    pthread_attr_destroy(&attr);
    return rc == 0 ? 0 : -1;
}

void set_base(char *dst, const char *src) { memcpy(dst, src, strlen(src) + 1); }

}  // namespace

// A null argument selects its default. All three lengths are checked before any copy, so one
// over-long base leaves all three unchanged and returns 0.
int pl_weather_set_bases(const char *geo1, const char *geo2, const char *forecast) {
    const char *a = geo1 ? geo1 : DEFAULT_GEO1;
    const char *b = geo2 ? geo2 : DEFAULT_GEO2;
    const char *c = forecast ? forecast : DEFAULT_FORECAST;
    if (strlen(a) >= BASE_CAP || strlen(b) >= BASE_CAP || strlen(c) >= BASE_CAP) return 0;
    set_base(g_geo1, a);
    set_base(g_geo2, b);
    set_base(g_forecast, c);
    return 1;
}

void pl_weather_start(void) { wx_start(&G, wx_now_ms(), spawn_worker); }

void pl_weather_stop(void) {
    // Only balances a start: the worker lives on and idles by itself once
    // nobody has asked for weather for a minute.
}

int pl_weather_get(pl_weather *out) { return wx_get(&G, wx_now_ms(), out); }
