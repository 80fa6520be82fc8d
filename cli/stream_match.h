#pragma once
// Which of a server's streams a stream name specifier names, for commands that need one entry
// per stream before they ask for data (render draws one trace per stream). Codes are compared
// without their trailing blanks and ignoring letter case, as servers match request entries;
// '*' stands for any run of characters and '?' for any one. A piece of two parts names the
// blank location code, as it does in a request.

#include <string>
#include <vector>

#include "vex/query.h"
#include "vex/stream_name.h"

/// True when pattern (wildcards allowed in each code) names stream.
bool cliStreamMatches(const VEX_STREAM_NAME &pattern, const VEX_STREAM_NAME &stream);

/// The streams of catalogue that the patterns name, each once: for every pattern in order, the
/// catalogue's matching streams in catalogue order, leaving out those an earlier pattern took.
/// False, with the first pattern that names no stream of the catalogue ("STA.CHA.LOC") in
/// *unmatched, when a pattern names none.
bool cliMatchStreams(const std::vector<VEX_STREAM_NAME> &patterns,
                     const std::vector<VEX_STREAM_CNF> &catalogue,
                     std::vector<VEX_STREAM_CNF> *streams, std::string *unmatched);
