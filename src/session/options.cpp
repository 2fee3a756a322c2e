// The serial rate and parity tables of the link options (see options.h).
#include "session/options.h"

namespace vorn {

const BaudRow kBaudTable[kBaudCount] = {
    {12, "1200 "},   {24, "2400 "},   {48, "4800 "},   {96, "9600 "},
    {192, "19200"},  {384, "38400"},  {576, "57600"},  {1152, "115k "},
    {2304, "230k "}, {4608, "460k "}, {9216, "920k "}, {48, "4800 "},
};

const char* const kBaudNames[kBaudCount] = {
    "1200 ", "2400 ", "4800 ", "9600 ", "19200", "38400",
    "57600", "115k ", "230k ", "460k ", "920k ", "4800 ",
};

const char* const kParityNames[3] = {"8 data no   parity ", "8 data odd  parity ",
                                     "8 data even parity "};

}  // namespace vorn
