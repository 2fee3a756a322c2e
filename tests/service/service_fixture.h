// A whole App in contact with a simulated unit on UDP loopback (a free port,
// one virtual clock), for the test menu's commands, the snoop and the
// terminal; with a plain socket on another loopback address for datagrams
// that do not come from the unit.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "contact/contact_fixture.h"
#include "frame/contact.h"
#include "service/test_menu.h"

namespace vorn::service_test {

using contact_test::kQuiet;
using contact_test::sample;

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ServiceFixture : public contact_test::ContactFixture {
 protected:
  void TearDown() override {
    if (stranger_ >= 0) ::close(stranger_);
    ContactFixture::TearDown();
  }
  // The unit on 127.0.0.1 at a free port, found and contacted over UDP.
  void connect(sim::UnitDescription d) {
    unit_port_ = udp_unit(std::move(d));
    tool_on_udp("127.0.0.1", unit_port_);
    Settings& s = app().settings;
    ASSERT_EQ(udp_discover(app(), kDiscoverReopen, s.unit_address_text, s.udp_port),
              kDiscoverFound);
    ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  }
  sim::SimUnit& unit() { return server_.unit(0); }
  // Sends a datagram from 127.0.0.3 to a loopback port.
  void stranger_sends(const std::string& text, int port) {
    if (stranger_ < 0) {
      stranger_ = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = inet_addr("127.0.0.3");
      ::bind(stranger_, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::sendto(stranger_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  int stranger_port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(stranger_, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  int tool_port() { return udp_local_port(app().link->udp, kUdpLinkEndpoint); }
  // Plays the keys with their <screen> dumps going to dumps_path().
  void play(const std::string& script) {
    keys(script);
    script_.screen_path = dumps_path();
  }
  // Runs the test menu with the keys; the menu is left with "." at the end.
  void run_test_menu(const std::string& script) {
    play(script + ".\n" + kQuiet);
    test_menu(app());
  }
  std::string dumps_path() const { return share_ + "/screens.txt"; }
  // Some screen dump of the run holds the text.
  bool dumped(const std::string& text) const {
    return file_text(dumps_path()).find(text) != std::string::npos;
  }

  int unit_port_ = 0;
  int stranger_ = -1;
};

}  // namespace vorn::service_test
