// One pass of the worker at a time, on a fake clock with fake answers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pl_weather_internal.h"

namespace {

constexpr int64_t T0 = 1000000000;  // an arbitrary start of the fake clock

const char *const GEO1 = "{\"success\":true,\"latitude\":52.52,\"longitude\":13.41,\"country_code\":\"DE\"}";
const char *const GEO2 = "{\"latitude\":\"40.71\",\"longitude\":\"-74.01\",\"country_code\":\"US\"}";
const char *const WX = "{\"current_units\":{\"temperature_2m\":\"C\"},"
                       "\"current\":{\"temperature_2m\":4.5,\"weather_code\":61,\"is_day\":0}}";
const char *const URL_DE =
    "F/v1/forecast?latitude=52.5&longitude=13.4&current=temperature_2m,weather_code,is_day&timezone=auto";
const char *const URL_US =
    "F/v1/forecast?latitude=40.7&longitude=-74.0&current=temperature_2m,weather_code,is_day&timezone=auto";

// An answer: -1 for a failed fetch, otherwise the body.
struct fake_answer {
    int fail;
    std::string body;
};

struct fake_net {
    int64_t now = T0;
    int64_t fetch_ms = 0;  // time each fetch takes
    fake_answer geo1{0, GEO1};
    fake_answer geo2{0, GEO2};
    fake_answer wx{0, WX};
    std::vector<std::string> calls;
};

int64_t fake_now(void *ctx) { return ((fake_net *)ctx)->now; }

int fake_fetch(void *ctx, const char *url, char *buf, int cap) {
    fake_net *n = (fake_net *)ctx;
    n->calls.push_back(url);
    n->now += n->fetch_ms;
    const fake_answer *a = nullptr;
    std::string u = url;
    if (u == "G1/") a = &n->geo1;
    else if (u == "G2/v1/ip/geo.json") a = &n->geo2;
    else if (u.rfind("F/v1/forecast?", 0) == 0) a = &n->wx;
    buf[0] = 0;
    if (!a || a->fail || (int)a->body.size() >= cap) return -1;
    memcpy(buf, a->body.c_str(), a->body.size() + 1);
    return (int)a->body.size();
}

struct Worker : ::testing::Test {
    wx_shared sh{};
    std::unique_ptr<wx_worker> wk{new wx_worker};
    fake_net net;
    wx_env env{fake_now, fake_fetch, &net, "G1", "G2", "F"};

