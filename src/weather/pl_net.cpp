// HTTP GET of small JSON documents through libcurl's easy interface. The
// library is looked up by name the first time a fetch is needed, so the
// plug-in loads and runs (without live weather) where libcurl is missing.
// Only the weather worker fetches, one request at a time.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <strings.h>

#include "pl_weather_internal.h"

namespace {

// The few libcurl constants used, with their documented values.
constexpr int CURLOPT_WRITEDATA = 10001;
constexpr int CURLOPT_URL = 10002;
constexpr int CURLOPT_TIMEOUT = 13;
constexpr int CURLOPT_USERAGENT = 10018;
constexpr int CURLOPT_WRITEFUNCTION = 20011;
constexpr int CURLOPT_FOLLOWLOCATION = 52;
constexpr int CURLOPT_CONNECTTIMEOUT = 78;
constexpr int CURLOPT_NOSIGNAL = 99;
constexpr int CURLOPT_MAXREDIRS = 68;
constexpr int CURLOPT_PROTOCOLS = 181;
constexpr int CURLOPT_REDIR_PROTOCOLS = 182;
constexpr int CURLOPT_PROTOCOLS_STR = 10318;
constexpr int CURLOPT_REDIR_PROTOCOLS_STR = 10319;
constexpr long CURLPROTO_HTTP = 1;
constexpr long CURLPROTO_HTTPS = 2;
constexpr int CURLINFO_RESPONSE_CODE = 0x200002;

constexpr const char *USER_AGENT = "Pellowyn/2.0";
// Redirects are followed, but not without end: older libcurl releases have no
// limit by default, so a redirect loop would run until the time-out.
constexpr long MAX_REDIRECTS = 5;

typedef void *(*curl_init_fn)(void);
typedef int (*curl_setopt_fn)(void *, int, ...);
typedef int (*curl_perform_fn)(void *);
typedef int (*curl_getinfo_fn)(void *, int, ...);
typedef void (*curl_cleanup_fn)(void *);
typedef size_t (*curl_write_fn)(char *, size_t, size_t, void *);

namespace load_curl_t {
const char *const names[] = {"libcurl.so.4", "libcurl.so"};
}

// Lookup state: 0 not tried, 1 loaded, -1 failed for good.
int32_t g_loaded = 0;
curl_init_fn c_init = nullptr;
curl_setopt_fn c_setopt = nullptr;
curl_perform_fn c_perform = nullptr;
curl_getinfo_fn c_getinfo = nullptr;
curl_cleanup_fn c_cleanup = nullptr;

const char *const *g_names = load_curl_t::names;
int g_name_count = (int)(sizeof load_curl_t::names / sizeof load_curl_t::names[0]);

void load_curl(void) {
    void *lib = nullptr;
    for (int i = 0; i < g_name_count && !lib; i++)
        if (g_names[i]) lib = dlopen(g_names[i], RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        g_loaded = -1;
        return;
    }
    c_init = (curl_init_fn)dlsym(lib, "curl_easy_init");
    c_setopt = (curl_setopt_fn)dlsym(lib, "curl_easy_setopt");
    c_perform = (curl_perform_fn)dlsym(lib, "curl_easy_perform");
    c_getinfo = (curl_getinfo_fn)dlsym(lib, "curl_easy_getinfo");
    c_cleanup = (curl_cleanup_fn)dlsym(lib, "curl_easy_cleanup");
    // The handle stays open for the life of the process.
    g_loaded = (c_init && c_setopt && c_perform && c_getinfo && c_cleanup) ? 1 : -1;
}

// 1 when url asks for TLS: then no redirect may leave it.
bool is_https(const char *url) { return strncasecmp(url, "https://", 8) == 0; }

// Only HTTP and HTTPS are ever spoken, and a request that started over HTTPS
// follows redirects to HTTPS only: a redirect to ftp://, file:// or another
// scheme, or a downgrade to plain HTTP, fails the fetch. Newer libraries take
// the protocols by name, older ones (before 7.85) as a bit mask; a library
// that takes neither is not allowed to follow redirects at all.
void restrict_protocols(void *h, bool https) {
    if (c_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") != 0)
        c_setopt(h, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
    if (c_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https") == 0) return;
    if (c_setopt(h, CURLOPT_REDIR_PROTOCOLS, https ? CURLPROTO_HTTPS : CURLPROTO_HTTP | CURLPROTO_HTTPS) == 0) return;
    c_setopt(h, CURLOPT_FOLLOWLOCATION, (long)0);
}

}  // namespace

size_t sink_cb(char *data, size_t size, size_t nmemb, void *sink) {
    http_sink *s = (http_sink *)sink;
    if (nmemb != 0 && size > SIZE_MAX / nmemb) {
        s->overflow = 1;
        return 0;
    }
    size_t n = size * nmemb;
    // Room is needed for the body so far, these bytes and the final NUL.
    if (s->len < s->cap && n < (size_t)(s->cap - s->len)) {
        if (n) memcpy(s->buf + s->len, data, n);
        s->len += (uint32_t)n;
        return n;
    }
    s->overflow = 1;
    return 0;
}

int pl_http_get(const char *url, char *buf, int cap) {
    if (!url || !buf || cap < 16) return -1;
    buf[0] = 0;
    if (g_loaded == 0) load_curl();
    if (g_loaded != 1) return -1;

    void *h = c_init();
    if (!h) return -1;
    http_sink sink = {buf, (uint32_t)cap, 0, 0};
    c_setopt(h, CURLOPT_URL, url);
    c_setopt(h, CURLOPT_WRITEFUNCTION, (curl_write_fn)sink_cb);
    c_setopt(h, CURLOPT_WRITEDATA, (void *)&sink);
    c_setopt(h, CURLOPT_TIMEOUT, (long)8);
    c_setopt(h, CURLOPT_CONNECTTIMEOUT, (long)5);
    c_setopt(h, CURLOPT_NOSIGNAL, (long)1);
    c_setopt(h, CURLOPT_FOLLOWLOCATION, (long)1);
    c_setopt(h, CURLOPT_USERAGENT, USER_AGENT);
    c_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    restrict_protocols(h, is_https(url));

    int rc = c_perform(h);
    long status = 0;
    c_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    c_cleanup(h);

    // The sink always leaves room for the NUL: terminate whatever arrived, so
    // even a failed fetch leaves a string behind and never stray bytes.
    if (sink.len >= sink.cap) sink.len = sink.cap - 1;
    buf[sink.len] = 0;
    if (rc != 0 || status != 200 || sink.overflow) return -1;
    return (int)sink.len;
}

void pl_net_set_lib_names(const char *const *names, int count) {
    if (!names || count <= 0) {
        g_names = load_curl_t::names;
        g_name_count = (int)(sizeof load_curl_t::names / sizeof load_curl_t::names[0]);
    } else {
        g_names = names;
        g_name_count = count;
    }
}

void pl_net_reset_lookup(void) {
    g_loaded = 0;
    c_init = nullptr;
    c_setopt = nullptr;
    c_perform = nullptr;
    c_getinfo = nullptr;
    c_cleanup = nullptr;
}
