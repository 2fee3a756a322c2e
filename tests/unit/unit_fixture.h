// A whole App talking to a simulated unit: the unit sits on the far end of an
// in-memory link and runs on the App's virtual clock (it answers as soon as a
// frame arrives, and every pause of the tool lets it run).
#pragma once

#include <memory>
#include <string>

#include "frame/app_fixture.h"
#include "link/memory_link.h"
#include "sim/port.h"
#include "sim/sim_fixture.h"
#include "sim/sim_unit.h"

namespace vorn::testing {

class UnitFixture : public AppFixture {
 protected:
  void TearDown() override { app_.reset(); }

  // Connects a unit made from the description, binary commands on, contact made.
  void connect(sim::UnitDescription d) {
    pipe_.tool().purge();
    pipe_.unit().purge();
    unit_ = std::make_unique<sim::SimUnit>(std::move(d), clock_);
    port_ = std::make_unique<sim::MemoryPort>(pipe_.unit());
    unit_->attach(*port_);
    pipe_.unit().on_receive = [this](MemoryEnd&) { unit_->poll(); };
    link_attach(*app().link, pipe_.tool());
    app().link->pause_hook = [this](int ms) {
      pause_ms(app().con, ms);
      unit_->poll();
    };
    if (sim::is_imu(unit_->description())) app().contact.imu_unit = true;
    app().contact.unit_identity = unit_->description().identity;
    send_text(*app().link, cat::kRawBinaryOn);
    app().link_state = 0;
  }
  // A sample unit of sim/units that says nothing unasked.
  static sim::UnitDescription unit_file(const std::string& name) {
    return sim::test::quiet(sim::test::sample(name));
  }

  MemoryPipe pipe_;
  std::unique_ptr<sim::MemoryPort> port_;
  std::unique_ptr<sim::SimUnit> unit_;
};

}  // namespace vorn::testing
