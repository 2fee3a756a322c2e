// Board tests of new boards and the production reports filed for them.
#pragma once

#include <string>

#include "production/board_defaults.h"
#include "session/unit_session.h"

namespace vorn {

// The board test of a kind (7, 8 or 9) with the laboratory power supply;
// 0 when the run reached its end, -1 when abandoned.
int board_test(UnitSession& session, int kind);
// The sensor interface board test; sets six_result; answers the failed checks.
int six_test(UnitSession& session);
// The controller's sensor interface test; sets board_test_result.
int scx_test(UnitSession& session);
// Files the sensor interface board report; 1 written, 0 the operator declined to overwrite.
int write_six_report(UnitSession& session, const BoardDefault& interface_board);
// Files the unit's hardware configuration report (.cfg). Answers 0.
int write_hw_report(UnitSession& session);

// The supply voltage limit test; sets hilo_result and the limits found.
// 0 OK; -1 or -3 power supply error; -2 or -4 no contact with the unit; -5
// limits out of range.
int voltage_limit_test(UnitSession& session, int kind);
// Identifies the processor board under test (scanner or keyboard) into
// session.production.cpu; answers the kind, or -1.
int identify_cpu_board(UnitSession& session, int kind);

// The report texts, as the files hold them (line feeds; the files get CR LF).
std::string board_report_text(const UnitSession& session, int result);
std::string six_report_text(const UnitSession& session, const BoardDefault& board);
std::string hw_report_text(const UnitSession& session);
// The board test's one verdict, shown on the screen and written as "Board
// ok": the run's result is 0, every test the report lists ran and passed,
// and the operator went past no step's errors.
bool board_verdict(const UnitSession& session, int result);
// Rewrites a board defaults file with "%d %c %c %s": the larger of
// next_serial and the number the file holds, so it never goes back to a
// serial number already issued. False when it could not be written.
bool advance_defaults_file(const std::string& path, int next_serial, char version, char revision,
                           const std::string& batch);
// Makes the folder a report goes into when it is missing.
void make_parent_folder(const std::string& path);
// Where the reports go.
std::string board_report_path(const UnitSession& session);
std::string six_report_path(const UnitSession& session, const BoardDefault& board);

}  // namespace vorn
