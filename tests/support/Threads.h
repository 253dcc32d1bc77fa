#pragma once

/// The threads the process has now, the calling one among them.
long threadsInProcess();
