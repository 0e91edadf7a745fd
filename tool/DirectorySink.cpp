#include "DirectorySink.h"

#include "OutputFile.h"

namespace d88 {

bool DirectorySink::write(const char* name, const unsigned char* data, std::size_t size, std::string& reason) {
    return writeFileReplacing(name, data, size, reason);
}

}  // namespace d88
