// zendrel-slow-display DISPLAY_NUMBER DELAY_MS
//
// A display far away, for tests: listens on a TCP port of the loopback and forwards
// every connection to the local X server's socket, holding each byte back DELAY_MS in
// each direction. Prints the display name that reaches the server through it (such as
// "127.0.0.1:31234") once it listens, then runs until it is killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

std::uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

struct Chunk {
  std::uint64_t due;
  std::string bytes;
};

// One direction of one connection: what was read from `from`, waiting to go to `to`.
struct Direction {
  int from = -1, to = -1;
  std::deque<Chunk> held;
  bool closed = false;
};

struct Link {
  Direction up, down;  // client to server, server to client
};

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "zendrel-slow-display: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

int ConnectToServer(int display) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Die("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d", display);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Die("connect");
  return fd;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the peer went away; its side closes below
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zendrel-slow-display DISPLAY_NUMBER DELAY_MS\n");
    return 2;
  }
  const int display = std::atoi(argv[1]);
  const std::uint64_t delay = static_cast<std::uint64_t>(std::atoi(argv[2]));

  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) Die("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // X over TCP listens on 6000 + the display number; take a free port above that.
  int port = 0;
  for (int candidate = 6000 + 200 + (getpid() % 20000); candidate < 65535; ++candidate) {
    address.sin_port = htons(static_cast<std::uint16_t>(candidate));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      port = candidate;
      break;
    }
  }
  if (port == 0) Die("bind");
  if (listen(listener, 16) != 0) Die("listen");
  std::printf("127.0.0.1:%d\n", port - 6000);
  std::fflush(stdout);

  std::vector<Link*> links;
  for (;;) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    std::vector<Direction*> readers;
    std::uint64_t next_due = UINT64_MAX;
    for (Link* link : links) {
      for (Direction* d : {&link->up, &link->down}) {
        if (!d->closed) {
          fds.push_back({d->from, POLLIN, 0});
          readers.push_back(d);
        }
        if (!d->held.empty()) next_due = std::min(next_due, d->held.front().due);
      }
    }
    const std::uint64_t now = NowMs();
    const int wait = next_due == UINT64_MAX ? -1 : static_cast<int>(next_due > now ? next_due - now : 0);
    if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) Die("poll");

    if (fds[0].revents & POLLIN) {
      const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int server = ConnectToServer(display);
        Link* link = new Link;
        link->up.from = client;
        link->up.to = server;
        link->down.from = server;
        link->down.to = client;
        links.push_back(link);
      }
    }
    for (std::size_t i = 0; i < readers.size(); ++i) {
      if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Direction* d = readers[i];
      char buffer[65536];
      const ssize_t n = read(d->from, buffer, sizeof buffer);
      if (n > 0) {
        d->held.push_back({NowMs() + delay, std::string(buffer, static_cast<std::size_t>(n))});
      } else if (n == 0 || errno != EINTR) {
        d->closed = true;
      }
    }
    const std::uint64_t after = NowMs();
    for (auto it = links.begin(); it != links.end();) {
      Link* link = *it;
      for (Direction* d : {&link->up, &link->down}) {
        while (!d->held.empty() && d->held.front().due <= after) {
          WriteAll(d->to, d->held.front().bytes);
          d->held.pop_front();
        }
      }
      // Either side's end ends the link once what it sent has been passed on.
      const bool done = (link->up.closed && link->up.held.empty()) ||
                        (link->down.closed && link->down.held.empty());
      if (done) {
        close(link->up.from);
        close(link->down.from);
        delete link;
        it = links.erase(it);
      } else {
        ++it;
      }
    }
  }
}
