#pragma once
// The VEX client: data requests, time-series packets and their decoding, catalogue and
// state-of-health queries over WEFT connections.

#include "vex/connection.h"
#include "vex/keocmp.h"
#include "vex/packet.h"
#include "vex/query.h"
#include "vex/request.h"
#include "vex/stream_name.h"
