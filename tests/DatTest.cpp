// d88info --dat: DAT files in both forms, written here, matched against an
// image by its file, by each disk standing alone, by a disk once its
// write-protect byte is 0, and by CRC32 alone; and malformed DAT files, each
// refused with the file and the line, none of them hanging, growing without
// bound or reading another file.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DatFile.h"
#include "Hashes.h"
#include "ImageBuilder.h"
#include "RunProgram.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;
using d88test::Bytes;
using d88test::DiskSpec;
using d88test::standardDisk;
using nlohmann::json;

// Generates DAT files around hashes of known bytes, runs d88info with them on a two-disk image and
// checks the exit status, the report and the error output. Entries go through the XML or the text
// writer into the fixture's temporary directory, where the image also lies, and the program's JSON
// is cut down to the parts a test states. The fixture prepares hashing before a test body computes
// a hash, and gives the second disk a non-zero write-protect byte, on which the matching test
// depends. What a build without an XML reader must do is decided through readsXmlDats().
struct Rom {
    std::string game, name;
    d88::HashSet hashes;
    // Whether the written entry carries the hash at all. With both false the DAT gives only size
    // and CRC32, and a match must then be reported as one by CRC32 alone.
    bool md5 = true, sha1 = true;
};

// Names go in unescaped: the caller passes text that is already valid both in an attribute and in
// an element, and the reference test uses this to get references to the parser as written. A bare
// & or < in a name would make the document malformed. A hash switched off in a Rom leaves out its
// attribute, not just the value.
std::string xmlDat(const std::string& name, const std::vector<Rom>& roms) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
                      "\"http://www.logiqx.com/Dats/datafile.dtd\">\n<datafile>\n\t<header>\n\t\t<name>" + name +
                      "</name>\n\t\t<description>tests</description>\n\t</header>\n";
    for (const Rom& r : roms) {
        out += "\t<game name=\"" + r.game + "\">\n\t\t<description>" + r.game + "</description>\n\t\t<rom name=\"" +
               r.name + "\" size=\"" + std::to_string(r.hashes.size) + "\" crc=\"" + d88::hexOf(r.hashes.crc32) + "\"" +
               (r.md5 ? " md5=\"" + d88::hexOf(r.hashes.md5) + "\"" : "") +
               (r.sha1 ? " sha1=\"" + d88::hexOf(r.hashes.sha1) + "\"" : "") + "/>\n\t</game>\n";
    }
    return out + "</datafile>\n";
}

// The header and game names are quoted, but the entry name is written as a bare word, so it must
// hold no space or parenthesis: whole.d88 is fine, a name such as Disk 1.d88 would become two
// words.
std::string textDat(const std::string& name, const std::vector<Rom>& roms) {
    std::string out = "clrmamepro (\n\tname \"" + name + "\"\n\tdescription \"tests\"\n)\n";
    for (const Rom& r : roms) {
        out += "\ngame (\n\tname \"" + r.game + "\"\n\tdescription \"" + r.game + "\"\n\trom ( name " + r.name +
               " size " + std::to_string(r.hashes.size) + " crc " + d88::hexOf(r.hashes.crc32) +
               (r.md5 ? " md5 " + d88::hexOf(r.hashes.md5) : "") + (r.sha1 ? " sha1 " + d88::hexOf(r.hashes.sha1) : "") +
               " )\n)\n";
    }
    return out;
}

// Hands the text over as bytes, so a case may contain any of them, such as the pair 81 20. A file
// already at path is replaced, which the malformed cases rely on when they reuse one name.
void writeText(const std::string& path, const std::string& text) {
    d88test::writeFile(path, Bytes(text.begin(), text.end()));
}

// Every test gets its own directory with an image of two disks. Members are initialised before the
// constructor body runs, so the directory and both specs exist when the image is built from them.
class DatTest : public ::testing::Test {
protected:
    DatTest() {
        std::string why;
        d88::prepareHashing(why);
        // Makes the stored second disk differ from the same disk with this byte at 0, so that an
        // entry for the cleared disk can match only through the write-protect rule. It has to be
        // set before the image is built, or the file would hold 0 there.
        second.writeProtect = 0x10;
        d88test::writeFile(image(), d88test::buildImage({first, second}));
    }

