// The checkout of a finished unit (see checkout.h). The site once made its
// copies with the command interpreter's "copy"; here they are file system
// copies, and "the same file" is what the file system says it is.
#include "frame/checkout.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/cfu_reader.h"
#include "config/config_exchange.h"
#include "console/file_helpers.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/config_commands.h"
#include "frame/contact.h"
#include "frame/contact_commands.h"
#include "frame/main_menu.h"
#include "frame/unit_dirs.h"
#include "production/hw_config.h"
#include "protocol/catalogue.h"
#include "service/test_menu.h"
#include "session/paths.h"
#include "session/unit_tables.h"
#include "transfer/file_transfer.h"
#include "unit/unit_info.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

// Steps passed when each later step may run: the variant and the restart
// after clock, event log and configuration; the system file after the
// configuration was filed; the product record after the system file.
constexpr int kPassedBeforeRestart = 3;
constexpr int kPassedBeforeSystemFile = 4;
constexpr int kPassedBeforeRecord = 5;

constexpr int kDpTypeOffset = 32;  // the second set of default files: type code + 32
constexpr int kKvsFamily = 3;
constexpr int kKvsVariantChoicesShown = 6;  // the checkout offers variants 0..5
constexpr int kKvsVariantDefault = 1;
constexpr uint32_t kZe6FlagBit = 0x80;  // flag word: a ZE6 junction box is fitted
constexpr int kAuxOrderWaitS = 2;
constexpr int kAuxAddressDefault = 0;  // the unit's own default address
// Software from this version takes the order back to the default address;
// older units need their Net Alert button pressed.
constexpr int kAddressOrderVersion = 5200;
constexpr int kDefaultAddress[4] = {192, 168, 1, 20};

constexpr const char* kUnitConfigName = "mru.cfu";
constexpr const char* kRecordMagic = "T070113";

// The checkout's own record, one per run.
struct Checkout {
  int passed = 0;
  bool dp_mode = false;
  bool had_system_file = false;
  std::string chosen_file;
  int record_result = kRecordFiled;
};

// True when the file's path lies directly in the directory, by the text of
// both paths (".." and "." resolved), so a crafted name cannot step out.
bool directly_inside(const fs::path& file, const fs::path& dir) {
  const fs::path parent = file.lexically_normal().parent_path();
  return !file.filename().empty() && parent == (dir / "x").lexically_normal().parent_path();
}

