// Redirects that leave HTTP(S) are refused: the fetch fails, the other
// listener is never reached, and the worker keeps the last good weather.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "http_server.h"
#include "pl_weather_internal.h"

namespace {

// A bare TCP listener on the loopback address that only counts who knocks.
struct listener {
    // fd stays -1 and port stays 0 if any socket step fails; the fixture's check that the port is
    // above zero catches that.
    int fd = -1;
    int port = 0;
    // Binding to port zero from the zeroed address lets the kernel choose a free port, which
    // getsockname then reads back.
    listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd < 0 || bind(fd, (sockaddr *)&a, sizeof a) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, (sockaddr *)&a, &n) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~listener() {
        if (fd >= 0) close(fd);
    }
    // A pending connection makes the listening socket readable, so this waits up to 50 ms for one.
    // Connections are never accepted, so one knock keeps every later check true as well.
    bool knocked() const {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 50) > 0;
    }
};

struct RedirectSchemes : ::testing::Test {
    test_server srv;
    listener other;
    void SetUp() override {
        pl_net_set_lib_names(nullptr, 0);
        pl_net_reset_lookup();
        ASSERT_TRUE(server_start(&srv));
        ASSERT_GT(other.port, 0);
    }
    void TearDown() override { server_stop(&srv); }
    // Builds a URL with the given scheme aimed at the bare listener, so a client that followed it
    // would show up as a knock.
    std::string at(const char *scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(other.port) + "/weather.json";
    }
};

// The relative Location "/ok" is followed and returns the two-byte body. Every non-HTTP target
// fails with -1 and clears the buffer, as the '#' fill shows.
TEST_F(RedirectSchemes, OnlyHttpAndHttpsAreFollowed) {
    server_route(&srv, "/ok", 200, "{}");
    server_route(&srv, "/to-http", 302, "", "/ok");
    server_route(&srv, "/to-ftp", 302, "", at("ftp"));
    server_route(&srv, "/to-ftps", 302, "", at("ftps"));
    server_route(&srv, "/to-file", 302, "", "file:///etc/hostname");
    server_route(&srv, "/to-gopher", 301, "", at("gopher"));
    server_route(&srv, "/to-dict", 307, "", at("dict"));
    char buf[256];
    EXPECT_EQ(pl_http_get((server_base(&srv) + "/to-http").c_str(), buf, sizeof buf), 2);
    for (const char *path : {"/to-ftp", "/to-ftps", "/to-file", "/to-gopher", "/to-dict"}) {
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(pl_http_get((server_base(&srv) + path).c_str(), buf, sizeof buf), -1) << path;
        EXPECT_STREQ(buf, "") << path;
        EXPECT_FALSE(other.knocked()) << path << " reached the other listener";
    }
}

// A URL with a non-HTTP scheme is refused outright, without any connection to the listener.
TEST_F(RedirectSchemes, OnlyHttpAndHttpsAreAskedFor) {
    char buf[64];
    for (const char *scheme : {"ftp", "ftps", "gopher", "dict", "telnet"}) {
        EXPECT_EQ(pl_http_get(at(scheme).c_str(), buf, sizeof buf), -1) << scheme;
        EXPECT_FALSE(other.knocked()) << scheme;
    }
}

// Adapters that match the wx_env callbacks. fixed_now reads the clock value that the test advances
// by hand.
int64_t fixed_now(void *ctx) { return *(int64_t *)ctx; }
int real_fetch(void *, const char *url, char *buf, int cap) { return pl_http_get(url, buf, cap); }

TEST_F(RedirectSchemes, RefusedRedirectKeepsTheLastGoodWeather) {
    server_route(&srv, "/v1/ip/geo.json", 200, "{\"latitude\":10.0,\"longitude\":20.0,\"country_code\":\"DE\"}");
    server_route(&srv, "/", 200, "{\"latitude\":10.0,\"longitude\":20.0,\"country_code\":\"DE\"}");
    server_route(&srv, "/v1/forecast", 200,
                 "{\"current\":{\"temperature_2m\":12.5,\"weather_code\":3,\"is_day\":1}}");
    static wx_shared sh;  // zero at start, like the service's own
    static wx_worker wk;
    wx_worker_init(&wk);
    int64_t now = 1000000;
    std::string base = server_base(&srv);
    wx_env env{fixed_now, real_fetch, &now, base.c_str(), base.c_str(), base.c_str()};
    // The spawn callback returns 0 without creating a thread, so the worker counts as started
    // while the test runs each pass itself.
    wx_start(&sh, now, [] { return 0; });
    EXPECT_EQ(wx_worker_pass(&sh, &wk, &env), 0);
    pl_weather w{};
    ASSERT_EQ(wx_get(&sh, now, &w), 1);
    EXPECT_EQ(w.temp, 12.5f);

    // The forecast service now answers with a redirect to FTP.
    server_route(&srv, "/v1/forecast", 302, "", at("ftp"));
    // One millisecond past the refresh interval puts the clock beyond the next planned attempt.
    now += WX_REFRESH_MS + 1;
    wx_get(&sh, now, &w);  // somebody still asks
    EXPECT_EQ(wx_worker_pass(&sh, &wk, &env), 0);
    EXPECT_FALSE(other.knocked());
    ASSERT_EQ(wx_get(&sh, now, &w), 1);
    EXPECT_EQ(w.temp, 12.5f);
    EXPECT_EQ(w.code, 3);
    EXPECT_EQ(wk.fails, 1);
}

}  // namespace