    std::string image() const { return dir.file("image.d88"); }

    // d88info with args, bounded in time where the system can bound it.
    d88test::Result info(const std::vector<std::string>& args) {
        std::vector<std::string> all = args;
        std::string program = d88test::programPath(D88INFO_PATH);
#ifndef _WIN32
        // A run that hangs is ended after 60 seconds, and timeout then exits with a status of its
        // own, so the test fails instead of blocking. The program's path must be inserted before
        // program is overwritten: the command becomes /usr/bin/timeout 60, then d88info, then
        // args.
        if (fs::exists("/usr/bin/timeout")) {
            all.insert(all.begin(), {"60", program});
            program = "/usr/bin/timeout";
        }
#endif
        return d88test::runProgram(program, all, dir.path(), dir);
    }

    static d88::HashSet hashesOf(const Bytes& bytes) { return d88::hashBytes(bytes); }

    d88test::TempDir dir;
    DiskSpec first = standardDisk();
    DiskSpec second = standardDisk("SECOND");
};

// What d88info says of one match, as the JSON gives it.
json match(const std::string& entry, const std::string& game, const std::string& dat, const char* how, bool crcOnly) {
    return {{"entry", entry}, {"game", game}, {"dat", dat}, {"how", how}, {"crc32_only", crcOnly}};
}

// Cuts each match down to the fields that match() builds, in the order reported, so that the two
// compare as JSON values. The differs list is added only when it is not empty: an expected match
// without one still compares equal, and an unexpected difference makes the comparison fail.
std::vector<json> matchesOf(const json& list) {
    std::vector<json> out;
    for (const json& m : list) {
        json shown = {{"entry", m["entry"]["text"]}, {"game", m["game"]["text"]}, {"dat", m["dat"]["text"]},
                      {"how", m["how"]}, {"crc32_only", m["crc32_only"]}};
        if (!m["differs"].empty()) shown["differs"] = m["differs"];
        out.push_back(shown);
    }
    return out;
}

