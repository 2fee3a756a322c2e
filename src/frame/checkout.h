// The checkout of a finished unit (main-menu key F5, service right): in one
// fixed sequence it sets the unit's clock, clears its event log, loads the
// chosen configuration, sets the variant of a KVS unit, restarts the unit on
// its default network address, files its configuration and system files in
// its unit directory, writes its product-record file, copies that to the
// product-record folder and logs the outcome. A count of passed steps decides
// which later steps run and the verdict.
//
// Kept true: nothing goes through a command interpreter (copies are file
// system copies through a file beside the target, renamed into place); a file
// is filed or rewritten only under the paths of the unit in contact
// (UnitFiles of the serial number it reported), each lying directly in that
// unit's directory,
// so no text from the unit or its configuration makes a path elsewhere; one
// computed path of the product record in its folder serves both the check
// whether it is there and the copy.
#pragma once

#include <string>

namespace vorn {

struct App;
struct MenuState;

// Outcomes of the product-record step, as the record log names them.
constexpr int kRecordFiled = 0;
constexpr int kRecordNotDone = 1;     // earlier steps failed
constexpr int kRecordNotCreated = 2;  // the product-record file could not be made
constexpr int kRecordNotCopied = 3;   // the copy to the product-record folder failed
constexpr int kRecordExists = 4;      // the folder already holds this unit's record

// Runs the checkout. 1 when it ran to its verdict (and a key was pressed),
// 0 when the operator declined at the first question or left the file prompt.
int unit_checkout(App& app);
// Key F5: the checkout, then the whole panel redrawn after a completed run.
void cmd_checkout(App& app, MenuState& menu);

// Whether a configuration's unit address reads as the unit's default address
// 192.168.1.20 (four numbers parted by dots; anything after them is ignored).
bool default_unit_address(const std::string& text);

}  // namespace vorn
