// The writers of the formats that can be written, behind one shape: each
// gets the volume as detected, its listing checked whole and sound, and a
// device that reports the sector a refused write was for. Internal to d88fs.
#pragma once

#include "Change.h"
#include "Volume.h"

namespace d88fs {
namespace detail {

// A device passed through, remembering the sector of the first write it
// refused, since writeLinks says only why.
class WriteTrace : public SectorDevice {
public:
    explicit WriteTrace(SectorDevice& device) : device_(device) {}
    const Geometry& geometry() const override { return device_.geometry(); }
    std::int64_t capacity() const override { return device_.capacity(); }
    Read read(int logical, Bytes& dest) override { return device_.read(logical, dest); }
    WriteStatus write(int logical, const Bytes& source) override {
        const WriteStatus status = device_.write(logical, source);
        if (status != WriteStatus::Written && refused < 0) refused = logical;
        return status;
    }
    SectorRef ref(int logical) override { return device_.ref(logical); }
    bool located(int logical) override { return device_.located(logical); }
    bool hasTrackOf(int logical) override { return device_.hasTrackOf(logical); }

    int refused = -1;

private:
    SectorDevice& device_;
};

struct Writer {
    const char* code;  // the format's
    void (*put)(WriteTrace& device, Volume& volume, const std::vector<NewFile>& files, bool replace,
                ChangeResult& result);
    void (*remove)(WriteTrace& device, Volume& volume, const std::vector<std::size_t>& entries, bool force,
                   ChangeResult& result);
};

// The writer of a format, nullptr when it has none.
const Writer* writerOf(const Format* format);

// Writes a sector, recording a refusal in result; false when refused.
bool writeSector(WriteTrace& device, int logical, const Bytes& bytes, ChangeResult& result);

// The volume's links written to every copy of its FAT, a refusal recorded.
bool writeFat(WriteTrace& device, const Volume& volume, ChangeResult& result);

// The lowest free clusters, count of them, linked as a chain whose last
// cluster uses lastSectors sectors; false, with NoRoom, when too few are
// free.
bool allocateChain(Volume& volume, int count, int lastSectors, std::vector<int>& chain, ChangeResult& result);

// The chain's clusters marked free.
void freeClusters(Volume& volume, const std::vector<int>& clusters);

}  // namespace detail
}  // namespace d88fs
