#pragma once

namespace sondeo {

// "Sondeo -w": prints the device listing (device lines with node names,
// then the end line) at start and again whenever the set of input devices
// or their channels changes, as the audio server's registry announces it.
// While no server can be reached the listing is empty and a connection is
// tried again every second. Returns when the reader or the parent goes, or
// on a termination signal.
int watchDevices();

} // namespace sondeo
