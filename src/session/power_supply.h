// The laboratory power supply on its own serial channel: finding which model
// answers, setting voltage and current limit, output on and off.
#pragma once

#include <string>

#include "session/unit_session.h"

namespace vorn {

// Finds the supply; reply receives its identification. Answers the supply
// state (0 none, 1 and 2 the two models) or -2 when the port cannot be opened.
int detect_power_supply(UnitSession& session, std::string& reply);
// Sets the voltage and current limit and switches the output on. Without a
// supply found nothing is written and the answer is still 0; a command that
// could not be written whole answers -1.
int set_power_supply(UnitSession& session, double volts, double amperes);

}  // namespace vorn
