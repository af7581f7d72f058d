// The real service: its worker thread against services on the loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "http_server.h"
#include "pl_weather_internal.h"

namespace {

// Drives the real start and stop with its own worker thread. Before any start, a null record gives
// 0, and a real one comes back invalid with an empty country code.
TEST(Service, WorkerDeliversARecordFromLoopbackServices) {
    pl_weather w;
    EXPECT_EQ(pl_weather_get(nullptr), 0);
    EXPECT_EQ(pl_weather_get(&w), 0);  // nothing yet
    EXPECT_EQ(w.valid, 0);
    EXPECT_STREQ(w.cc, "");

    test_server geo, fc;
    ASSERT_TRUE(server_start(&geo));
    ASSERT_TRUE(server_start(&fc));
    // The first location service is down; the second answers.
    server_route(&geo, "/", 503, "");
    server_route(&geo, "/v1/ip/geo.json", 200,
                 "{\"latitude\":\"-33.8688\",\"longitude\":\"151.2093\",\"country_code\":\"AU\"}");
    server_route(&fc, "/v1/forecast", 200,
                 "{\"current_units\":{\"temperature_2m\":\"C\"},"
                 "\"current\":{\"time\":\"2026-12-16T13:00\",\"temperature_2m\":24.5,"
                 "\"weather_code\":2,\"is_day\":1}}");
    // Both location bases point at the same server, where "/" answers 503. The worker must
    // therefore fall back to "/v1/ip/geo.json". A return of 1 means the bases were accepted.
    ASSERT_EQ(pl_weather_set_bases(server_base(&geo).c_str(), server_base(&geo).c_str(),
                                   server_base(&fc).c_str()),
              1);

    pl_weather_start();
    // Start and stop are each called twice, in pairs, as two views would.
    pl_weather_start();  // a second view
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 20 ms for up to 20 seconds until a valid record appears.
    while (!pl_weather_get(&w) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pl_weather_stop();
    pl_weather_stop();

    EXPECT_EQ(w.valid, 1);
    EXPECT_EQ(w.temp, 24.5f);
    EXPECT_EQ(w.code, 2);
    EXPECT_EQ(w.is_day, 1);
    EXPECT_STREQ(w.cc, "AU");

    // Requests are read before the servers stop. They show exactly two location requests in
    // fallback order and one forecast request, with the coordinates rounded to one decimal
    // (-33.8688 becomes -33.9) and a User-Agent header.
    std::vector<std::string> g = server_requests(&geo), f = server_requests(&fc);
    server_stop(&geo);
    server_stop(&fc);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].rfind("GET / HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(g[1].rfind("GET /v1/ip/geo.json HTTP/1.1\r\n", 0), 0u);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].rfind("GET /v1/forecast?latitude=-33.9&longitude=151.2"
                         "&current=temperature_2m,weather_code,is_day&timezone=auto HTTP/1.1\r\n",
                         0),
              0u)
        << f[0];
    EXPECT_NE(f[0].find("\r\nUser-Agent: Pellowyn/2.0\r\n"), std::string::npos);
}

// A 400-character base is refused with 0.
TEST(Service, OverlongBaseIsRefused) {
    const std::string base(400, 'h');
    EXPECT_EQ(pl_weather_set_bases(base.c_str(), nullptr, nullptr), 0);
}

}  // namespace
