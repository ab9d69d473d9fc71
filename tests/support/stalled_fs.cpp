// A file system with one file whose second read never returns, as a demo file on a hung network
// mount: it speaks the kernel's FUSE protocol on /dev/fuse itself (no library), so it needs the
// right to mount (root, or CAP_SYS_ADMIN) and /dev/fuse.
//
//     stalled_fs MOUNT_FOLDER CONTENT_FILE [--stall-first]
//
// Mounts at MOUNT_FOLDER a read-only file "demo.txt" holding CONTENT_FILE's bytes and prints
// "mounted", or "unavailable: <reason>" and ends. Reads bypass the page cache, so that every read
// of the file reaches it: the first read is answered with the bytes up to and including the
// first packet end marker (0x1F '9') (with --stall-first, not even the first); every later read
// is left unanswered, an interrupt of it too, and "stalled" is printed once. A line "release" on stdin answers the stalled reads with EIO and
// answers every later one so; the end of stdin unmounts and ends it.

#include <linux/fuse.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t rootNode = FUSE_ROOT_ID;
constexpr std::uint64_t fileNode = 2;
constexpr const char* fileName = "demo.txt";

int device = -1;
std::string content;
std::size_t firstReadBytes = 0;
int readsAnswered = 0;
bool released = false;
bool stalledReported = false;
std::vector<std::uint64_t> stalledReads;

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void Reply(std::uint64_t unique, int error, const void* payload = nullptr, std::size_t size = 0)
{
    fuse_out_header header {};
    header.len = std::uint32_t(sizeof header + size);
    header.error = -error;
    header.unique = unique;
    iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(payload), size}};
    [[maybe_unused]] const ssize_t written = ::writev(device, parts, payload ? 2 : 1);
}

void FillAttributes(std::uint64_t node, fuse_attr& attributes)
{
    attributes = {};
    attributes.ino = node;
    attributes.nlink = node == rootNode ? 2 : 1;
    attributes.mode = node == rootNode ? (S_IFDIR | 0555) : (S_IFREG | 0444);
    attributes.size = node == rootNode ? 0 : content.size();
    attributes.blksize = 4096;
    attributes.blocks = (attributes.size + 511) / 512;
}

void Handle(const fuse_in_header& header, const char* body)
{
    switch (header.opcode) {
    case FUSE_INIT: {
        const auto* in = reinterpret_cast<const fuse_init_in*>(body);
        fuse_init_out out {};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = in->minor < FUSE_KERNEL_MINOR_VERSION ? in->minor : FUSE_KERNEL_MINOR_VERSION;
        out.max_readahead = in->max_readahead;
        out.max_write = 4096;
        out.max_background = 4;
        out.congestion_threshold = 3;
        Reply(header.unique, 0, &out, sizeof out);
        return;
    }
    case FUSE_LOOKUP: {
        if (header.nodeid != rootNode || std::strcmp(body, fileName) != 0) {
            Reply(header.unique, ENOENT);
            return;
        }
        fuse_entry_out out {};
        out.nodeid = fileNode;
        out.generation = 1;
        out.entry_valid = 60;
        out.attr_valid = 60;
        FillAttributes(fileNode, out.attr);
        Reply(header.unique, 0, &out, sizeof out);
        return;
    }
    case FUSE_GETATTR: {
        fuse_attr_out out {};
        out.attr_valid = 60;
        FillAttributes(header.nodeid, out.attr);
        Reply(header.unique, 0, &out, sizeof out);
        return;
    }
    case FUSE_OPEN: {
        fuse_open_out out {};
        out.fh = 1;
        out.open_flags = FOPEN_DIRECT_IO;
        Reply(header.unique, 0, &out, sizeof out);
        return;
    }
    case FUSE_READ: {
        if (released) {
            Reply(header.unique, EIO);
            return;
        }
        if (readsAnswered > 0) {
            stalledReads.push_back(header.unique);
            if (!stalledReported) {
                stalledReported = true;
                Say("stalled");
            }
            return;
        }
        ++readsAnswered;
        const auto* in = reinterpret_cast<const fuse_read_in*>(body);
        const std::size_t offset = in->offset < firstReadBytes ? std::size_t(in->offset) : firstReadBytes;
        std::size_t size = firstReadBytes - offset;
        if (size > in->size)
            size = in->size;
        Reply(header.unique, 0, content.data() + offset, size);
        return;
    }
    case FUSE_FLUSH:
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
        Reply(header.unique, 0);
        return;
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
        // No answer: an interrupted read stays as hung as a read on a dead server.
        return;
    case FUSE_DESTROY:
        Reply(header.unique, 0);
        return;
    default:
        Reply(header.unique, ENOSYS);
        return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool stallFirst = argc == 4 && std::strcmp(argv[3], "--stall-first") == 0;
    if (argc != 3 && !stallFirst) {
        std::fprintf(stderr, "usage: stalled_fs MOUNT_FOLDER CONTENT_FILE [--stall-first]\n");
        return 2;
    }
    if (stallFirst)
        readsAnswered = 1;
    std::ifstream input(argv[2], std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    const std::size_t marker = content.find("\x1f"
                                            "9");
    firstReadBytes = marker == std::string::npos ? content.size() : marker + 2;

    device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        std::printf("unavailable: /dev/fuse: %s\n", std::strerror(errno));
        return 0;
    }
    const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=" + std::to_string(getuid())
        + ",group_id=" + std::to_string(getgid()) + ",allow_other";
    if (::mount("stalled_fs", argv[1], "fuse.stalled_fs", MS_NOSUID | MS_NODEV | MS_RDONLY, options.c_str()) != 0) {
        std::printf("unavailable: mount: %s\n", std::strerror(errno));
        return 0;
    }
    Say("mounted");

    std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 65536);
    std::string commands;
    bool inputOpen = true;
    while (inputOpen) {
        pollfd waits[2] = {{device, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waits[1].revents) {
            char chunk[64];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                inputOpen = false;
            } else {
                commands.append(chunk, std::size_t(got));
                if (commands.find("release\n") != std::string::npos && !released) {
                    released = true;
                    for (const std::uint64_t unique : stalledReads)
                        Reply(unique, EIO);
                    stalledReads.clear();
                    Say("released");
                }
            }
        }
        if (waits[0].revents & POLLIN) {
            const ssize_t got = ::read(device, buffer.data(), buffer.size());
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                    continue;
                break;
            }
            if (std::size_t(got) < sizeof(fuse_in_header))
                continue;
            fuse_in_header header;
            std::memcpy(&header, buffer.data(), sizeof header);
            Handle(header, buffer.data() + sizeof header);
        } else if (waits[0].revents & (POLLERR | POLLHUP)) {
            break;
        }
    }
    // Closing the device first ends whatever still waits on it; the folder is then let go.
    ::close(device);
    ::umount2(argv[1], MNT_DETACH);
    return 0;
}
