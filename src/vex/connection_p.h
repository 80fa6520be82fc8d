#pragma once
// Inner operations shared by the request sender and the reader.

#include "vex/connection.h"

/// After an acknowledgment that an alert other than "request complete" cut short, the server's
/// echo may lack entries; the request as sent (every entry still to be delivered) replaces it so
/// that a resumed request loses no stream.
void vexKeepSentRequest(VEX_CONNECTION *vc, const VEX_DATA_REQUEST *sent, uint32_t status);
