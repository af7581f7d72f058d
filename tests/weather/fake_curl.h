// What the stand-in libcurl records and plays back (see fake_curl.cpp).
#pragma once

#include <cstddef>

constexpr int FAKE_CURL_MAX = 32;

typedef size_t (*fake_curl_write)(char *, size_t, size_t, void *);

struct fake_curl_opt {
    void *handle;
    int opt;
    long num;         // options below 10000
    const void *ptr;  // object and function options
};

struct fake_curl_state {
    // script
    int init_null;
    int perform_rc;
    long status;
    const char *chunks[8];
    int nchunks;
    int reject[4];  // options answered with "unknown option" (48), as an older library does
    // record
    char seq[FAKE_CURL_MAX + 1];  // I init, S setopt, P perform, G getinfo, C cleanup
    int nseq;
    fake_curl_opt opts[FAKE_CURL_MAX];
    int nopts;
    int info;
    int written;
    fake_curl_write write;
    void *data;
};

extern "C" typedef fake_curl_state *(*fake_curl_fn)(void);
