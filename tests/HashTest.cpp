// The hashes d88info reports, against sha1sum, md5sum and Python's zlib run
// on the same bytes, and the content digest: against the byte sequence the
// README gives, unchanged by how a file stores the sectors, changed by what
// they hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FailingSource.h"
#include "Hashes.h"
#include "FsImageBuilder.h"
#include "ImageBuilder.h"
#include "ReportHashes.h"
#include "ImageReport.h"
#include "MemorySource.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::SectorSpec;
using d88test::standardDisk;
using nlohmann::json;

bool toolsPresent() {
#ifdef _WIN32
    return false;
#else
    return std::system("command -v sha1sum >/dev/null && command -v md5sum >/dev/null && command -v python3 >/dev/null") == 0;
#endif
}

// The first word of each line a shell command prints: one per file it was
// given, in order.
std::vector<std::string> firstWords(const std::string& command, const d88test::TempDir& dir) {
    const std::string out = dir.file("tool.txt");
    std::vector<std::string> words;
    if (std::system((command + " >\"" + out + "\"").c_str()) != 0) return words;
    const std::string text = d88test::fileText(out);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        words.push_back(line.substr(0, line.find(' ')));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return words;
}

struct ToolHashes {
    std::string crc32, md5, sha1;
};

// The hashes of each file by sha1sum, md5sum and Python's zlib.crc32, three
// runs in all.
std::vector<ToolHashes> toolHashes(const std::vector<std::string>& paths, const d88test::TempDir& dir) {
    std::string files;
    for (const std::string& path : paths) files += " \"" + path + "\"";
    const auto crc = firstWords("python3 -c \"import sys, zlib\nfor p in sys.argv[1:]: print('%08x' % zlib.crc32(open(p, 'rb').read()))\"" + files, dir);
    const auto md5 = firstWords("md5sum" + files, dir);
    const auto sha1 = firstWords("sha1sum" + files, dir);
    std::vector<ToolHashes> hashes;
    for (std::size_t i = 0; i < paths.size() && i < crc.size() && i < md5.size() && i < sha1.size(); ++i) {
        hashes.push_back({crc[i], md5[i], sha1[i]});
    }
    return hashes;
}

