#include "output/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "output/background_sync.h"
#include "output/interruption.h"
#include "scene/scene.h"
#include "scene/threads.h"

namespace molray {

namespace {

char stream_buffer[1 << 16];

// How this run's image reaches the output's name.
enum class OutputMode {
    replace,   // a new file beside the output, renamed over it when complete
    in_place,  // the output file itself, emptied
    direct,    // a device or a FIFO
};

OutputMode mode = OutputMode::direct;
unsigned rows_since_writeback = 0;
constexpr off_t bytes_per_sync = off_t{4} << 20;
off_t next_sync_at = 0;     // replace: where the next background sync is asked for
std::string written_name;   // replace: the new file; in place: the file, links resolved
std::string target;         // replace: the name the new file takes
struct stat written_id {};  // the file written_name must still be to be removed
int spare_fd = -1;          // in place: empties the file after file3 is closed
std::string open_failure;   // why the new file beside the output could not be made

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether this user may write the existing file, asked the way the open for
// writing would ask it (permissions, a read-only file system), but without
// emptying it.
bool may_write(const char* name) {
    const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

mode_t new_file_mode() {
    // The umask can only be read by setting it; no other thread exists yet.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string directory_of(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

// In a sticky directory (such as /tmp) only the owner of a file or of the
// directory may rename over it; anyone else writes it in place as before.
bool may_replace(const std::string& name, const struct stat& existing) {
    struct stat dir {};
    if (stat(directory_of(name).c_str(), &dir) != 0) return false;
    if ((dir.st_mode & S_ISVTX) == 0) return true;
    const uid_t me = geteuid();
    return me == 0 || me == existing.st_uid || me == dir.st_uid;
}

void use_stream(std::FILE* stream) {
    file3 = stream;
    std::setvbuf(file3, stream_buffer, _IOFBF, sizeof stream_buffer);
}

// The name of the new file beside `name`: the output's name with a dot and six
// random characters, its stem cut where that would pass the longest name the
// directory takes (never inside a UTF-8 character).
std::string temporary_pattern(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t stem_at = slash == std::string::npos ? 0 : slash + 1;
    const long longest = pathconf(directory_of(name).c_str(), _PC_NAME_MAX);
    const std::size_t name_max = longest > 0 ? std::size_t(longest) : NAME_MAX;
    constexpr std::size_t suffix = sizeof ".XXXXXX" - 1;
    std::size_t end = name.size();
    if (end - stem_at + suffix > name_max && name_max > suffix) {
        end = stem_at + name_max - suffix;
        while (end > stem_at && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    }
    return name.substr(0, end) + ".XXXXXX";
}

// Why the new file beside `name` could not be made, from its errno.
std::string failure_text(int error, const std::string& name) {
    switch (error) {
        case ENOSPC: {
            // A file system out of inodes also says ENOSPC.
            struct statvfs fs {};
            if (statvfs(directory_of(name).c_str(), &fs) == 0 && fs.f_files > 0 && fs.f_favail == 0) {
                return "no free inode on its file system";
            }
            return "no space left on its file system";
        }
        case EDQUOT: return "the disk quota is used up";
        case EMFILE: return "too many open files in this process";
        case ENFILE: return "too many open files in the system";
        default: return std::strerror(error);
    }
}

enum class Replacement {
    made,
    impossible,  // by design: written in place instead
    failed,      // for now (space, inodes, descriptors): the run ends, the earlier file kept
};

// Memory that runs out is the run's to report, as anywhere else.
Replacement failed_replacement(int error, const std::string& name) {
    if (error == ENOMEM) throw std::bad_alloc();
    open_failure = failure_text(error, name);
    return Replacement::failed;
}

// A new file beside `name`, which takes its place when the image is complete.
// `existing` is the file it will replace, or null for a new name.
Replacement open_replacement(const std::string& name, const struct stat* existing) {
    if (existing != nullptr && !may_replace(name, *existing)) return Replacement::impossible;
    std::string temporary = temporary_pattern(name);
    int fd = -1;
    int error = 0;
    bool made = false;
    struct stat id {};
    {
        // No signal may fall between making the file and telling the
        // handler of it.
        const HeldSignals held;
        fd = mkstemp(temporary.data());
        error = errno;
        made = fd >= 0 && fstat(fd, &id) == 0;
        if (fd >= 0 && !made) error = errno;
        // What is kept of the new file is allocated as soon as it exists, so
        // that memory running out never leaves it behind.
        if (made) {
            try {
                written_name.reserve(temporary.size());
                target.reserve(name.size());
                remove_on_interruption(temporary.c_str(), id.st_dev, id.st_ino, -1);
            } catch (const std::bad_alloc&) {
                close(fd);
                unlink(temporary.c_str());
                throw;
            }
        }
    }
    if (!made) {
        if (fd >= 0) {
            close(fd);
            unlink(temporary.c_str());
        }
        // Only a directory that takes no new file of this user rules a
        // replacement out (and a directory that is not there, where the open
        // in place fails as it always did); writing in place after any other
        // failure would destroy the earlier image for a cause that writing
        // it shares.
        if (fd < 0 && (error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR ||
                       error == ELOOP)) {
            return Replacement::impossible;
        }
        return failed_replacement(error, name);
    }
    // Keeping the group and owner works only where this user may give the
    // file away; otherwise the new file is this user's, as a copy is, and
    // then without the set-user-ID and set-group-ID bits, which would hand
    // this user's rights to whoever runs the file.
    bool owner_kept = true;
    if (existing != nullptr) owner_kept = fchown(fd, existing->st_uid, existing->st_gid) == 0;
    // mkstemp makes 0600: the image gets the bits the file it replaces had,
    // or those an ordinary new file gets.
    mode_t bits = existing != nullptr ? existing->st_mode & 07777 : new_file_mode();
    if (!owner_kept) bits &= ~mode_t(S_ISUID | S_ISGID);
    if (fchmod(fd, bits) != 0) {
        // A file system without modes keeps what it gives; the image still counts.
    }
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) {
        error = errno;
        forget_on_interruption();
        close(fd);
        unlink(temporary.c_str());
        return failed_replacement(error, name);
    }
    mode = OutputMode::replace;
    rows_since_writeback = 0;
    next_sync_at = bytes_per_sync;
    written_name = temporary;
    written_id = id;
    target = name;
    use_stream(stream);
    return Replacement::made;
}

bool open_in_place() {
    // Opened as "w+b" would open it, but emptied only once no other run
    // writes it: a file written in place is held locked for the whole run, so
    // that a second run onto it waits instead of mixing its rows in. Where
    // the file system has no locks it is written unlocked, as before.
    const int fd = open(filename3.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {}
    std::FILE* stream = ftruncate(fd, 0) == 0 ? fdopen(fd, "w+b") : nullptr;
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        if (error == ENOMEM) throw std::bad_alloc();
        return false;
    }
    mode = OutputMode::in_place;
    // Through a symbolic link the file emptied is the link's target: that is
    // what goes on failure, not the link in front of it.
    char* const resolved = realpath(filename3.c_str(), nullptr);
    try {
        written_name = resolved != nullptr ? resolved : filename3;
    } catch (const std::bad_alloc&) {
        // Emptied already: it goes as after any failure in place.
        std::free(resolved);
        std::fclose(stream);
        unlink(filename3.c_str());
        mode = OutputMode::direct;
        throw;
    }
    std::free(resolved);
    spare_fd = fstat(fileno(stream), &written_id) == 0 ? dup(fileno(stream)) : -1;
    if (spare_fd >= 0) {
        fcntl(spare_fd, F_SETFD, FD_CLOEXEC);
        remove_on_interruption(written_name.c_str(), written_id.st_dev, written_id.st_ino, spare_fd);
    }
    use_stream(stream);
    return true;
}

// Removes the file this run wrote, if the name still leads to it and not to
// one that has taken its place since.
void remove_written() {
    struct stat named {};
    if (stat(written_name.c_str(), &named) == 0 && same_file(named, written_id)) unlink(written_name.c_str());
}

// Removes what a run wrote in place without finishing it. The file was
// emptied when it was opened, so emptying it again loses nothing; it also
// clears the file under its other hard links and where it cannot be removed.
void discard_in_place() {
    forget_on_interruption();
    if (spare_fd >= 0 && ftruncate(spare_fd, 0) != 0) {
        // Removal below may still succeed; nothing else is left to try.
    }
    // Removed while still locked: a run waiting for the lock must not find
    // its name gone after it has started.
    remove_written();
    if (spare_fd >= 0) close(spare_fd);
    spare_fd = -1;
}

void discard_replacement() {
    forget_on_interruption();
    remove_written();
}

}  // namespace

bool open_output() {
    // A file-size limit must show as a write error that the run can clean up
    // after, not as a signal that kills it with a partial file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    catch_interruptions();
    mode = OutputMode::direct;
    spare_fd = -1;
    open_failure.clear();

    const char* const name = filename3.c_str();
    struct stat named {};
    if (stat(name, &named) == 0) {
        if (!S_ISREG(named.st_mode)) {
            std::FILE* stream = std::fopen(name, "wb");
            if (stream == nullptr && errno == ENOMEM) throw std::bad_alloc();
            if (stream == nullptr) return false;
            use_stream(stream);
            return true;
        }
        // A file this user may not write is refused as the open would refuse
        // it; out of descriptors, the run says so.
        if (!may_write(name)) {
            if (errno == EMFILE || errno == ENFILE) open_failure = failure_text(errno, name);
            return false;
        }
        if (named.st_nlink == 1) {
            char* const resolved = realpath(name, nullptr);
            if (resolved == nullptr) {
                if (errno == ENOMEM) throw std::bad_alloc();
                open_failure = std::strerror(errno);
                return false;
            }
            const Replacement made = open_replacement(resolved, &named);
            std::free(resolved);
            if (made != Replacement::impossible) return made == Replacement::made;
        }
    } else if (errno == ENOENT && !filename3.empty() && filename3.back() != '/') {
        // A new name; a symbolic link that leads nowhere yet is written
        // through in place, so that the link stays. An empty name, or one
        // that ends in a slash, fails below as the open fails on it.
        struct stat link {};
        if (lstat(name, &link) != 0) {
            const Replacement made = open_replacement(filename3, nullptr);
            if (made != Replacement::impossible) return made == Replacement::made;
        }
    }
    return open_in_place();
}

const std::string& output_open_failure() { return open_failure; }

bool output_row_written() {
    // The disk starts on the rows written so far while later ones are traced,
    // and is asked to make each few megabytes of them lasting, so that the
    // sync at the end has little left to wait for. The first is only a hint:
    // its result changes nothing.
    constexpr unsigned rows_per_writeback = 32;
    if (mode == OutputMode::replace && ++rows_since_writeback == rows_per_writeback) {
        rows_since_writeback = 0;
#ifdef SYNC_FILE_RANGE_WRITE
        sync_file_range(fileno(file3), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        const off_t at = ftello(file3);
        if (at >= next_sync_at) {
            sync_soon(fileno(file3));
            next_sync_at = at + bytes_per_sync;
        }
    }
    return std::ferror(file3) == 0;
}

bool close_output(bool keep) {
    bool written = std::fflush(file3) == 0 && std::ferror(file3) == 0;
    // Before the descriptor goes: a sync that failed may have been the only
    // one told of it.
    written = stop_background_sync() && written;
    // The image must be on the disk before its name points at it, or a crash
    // soon after could leave an empty file where the earlier image was.
    // A file system that cannot sync (EINVAL) is taken at its word.
    if (mode == OutputMode::replace && keep && written) written = fsync(fileno(file3)) == 0 || errno == EINVAL;
    written = std::fclose(file3) == 0 && written;
    file3 = nullptr;

    switch (mode) {
        case OutputMode::direct: return written;
        case OutputMode::in_place:
            if (!(written && keep)) {
                discard_in_place();
                return written;
            }
            forget_on_interruption();
            if (spare_fd >= 0) close(spare_fd);
            spare_fd = -1;
            return true;
        case OutputMode::replace:
            if (written && keep) {
                // Once renamed, the name prepared for the handler belongs to
                // no file of ours; the handler's inode check covers the moment
                // between the two.
                {
                    const HeldSignals held;
                    written = std::rename(written_name.c_str(), target.c_str()) == 0;
                    if (written) forget_on_interruption();
                }
                if (written) return true;
            }
            discard_replacement();
            return written;
    }
    return written;
}

}  // namespace molray
