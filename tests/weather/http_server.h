// A tiny HTTP/1.1 server on 127.0.0.1 for the fetch and service tests. It
// runs in its own thread, answers one connection at a time from a table of
// routes (matched on the path without its query) and records every request.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct test_route {
    std::string path;
    int status;
    std::string body;
    std::string location;  // for redirects
};

struct test_server {
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread th;
    std::mutex mu;
    std::vector<test_route> routes;
    std::vector<std::string> requests;  // raw request heads, in order
};

// Binds 127.0.0.1 on a port chosen by the system and starts serving.
bool server_start(test_server *s);
void server_stop(test_server *s);
void server_route(test_server *s, const std::string &path, int status, const std::string &body,
                  const std::string &location = "");
std::vector<std::string> server_requests(test_server *s);
std::string server_base(const test_server *s);  // "http://127.0.0.1:PORT"

// A loopback port with nothing listening on it.
int closed_port(void);
