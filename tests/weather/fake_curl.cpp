// A stand-in for libcurl's easy interface, loaded by the fetch in place of
// the real library: it records every call and plays back a scripted answer.
// Built twice: complete, and without curl_easy_getinfo.
#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "fake_curl.h"

namespace {

fake_curl_state fc;
int handle;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) fake_curl_state *fake_curl(void) { return &fc; }

__attribute__((visibility("default"))) void *curl_easy_init(void) {
    fc.seq[fc.nseq++ % FAKE_CURL_MAX] = 'I';
    return fc.init_null ? nullptr : &handle;
}

__attribute__((visibility("default"))) int curl_easy_setopt(void *h, int opt, ...) {
    fc.seq[fc.nseq++ % FAKE_CURL_MAX] = 'S';
    fake_curl_opt &o = fc.opts[fc.nopts++ % FAKE_CURL_MAX];
    o.handle = h;
    o.opt = opt;
    o.num = 0;
    o.ptr = nullptr;
    va_list ap;
    va_start(ap, opt);
    if (opt < 10000) {
        o.num = va_arg(ap, long);
    } else if (opt < 20000) {
        o.ptr = va_arg(ap, void *);
    } else {
        fake_curl_write fn = va_arg(ap, fake_curl_write);
        o.ptr = (const void *)fn;
        fc.write = fn;
    }
    va_end(ap);
    if (opt == 10001) fc.data = (void *)o.ptr;
    for (int r : fc.reject)
        if (r && r == opt) return 48;
    return 0;
}

__attribute__((visibility("default"))) int curl_easy_perform(void *h) {
    fc.seq[fc.nseq++ % FAKE_CURL_MAX] = 'P';
    for (int i = 0; i < fc.nchunks; i++) {
        size_t n = strlen(fc.chunks[i]);
        if (!fc.write) return 23;
        size_t r = fc.write((char *)fc.chunks[i], 1, n, fc.data);
        fc.written += (int)r;
        if (r != n) return 23;  // the write error of the real library
    }
    return fc.perform_rc;
}

#ifndef FAKE_CURL_NO_GETINFO
__attribute__((visibility("default"))) int curl_easy_getinfo(void *h, int info, ...) {
    fc.seq[fc.nseq++ % FAKE_CURL_MAX] = 'G';
    fc.info = info;
    va_list ap;
    va_start(ap, info);
    long *p = va_arg(ap, long *);
    va_end(ap);
    *p = fc.status;
    return 0;
}
#endif

__attribute__((visibility("default"))) void curl_easy_cleanup(void *h) {
    fc.seq[fc.nseq++ % FAKE_CURL_MAX] = 'C';
}

}  // extern "C"