TEST_F(DatTest, MatchesByTheFileByEachDiskByTheWriteProtectByteAndByCrcAlone) {
    // The DAT gets the hashes of this copy, while the image holds the disk with 0x10.
    DiskSpec cleared = second;
    cleared.writeProtect = 0;
    const d88::HashSet disk0 = hashesOf(d88test::buildDisk(first));
    d88::HashSet wrongSize = disk0;
    // Only size and CRC32 are written for this entry, so a matcher that looked at the CRC32 alone
    // would accept it; one byte more in the size has to rule it out.
    wrongSize.size += 1;
    d88::HashSet wrongSha1 = disk0;
    // One flipped bit leaves the size, CRC32 and MD5 right, and those are written too, so a single
    // contradicting hash must be enough to refuse the entry.
    wrongSha1.sha1[0] ^= 1;
    const std::vector<Rom> roms = {
        {"Whole", "whole.d88", hashesOf(d88test::buildImage({first, second}))},
        {"Disk", "disk0.d88", disk0},
        {"Cleared", "disk1.d88", hashesOf(d88test::buildDisk(cleared))},
        {"CRC only", "crc.d88", disk0, false, false},
        // The right CRC32 with the wrong size, or the wrong SHA-1: no match.
        {"Wrong size", "size.d88", wrongSize, false, false},
        {"Wrong SHA-1", "sha1.d88", wrongSha1},
    };
    struct Form {
        const char* file;
        std::string text;
        // False when the build has no XML reader; the run must then fail with one fixed message.
        bool readable;
    };
    const Form forms[] = {{"dat.xml", xmlDat("XML DAT", roms), d88::readsXmlDats()},
                          {"dat.dat", textDat("Text DAT", roms), true}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.file);
        const std::string path = dir.file(form.file);
        writeText(path, form.text);
        const d88test::Result result = info({"--json", "--dat", path, image()});
        // Parsed before the status is looked at: the report has to be valid JSON even when the DAT
        // was refused and the program exits with 1.
        const json doc = json::parse(result.out);
        const json& dat = doc["dats"].at(0);
        if (!form.readable) {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(dat["status"], "cannot_read");
            EXPECT_EQ(result.err, "d88info: " + path + ": cannot read DAT: this build reads only the clrmamepro text "
                                  "form of DAT files, not XML\n");
            continue;
        }
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string name = form.file == std::string("dat.xml") ? "XML DAT" : "Text DAT";
        EXPECT_EQ(dat["status"], "ok");
        EXPECT_EQ(dat["name"]["text"], name);
        EXPECT_EQ(dat["entries"], 6);
        const json& img = doc["images"][0];
        EXPECT_EQ(matchesOf(img["matches"]), std::vector<json>{match("whole.d88", "Whole", name, "whole_file", false)});
        // Two entries carry the hashes of disk 0 and both are reported, in the order of the DAT,
        // not just the stronger one. Only crc.d88 is marked as matched by CRC32 alone.
        EXPECT_EQ(matchesOf(img["disks"][0]["matches"]),
                  (std::vector<json>{match("disk0.d88", "Disk", name, "disk", false),
                                     match("crc.d88", "CRC only", name, "disk", true)}));
        json once = match("disk1.d88", "Cleared", name, "write_protect_cleared", false);
        // 16 is the 0x10 set by the fixture; the entry's side is 0 because it was hashed from the
        // cleared copy.
        once["differs"] = json::array({{{"field", "write_protect"}, {"image", 16}, {"entry", 0}}});
        EXPECT_EQ(matchesOf(img["disks"][1]["matches"]), std::vector<json>{once});
    }

    // Both files at once, as text: every entry of each, the DATs named.
    const d88test::Result both = info({"--dat", dir.file("dat.dat"), "--dat", dir.file("dat.xml"), image()});
    // The loop above left both files in the directory. The text DAT is given first on this command
    // line, so it comes first in each group although it was written second. The exit status is not
    // checked, because a build without XML refuses dat.xml and exits with 1.
    std::vector<std::string> lines;
    std::istringstream out(both.out);
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("match ", 0) == 0 || line.rfind("dat ", 0) == 0) lines.push_back(line);
    }
    std::vector<std::string> dats = {"Text DAT"};
    if (d88::readsXmlDats()) dats.push_back("XML DAT");
    std::vector<std::string> expected = {"dat " + dir.file("dat.dat") + ": \"Text DAT\", 6 entries"};
    // With XML there are ten lines to expect: 2 for the DATs, 2 for the image, 4 for disk 0 and 2
    // for disk 1. Without it there are five, and the refused DAT has no line among them.
    if (d88::readsXmlDats()) expected.push_back("dat " + dir.file("dat.xml") + ": \"XML DAT\", 6 entries");
    // In the report's order: the image, then disk 0, then disk 1; each in
    // the order of the DAT files.
    for (const std::string& dat : dats) {
        expected.push_back("match image: \"whole.d88\" of game \"Whole\" in DAT \"" + dat + "\": the whole file");
    }
    for (const std::string& dat : dats) {
        expected.push_back("match disk 0: \"disk0.d88\" of game \"Disk\" in DAT \"" + dat + "\": the disk standing alone");
        expected.push_back("match disk 0: \"crc.d88\" of game \"CRC only\" in DAT \"" + dat +
                           "\": the disk standing alone (by CRC32 alone: the DAT gives no MD5 or SHA-1)");
    }
    for (const std::string& dat : dats) {
        expected.push_back("match disk 1: \"disk1.d88\" of game \"Cleared\" in DAT \"" + dat +
                           "\": the disk once its write-protect byte is 0 (it is 0x10; only that header field differs)");
    }
    EXPECT_EQ(lines, expected);
}