// A path of UnitFiles under which the checkout may file: the paths belong to
// the unit in contact and this one lies in its unit directory.
bool filing_path(const App& app, const std::string& path) {
  const UnitFiles& f = app.unit_files;
  if (f.serial <= 0 || f.serial != app.info.serial || path.empty()) return false;
  return directly_inside(path, unit_directory(app.settings.unit_dir, f.serial));
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// Copies into a filing path of the unit; true when the copy was made.
bool file_copy(const App& app, const std::string& from, const std::string& to) {
  return filing_path(app, to) && copy_replacing(from, to) == CopyResult::Copied;
}

void count_ok(Checkout& run, Console& con, const char* ok) {
  ++run.passed;
  console_print(con, "%s", ok);
}

// The first question: 'y' or 'c' go on, 'd' goes on with the second set of
// default files; any other key ends the checkout.
bool confirm(App& app, Checkout& run) {
  Console& con = app.con;
  console_print(con, "\nCheckout Unit ?  :        (y)es,  (c)ompass.  (d)p \rCheckout Unit ?  :");
  const int key = key_wait(con);
  if (key == 'y') {
    console_print(con, " - yes                             ");
  } else if (key == 'd') {
    console_print(con, " - DP mode                         ");
    run.dp_mode = true;
  } else if (key == 'c') {
    console_print(con, " - COMPASS mode                    ");
  } else {
    return false;
  }
  return true;
}

// The configuration to load: the unit's own when it is known here (its
// system file filed before) and not in DP mode, else the type's default.
// False when the operator left the prompt.
bool choose_config(App& app, Checkout& run) {
  const UnitFiles& f = app.unit_files;
  run.had_system_file = filing_path(app, f.system) && file_exists(f.system);
  if (run.had_system_file && !run.dp_mode) {
    run.chosen_file = f.config;
  } else {
    const int index = app.info.type_code + (run.dp_mode ? kDpTypeOffset : 0);
    run.chosen_file = site_path(app.settings.config_dir) + default_config_file(index);
  }
  return prompt_file_name(app.con, "\nMRU config file..  : ", run.chosen_file, "cfu") == 0;
}

void load_config(App& app, Checkout& run) {
  console_print(app.con, "\nLoad config...... ");
  if (!is_cfu_file(run.chosen_file)) {
    console_print(app.con, " file %s is bad or gone", run.chosen_file.c_str());
    return;
  }
  if (send_file_to_unit(app, run.chosen_file, kUnitConfigName) == 0) count_ok(run, app.con, " OK ");
}

// A KVS unit's variant, ordered, written into its hardware report (only the
// unit's own), and the ZE6 warning for the variants that do not support the
// box.
void kvs_variant(App& app, Checkout& run) {
  Console& con = app.con;
  const int variant = prompt_choice(con, "\nKVS variant        : ", kKvsVariantChoices, 0,
                                    kKvsVariantChoicesShown, kKvsVariantDefault);
  con.prompt.escape_flag = 0;  // Escape took the default
  app.info.kvs_variant = static_cast<uint8_t>(variant);
  if (set_kvs_variant(app, variant) != 0) {
    run.passed = 0;
    console_print(con, "\nCould not set Variant");
  }
  const std::string& report = app.unit_files.hw_report;
  const int e = filing_path(app, report) ? set_cfg_variant(app, variant, report) : kCfgOpenFailed;
  if (e != 0) {
    run.passed = 0;
    console_print(con, "\nCould not modify cfg file, error %d", e);
  }
  if ((variant == 0 || variant == 2) && (app.info.flag_word & kZe6FlagBit) != 0) {
    console_print(con, "\nWarning: ZE6 not supported..");
    key_wait(con);
    console_print(con, "\n");
  }
}

void restart_at_default(App& app) {
  console_print(app.con, "\nRestarting Unit.. ");
  restart_unit(app, cat::kRestartNormal);
}

// The chosen configuration becomes the current one; a unit whose
// configuration moves it off its default address is sent back there first.
// Answers the read's result.
int restart_on_default_address(App& app, Checkout& run) {
  app.config.file_name = cut_to(run.chosen_file, cfg::kFileNameCap);
  const int read =
      config_read_cfu(app.config, app.config_state, app.settings, app.clock->calendar_seconds());
  if (read >= 0 && default_unit_address(app.config.unit_address)) {
    restart_at_default(app);
    return read;
  }
  console_print(app.con, "\nUser config has non-default IP. Temporary changing..");
  if (app.info.sw_version >= kAddressOrderVersion) {
    CommandFrame order = command_frame(
        {cat::kCmdService, cat::kServiceGuard, cat::kSvcAuxAddress, kAuxAddressDefault});
    RxFrame answer{};
    exchange_frame(*app.proto, order, kAuxOrderWaitS, answer);
    restart_at_default(app);
  } else {
    console_print(app.con, "\nPush Net Alert button to reset .. done ? ");
    key_wait(app.con);
    console_print(app.con, "\n");
  }
  return read;
}

// The chosen configuration into the unit directory, unless it is
// the unit's own configuration file there.
void file_config(App& app, Checkout& run) {
  console_print(app.con, "\nWrite cfu file to unit catalog : ");
  const std::string& own = app.unit_files.config;
  const bool own_file = filing_path(app, own) && same_file(run.chosen_file, own);
  if (own_file || file_copy(app, run.chosen_file, own)) count_ok(run, app.con, " OK");
}

// The unit writes its system file, which is fetched and filed.
void file_system_file(App& app, Checkout& run) {
  console_print(app.con, "\nWrite sys file to unit catalog : ");
  wait_after_restart(app);
  send_text(*app.link, cat::kRawSystemFile);
  poll_unit_ready(app);
  ConfigLink io = config_link(app);
  if (config_fetch_file(io, kFetchSystem) != kFetchDone) return;
  if (file_copy(app, config_local_name(kFetchSystem), app.unit_files.system))
    count_ok(run, app.con, " OK");
}

// The product record's path in the product-record folder: the unit's
// product-record file name in record_dir. The one path serves both the
// check whether the record is there and the copy.
std::string record_copy_path(const App& app) {
  const fs::path name = fs::path(app.unit_files.product_record).filename();
  return (fs::path(site_path(app.settings.record_dir)) / name).string();
}

// The product-record file in the unit directory; false when it could not be made.
bool write_product_record(const App& app, bool update) {
  const std::string& path = app.unit_files.product_record;
  if (!filing_path(app, path)) return false;
  ReplaceFile out(path);
  if (!out.is_open()) return false;
  out.write_text(std::string(kRecordMagic) + "\n" + std::to_string(app.info.serial) +
                 (update ? " update\n" : " new\n"));
  return out.commit();
}

// The product record, its copy to the product-record folder and
// the log line.
void product_record(App& app, Checkout& run) {
  Console& con = app.con;
  console_print(con, "\nCreate Tavi info file          : ");
  if (run.passed != kPassedBeforeRecord) {
    console_print(con, " - errors, will not do");
    run.record_result = kRecordNotDone;
    run.passed = 0;
  } else {
    run.record_result = kRecordFiled;
    const std::string copy = record_copy_path(app);
    std::error_code ec;
    if (!write_product_record(app, run.had_system_file)) {
      console_print(con, "\n could not open %s ", app.unit_files.product_record.c_str());
      run.record_result = kRecordNotCreated;
    } else if (fs::exists(copy, ec)) {
      console_print(con, " exists ");
      run.record_result = kRecordExists;
    } else if (copy_replacing(app.unit_files.product_record, copy) == CopyResult::Copied) {
      count_ok(run, con, " OK");
    } else {
      run.record_result = kRecordNotCopied;
    }
    console_print(con, "\n");
  }
  const std::string text =
      "TAVI MRU " + std::to_string(app.info.serial) + (run.had_system_file ? " updat " : "  new  ");
  if (record_log(app, text, run.record_result) != 0) {
    run.passed = 0;
    console_print(con, "\n..LOGGING errors...");
  }
}

void verdict(App& app, const Checkout& run) {
  Console& con = app.con;
  if (run.passed == 0) {
    colour_pair4(con, 0);
    console_print(con, "\n   ERRORS  :( ");
    colour_pair1(con, 1);
  } else {
    console_print(con, "\n - Checkout OK :} - ");
  }
  hit_a_key(con, 0);
}

// From the variant to the log line; the verdict follows whatever they left.
void load_and_file(App& app, Checkout& run) {
  if (run.passed == kPassedBeforeRestart && unit_type_row(app.info).family == kKvsFamily)
    kvs_variant(app, run);
  if (run.passed != kPassedBeforeRestart) {
    run.passed = 0;
    return;
  }
  const int read = restart_on_default_address(app, run);
  if (contact_unit(app, read) != kContactMade) {
    run.passed = 0;
    console_print(app.con, "\n..could not get info from Unit...");
    return;
  }
  file_config(app, run);
  if (run.passed == kPassedBeforeSystemFile) file_system_file(app, run);
  product_record(app, run);
}

}  // namespace

bool default_unit_address(const std::string& text) {
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != '.') return false;
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || n != kDefaultAddress[i]) return false;
    p = end;
  }
  return true;
}

int unit_checkout(App& app) {
  Checkout run;
  if (!confirm(app, run)) return 0;
  console_print(app.con, "\nSet Clock........ ");
  if (set_unit_clock(app, 0) == 0) count_ok(run, app.con, " OK ");
  console_print(app.con, "\nClear Eventlog... ");
  if (clear_event_log(app) == 0) ++run.passed;
  if (!choose_config(app, run)) return 0;
  load_config(app, run);
  load_and_file(app, run);
  verdict(app, run);
  return 1;
}

void cmd_checkout(App& app, MenuState& menu) {
  if (unit_checkout(app) != 0) menu.panel_code = kPanelEverything;
}

}  // namespace vorn
