/*
 * Makes a file unreadable for the calling thread for the object's lifetime, and restores it
 * afterwards. The constructor saves the file's mode bits and the thread's capabilities. It then
 * clears every permission bit and drops, from the thread's effective set only, the capabilities
 * that bypass file permissions. Finally it checks that a read-only open now fails with EACCES. The
 * destructor restores the capabilities, if they were dropped, and then the mode.
 */
#include "tests/support/UnreadableFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Pid 0 addresses the calling thread; version 3 uses two data words, as the arrays sized by
// _LINUX_CAPABILITY_U32S_3 expect.
__user_cap_header_struct thisThread() {
    return {_LINUX_CAPABILITY_VERSION_3, 0};
}

}  // namespace

UnreadableFile::UnreadableFile(std::string path) : _path(std::move(path)) {
    struct stat info;
    EXPECT_EQ(stat(_path.c_str(), &info), 0) << _path << ": " << strerror(errno);
    // Only the permission and special bits are kept, so chmod can put them back exactly.
    _mode = info.st_mode & 07777;
    EXPECT_EQ(chmod(_path.c_str(), 0), 0) << strerror(errno);

    // Capabilities belong to each thread, so other threads of the test keep theirs.
    __user_cap_header_struct header = thisThread();
    EXPECT_EQ(syscall(SYS_capget, &header, _capabilities), 0) << strerror(errno);
    __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
    std::memcpy(reduced, _capabilities, sizeof reduced);
    // Only the effective bits are cleared; the permitted set still holds them, which lets the
    // destructor take them up again.
    reduced[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    reduced[CAP_TO_INDEX(CAP_DAC_READ_SEARCH)].effective &= ~CAP_TO_MASK(CAP_DAC_READ_SEARCH);
    // A fresh header, since capget may write into the one it was given.
    header = thisThread();
    _capabilitiesLaidDown = syscall(SYS_capset, &header, reduced) == 0;
    EXPECT_TRUE(_capabilitiesLaidDown) << strerror(errno);

    // O_NONBLOCK keeps the probe from blocking on a special file.
    const int fd = open(_path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_TRUE(fd < 0 && errno == EACCES) << _path << " can still be opened for reading";
    if (fd >= 0) {
        close(fd);
    }
}

UnreadableFile::~UnreadableFile() {
    if (_capabilitiesLaidDown) {
        __user_cap_header_struct header = thisThread();
        EXPECT_EQ(syscall(SYS_capset, &header, _capabilities), 0) << strerror(errno);
    }
    EXPECT_EQ(chmod(_path.c_str(), _mode), 0) << _path << ": " << strerror(errno);
}
