#pragma once

#include <linux/capability.h>
#include <sys/types.h>

#include <string>

/// While it lives, the file at path stays in its folder as it was but cannot be opened for
/// reading by the calling thread ("Permission denied"): its permission bits are cleared and, as
/// root reads past those, the thread lays down the privileges that let it (it keeps them in
/// reserve and takes them up again at the end). The folder stays the thread's own to write in.
/// The bits come back at the end.
class UnreadableFile {
public:
    explicit UnreadableFile(std::string path);
    ~UnreadableFile();

    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    std::string _path;
    mode_t _mode = 0;
    __user_cap_data_struct _capabilities[_LINUX_CAPABILITY_U32S_3] = {};
    bool _capabilitiesLaidDown = false;
};
