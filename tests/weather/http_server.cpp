/*
 * Serves canned HTTP answers on the loopback address from one background thread. server_start
 * binds a port chosen by the system, listens, and starts serve, which polls the listening socket
 * in 20 ms steps so that the stop flag is seen, and hands each accepted connection to serve_one.
 * serve_one reads the request head, records it, looks up the route by path and writes the head and
 * body with Connection: close. The routes and requests vectors are shared with the test thread
 * under the mutex, while fd, port and the thread are set only by start and stop.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Port 0 lets the system pick a free port, which getsockname reads back. Returns the socket, or -1
// after closing it when bind fails.
int bind_loopback(int *port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(fd, (sockaddr *)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, (sockaddr *)&a, &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Any code not listed gets the generic phrase Status.
const char *reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
    }
}

void send_all(int fd, const std::string &s) {
    size_t off = 0;
    while (off < s.size()) {
        // MSG_NOSIGNAL stops a peer that has already closed from raising SIGPIPE in the test
        // process. Any error or zero-byte send gives up quietly and leaves the rest unsent.
        ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += (size_t)n;
    }
}

void serve_one(test_server *s, int c) {
    std::string req;
    char tmp[4096];
    // Reads up to the blank line that ends the head, with a 64 KiB cap, and never reads a request
    // body. Two seconds of silence, or a closed or failing socket, drops the connection with no
    // answer and no record.
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
        pollfd p{c, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return;
        ssize_t n = recv(c, tmp, sizeof tmp, 0);
        if (n <= 0) return;
        req.append(tmp, (size_t)n);
    }
    std::string target;
    // The target is the text between the first two spaces. A request line without two spaces
    // leaves it empty, so the path is empty and falls to the 404 default.
    size_t sp1 = req.find(' ');
    size_t sp2 = sp1 == std::string::npos ? sp1 : req.find(' ', sp1 + 1);
    if (sp2 != std::string::npos) target = req.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string path = target.substr(0, target.find('?'));

    // The default is a 404 with a JSON error body. The loop keeps the last match, so a later route
    // for the same path overrides an earlier one.
    test_route r{path, 404, "{\"error\":true}", ""};
    {
        std::lock_guard<std::mutex> g(s->mu);
        s->requests.push_back(req);
        for (const test_route &x : s->routes)
            if (x.path == path) r = x;
    }
    // The Location header is written only when location is non-empty. Content-Length is the body's
    // byte count, so an empty body sends 0.
    char head[512];
    snprintf(head, sizeof head,
             "HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %zu\r\n"
             "Connection: close\r\n%s%s%s\r\n",
             r.status, reason(r.status), r.body.size(), r.location.empty() ? "" : "Location: ",
             r.location.c_str(), r.location.empty() ? "" : "\r\n");
    send_all(c, head + r.body);
}

void serve(test_server *s) {
    while (!s->stop.load()) {
        pollfd p{s->fd, POLLIN, 0};
        // The 20 ms poll limits how long server_stop waits for the join.
        if (poll(&p, 1, 20) <= 0) continue;
        int c = accept(s->fd, nullptr, nullptr);
        if (c < 0) continue;
        serve_one(s, c);
        shutdown(c, SHUT_WR);
        close(c);
    }
}

}  // namespace

// Sets both spellings of the no-proxy variable for the whole process, overwriting any value
// already there. listen runs before the thread starts, so a connect made right after this returns
// is queued by the backlog of 16.
bool server_start(test_server *s) {
    // Loopback never goes through a proxy.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    s->fd = bind_loopback(&s->port);
    if (s->fd < 0) return false;
    if (listen(s->fd, 16) != 0) {
        close(s->fd);
        s->fd = -1;
        return false;
    }
    s->stop = false;
    s->th = std::thread(serve, s);
    return true;
}

// Joins before closing because the thread keeps polling the listening fd until it sees stop.
void server_stop(test_server *s) {
    s->stop = true;
    if (s->th.joinable()) s->th.join();
    if (s->fd >= 0) close(s->fd);
    s->fd = -1;
}

void server_route(test_server *s, const std::string &path, int status, const std::string &body,
                  const std::string &location) {
    std::lock_guard<std::mutex> g(s->mu);
    s->routes.push_back({path, status, body, location});
}

std::vector<std::string> server_requests(test_server *s) {
    std::lock_guard<std::mutex> g(s->mu);
    return s->requests;
}

std::string server_base(const test_server *s) { return "http://127.0.0.1:" + std::to_string(s->port); }

// Binds and at once closes a loopback socket, so the port it was given has no listener. Returns 0
// when no socket could be bound.
int closed_port(void) {
    int port = 0;
    int fd = bind_loopback(&port);
    if (fd < 0) return 0;
    close(fd);
    return port;
}
