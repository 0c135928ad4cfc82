// The module-wide state behind the NADCON exports Nadcon27To83,
// Nadcon83To27 and NadconClean (declared in zonvert.h): the area table,
// the pending header load and the nodes of the one pair of grid files kept
// open between calls.  The shifts themselves are the pure functions of
// nadcon/nadcon.h.
#pragma once

#include "nadcon/nadcon.h"

namespace zonvert {

struct NadconModuleState {
  NadconAreaTable table;         // registered areas; unregistered ones all zero
  int headersPending;            // 1 while every header must be loaded before a shift
  int openArea;                  // area whose pair is open; -1 when none
  NadconNodes open;              // values of openArea's pair as read when it was opened
};
extern NadconModuleState gNadconState;

// Returns the NADCON state to its state at load: closes the open pair,
// forgets every header and sets the header load pending.  NadconClean.
void ResetNadconModule();

// Reads the headers of all seven areas from the template directory of the
// current root, registers each area whose two headers load and agree, and
// shows one message for each area with a missing ("File not Found") or
// damaged ("Damaged Grid File") file, in area order.
void NadconLoadHeaders();

// Makes the two files of `area` the open pair: both read whole into memory
// as they are now, their values laid out by the area's registered entry
// (a value past the end of a file cut since the header load is no shift).
// Returns false, holding no pair, when one of them cannot be opened; no
// message is shown.
bool NadconOpenArea(int area);

}  // namespace zonvert