TEST(Hashes, AgreeWithSha1sumMd5sumAndZlibForTheImageEachDiskAndEveryCut) {
    if (!toolsPresent()) GTEST_SKIP() << "sha1sum, md5sum or python3 not found";
    d88test::TempDir dir;
    fs::create_directory(dir.path() / "work");
    // A short cut (PROG stops at a sector of 100 bytes) and one not written
    // (MA001's track 57 is absent); the second disk, with its write-protect
    // byte set, loses its last 100 bytes to the end of the file.
    DiskSpec first = standardDisk();
    first.tracks[3].sectors[4].data.resize(100);
    first.tracks.erase(57);
    DiskSpec second = standardDisk("SECOND");
    second.writeProtect = 0x10;
    Bytes image = d88test::buildImage({first, second});
    image.resize(image.size() - 100);
    const std::string imagePath = dir.file("image.d88");
    d88test::writeFile(imagePath, image);
    // Each disk as a standalone one-disk file holds it.
    Bytes alone = d88test::buildDisk(second);
    alone.resize(alone.size() - 100);
    d88test::writeFile(dir.file("disk0.d88"), d88test::buildDisk(first));
    d88test::writeFile(dir.file("disk1.d88"), alone);

    const d88test::Result info = d88test::runProgram(d88test::programPath(D88INFO_PATH), {"--json", imagePath}, dir.path(), dir);
    ASSERT_EQ(info.status, 0) << info.err;
    const json reported = json::parse(info.out)["images"][0];
    ASSERT_EQ(reported["disks"].size(), 2u);
    std::vector<std::string> paths = {imagePath, dir.file("disk0.d88"), dir.file("disk1.d88")};
    std::vector<json> hashes = {reported["hashes"], reported["disks"][0]["hashes"], reported["disks"][1]["hashes"]};

    // Every cut against the file d88cut writes.
    const d88test::Result cut = d88test::runProgram(d88test::programPath(D88CUT_PATH), {imagePath}, dir.path() / "work", dir);
    ASSERT_EQ(cut.status, 0) << cut.err;
    for (const json& c : reported["cuts"]) {
        const fs::path file = dir.path() / "work" / c["name"].get<std::string>();
        if (c["outcome"] == "not_written") {
            EXPECT_TRUE(c["hashes"].is_null());
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        paths.push_back(file.string());
        hashes.push_back(c["hashes"]);
    }
    EXPECT_EQ(paths.size(), 3u + 16u) << "three cuts read track 57";

    const std::vector<ToolHashes> tools = toolHashes(paths, dir);
    ASSERT_EQ(tools.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(hashes[i]["size"].get<std::uintmax_t>(), fs::file_size(paths[i]));
        EXPECT_EQ(hashes[i]["crc32"], tools[i].crc32);
        EXPECT_EQ(hashes[i]["md5"], tools[i].md5);
        EXPECT_EQ(hashes[i]["sha1"], tools[i].sha1);
    }
}

// Each file of a disk's file system against the file d88cut --files writes,
// a damaged one (its chain runs into a free cluster) as written, zero-filled.
TEST(Hashes, AgreeWithTheToolsForTheFilesOfAFileSystem) {
    if (!toolsPresent()) GTEST_SKIP() << "sha1sum, md5sum or python3 not found";
    d88test::TempDir dir;
    fs::create_directory(dir.path() / "work");
    d88test::FatDisk disk(d88test::FatForm::Pc98TwoHD);
    const Bytes three(3 * 1024, 0x5A);
    const int bent = disk.addFile(-1, d88test::field(Bytes{'B', 'E', 'N', 'T'}, 8), d88test::field(Bytes{}, 3), three);
    const int sub = disk.addDirectory(-1, d88test::field(Bytes{'S', 'U', 'B'}, 8));
    disk.addFile(sub, d88test::field(Bytes{'I', 'N'}, 8), d88test::field(Bytes{'T', 'X', 'T'}, 3), Bytes(700, 0x33));
    disk.setFat(disk.files()[static_cast<std::size_t>(bent)].clusters[0], 900);
    const std::string imagePath = dir.file("fat.d88");
    d88test::writeFile(imagePath, d88test::buildImage({disk.build()}));

    const d88test::Result info = d88test::runProgram(d88test::programPath(D88INFO_PATH), {"--json", imagePath}, dir.path(), dir);
    ASSERT_EQ(info.status, 0) << info.err;
    const json files = json::parse(info.out)["images"][0]["disks"][0]["file_system"]["files"];
    ASSERT_EQ(files.size(), 2u);
    const d88test::Result cut = d88test::runProgram(d88test::programPath(D88CUT_PATH), {"--files", imagePath},
                                                    dir.path() / "work", dir);
    EXPECT_EQ(cut.status, 1) << "the bent file is short";
    std::vector<std::string> paths;
    for (const json& f : files) paths.push_back((dir.path() / "work" / f["output_name"].get<std::string>()).string());
    const std::vector<ToolHashes> tools = toolHashes(paths, dir);
    ASSERT_EQ(tools.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const json& hashes = files[i]["hashes"];
        if (files[i]["outcome"] == "short") {
            // Nothing is hashed over a short file's zero fill: it has none.
            EXPECT_TRUE(hashes.is_null());
            EXPECT_EQ(fs::file_size(paths[i]), files[i]["length"].get<std::uintmax_t>());
            continue;
        }
        EXPECT_EQ(hashes["size"].get<std::uintmax_t>(), fs::file_size(paths[i]));
        EXPECT_EQ(hashes["crc32"], tools[i].crc32);
        EXPECT_EQ(hashes["md5"], tools[i].md5);
        EXPECT_EQ(hashes["sha1"], tools[i].sha1);
    }
    EXPECT_EQ(files[0]["outcome"], "short");
    EXPECT_EQ(files[0]["length"], 3 * 1024);
    EXPECT_EQ(files[1]["outcome"], "whole");
}

TEST(Hashes, CrcIsTheZlibOneOfAKnownString) {
    const std::string text = "123456789";
    const d88::HashSet set = d88::hashBytes(d88::ConstByteSpan(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    EXPECT_EQ(d88::hexOf(set.crc32), "cbf43926");
    EXPECT_EQ(d88::hexOf(set.md5), "25f9e794323b453885f5181f1b624d0b");
    EXPECT_EQ(d88::hexOf(set.sha1), "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
}

d88::ImageReport hashedReport(const Bytes& image) {
    d88::MemorySource source(image.data(), image.size());
    d88::DiskImageReader reader(source);
    d88::ImageReport report = d88::reportImage(reader, "image.d88");
    d88::addHashes(report, reader, source, false);
    return report;
}

std::string digestOf(const DiskSpec& disk) {
    const d88::ImageReport report = hashedReport(d88test::buildImage({disk}));
    if (!report.hashes || report.hashes->disks.empty()) return "";
    return d88::hexOf(report.hashes->disks[0].content);
}

// The content digest as the README defines it, from what the builder was
// told to put where: per sector, by track and then by ID, the track index,
// C, H, R, N, density, deleted mark and status bytes, the data size and the
// bytes present as le16, then the data.
std::string documentedDigest(const DiskSpec& disk) {
    Bytes sequence;
    for (const auto& [index, track] : disk.tracks) {
        std::vector<SectorSpec> sectors = track.sectors;
        std::stable_sort(sectors.begin(), sectors.end(), [](const SectorSpec& a, const SectorSpec& b) {
            return std::tie(a.c, a.h, a.r, a.n) < std::tie(b.c, b.h, b.r, b.n);
        });
        for (const SectorSpec& s : sectors) {
            const std::size_t size = s.data.size();
            const Bytes record = {static_cast<unsigned char>(index), s.c, s.h, s.r, s.n, s.density, s.deleted, s.status,
                                  static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                                  static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8)};
            sequence.insert(sequence.end(), record.begin(), record.end());
            sequence.insert(sequence.end(), s.data.begin(), s.data.end());
        }
    }
    return d88::hexOf(d88::hashBytes(sequence).sha1);
}

TEST(ContentDigest, IsTheSha1OfTheSequenceTheReadmeGives) {
    DiskSpec disk = standardDisk();
    d88test::scrambleSectors(disk);
    disk.tracks[7].sectors[3].r = 2;  // a repeated ID: the two keep their file order
    disk.tracks[7].sectors[5].data.resize(100);
    disk.tracks[9].sectors[0].deleted = 0x10;
    disk.tracks[9].sectors[1].status = 0xA0;
    disk.tracks[9].sectors[2].density = 0x40;
    disk.tracks.erase(11);
    EXPECT_EQ(digestOf(disk), documentedDigest(disk));
}

TEST(ContentDigest, IgnoresHowTheFileStoresTheSectorsAndFollowsWhatTheyHold) {
    const std::string standard = digestOf(standardDisk());
    ASSERT_EQ(standard.size(), 40u);
    struct Case {
        const char* what;
        std::function<void(DiskSpec&)> rewrite;
        bool same;
    };
    auto sector = [](DiskSpec& d) -> SectorSpec& { return d.tracks[12].sectors[6]; };
    const Case cases[] = {
        {"another name", [](DiskSpec& d) { d.name = {'O', 'T', 'H', 'E', 'R'}; }, true},
        {"write-protected", [](DiskSpec& d) { d.writeProtect = 0x10; }, true},
        {"another media type", [](DiskSpec& d) { d.mediaType = 0x20; }, true},
        {"reserved header bytes", [](DiskSpec& d) { d.reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9}; }, true},
        // Entries 160 to 163 of a 672-byte header are track 0's first
        // sector header: entry 161 (its count, 16) leads inside the header,
        // where the reserved bytes make a sector count of 0x0504.
        {"a 672-byte header",
         [](DiskSpec& d) {
             d.headerSize = 672;
             d.reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9};
         },
         true},
        {"sectors in another order", [](DiskSpec& d) { d88test::scrambleSectors(d); }, true},
        {"all of them",
         [](DiskSpec& d) {
             d.name = {'X'};
             d.writeProtect = 0xFF;
             d.headerSize = 672;
             d88test::scrambleSectors(d);
         },
         true},
        {"one data byte", [&](DiskSpec& d) { sector(d).data[100] ^= 1; }, false},
        {"one ID byte", [&](DiskSpec& d) { sector(d).r = 0x20; }, false},
        {"one status byte", [&](DiskSpec& d) { sector(d).status = 0x10; }, false},
        {"the deleted mark", [&](DiskSpec& d) { sector(d).deleted = 0x10; }, false},
        {"the density byte", [&](DiskSpec& d) { sector(d).density = 0x40; }, false},
        {"a sector moved to another track",
         [](DiskSpec& d) {
             d.tracks[13].sectors.push_back(d.tracks[12].sectors.back());
             d.tracks[12].sectors.pop_back();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiskSpec disk = standardDisk();
        c.rewrite(disk);
        const std::string digest = digestOf(disk);
        if (c.same) {
            EXPECT_EQ(digest, standard);
        } else {
            EXPECT_NE(digest, standard);
            EXPECT_EQ(digest.size(), 40u);
        }
    }
}

TEST(Hashes, AReadErrorWhileHashingMakesTheImageOneThatCannotBeRead) {
    // The last sector's data is read by hashing alone: no cut reads track 79.
    const Bytes image = d88test::buildImage({standardDisk()});
    d88test::FailingSource source(image, static_cast<std::int64_t>(image.size()) - 100);
    d88::DiskImageReader reader(source);
    d88::ImageReport report = d88::reportImage(reader, "bad.d88");
    ASSERT_EQ(report.status, d88::ImageStatus::Ok);
    d88::addHashes(report, reader, source, false);
    EXPECT_EQ(report.status, d88::ImageStatus::CannotRead);
    EXPECT_EQ(report.error, std::errc::io_error);
    EXPECT_FALSE(report.hashes);
    EXPECT_TRUE(report.disks.empty());
}

}  // namespace
