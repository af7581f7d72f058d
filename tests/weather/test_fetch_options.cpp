// The fetch's use of the library, through a stand-in that records each call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_curl.h"
#include "pl_weather_internal.h"

namespace {

// Points the fetch at the recording library alone and forces a fresh lookup. It then opens the
// same file itself, and since that yields the one loaded copy, the state reached through fake_curl
// is the state the fetch's calls write into.
struct FetchCalls : ::testing::Test {
    const char *names[1] = {PL_FAKE_CURL};
    void *lib = nullptr;
    fake_curl_state *fc = nullptr;

    void SetUp() override {
        pl_net_set_lib_names(names, 1);
        pl_net_reset_lookup();
        lib = dlopen(PL_FAKE_CURL, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        fake_curl_fn get = (fake_curl_fn)dlsym(lib, "fake_curl");
        ASSERT_NE(get, nullptr);
        fc = get();
        // The library's static state outlives each test while it stays loaded, so it is zeroed
        // here. Status 200 is the only non-zero default.
        memset(fc, 0, sizeof *fc);
        fc->status = 200;
    }
    void TearDown() override {
        // Restores the default library names and drops the cached lookup so that later tests load
        // the real library.
        pl_net_set_lib_names(nullptr, 0);
        pl_net_reset_lookup();
        if (lib) dlclose(lib);
    }
    // The recorded call letters as one string; only nseq characters are taken because seq is not
    // terminated.
    std::string seq() const { return std::string(fc->seq, (size_t)fc->nseq); }
};

TEST_F(FetchCalls, OptionsInOrderWithLibraryTypes) {
    fc->chunks[0] = "{\"a\":";
    fc->chunks[1] = "1}";
    fc->nchunks = 2;
    const char *url = "https://forecast.example.test/v1/forecast?latitude=1.0";
    char buf[64];
    // The two chunks of 5 and 2 bytes join into 7, which is the returned length, and the buffer is
    // terminated after them.
    EXPECT_EQ(pl_http_get(url, buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "{\"a\":1}");
    // One init, eleven setopt calls, perform, one getinfo, then cleanup.
    EXPECT_EQ(seq(), "ISSSSSSSSSSSPGC");
    EXPECT_EQ(fc->info, 0x200002);

    // Options below 10000 carry a long and are compared by number. The others record 0 there, and
    // their pointers are checked below by index.
    struct {
        int opt;
        long num;
    } want[] = {{10002, 0}, {20011, 0}, {10001, 0}, {13, 8}, {78, 5}, {99, 1}, {52, 1}, {10018, 0},
                {68, 5},  // redirects limited
                {10318, 0}, {10319, 0}};  // and kept to HTTP(S)
    ASSERT_EQ(fc->nopts, 11);
    for (int i = 0; i < 11; i++) {
        EXPECT_EQ(fc->opts[i].opt, want[i].opt) << i;
        EXPECT_EQ(fc->opts[i].num, want[i].num) << i;
        EXPECT_EQ(fc->opts[i].handle, fc->opts[0].handle) << i;
    }
    // The URL pointer is passed exactly as given. The write callback is the fetch's own sink_cb,
    // and its data pointer is not null.
    EXPECT_EQ(fc->opts[0].ptr, (const void *)url);
    EXPECT_EQ(fc->opts[1].ptr, (const void *)&sink_cb);
    EXPECT_NE(fc->opts[2].ptr, nullptr);
    EXPECT_STREQ((const char *)fc->opts[7].ptr, "Pellowyn/2.0");
    EXPECT_STREQ((const char *)fc->opts[9].ptr, "http,https");
    EXPECT_STREQ((const char *)fc->opts[10].ptr, "https");  // never from HTTPS down to HTTP
}

// Which protocols a fetch may speak and follow redirects to, by the scheme it
// starts with and by what the library understands.
TEST_F(FetchCalls, RedirectsStayOnHttpAndNeverLeaveHttps) {
    // When the library rejects the protocol-name options, the fetch follows each with a bit-mask
    // option. When those are rejected too, it ends with option 52 set to 0, where the first test
    // expects 1.
    struct {
        const char *url;
        int reject[4];
        // the options after the redirect limit: option, number or string
        struct {
            int opt;
            long num;
            const char *str;
        } tail[5];
        int ntail;
    } cases[] = {
        {"https://a.test/", {}, {{10318, 0, "http,https"}, {10319, 0, "https"}}, 2},
        {"HTTPS://a.test/", {}, {{10318, 0, "http,https"}, {10319, 0, "https"}}, 2},
        {"http://a.test/", {}, {{10318, 0, "http,https"}, {10319, 0, "http,https"}}, 2},
        // A library older than the names takes bit masks: HTTP 1, HTTPS 2.
        {"https://a.test/", {10318, 10319}, {{10318, 0, "http,https"}, {181, 3, nullptr}, {10319, 0, "https"}, {182, 2, nullptr}}, 4},
        {"http://a.test/", {10318, 10319}, {{10318, 0, "http,https"}, {181, 3, nullptr}, {10319, 0, "http,https"}, {182, 3, nullptr}}, 4},
        // One that can restrict nothing does not follow redirects at all.
        {"https://a.test/", {10318, 10319, 181, 182},
         {{10318, 0, "http,https"}, {181, 3, nullptr}, {10319, 0, "https"}, {182, 2, nullptr}, {52, 0, nullptr}}, 5},
    };
    // The first nine options are the same in every case; only the tail after the redirect limit
    // varies.
    for (const auto &c : cases) {
        memset(fc, 0, sizeof *fc);
        fc->status = 200;
        memcpy(fc->reject, c.reject, sizeof fc->reject);
        char buf[64];
        // No chunks are scripted, so a 200 with an empty body returns 0 even when options were
        // rejected.
        EXPECT_EQ(pl_http_get(c.url, buf, sizeof buf), 0) << c.url;
        ASSERT_EQ(fc->nopts, 9 + c.ntail) << c.url;
        for (int i = 0; i < c.ntail; i++) {
            const fake_curl_opt &o = fc->opts[9 + i];
            EXPECT_EQ(o.opt, c.tail[i].opt) << c.url << " " << i;
            if (c.tail[i].str)
                EXPECT_STREQ((const char *)o.ptr, c.tail[i].str) << c.url << " " << i;
            else
                EXPECT_EQ(o.num, c.tail[i].num) << c.url << " " << i;
        }
    }
}

// Each failing outcome still runs perform, getinfo and cleanup in the same order. A 15-byte body
// fits in 16, but 16 bytes do not, and a 204 fails even with an empty body.
TEST_F(FetchCalls, FailuresStillCleanUp) {
    struct {
        int perform_rc;
        long status;
        int cap;
        const char *body;
        int result;
        const char *seq;
    } cases[] = {
        {0, 200, 16, "0123456789abcde", 15, "ISSSSSSSSSSSPGC"},
        {0, 200, 16, "0123456789abcdef", -1, "ISSSSSSSSSSSPGC"},  // the sink aborts the transfer
        {28, 200, 64, "{}", -1, "ISSSSSSSSSSSPGC"},                 // time-out
        {0, 404, 64, "{}", -1, "ISSSSSSSSSSSPGC"},
        {0, 500, 64, "{}", -1, "ISSSSSSSSSSSPGC"},
        {0, 204, 64, "", -1, "ISSSSSSSSSSSPGC"},
    };
    for (const auto &c : cases) {
        memset(fc, 0, sizeof *fc);
        // memset zeroes status as well, so each case must set its own.
        fc->perform_rc = c.perform_rc;
        fc->status = c.status;
        fc->chunks[0] = c.body;
        fc->nchunks = 1;
        char buf[64];
        EXPECT_EQ(pl_http_get("http://x.test/", buf, c.cap), c.result) << c.status << " " << c.body;
        EXPECT_EQ(seq(), c.seq) << c.status << " " << c.body;
        // Even on failure the buffer holds a terminator within cap.
        EXPECT_LT(strlen(buf), (size_t)c.cap);
    }
    // No handle: nothing else is called.
    memset(fc, 0, sizeof *fc);
    // When init returns no handle, the sequence stops at I, with no setopt and no cleanup.
    fc->init_null = 1;
    char buf[64];
    EXPECT_EQ(pl_http_get("http://x.test/", buf, sizeof buf), -1);
    EXPECT_EQ(seq(), "I");
}

// A library that lacks curl_easy_getinfo fails the lookup, and the failure is cached. Changing
// only the names changes nothing, and the complete library records no calls until the lookup is
// reset.
TEST(FetchLibrary, MissingFunctionFailsForGood) {
    void *lib = dlopen(PL_FAKE_CURL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // Opens the complete library before the fetch loads anything, so that its state can be read
    // afterwards.
    fake_curl_state *fc = ((fake_curl_fn)dlsym(lib, "fake_curl"))();
    memset(fc, 0, sizeof *fc);
    fc->status = 200;

    const char *names[] = {PL_FAKE_CURL_PARTIAL};
    pl_net_set_lib_names(names, 1);
    pl_net_reset_lookup();
    char buf[64];
    EXPECT_EQ(pl_http_get("http://x.test/", buf, sizeof buf), -1);
    const char *full[] = {PL_FAKE_CURL};
    pl_net_set_lib_names(full, 1);  // not looked up again
    EXPECT_EQ(pl_http_get("http://x.test/", buf, sizeof buf), -1);
    EXPECT_EQ(fc->nseq, 0);
    pl_net_reset_lookup();  // a new lookup finds the complete library
    EXPECT_EQ(pl_http_get("http://x.test/", buf, sizeof buf), 0);
    // 15 is the full call sequence checked in the first test.
    EXPECT_EQ(fc->nseq, 15);
    pl_net_set_lib_names(nullptr, 0);
    pl_net_reset_lookup();
    dlclose(lib);
}

}  // namespace
