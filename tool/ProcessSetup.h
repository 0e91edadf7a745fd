// What both programs set up before their command runs.
#pragma once

namespace d88 {

// Ignores SIGPIPE, so that a pipe closed early is reported as output that
// could not be written rather than a silent death, and has SIGINT, SIGTERM
// and SIGHUP remove a file being written before the process ends.
void setUpProcess();

}  // namespace d88
