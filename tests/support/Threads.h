#pragma once

/// The threads the process has now, the calling one among them: those that have ended, joined or
/// not, count no more, also while the kernel still lists them.
long threadsInProcess();
