/*
 * Checks on real files that an output is written whole or not at all. writeFileReplacing is tried
 * first: it fills a temporary beside the target and renames it into place, so the tests compare
 * the directory's listing as well as the bytes to catch one left behind. writeMapFile follows,
 * which must also refuse the image being read, follow links, and write to devices and FIFOs as
 * they are. A FIFO needs its reader running before the write starts, which FifoReader sees to.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ByteCompare.h"
#include "ImageBuilder.h"
#include "OutputFile.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::sameBytes;

// Bytes that a text-mode or string-based write would spoil: line breaks with and without a
// carriage return, the 0x1A that Windows text mode reads as the end of a file, and a zero in the
// middle.
const Bytes kData = {'\r', '\n', 0x1A, 0, 0xFF, '\n'};

// Looks at one level and does not descend. A set makes the result independent of the order in
// which the system lists the entries.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(OutputFile, ZerosAfterTheBytesMakeUpTheFilesLength) {
    // Made, then over a longer file of other bytes: nothing of it is left.
    d88test::TempDir dir;
    const std::string target = dir.file("FILE.BIN");
    Bytes expected = kData;
    // Six bytes of data and 70000 zeros make 70006, the length the file must have.
    expected.resize(kData.size() + 70000, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // 100000 old bytes are more than the 70006 new ones, so a file that was overwritten
        // without being replaced would keep a tail of 0x55.
        if (round == 1) d88test::writeFile(target, Bytes(100000, 0x55));
        std::string reason;
        ASSERT_TRUE(d88::writeFileReplacing(target, kData.data(), kData.size(), 70000, reason)) << reason;
        EXPECT_TRUE(sameBytes(d88test::readFile(target), expected));
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"FILE.BIN"});
    }
}

TEST(OutputFile, StaleTemporariesNeverStopAWrite) {
    // A hundred names as killed runs leave them, a directory and a planted link.
    d88test::TempDir dir;
    const std::string target = dir.file("PROG");
    const Bytes stale(10, 0x77);
    for (int i = 0; i < 100; ++i) d88test::writeFile(target + ".d88cut-" + std::to_string(i) + ".tmp", stale);
    // A directory cannot be opened as a file to write, so this name has to be passed over like the
    // hundred before it.
    fs::create_directory(target + ".d88cut-100.tmp");
#ifndef _WIN32
    // A link planted under a temporary name is never written through.
    const std::string victim = dir.file("victim");
    d88test::writeFile(victim, stale);
    fs::create_symlink(victim, target + ".d88cut-101.tmp");
#endif
    // Taken after the planting: the write may add PROG to these names and nothing else, and may
    // not clear the stale ones away.
    const std::set<std::string> before = namesIn(dir.path());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string reason;
        ASSERT_TRUE(d88::writeFileReplacing(target, kData.data(), kData.size(), 0, reason)) << reason;
        EXPECT_TRUE(sameBytes(d88test::readFile(target), kData));
        std::set<std::string> expected = before;
        expected.insert("PROG");
        EXPECT_EQ(namesIn(dir.path()), expected);
    }
    EXPECT_TRUE(sameBytes(d88test::readFile(target + ".d88cut-0.tmp"), stale));
#ifndef _WIN32
    EXPECT_TRUE(sameBytes(d88test::readFile(victim), stale));
#endif
}

TEST(OutputFile, FailureLeavesTheOldFileAndNoTemporary) {
    d88test::TempDir dir;
    std::string reason;
    EXPECT_FALSE(d88::writeFileReplacing(dir.file("no such dir/PROG"), kData.data(), kData.size(), 0, reason));
    // Just the beginning is compared, as the rest is the system's own wording.
    EXPECT_EQ(reason.rfind("cannot create a temporary file beside it: ", 0), 0u) << reason;

    // A directory in the way: the rename fails and the temporary goes.
    fs::create_directory(dir.path() / "FMDRV");
    // Emptied so that the message of the first failure cannot stand in for that of the second.
    reason.clear();
    EXPECT_FALSE(d88::writeFileReplacing(dir.file("FMDRV"), kData.data(), kData.size(), 0, reason));
    EXPECT_EQ(reason.rfind("cannot replace the file: ", 0), 0u) << reason;
    EXPECT_TRUE(fs::is_directory(dir.path() / "FMDRV"));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"FMDRV"});
}

#ifndef _WIN32
TEST(OutputFile, ReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
    // A mode that is there already must survive whatever the umask; a new file gets 0666 less the
    // umask, so 022 gives 0644 and 077 gives 0600. A 0444 file can still be replaced, because a
    // rename asks for write permission on the directory and not on the file.
    struct Case {
        const char* what;
        int oldMode;  // -1: no file there before
        mode_t umask;
        int expected;
    };
    const Case cases[] = {
        {"600 kept", 0600, 022, 0600},
        {"664 kept though the umask takes bits from it", 0664, 077, 0664},
        {"444 kept, though not writable", 0444, 022, 0444},
        {"set-ID bits dropped", 06755, 022, 0755},
        {"new, umask 022", -1, 022, 0644},
        {"new, umask 077", -1, 077, 0600},
    };
    d88test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dir.file("PROG");
        // Gives the cases without an old file a free name.
        fs::remove(target);
        if (c.oldMode >= 0) {
            d88test::writeFile(target, Bytes(3, 1));
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.oldMode)), 0);
        }
        // The umask belongs to the whole process. It is put back before the next ASSERT, which
        // leaves the function on failure and would otherwise pass this mask on to later tests.
        const mode_t previous = ::umask(c.umask);
        std::string reason;
        const bool written = d88::writeFileReplacing(target, kData.data(), kData.size(), 0, reason);
        ::umask(previous);
        ASSERT_TRUE(written) << reason;
        struct stat status {};
        ASSERT_EQ(::stat(target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(c.expected));
        EXPECT_TRUE(sameBytes(d88test::readFile(target), kData));
    }
}
#endif

// A map larger than a pipe holds, so that a FIFO's reader must take it in
// several parts.
Bytes mapBytes() {
    Bytes bytes(200000);
    // i * 7 alone would repeat after 256 bytes. The second term shifts the pattern, so byte 256 is
    // 1 and not 0 again, and a part that is lost or written twice shows in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return bytes;
}

// The identity of the image as a caller holding it open has it.
d88::FileIdentity identityWhileOpen(const std::string& path) {
#ifdef _WIN32
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    const int fd = ::open(path.c_str(), O_RDONLY);
#endif
    d88::FileIdentity identity;
    // The open is tested first, so a failed one is not asked for its identity but fails the
    // expectation with the path.
    EXPECT_TRUE(fd >= 0 && d88::identityOfDescriptor(fd, identity)) << path;
#ifdef _WIN32
    _close(fd);
#else
    ::close(fd);
#endif
    return identity;
}

// Names the image by its path, a hard link, a link and a chain of links. A comparison of paths
// would miss the last three, so the refusal has to rest on the identity of the file that is
// reached.
TEST(MapFile, TheImageIsRefusedUnderAnyName) {
    d88test::TempDir dir;
    const std::string image = dir.file("image.d88");
    const Bytes imageBytes(5000, 0x5A);
    d88test::writeFile(image, imageBytes);
    fs::create_hard_link(image, dir.file("hard"));
    std::vector<std::string> names = {image, dir.file("hard")};
#ifndef _WIN32
    // The target is relative to the link's own directory, so it does not depend on where the test
    // runs.
    fs::create_symlink("image.d88", dir.file("link"));
    fs::create_symlink("link", dir.file("chain"));
    names.push_back(dir.file("link"));
    names.push_back(dir.file("chain"));
#endif
    const d88::FileIdentity refuse = identityWhileOpen(image);
    const Bytes map = mapBytes();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string reason;
        EXPECT_FALSE(d88::writeMapFile(name, map.data(), map.size(), {refuse}, reason));
        EXPECT_EQ(reason, d88::kIsTheImageBeingRead);
        EXPECT_TRUE(sameBytes(d88test::readFile(image), imageBytes));
    }
    // The refused writes added no entry, not even a temporary.
    EXPECT_EQ(namesIn(dir.path()).size(), names.size());

    // Another file is replaced, with or without an image to refuse.
    const std::string other = dir.file("other.svg");
    d88test::writeFile(other, Bytes(3, 1));
    for (const std::vector<d88::FileIdentity>& refused : {std::vector<d88::FileIdentity>{refuse}, std::vector<d88::FileIdentity>{}}) {
        std::string reason;
        ASSERT_TRUE(d88::writeMapFile(other, map.data(), map.size(), refused, reason)) << reason;
        EXPECT_TRUE(sameBytes(d88test::readFile(other), map));
    }
}

#ifndef _WIN32
// Collects what is written to a FIFO. The reading end is open from the
// start, so that a writer never waits for one; a reader that sees nothing
// for five seconds gives up.
class FifoReader {
public:
    // Without O_NONBLOCK, opening a FIFO for reading waits until a writer comes, and the test
    // would hang here before it could start one.
    explicit FifoReader(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { collect(); }) {}
    // Joins first because the thread still uses fd_. After take() there is nothing left to join.
    ~FifoReader() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    // Waits for the thread to end before bytes_ is touched, so no lock is needed. It can be called
    // once: a second join would throw.
    Bytes take() {
        thread_.join();
        return bytes_;
    }

private:
    void collect() {
        pollfd ready{fd_, POLLIN, 0};
        unsigned char chunk[4096];
        // A descriptor that failed to open ends the loop at once with no bytes, and poll returns 0
        // when the five seconds run out.
        while (fd_ >= 0 && ::poll(&ready, 1, 5000) == 1) {
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            // Being woken does not promise data on a non-blocking descriptor; this goes back to
            // poll.
            if (got < 0 && errno == EAGAIN) continue;
            // Zero means that the writers have closed their end and the map is complete.
            if (got <= 0) return;
            bytes_.insert(bytes_.end(), chunk, chunk + got);
        }
    }

    int fd_;
    Bytes bytes_;
    // Must stay the last member. Members are initialised in the order of declaration, and the
    // thread starts using fd_ and bytes_ as soon as it is made.
    std::thread thread_;
};

TEST(MapFile, DevicesAndFifosAreWrittenAsTheyAreAndLinksAreFollowed) {
    struct Case {
        const char* what;
        std::string target;
        std::string reason;  // "": written
        std::string holds;   // the regular file that then holds the map, if any
    };
    d88test::TempDir dir;
    const auto at = [&](const std::string& name) { return dir.file(name); };
    fs::create_directories(dir.path() / "real");
    fs::create_directories(dir.path() / "sub");
    d88test::writeFile(at("real/a.svg"), Bytes(10, 1));
    d88test::writeFile(at("real/b.svg"), Bytes(10, 2));
    // Each link as it is read: from the link's own directory.
    const std::map<std::string, std::string> links = {
        {"link", "real/a.svg"},
        {"chain", "sub/up"},
        {"sub/up", "../real/b.svg"},
        {"dangling", "sub/../real/new.svg"},
        {"loop1", "loop2"},
        {"loop2", "loop1"},
    };
    // A link stores its target as text, so the dangling one and the loop can be made like the
    // rest. sub/up shows where a target is read from: ../real/b.svg is right from sub, but from
    // the top directory it would lead outside.
    for (const auto& [name, target] : links) fs::create_symlink(target, at(name));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);

    std::vector<Case> cases = {
        {"a character device", "/dev/null", "", ""},
        {"a FIFO", at("fifo"), "", ""},
        {"a link to a regular file", at("link"), "", at("real/a.svg")},
        {"a chain of links, each read from its own directory", at("chain"), "", at("real/b.svg")},
        {"a dangling link", at("dangling"), "", at("real/new.svg")},
        {"a link loop", at("loop1"), "cannot open: " + std::generic_category().message(ELOOP), ""},
    };
    // Not every system has this device, which fails each write as if the disk were full.
    if (fs::exists("/dev/full")) {
        cases.push_back({"a device that is full", "/dev/full", "cannot write: No space left on device", ""});
    }
    const Bytes map = mapBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FifoReader> reader;
        std::error_code ignored;
        // The error_code form keeps the link loop from throwing here. The reader must exist before
        // writeMapFile is called, since a map of 200000 bytes has to be drained while it is
        // written.
        if (fs::is_fifo(c.target, ignored)) reader = std::make_unique<FifoReader>(c.target);
        std::string reason;
        EXPECT_EQ(d88::writeMapFile(c.target, map.data(), map.size(), {}, reason), c.reason.empty())
            << reason;
        EXPECT_EQ(reason, c.reason);
        if (!c.holds.empty()) {
            EXPECT_TRUE(sameBytes(d88test::readFile(c.holds), map));
        }
        if (reader) {
            // take() returns once the writer has closed the FIFO, so this also shows that
            // writeMapFile does not keep it open.
            EXPECT_TRUE(sameBytes(reader->take(), map));
        }
    }

    // Every link kept as it was, the devices and the FIFO what they were,
    // and no temporary left in any directory.
    for (const auto& [name, target] : links) EXPECT_EQ(fs::read_symlink(at(name)).string(), target) << name;
    EXPECT_TRUE(fs::is_fifo(at("fifo")));
    // A device that the system does not have passes.
    for (const char* device : {"/dev/null", "/dev/full"}) {
        EXPECT_TRUE(!fs::exists(device) || fs::is_character_file(device)) << device;
    }
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"real", "sub", "fifo", "link", "chain", "dangling",
                                                          "loop1", "loop2"}));
    // new.svg was made through the dangling link, in the directory its target names.
    EXPECT_EQ(namesIn(dir.path() / "real"), (std::set<std::string>{"a.svg", "b.svg", "new.svg"}));
    EXPECT_EQ(namesIn(dir.path() / "sub"), std::set<std::string>{"up"});
}
#endif

}  // namespace