// XML's predefined entities and character references mean the same in an
// attribute as in text: the game's and the entry's names, the attributes,
// come out as the header's name, text, does, in the text and in the JSON.
TEST_F(DatTest, XmlReferencesAreDecodedInAttributesAsInText) {
    if (!d88::readsXmlDats()) GTEST_SKIP() << "this build reads no XML DAT";
    const d88::HashSet whole = hashesOf(d88test::buildImage({first, second}));
    struct Case {
        const char* what;
        std::string written, meant;
    };
    // The written form goes into the DAT as it stands, and meant is what must come out, in UTF-8:
    // code point 233 becomes C3 A9 and hex 3042 becomes E3 81 82. The last case guards against
    // decoding twice, which would shorten its first part to a single &.
    const Case cases[] = {
        {"&amp;", "Tom &amp; Jerry", "Tom & Jerry"},
        {"each predefined entity", "&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
        {"& as a decimal and a hex reference", "A&#38;B&#x26;C", "A&B&C"},
        {"references past ASCII", "caf&#233;&#x3042;", "caf\xC3\xA9\xE3\x81\x82"},
        {"an escaped reference, read once", "&amp;amp; &amp;#38; &#38;lt;", "&amp; &#38; &lt;"},
    };
    // Names are compared through the JSON's hex form, which shows their exact bytes, so that the
    // escaping or conversion of the text form cannot hide a difference.
    auto hex = [](const std::string& bytes) {
        return d88::hexOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    const std::string path = dir.file("dat.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(path, xmlDat(c.written, {{c.written, c.written + ".d88", whole}}));
        const d88test::Result result = info({"--json", "--dat", path, image()});
        ASSERT_EQ(result.status, 0) << result.err;
        const json doc = json::parse(result.out);
        EXPECT_EQ(doc["dats"][0]["name"]["hex"], hex(c.meant));
        const json& m = doc["images"][0]["matches"].at(0);
        EXPECT_EQ(m["game"]["hex"], hex(c.meant));
        EXPECT_EQ(m["entry"]["hex"], hex(c.meant + ".d88"));
    }
    // The text report must show the decoded name too, with its spaces and parentheses kept. The
    // newline at the front of the expected text ties it to the start of a line.
    writeText(path, xmlDat("Tom &amp; Jerry", {{"Tom &amp; Jerry", "Tom &amp; Jerry (Disk 1).d88", whole}}));
    const d88test::Result text = info({"--dat", path, image()});
    EXPECT_NE(text.out.find("\nmatch image: \"Tom & Jerry (Disk 1).d88\" of game \"Tom & Jerry\" in DAT \"Tom & Jerry\": "
                            "the whole file\n"),
              std::string::npos)
        << text.out;
}

TEST_F(DatTest, AnImageMatchingNothingSaysSo) {
    const std::string path = dir.file("dat.dat");
    // Ten bytes of value 1 have neither the size of the image nor that of a disk, so nothing can
    // match. The DAT itself is well formed and the status stays 0: finding no match is a result,
    // not a failure.
    writeText(path, textDat("Other", {{"Other", "other.d88", hashesOf(Bytes(10, 1))}}));
    const d88test::Result result = info({"--dat", path, image()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\nmatch image: none\n"), std::string::npos);
    EXPECT_NE(result.out.find("\nmatch disk 0: none\n"), std::string::npos);
    EXPECT_NE(result.out.find("\nmatch disk 1: none\n"), std::string::npos);
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST_F(DatTest, MalformedFilesAreRefusedWithTheFileAndTheLineAndTheImageIsStillReported) {
    // Lies in a file beside the DAT, which the external entity names. The loop looks for it in
    // both output streams in every case, so that reading the file and showing it would be noticed.
    const std::string secret = "the secret the DAT must never show";
    writeText(dir.file("secret.txt"), secret + "\n");
    const std::string head = "<?xml version=\"1.0\"?>\n";
    const std::string game = "<game name=\"g\"><rom name=\"r\" size=\"1\" crc=\"00000000\"/></game>";
    struct Case {
        const char* what;
        bool xml;
        std::string text;
        // Left empty for the one error that comes without a line number.
        std::string error;  // after "line "; a regular expression when it starts with '^'
    };
    const std::vector<Case> cases = {
        {"truncated XML", true, head + "<datafile>\n<header><name>x</name></header>\n<game name=\"g\">\n<rom name=\"r\" si",
         "^\\d+: .+"},
        {"truncated text", false, "clrmamepro ( name x )\ngame ( name g\n\trom ( name r size 1 crc 00000000 )\n",
         "4: the file ends inside \"game\" of line 2"},
        {"the wrong root", true, head + "<datfile>\n" + game + "\n</datfile>\n",
         "2: the root element is <datfile>, not <datafile>"},
        {"a wrong element", true, head + "<datafile>\n<header/>\n<gmae name=\"g\"/>\n</datafile>\n",
         "4: <gmae> in <datafile>, where <header>, <game> or <machine> belongs"},
        {"a wrong block", false, "clrmamepro ( name x )\n\ngmae ( name g )\n",
         "3: unknown block \"gmae\"; expected clrmamepro, game, machine or resource"},
        {"an entity bomb", true,
         head + "<!DOCTYPE datafile [\n<!ENTITY lol \"lol\">\n<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n" +
             "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n]>\n<datafile><header><name>&lol2;" +
             "</name></header>" + game + "</datafile>\n",
         "3: entity declarations are refused (lol)"},
        {"an external entity", true,
         head + "<!DOCTYPE datafile [\n<!ENTITY xxe SYSTEM \"" + dir.file("secret.txt") + "\">\n]>\n" +
             "<datafile><header><name>&xxe;</name></header>" + game + "</datafile>\n",
         "3: entity declarations are refused (xxe)"},
        {"an undeclared entity", true, head + "<datafile><header><name>&secret;</name></header>" + game + "</datafile>\n",
         "^2: .+"},
        {"a huge attribute", true, head + "<datafile>\n<game name=\"" + std::string(1 << 20, 'a') + "\"/>\n</datafile>\n",
         "3: a value of more than 4096 bytes"},
        {"an attribute past the parser's bound", true,
         head + "<datafile>\n<game name=\"" + std::string(24 << 20, 'a') + "\"/>\n</datafile>\n", "^3: .+"},
        {"a huge value", false, "clrmamepro ( name x )\ngame ( name \"" + std::string(1 << 20, 'a') + "\" )\n",
         "2: a value of more than 4096 bytes"},
        {"nesting too deep", true,
         head + "<datafile>\n<game name=\"g\">" + repeated("<a>", 100) + "\n" + repeated("</a>", 100) + "</game></datafile>\n",
         "3: elements nested more than 32 deep"},
        // The bytes 81 20 are no Shift_JIS character; past the parser's
        // first chunk, after the games before them have been taken.
        {"bytes the declared encoding cannot convert", true,
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<datafile>\n" + repeated(game + "\n", 400) +
             "<game name=\"\x81\x20\"/>\n" + repeated(game + "\n", 400) + "</datafile>\n",
         "^403: .+"},
        {"a bad CRC", false, "game ( name g\n\trom ( name r size 1 crc 0000zz00 )\n)\n",
         "2: crc \"0000zz00\" is not a CRC32 of 8 hex digits"},
        {"a game without a name", true, head + "<datafile>\n<game><rom name=\"r\" crc=\"00000000\"/></game>\n</datafile>\n",
         "3: <game> without a name"},
        {"no game", false, "clrmamepro ( name x )\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("bad.dat");
        writeText(path, c.text);
        const d88test::Result result = info({"--dat", path, image()});
        EXPECT_EQ(result.status, 1);
        const std::string prefix = "d88info: " + path + ": cannot read DAT: ";
        // The XML cases also run in a build without XML, where this message replaces whatever
        // error the case names.
        if (c.xml && !d88::readsXmlDats()) {
            EXPECT_EQ(result.err, prefix + "this build reads only the clrmamepro text form of DAT files, not XML\n");
        } else if (c.error.empty()) {
            EXPECT_EQ(result.err, prefix + "no game in it\n");
        } else if (c.error[0] == '^') {
            // regex_match has to cover the whole of the error output, and a dot does not match a
            // newline, so exactly one line is accepted. The ^ is only a marker and is cut off.
            // Such cases fix the line where the wording is left open.
            EXPECT_TRUE(std::regex_match(result.err, std::regex(prefix + "line " + c.error.substr(1) + "\n"))) << result.err;
        } else {
            EXPECT_EQ(result.err, prefix + "line " + c.error + "\n");
        }
        // A refused DAT does not stop the report: the image is still read and its disks are listed
        // as unmatched, though the exit status is 1.
        EXPECT_NE(result.out.find("image " + image() + ": 2 disks\n"), std::string::npos);
        EXPECT_NE(result.out.find("\nmatch disk 0: none\n"), std::string::npos);
        EXPECT_EQ(result.out.find(secret), std::string::npos);
        EXPECT_EQ(result.err.find(secret), std::string::npos);
    }

    // The JSON names the DAT that could not be read and why.
    const d88test::Result missing = info({"--json", "--dat", dir.file("missing.dat"), image()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "d88info: " + dir.file("missing.dat") + ": cannot open: No such file or directory\n");
    // Two verdicts stand in one document: the DAT failed and with it the run, yet the image was
    // read and has the status ok.
    const json dat = json::parse(missing.out)["dats"][0];
    EXPECT_EQ(dat["status"], "cannot_read");
    EXPECT_EQ(dat["error"], "No such file or directory");
    EXPECT_EQ(json::parse(missing.out)["images"][0]["status"], "ok");
}

TEST_F(DatTest, NothingOutsideTheDatIsOpenedAndATooLargeDatIsNotRead) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs or sparse files here";
#else
    // A FIFO that an open for reading would wait at for ever: as the
    // external DTD the DOCTYPE names, never loaded, and as an external entity.
    const std::string fifo = dir.file("fifo");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does. An attempt to open it would therefore hang until the limit in info(), where there is
    // one, and the status check would fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string rom = "<game name=\"g\"><rom name=\"r\" size=\"1\" crc=\"00000000\"/></game>";
    const std::string dtd = dir.file("dtd.xml");
    writeText(dtd, "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile SYSTEM \"" + fifo + "\">\n<datafile>" + rom + "</datafile>\n");
    // Naming an external DTD is no error in itself: the DAT is accepted, with nothing on standard
    // error.
    const d88test::Result withDtd = info({"--dat", dtd, image()});
    EXPECT_EQ(withDtd.status, 0) << withDtd.err;
    EXPECT_EQ(withDtd.err, "");

    const std::string entity = dir.file("entity.xml");
    writeText(entity, "<?xml version=\"1.0\"?>\n<!DOCTYPE datafile [<!ENTITY e SYSTEM \"" + fifo +
                          "\">]>\n<datafile><header><name>&e;</name></header>" + rom + "</datafile>\n");
    // An entity declaration, unlike the DTD's name, is refused, on the line that declares it and
    // before the reference in the header's name is reached.
    const d88test::Result withEntity = info({"--dat", entity, image()});
    EXPECT_EQ(withEntity.status, 1);
    EXPECT_EQ(withEntity.err, "d88info: " + entity + ": cannot read DAT: line 2: entity declarations are refused (e)\n");

    // Past the largest DAT read: refused by its size, not read.
    const std::string large = dir.file("large.dat");
    // resize_file needs an existing file, hence the empty one. Extending it leaves a hole where
    // the file system has sparse files, so the 268435457 bytes, one more than the limit, take
    // almost no space.
    writeText(large, "");
    fs::resize_file(large, static_cast<std::uintmax_t>(d88::kMaxDatSize) + 1);
    const d88test::Result tooLarge = info({"--dat", large, image()});
    EXPECT_EQ(tooLarge.status, 1);
    EXPECT_EQ(tooLarge.err, "d88info: " + large + ": cannot read DAT: larger than 268435456 bytes\n");
    // And a FIFO given as the DAT itself is refused at once.
    const d88test::Result asDat = info({"--dat", fifo, image()});
    EXPECT_EQ(asDat.status, 1);
    EXPECT_EQ(asDat.err, "d88info: " + fifo + ": cannot open: not a regular file or block device\n");
#endif
}

}  // namespace
