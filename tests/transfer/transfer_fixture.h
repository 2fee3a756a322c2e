// A whole App in contact with one simulated unit, over UDP loopback or over a
// pseudo-terminal, on the contact tests' virtual clock; local files written
// into the test's own directory and the unit's copies read back from its
// file store.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "frame/contact.h"
#include "tests/contact/contact_fixture.h"
#include "transfer/file_transfer.h"

namespace vorn::transfer_test {

using contact_test::sample;

enum class Over { kUdp, kSerial };
constexpr int kCom = 3;

inline const char* over_name(Over o) { return o == Over::kUdp ? "Udp" : "Serial"; }

class TransferFixture : public contact_test::ContactFixture {
 protected:
  // Contact with the unit over the link chosen.
  void connect(Over over, sim::UnitDescription d = sample("current.unit")) {
    d.status_interval_ms = 0;
    if (over == Over::kUdp) {
      const int port = udp_unit(std::move(d));
      tool_on_udp("127.0.0.1", port);
      Settings& s = app().settings;
      ASSERT_EQ(udp_discover(app(), kDiscoverReopen, s.unit_address_text, s.udp_port),
                kDiscoverFound);
    } else {
      const int hundreds = d.baud / 100;
      pty_unit(std::move(d), kCom);
      Settings& s = app().settings;
      s.com_port = kCom;
      s.baud_index = baud_index_of(hundreds);
      s.parity = 0;
    }
    ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  }

  // A local file of n bytes of a pattern that no block boundary hides.
  std::string make_file(const std::string& name, size_t n) {
    std::string data(n, '\0');
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return write_file(name, data);
  }
  std::string write_file(const std::string& name, const std::string& data) {
    std::ofstream(name, std::ios::binary) << data;
    return data;
  }

  sim::SimUnit& unit() { return server_.unit(0); }
  sim::FileStore& store() { return unit().file_store(); }
  // The unit's kept copy of a file; "<none>" when it has none.
  std::string unit_copy(const std::string& name) {
    const auto it = store().files().find(name);
    if (it == store().files().end()) return "<none>";
    return std::string(it->second.begin(), it->second.end());
  }
  std::string installed() {
    const sim::Bytes& b = store().installed_program();
    return std::string(b.begin(), b.end());
  }
};

}  // namespace vorn::transfer_test
