// What a domain folder may ask of the program frame, or of a domain above
// its own, without knowing it: making contact with the unit, restarting it,
// checking an access right, the production gyro frequency check. The frame
// binds every hook when it sets up the session; a hook left empty (a bare
// session in a test) answers as a refusal.
#pragma once

#include <functional>

namespace vorn {

struct SessionHooks {
  // Makes contact with the unit in one of the contact modes; answers 0 when
  // contact was made, -1 without contact, 1 when the operator gave up.
  std::function<int(int mode)> contact;
  // Restarts the unit (48 normal, 57 free run, 66 calibration) and waits
  // until it answers again.
  std::function<void(int mode)> restart_unit;
  // 1 when the operator holds the right (after the refusal message when not).
  std::function<int(int right)> require_access;
  // Asks whether the unit answers (the identity query); 0 when it does.
  std::function<int()> unit_alive;
  // Finds the unit over UDP again on a freshly opened endpoint; 0 when found.
  std::function<int()> renew_udp_contact;
  // The rate gyro frequency check of production; 1 with the result line in
  // the production record, -1 when it does not apply or cannot be made.
  std::function<int()> gyro_check;
};

inline int session_contact(const SessionHooks& hooks, int mode) {
  return hooks.contact ? hooks.contact(mode) : -1;
}
inline void session_restart_unit(const SessionHooks& hooks, int mode) {
  if (hooks.restart_unit) hooks.restart_unit(mode);
}
inline int session_unit_alive(const SessionHooks& hooks) {
  return hooks.unit_alive ? hooks.unit_alive() : -1;
}
inline int session_gyro_check(const SessionHooks& hooks) {
  return hooks.gyro_check ? hooks.gyro_check() : -1;
}
inline int session_require_access(const SessionHooks& hooks, int right) {
  return hooks.require_access ? hooks.require_access(right) : 0;
}

}  // namespace vorn
