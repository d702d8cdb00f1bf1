#pragma once
// The port finder: scans COM ports and baud rates for the radio and writes
// what it found into the panel's configuration file.
