// The help pages of F1 and the F2 view of a configuration file.
#include <cstdio>
#include <string>

#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/commands.h"

namespace vorn {

// The pages F1 steps through, in order. The closing empty string ends the list for
// help_page_count, so a new page belongs before it.
const char* const kHelpPages[] = {
    // options
    "Vorn  2018-08-29 (545) \n\noptions:\n   -bnn     baud rate 12 .. 9216  (1200 - 921600)\n   "
    "-cn      COM port for main communication\n   -yn      COM port for aux communication\n   "
    "-Dsss    Mru directory\n   -Fsss    configuration directory\n   -Tsss    HW directory\n   "
    "-Msss    Mru Program path\n   -msss    Monitor Program path\n   -u       use UDP, port 7550\n "
    "  -unnnn   use UDP, port nnnn\n   -u9      system selects udp port\n   -u8      multiple MRU "
    "on UDP\n   -Iss     broadcast IP adress\n   -Nss     BDI IP adress\n   -Xxx,yy  window "
    "position\n   -zn      logfile: n = c -> *.csd, n = t -> *.tsa\n   -Wsss    trace the unit's bytes "
    "into file sss\n   -Ln      trace size limit n MiB\n   -v       verbose mode on\ne "
    " -op      no PowControl\ne  -ob      Backup Folder Check\ne  -om      vorn test mode\n   -ow  "
    "    white graphic background\n   -r2      default normal restart\n   -r4      default "
    "calibration restart\ne  -s?      include \"sys?vorn.cfx\" , ? = 1..4\n   -d8 | 10 | 12 | 16  "
    "= 800x600, 1024x768, 1280x960, 1600x1200\n   -5       full window\ne  -7       SC7 init "
    "mode\ne  -9       production mode\n   --frontend=window|terminal  window or this terminal\n   "
    "--transcript=file  every printed text appended to file\n\n   options are taken from "
    "environment variable VORNOPT, "
    "from file \"sysvorn.cfx\",\n   from file \"vorn.cfx\" and command line in an additative "
    "operation",
    // operational commands, first page
    "Vorn operational commands:\n\ne  7  Test SC7       (a7 test SC7 testmode)\ne  8  Test SC8     "
    "  (a8 test SC8 testmode)\ne  9  Test SC9       (a9 test SC9 testmode)\n   B  select baud "
    "rate\n   E  edit config (limited)\n   F  copy other file to Mru\n   G  graphic display\n   cG "
    "graphic display, select graph source (1,3,2,4..) and channel,scroll\n   aG graphic display, "
    "select graph source ([o]0,1,3,2,4..) and channel\n   I  get info\n   L  log data\n   aL log "
    "data, select channel\n   M  restart Mru, change modus\n   O  interrogate mru: copy mru.cfu to "
    "mruf.cfu,mru.sys to mruf.sys,parse .cfu\n   P  copy program file to Mru\n   R  copy config "
    "file to Mru\n   S  show status\n   V  show Vorn info\n   W  write config file\n   ?  "
    "re-contact Mru\n\n   cY screen style\ne  aY enable binary commands\n   cV toggel verbose "
    "mode\ne  aV set MRU verbose mask\n\n   .. more",
    // operational commands, second page
    "Vorn operational commands:\n\ne  F8 Init Mru\n   aT terminal mode to Mru\ne  aF run "
    "system(\"FtpMruSw.bat\");\n\n   aA show all options used\n\n   3  change communication "
    "channel\ne  5  create backup catalog\ne  6  manual copy Vozuve files\n   9  test DAC on MJV\n "
    "  \n   F1 this small help\n   F2 show config file (stripped)\n   F3 copy file from MRU\n   F4 "
    "change Mru Contact IP\ne  F5 checkout\n   \n   T  test menu\n   \n   Q, .   quit",
    // the test menu
    "Vorn test menu:\n\n   0  supply power off\n   1  supply power on\n   4  test communication\n"
    "   5  check communication\n   A  set ZE6 DACs\n   aA test ZE6 DACs\n   cA test ZE6 relay\n"
    "   C  set MRU clock\n   D  DAC output sequence\n   G  MRG info\n   I  get MRU info\n   L  set debug level\n"
    "   M  memory dump\n   N  network check, log to netcheck.txt\n   P  PPS info\n"
    "   R  RLG power\n   S  snoop units input\n   T  task info\n   cP copy mruv5611.bex stepwise\n"
    "   F9, F11 test datagrams, F10 aux command\ne  aF run FtpMruSw.sh\n   aM contact monitor\n"
    "   aQ north seek sentences\n   aR restart monitor\n   aS stack check\n"
    "   aT test sentences: g l n p t u z\ne  aW wash .cfu file\n   aY binary enable\n"
    "   aZ sentence 28,22\n\n   Enter, Esc, .  leave the test menu",
    // graph-mode commands
    "Graphic mode commands:\n\n   g  scale\n   l  log to file\n   f  finish grahp\n   q  quit\n"
    "   s  stop\n   r  run, continue\n   y  save ringbuffer data to file\n   -  clear ringbuffer\n"
    "   cA gain\n   cO offset\n   cB gain and offset\n   aA auto gain\n   aO auto offset\n"
    "   aB auto gain and offset\n   cE end auto\n   cN force auto finished\n"
    "   cX scale timeline up\n   cZ scale timeline down\n   cU scale update\n"
    "   1..6  select gain for graphs from file \"anagain.txt\" on cur_dir or HWdir\n"
    "   w  save current scale setting and cfu annotation association",
    "",
};

namespace {

constexpr int kHelpTextRow = 2;
constexpr int kHelpFooterRow = 39;
constexpr int kStrippedWidth = 78;       // longer lines are cut and marked
constexpr int kStrippedMarkColumn = 78;  // index of the '+' mark (79th character)
constexpr int kStrippedLinesPerPage = 36;

// Counts entries up to the empty terminator; the five text pages give 5.
int help_page_count() {
  int n = 0;
  while (kHelpPages[n][0] != '\0') ++n;
  return n;
}

// Clears the screen, writes the page from row 2, and writes the footer on row 39 in colour pair 0
// with the 1-based page number. It then returns to colour pair 1 for the text that follows.
void show_help_page(App& app, int page) {
  console_clear(app.con);
  console_goto(app.con, 1, kHelpTextRow);
  console_puts_coded(app.con, kHelpPages[page]);
  colour_pair1(app.con, 0);
  console_print_at(app.con, 1, kHelpFooterRow,
                   " use <PgUp> <PgDn> <Home> etc             Quit or Esc to leave       %2d \r",
                   page + 1);
  colour_pair1(app.con, 1);
}

// Esc, '.', 'Q' and 'q' end the pager.
bool leaves_pager(int key) { return key == key::kEscape || key == '.' || key == 'Q' || key == 'q'; }

// '-', the up arrow and PgUp go one page back.
bool goes_back(int key) { return key == '-' || key == key::kUp || key == key::kPageUp; }

}  // namespace

// Lines starting with '#', a space or CR give false and are not shown. Any other line is cut at
// its first CR or LF. A result longer than 78 characters keeps its first 78 and gets '+' as the
// 79th. For example, a 100-character line shows as 78 characters plus '+', while a 78-character
// line stays as it is. An empty line gives an empty string and true.
bool stripped_line(const char* raw, std::string& line) {
  if (raw[0] == '#' || raw[0] == ' ' || raw[0] == '\r') return false;
  line = raw;
  size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  if (static_cast<int>(line.size()) > kStrippedWidth) {
    line.resize(kStrippedMarkColumn + 1);
    line[kStrippedMarkColumn] = '+';
  }
  return true;
}

// Home jumps to page 0, and back-keys stop at page 0. Every other key moves forward and stops at
// the last page, so PgDn on the last page redraws the same page.
void help_pager(App& app) {
  int last = help_page_count() - 1;
  int page = 0;
  for (;;) {
    show_help_page(app, page);
    int key = key_wait(app.con);
    if (leaves_pager(key)) return;
    if (goes_back(key)) {
      if (page > 0) --page;
    } else if (key == key::kHome) {
      page = 0;
    } else if (page < last) {
      ++page;
    }
  }
}

// Answers -1 when the file cannot be opened; otherwise 0, both after Esc and at the end of the
// file. fgets reads at most kStrippedLineMax characters at a time, so each further piece of a
// longer line goes through stripped_line as a line of its own.
int show_config_stripped(App& app, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return -1;
  char raw[kStrippedLineMax + 1];
  std::string line;
  bool last_empty = false;
  int printed = 0;
  colour_pair2(app.con, 1);
  while (std::fgets(raw, sizeof raw, file)) {
    if (!stripped_line(raw, line)) continue;
    // Runs of empty lines collapse into one; a skipped line neither prints nor counts toward the
    // page.
    if (line.empty() && last_empty) continue;
    console_puts_plain(app.con, line.c_str());
    console_putc(app.con, '\n');
    last_empty = line.empty();
    // After every 36 printed lines a key is awaited. Esc closes the file and ends the view; any
    // other key clears the screen and goes on.
    if (++printed < kStrippedLinesPerPage) continue;
    printed = 0;
    colour_pair1(app.con, 1);
    if (hit_a_key(app.con, 1) == key::kEscape) {
      std::fclose(file);
      return 0;
    }
    console_clear(app.con);
    colour_pair2(app.con, 1);
  }
  std::fclose(file);
  // The last key wait keeps the final, partly filled page on the screen.
  colour_pair1(app.con, 1);
  hit_a_key(app.con, 1);
  return 0;
}

}  // namespace vorn
