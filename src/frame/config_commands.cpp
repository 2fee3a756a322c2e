// The configuration's main-menu commands and its start-up and reconnect
// steps (see config_commands.h).
#include "frame/config_commands.h"

#include <fstream>

#include "config/cfu_reader.h"
#include "config/data_channel.h"
#include "config/text_io.h"
#include "config/washer.h"
#include "console/file_helpers.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/contact_commands.h"
#include "frame/main_menu.h"
#include "livedata/graph_files.h"

namespace vorn {

namespace {

// The local copy every configuration fetch writes; after a fetch, file_name points here, so both
// the reader and W work on this copy rather than the unit's file.
constexpr const char* kLocalConfig = "tmp.cfu";
constexpr int kAfterReadPauseMs = 1000;
constexpr int kKeyWaitingPauseMs = 5000;  // more time to read when a key is waiting
// Per-line limit handed to read_text_line while copying.
constexpr size_t kCopyLineLimit = 255;
constexpr int kNameMax = 80;

// O and Alt-o: the configuration, the backup (Alt-o), the system file, then
// the configuration is read when it came.
void fetch_config_files(App& app, bool backup) {
  wait_after_restart(app);
  ConfigLink io = config_link(app);
  console_print(app.con, "\ncopy mru.cfu from Unit to tmp.cfu");
  // Only this result decides whether the configuration is read; the backup and system fetch
  // results are ignored.
  const int fetched = config_fetch_file(io, kFetchConfig);
  if (backup) {
    console_print(app.con, "\ncopy mrub.cfu from Unit to tmpb.cfu");
    config_fetch_file(io, kFetchBackupConfig);
  }
  console_print(app.con, "\ncopy mru.sys from Unit to tmp.sys");
  send_text(*app.link, cat::kRawSystemFile);  // the unit brings its system file up to date
  // Polls the unit after the refresh order and before the system file is fetched, so the fetch
  // follows the update.
  poll_unit_ready(app);
  config_fetch_file(io, kFetchSystem);
  // Set even when the fetch failed, but the file is read only after a completed fetch of a
  // non-virgin record.
  app.config.file_name = kLocalConfig;
  if (fetched == kFetchDone && app.config.origin != kConfigVirgin) read_current_config(app);
}

// Whether the gain file holds a setting for the configuration just read.
void show_gain_association(App& app) {
  const int found = gain_file_find(app.live.graph, app.settings.config_dir, app.config.annotation,
                                   app.data_channel, app.info.type_code);
  // gain_file_find results at or above kGainFileFound count as found; lower values print the NOT
  // found line.
  console_print(app.con, found >= kGainFileFound ? "\n\nAssociated gain file found for: "
                                                 : "\n\nAssociated gain file NOT found for: ");
  colour_pair2(app.con, 1);
  // The annotation is printed as data in the second colour pair; the first pair is restored after
  // it.
  console_puts_data(app.con, app.config.annotation);
  colour_pair1(app.con, 1);
}

}  // namespace

ConfigLink config_link(App& app) {
  return ConfigLink{*app.proto, app.con, app.contact.imu_unit, app.info.serial, app.config_state};
}

int read_current_config(App& app) {
  return config_read_cfu(app.config, app.config_state, app.settings, app.clock->calendar_seconds());
}

void startup_fetch_config(App& app) {
  console_print(app.con, "\n - get config file from MRU..");
  ConfigLink io = config_link(app);
  // A failed fetch or a virgin record ends the step quietly, with no read and no pause.
  if (config_fetch_file(io, kFetchConfig) != kFetchDone) return;
  if (app.config.origin == kConfigVirgin) return;
  app.config.file_name = kLocalConfig;
  console_print(app.con, "\n - read config file..");
  // The gain association is looked up only in production mode and only after a good read.
  if (read_current_config(app) != kCfuRead)
    console_print(app.con, "bad cfu file\n");
  else if (app.settings.production_mode)
    show_gain_association(app);
  pause_ms(app.con, kAfterReadPauseMs);
  // A key already waiting gives the operator the longer pause to read the output.
  if (key_poll(app.con)) pause_ms(app.con, kKeyWaitingPauseMs);
}

// Answers the fetch result when the fetch did not complete, else the reader's result; unlike
// start-up, a virgin record is still read.
int reconnect_config(App& app) {
  console_print(app.con, "\n - get config file from Unit..");
  ConfigLink io = config_link(app);
  const int fetched = config_fetch_file(io, kFetchConfig);
  if (fetched != kFetchDone) return fetched;
  app.config.file_name = kLocalConfig;
  console_print(app.con, "\n - read config file..");
  return read_current_config(app);
}

int copy_text_file(const std::string& source, const std::string& destination) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return 0;
  ReplaceFile out(destination);
  if (!out.is_open()) return 0;
  std::string line;
  int lines = 0;
  // Stops at the first output error or when no further line can be read; each line read is written
  // with write_text.
  while (out.out().good() && read_text_line(in, line, kCopyLineLimit)) {
    out.write_text(line);
    ++lines;
  }
  // An empty source returns 0 before commit, so the destination is left as it was.
  if (lines == 0) return 0;
  return out.commit() ? 1 : 0;
}

int write_config_file(App& app) {
  console_print(app.con, "\nWriting configuration for MRU %d to file\n", app.config.unit_number);
  // Asks again after every failed copy; only a written file, Esc or an empty name leaves the loop.
  for (;;) {
    std::string name;
    prompt_string(app.con, "\nfile name : ", app.unit_files.config, name, kNameMax);
    if (app.con.prompt.escape_flag || name.empty()) return 0;
    add_extension(name, "cfu");
    if (copy_text_file(app.config.file_name, name)) {
      colour_pair2(app.con, 1);
      console_print(app.con, "\n - file '");
      console_puts_plain(app.con, name.c_str());
      console_print(app.con, "' written");
      colour_pair1(app.con, 1);
      return 1;
    }
    console_print(app.con, "\ncould not copy file");
  }
}

void cmd_fetch_config(App& app, MenuState&) { fetch_config_files(app, false); }
void cmd_fetch_config_backup(App& app, MenuState&) { fetch_config_files(app, true); }
void cmd_write_config(App& app, MenuState&) { write_config_file(app); }

void cmd_copy_from_unit(App& app, MenuState&) {
  console_print(app.con, "\nCopy file from Unit");
  ConfigLink io = config_link(app);
  config_fetch_file(io, kFetchAsked);
}

void cmd_data_channel(App& app, MenuState&) {
  // Alt-e and F12 both start by snapshotting the current configuration into config_copy.
  app.config_copy = app.config;
  config_set_data_channel(app);
}

void cmd_wash_cfu(App& app, MenuState&) {
  app.config_copy = app.config;
  // Only the same-file result is reported here; other wash results print nothing.
  if (wash_cfu(app.con) == kWashSameFile)
    console_print(app.con, "\n - output file is the input file: not written");
}

}  // namespace vorn
