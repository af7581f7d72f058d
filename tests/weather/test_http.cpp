// The HTTP fetch against a small server on the loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "http_server.h"
#include "pl_weather_internal.h"

namespace {

// Each test uses the default library names with a fresh lookup and its own loopback server. Null
// names restore the default list.
struct HttpGet : ::testing::Test {
    test_server srv;
    void SetUp() override {
        pl_net_set_lib_names(nullptr, 0);
        pl_net_reset_lookup();
        ASSERT_TRUE(server_start(&srv));
    }
    void TearDown() override {
        server_stop(&srv);
        pl_net_set_lib_names(nullptr, 0);
        pl_net_reset_lookup();
    }
    std::string url(const std::string &path) const { return server_base(&srv) + path; }
};

// A body fits only when it is at most cap - 1 bytes. For example, 15 bytes in 16 return 15 and 16
// bytes in 16 fail, and the same holds at WX_BUF_CAP.
TEST_F(HttpGet, BodyMustLeaveRoomForTheTerminator) {
    struct {
        int cap;
        size_t body_len;
        int result;
    } cases[] = {
        {16, 15, 15}, {16, 16, -1}, {64, 63, 63}, {64, 64, -1}, {64, 200, -1},
        {WX_BUF_CAP, WX_BUF_CAP - 1, WX_BUF_CAP - 1}, {WX_BUF_CAP, WX_BUF_CAP, -1},
    };
    int i = 0;
    for (const auto &c : cases) {
        // Each case gets its own path and fill letter, so a body from another route would not
        // compare equal.
        std::string body(c.body_len, 'a' + (char)(i % 26));
        std::string path = "/body" + std::to_string(i++);
        server_route(&srv, path, 200, body);
        // The fetch is told only cap. The eight extra '#' bytes past cap reveal any write beyond
        // it.
        std::vector<char> buf((size_t)c.cap + 8, '#');
        int n = pl_http_get(url(path).c_str(), buf.data(), c.cap);
        EXPECT_EQ(n, c.result) << c.cap << " " << c.body_len;
        if (c.result >= 0) {
            EXPECT_EQ(std::string(buf.data(), (size_t)n), body);
            EXPECT_EQ(buf[(size_t)n], 0);
        }
        // Nothing is ever written past the capacity.
        for (size_t k = (size_t)c.cap; k < buf.size(); k++) ASSERT_EQ(buf[k], '#');
    }
}

// Redirects are followed: a 302 to /ok succeeds, while a 301 to a 404 fails. An empty 200 returns
// 0 with an empty string, and an unrouted path gets the server's default 404.
TEST_F(HttpGet, StatusRedirectAndUserAgent) {
    server_route(&srv, "/ok", 200, "{\"a\":1}");
    server_route(&srv, "/gone", 404, "{\"a\":2}");
    server_route(&srv, "/moved", 302, "", "/ok");
    server_route(&srv, "/moved-to-gone", 301, "", "/gone");
    server_route(&srv, "/empty", 200, "");
    struct {
        const char *path;
        int result;
        const char *body;
    } cases[] = {
        {"/ok", 7, "{\"a\":1}"}, {"/gone", -1, nullptr},       {"/nothing-here", -1, nullptr},
        {"/moved", 7, "{\"a\":1}"}, {"/moved-to-gone", -1, nullptr}, {"/empty", 0, ""},
    };
    for (const auto &c : cases) {
        char buf[256];
        memset(buf, '#', sizeof buf);
        int n = pl_http_get(url(c.path).c_str(), buf, sizeof buf);
        EXPECT_EQ(n, c.result) << c.path;
        if (c.body) {
            EXPECT_STREQ(buf, c.body) << c.path;
        }
    }
    // Every recorded request, each redirect hop included, is a GET that carries the fixed
    // User-Agent header.
    std::vector<std::string> reqs = server_requests(&srv);
    ASSERT_FALSE(reqs.empty());
    for (const std::string &r : reqs) {
        EXPECT_EQ(r.rfind("GET ", 0), 0u) << r;
        EXPECT_NE(r.find("\r\nUser-Agent: Pellowyn/2.0\r\n"), std::string::npos) << r;
    }
}

// Hops 1 to 5 then /ok make one request plus five redirects, which is six requests and returns the
// 2-byte body. The self-redirecting /loop must be cut off by the hop limit, not by a time-out.
TEST_F(HttpGet, RedirectLoopEndsAfterAFewHops) {
    server_route(&srv, "/loop", 302, "", "/loop");
    server_route(&srv, "/hop1", 302, "", "/hop2");
    server_route(&srv, "/hop2", 302, "", "/hop3");
    server_route(&srv, "/hop3", 302, "", "/hop4");
    server_route(&srv, "/hop4", 302, "", "/hop5");
    server_route(&srv, "/hop5", 302, "", "/ok");
    server_route(&srv, "/ok", 200, "{}");
    char buf[64];
    // Five redirects are still followed.
    EXPECT_EQ(pl_http_get(url("/hop1").c_str(), buf, sizeof buf), 2);
    EXPECT_EQ(server_requests(&srv).size(), 6u);
    auto t0 = std::chrono::steady_clock::now();
    // The 2 s bound shows the loop fails on the hop count rather than by waiting out a time-out.
    EXPECT_EQ(pl_http_get(url("/loop").c_str(), buf, sizeof buf), -1);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_LT(ms.count(), 2000);
    // The first request and five redirects, then the fetch gives up.
    EXPECT_EQ(server_requests(&srv).size(), 12u);
}

// A null URL, a null buffer, a capacity of 15 and a negative capacity are all refused before any
// request is made, even though a capacity of 16 is accepted elsewhere.
TEST_F(HttpGet, ArgumentChecks) {
    char buf[64];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(pl_http_get(nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(pl_http_get(url("/ok").c_str(), nullptr, 64), -1);
    EXPECT_EQ(pl_http_get(url("/ok").c_str(), buf, 15), -1);
    EXPECT_EQ(pl_http_get(url("/ok").c_str(), buf, -1), -1);
    EXPECT_EQ(buf[0], '#');  // refused at once, buffer untouched
    EXPECT_TRUE(server_requests(&srv).empty());
    // A failed fetch still leaves a terminated string within the capacity.
    server_route(&srv, "/long", 200, std::string(100, 'z'));
    // /missing fails on the 404 and /long on 100 bytes overflowing 16. Both must leave a NUL
    // within the first 16 bytes.
    for (const char *path : {"/missing", "/long"}) {
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(pl_http_get(url(path).c_str(), buf, 16), -1) << path;
        EXPECT_NE(memchr(buf, 0, 16), nullptr) << path;
    }
}

// A refused connection must fail at once instead of waiting out a time-out.
TEST_F(HttpGet, ClosedPortFailsAtOnce) {
    int port = closed_port();
    ASSERT_NE(port, 0);
    char buf[64];
    auto t0 = std::chrono::steady_clock::now();
    std::string u = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(pl_http_get(u.c_str(), buf, sizeof buf), -1);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_LT(ms.count(), 2000);
}

// Covers two lookup failures: no listed name opens, or the one that opens lacks the functions.
// Either failure is cached, so restoring the default names still gives -1 three times, and no
// request reaches the server until the reset.
TEST_F(HttpGet, MissingLibraryFailsForGood) {
    server_route(&srv, "/ok", 200, "{}");
    char buf[64];
    const char *const absent[] = {"libpellowyn-absent-curl.so.9", "libpellowyn-absent-curl.so"};
    const char *const no_curl[] = {"libm.so.6"};  // opens, but has no curl functions
    struct {
        const char *const *names;
        int count;
    } cases[] = {{absent, 2}, {no_curl, 1}};
    for (const auto &c : cases) {
        pl_net_set_lib_names(c.names, c.count);
        pl_net_reset_lookup();
        EXPECT_EQ(pl_http_get(url("/ok").c_str(), buf, sizeof buf), -1) << c.names[0];
        // The real library is available again, but the failed lookup is not retried.
        pl_net_set_lib_names(nullptr, 0);
        for (int k = 0; k < 3; k++) EXPECT_EQ(pl_http_get(url("/ok").c_str(), buf, sizeof buf), -1);
    }
    EXPECT_TRUE(server_requests(&srv).empty());
    pl_net_reset_lookup();
    // 2 is the length of the {} body.
    EXPECT_EQ(pl_http_get(url("/ok").c_str(), buf, sizeof buf), 2);
}

// sink_cb returns the bytes it took, size times count, and refuses any chunk that would leave no
// room for the NUL. At len 7 of 8, one more byte is refused: overflow is set and len is kept. A
// short return is what makes perform fail with the write error.
TEST(SinkCallback, AppendsWhileRoomIsLeft) {
    char buf[8];
    memset(buf, '#', sizeof buf);
    http_sink s = {buf, 8, 0, 0};
    EXPECT_EQ(sink_cb((char *)"abc", 1, 3, &s), 3u);
    EXPECT_EQ(sink_cb((char *)"", 1, 0, &s), 0u);
    EXPECT_EQ(s.overflow, 0u);
    // Size 2 times count 2 is 4 bytes, which brings len from 3 to 7.
    EXPECT_EQ(sink_cb((char *)"defg", 2, 2, &s), 4u);
    EXPECT_EQ(s.len, 7u);
    EXPECT_EQ(sink_cb((char *)"h", 1, 1, &s), 0u);  // would leave no room for the NUL
    EXPECT_EQ(s.overflow, 1u);
    EXPECT_EQ(s.len, 7u);
    EXPECT_EQ(memcmp(buf, "abcdefg#", 8), 0);
    // A size product that wraps around is an overflow, not a small copy.
    http_sink w = {buf, 8, 0, 0};
    // 2^63 times 2 wraps to 0 in 64 bits, yet sink_cb counts it as an overflow, copies nothing and
    // returns 0.
    EXPECT_EQ(sink_cb((char *)"x", (size_t)1 << 63, 2, &w), 0u);
    EXPECT_EQ(w.overflow, 1u);
    EXPECT_EQ(w.len, 0u);
}

}  // namespace