    void SetUp() override {
        wx_worker_init(wk.get());
        sh.last_ask_ms = T0;
    }
    // A view asks for weather now.
    pl_weather ask() {
        pl_weather w;
        wx_get(&sh, net.now, &w);
        return w;
    }
    // Runs one pass and returns the URLs it fetched.
    std::vector<std::string> pass(int64_t *sleep = nullptr) {
        net.calls.clear();
        int64_t s = wx_worker_pass(&sh, wk.get(), &env);
        if (sleep) *sleep = s;
        return net.calls;
    }
    // Moves the clock to the next attempt, asking on the way so the worker
    // never idles, and runs that attempt.
    std::vector<std::string> next_attempt() {
        net.now = wk->next_ms;
        ask();
        return pass();
    }
    using urls = std::vector<std::string>;
};

TEST_F(Worker, FirstPassLocatesThenPublishes) {
    int64_t sleep = -1;
    EXPECT_EQ(pass(&sleep), (urls{"G1/", URL_DE}));
    EXPECT_EQ(sleep, 0);
    pl_weather w = ask();
    EXPECT_EQ(w.valid, 1);
    EXPECT_EQ(w.temp, 4.5f);
    EXPECT_EQ(w.code, 61);
    EXPECT_EQ(w.is_day, 0);
    EXPECT_STREQ(w.cc, "DE");
    EXPECT_EQ(sh.last_ok_ms, T0);
    EXPECT_EQ(wk->next_ms, T0 + 1200000);
    // Until then it only waits, half a second at a time.
    net.now = T0 + 1199999;
    ask();
    EXPECT_EQ(pass(&sleep), urls{});
    EXPECT_EQ(sleep, 500);
    EXPECT_EQ(next_attempt(), urls{URL_DE});
}

TEST_F(Worker, BackoffSeriesAndRecovery) {
    net.geo1.fail = net.geo2.fail = 1;
    const int64_t series[] = {30000, 60000, 120000, 300000, 600000, 600000, 600000};
    net.fetch_ms = 700;  // the interval counts from the end of the attempt
    for (int64_t gap : series) {
        next_attempt();
        EXPECT_EQ(wk->next_ms, net.now + gap);
    }
    EXPECT_EQ(wk->fails, 7);
    EXPECT_EQ(ask().valid, 0);

    net.geo1.fail = net.geo2.fail = 0;
    EXPECT_EQ(next_attempt(), (urls{"G1/", URL_DE}));
    EXPECT_EQ(wk->next_ms, net.now + 1200000);
    EXPECT_EQ(wk->fails, 0);
    EXPECT_EQ(ask().valid, 1);

    // The next failure starts the series again; the record stays.
    net.wx.fail = 1;
    EXPECT_EQ(next_attempt(), urls{URL_DE});
    EXPECT_EQ(wk->next_ms, net.now + 30000);
    pl_weather w = ask();
    EXPECT_EQ(w.valid, 1);
    EXPECT_EQ(w.temp, 4.5f);
}

TEST_F(Worker, ForecastFailureRetriesForecastOnly) {
    net.wx.body = "{\"current\":{\"temperature_2m\":99}}";
    EXPECT_EQ(pass(), (urls{"G1/", URL_DE}));
    EXPECT_EQ(wk->need_loc, 0);
    EXPECT_EQ(next_attempt(), urls{URL_DE});
    EXPECT_EQ(next_attempt(), urls{URL_DE});
    EXPECT_EQ(wk->fails, 3);
    net.wx.body = WX;
    EXPECT_EQ(next_attempt(), urls{URL_DE});
    EXPECT_EQ(ask().valid, 1);
}

TEST_F(Worker, LocationFailureRetriesBoth) {
    net.geo1.fail = 1;
    net.geo2.body = "{\"latitude\":0,\"longitude\":0}";
    EXPECT_EQ(pass(), (urls{"G1/", "G2/v1/ip/geo.json"}));
    EXPECT_EQ(wk->need_loc, 1);
    EXPECT_EQ(next_attempt(), (urls{"G1/", "G2/v1/ip/geo.json"}));
    net.geo1.fail = 0;
    EXPECT_EQ(next_attempt(), (urls{"G1/", URL_DE}));
    EXPECT_EQ(ask().valid, 1);
}

TEST_F(Worker, FallsBackToSecondLocationService) {
    const fake_answer first[] = {
        {1, ""},                                                 // fetch failed
        {0, ""},                                                 // empty body
        {0, "{\"success\":false,\"message\":\"reserved range\"}"}, // refused
        {0, "{\"success\":true,\"latitude\":95,\"longitude\":1}"},
        {0, "{\"latitude\":1e400,\"longitude\":1}"},
    };
    for (const fake_answer &a : first) {
        wx_worker_init(wk.get());
        net.geo1 = a;
        ask();
        EXPECT_EQ(pass(), (urls{"G1/", "G2/v1/ip/geo.json", URL_US})) << a.body;
        pl_weather w = ask();
        EXPECT_EQ(w.valid, 1) << a.body;
        EXPECT_STREQ(w.cc, "US") << a.body;
    }
}

TEST_F(Worker, RelocatesAfterSixHours) {
    struct {
        int64_t after;
        urls want;
    } cases[] = {
        {21600000, urls{URL_DE}},
        {21600001, urls{"G1/", URL_US}},
    };
    for (const auto &c : cases) {
        wx_worker_init(wk.get());
        net.now = T0;
        net.geo1.body = GEO1;
        ask();
        ASSERT_EQ(pass(), (urls{"G1/", URL_DE}));
        // The machine moved in the meantime.
        net.geo1.body = "{\"latitude\":40.71,\"longitude\":-74.01,\"country_code\":\"US\"}";
        net.now = T0 + c.after;
        ask();
        EXPECT_EQ(pass(), c.want) << c.after;
    }
    EXPECT_STREQ(ask().cc, "US");
    // A failed relocation keeps the old place but asks again next time.
    net.now += 21600001;
    ask();
    net.geo1.fail = net.geo2.fail = 1;
    EXPECT_EQ(pass(), (urls{"G1/", "G2/v1/ip/geo.json"}));
    EXPECT_EQ(wk->need_loc, 1);
    net.geo1.fail = 0;
    EXPECT_EQ(next_attempt(), (urls{"G1/", URL_US}));
}

TEST_F(Worker, IdlesWithoutRequestsAndResumes) {
    ASSERT_EQ(pass().size(), 2u);
    int64_t sleep = -1;
    // Nobody asks: still waiting at 59.999 s, idle from 60 s on.
    net.now = T0 + 59999;
    EXPECT_EQ(pass(&sleep), urls{});
    EXPECT_EQ(sleep, 500);
    net.now = T0 + 60000;
    EXPECT_EQ(pass(&sleep), urls{});
    EXPECT_EQ(sleep, 2000);
    // Past the next attempt nothing happens either while idle.
    net.now = T0 + 5000000;
    EXPECT_EQ(pass(&sleep), urls{});
    EXPECT_EQ(sleep, 2000);
    // A request: the next pass (at most 2 s later) fetches.
    ask();
    net.now += 1999;
    EXPECT_EQ(pass(&sleep), urls{URL_DE});
    EXPECT_EQ(sleep, 0);
}

TEST_F(Worker, IdleKeepsThePendingAttempt) {
    ASSERT_EQ(pass().size(), 2u);
    net.now = T0 + 100000;  // idle now
    int64_t sleep = -1;
    EXPECT_EQ(pass(&sleep), urls{});
    EXPECT_EQ(sleep, 2000);
    ask();  // asked again long before the 20 minutes are up
    EXPECT_EQ(pass(&sleep), urls{});
    EXPECT_EQ(sleep, 500);
    net.now = T0 + 1200000;
    ask();
    EXPECT_EQ(pass(), urls{URL_DE});
}

TEST_F(Worker, RequestNewerThanTheClockIsRecent) {
    // A view recorded its request just after the worker read the clock.
    sh.last_ask_ms = net.now + 3;
    EXPECT_EQ(pass().size(), 2u);
}

TEST_F(Worker, OverlongForecastUrlIsAFailedAttempt) {
    const std::string base(250, 'F');
    env.forecast = base.c_str();
    int64_t sleep = -1;
    EXPECT_EQ(pass(&sleep), urls{"G1/"});  // the forecast is never fetched
    EXPECT_EQ(sleep, 0);
    EXPECT_EQ(wk->fails, 1);
    EXPECT_EQ(wk->need_loc, 0);
    EXPECT_EQ(wk->next_ms, net.now + 30000);
    EXPECT_EQ(ask().valid, 0);
}

TEST_F(Worker, NonFiniteAnswersNeverPublish) {
    net.wx.body = "{\"current\":{\"temperature_2m\":0e400,\"weather_code\":1}}";
    pass();
    EXPECT_EQ(wk->fails, 1);
    net.wx.body = "{\"current\":{\"temperature_2m\":7,\"weather_code\":1e99}}";
    next_attempt();
    pl_weather w = ask();
    EXPECT_EQ(w.valid, 1);
    EXPECT_EQ(w.temp, 7.0f);
    EXPECT_EQ(w.code, 0);
}

TEST(Record, ValidityByAge) {
    wx_shared sh{};
    pl_weather w;
    memset(&w, 0x5A, sizeof w);
    EXPECT_EQ(wx_get(&sh, T0, &w), 0);
    EXPECT_EQ(w.valid, 0);
    EXPECT_EQ(w.temp, 0.0f);
    EXPECT_EQ(w.code, 0);
    EXPECT_EQ(w.is_day, 0);
    EXPECT_STREQ(w.cc, "");
    EXPECT_EQ(sh.last_ask_ms, T0);

    sh.wx = pl_weather{1, -7.5f, 3, 1, {'N', 'O', 0}};
    sh.last_ok_ms = T0;
    struct {
        int64_t at;
        int valid;
    } cases[] = {
        {T0 - 5, 1},  // read just before the worker published
        {T0, 1},
        {T0 + 10800000, 1},
        {T0 + 10800001, 0},
        {T0 + 100000000, 0},
    };
    for (const auto &c : cases) {
        pl_weather out{};
        EXPECT_EQ(wx_get(&sh, c.at, &out), c.valid) << c.at;
        EXPECT_EQ(out.valid, c.valid);
        EXPECT_EQ(out.temp, -7.5f);  // the values are kept even when stale
        EXPECT_EQ(out.code, 3);
        EXPECT_EQ(out.is_day, 1);
        EXPECT_STREQ(out.cc, "NO");
        EXPECT_EQ(sh.last_ask_ms, c.at);
    }
    EXPECT_EQ(sh.wx.valid, 1);  // a stale copy does not touch the record
    sh.last_ask_ms = 42;
    EXPECT_EQ(wx_get(&sh, T0, nullptr), 0);
    EXPECT_EQ(sh.last_ask_ms, 42);
}

int g_spawns = 0;
int g_spawn_result = 0;
int count_spawn(void) {
    g_spawns++;
    return g_spawn_result;
}

TEST(Start, OneWorkerAndRetryAfterAFailedSpawn) {
    wx_shared sh{};
    g_spawns = 0;
    g_spawn_result = -1;
    wx_start(&sh, 100, count_spawn);
    EXPECT_EQ(g_spawns, 1);
    EXPECT_EQ(sh.started, 0);
    EXPECT_EQ(sh.last_ask_ms, 100);

    g_spawn_result = 0;
    wx_start(&sh, 200, count_spawn);
    EXPECT_EQ(g_spawns, 2);
    EXPECT_EQ(sh.started, 1);

    // A second start only refreshes the time of the last request.
    wx_start(&sh, 300, count_spawn);
    EXPECT_EQ(g_spawns, 2);
    EXPECT_EQ(sh.started, 1);
    EXPECT_EQ(sh.last_ask_ms, 300);
    EXPECT_EQ(sh.lock.load(), 0);
}

}  // namespace

namespace {

TEST(Lock, ExcludesConcurrentWriters) {
    wx_shared sh{};
    int64_t counter = 0;  // plain memory, guarded only by the spin lock
    std::atomic<int> ready{0};
    auto work = [&] {
        ready++;
        while (ready.load() < 2) {
        }
        for (int i = 0; i < 20000; i++) {
            wx_lock(&sh);
            int64_t v = counter;
            std::atomic_signal_fence(std::memory_order_seq_cst);
            counter = v + 1;
            wx_unlock(&sh);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(sh.lock.load(), 0);
}

}  // namespace
