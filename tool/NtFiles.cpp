/*
 * Opens, creates, renames and removes files by a name looked up in an open directory handle, so a
 * path can be walked one component at a time without being resolved again from the start. A caller
 * begins with the current directory, steps down through directories, creates a file in the last
 * one, and then renames it into place or marks it for removal while it is still open. Handles
 * travel as void*, with nullptr for failure, and the caller owns each one returned until it passes
 * it to ntClose. NTSTATUS failures become Windows errors first, and then errno values or message
 * text.
 */
#include "NtFiles.h"

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <system_error>
#include <vector>

namespace d88 {
namespace {

using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using SetInformationCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using ToDosErrorCall = ULONG(NTAPI*)(NTSTATUS);

struct Ntdll {
    CreateFileCall createFile;
    SetInformationCall setInformation;
    ToDosErrorCall toDosError;
};

// A function of ntdll; void (*)() passes for any function type in the casts.
template <typename Call>
Call ntdllCall(const char* name) {
    // GetModuleHandleW adds no reference to the module, so there is nothing to release. A missing
    // module or function gives a null pointer, which the callers test before calling.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const FARPROC found = ntdll != nullptr ? GetProcAddress(ntdll, name) : nullptr;
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

const Ntdll& ntdll() {
    // A static local is initialised once, on the first call, even when threads race to it; later
    // calls reuse the pointers.
    static const Ntdll calls = {ntdllCall<CreateFileCall>("NtCreateFile"),
                                ntdllCall<SetInformationCall>("NtSetInformationFile"),
                                ntdllCall<ToDosErrorCall>("RtlNtStatusToDosError")};
    return calls;
}

ULONG dosError(NTSTATUS status) {
    // Without the translating function every status becomes ERROR_INVALID_FUNCTION, which errnoOf
    // turns into EINVAL.
    return ntdll().toDosError != nullptr ? ntdll().toDosError(status) : ERROR_INVALID_FUNCTION;
}

// As the C runtime maps Windows' errors to errno; a file where a directory
// was asked for is something else standing there.
int errnoOf(ULONG error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
        case ERROR_DIRECTORY:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        default:
            return EINVAL;
    }
}

// Opens name within dir: one component, case folded as Windows' own calls
// fold it, every other opener welcome to share the file.
HANDLE openIn(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options,
              int& error) {
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    // UNICODE_STRING keeps its length in a 16-bit count of bytes, and 0xFFFE is the largest even
    // one: 32,767 characters of 2 bytes. One more character would make 65,536, which the cast
    // below would wrap to 0.
    if (bytes > 0xFFFE) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    if (ntdll().createFile == nullptr) {
        error = ENOSYS;
        return nullptr;
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    // Lengths are in bytes and leave out the terminating null.
    text.Length = text.MaximumLength = static_cast<USHORT>(bytes);
    OBJECT_ATTRIBUTES attributes;
    // With dir as the root, the name is looked up there and not from the current directory.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    // FILE_SYNCHRONOUS_IO_NONALERT makes calls on the handle wait until they are done, and
    // NtCreateFile demands SYNCHRONIZE access with it; that is why it is added whatever access was
    // asked for.
    const NTSTATUS status = ntdll().createFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr,
                                               FILE_ATTRIBUTE_NORMAL,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                                               options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (!NT_SUCCESS(status)) {
        error = errnoOf(dosError(status));
        return nullptr;
    }
    return handle;
}

}  // namespace

int errnoOfLastError() { return errnoOf(GetLastError()); }

void* ntOpenCurrentDirectory(int& error) {
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. It reports failure as
    // INVALID_HANDLE_VALUE, turned into nullptr here to agree with the other openers.
    const HANDLE dir = CreateFileW(L".", FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE) {
        error = errnoOf(GetLastError());
        return nullptr;
    }
    error = 0;
    return dir;
}

void* ntOpenOrMakeDirectory(void* parent, const std::wstring& name, int& error) {
    // The reparse point itself is opened, and then refused.
    const HANDLE dir = openIn(parent, name, FILE_TRAVERSE | FILE_READ_ATTRIBUTES, FILE_OPEN_IF,
                              FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, error);
    if (dir == nullptr) return nullptr;
    BY_HANDLE_FILE_INFORMATION information;
    // Asked of the open handle and not of the name, so the object checked is the very one
    // returned, even if the name is given to something else meanwhile.
    if (!GetFileInformationByHandle(dir, &information)) {
        error = errnoOf(GetLastError());
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = EEXIST;
    } else {
        return dir;
    }
    // Both failures above end here, with error already set, so closing cannot disturb the
    // GetLastError value it came from. The parent handle stays open for the caller.
    CloseHandle(dir);
    return nullptr;
}

// DELETE access is asked for beside writing because ntRenameOver and ntRemoveOnClose both need it
// on this handle. FILE_CREATE makes the existence test and the creation one step.
void* ntCreateNew(void* dir, const std::wstring& name, int& error) {
    return openIn(dir, name, GENERIC_WRITE | DELETE, FILE_CREATE, FILE_NON_DIRECTORY_FILE, error);
}

// No options are given, so a directory opens as well as a file, and without
// FILE_OPEN_REPARSE_POINT links are followed. The error is dropped: callers learn only that it
// could not be opened.
void* ntOpenToLookAt(void* dir, const std::wstring& name) {
    int error = 0;
    return openIn(dir, name, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, error);
}

bool ntRenameOver(void* file, void* dir, const std::wstring& name, std::string& why) {
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    // Room for the whole record as declared, too: a shorter buffer is refused.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFORMATION) + bytes);
    FILE_RENAME_INFORMATION rename{};
    rename.ReplaceIfExists = TRUE;
    // As in openIn, the new name is taken relative to this handle.
    rename.RootDirectory = dir;
    rename.FileNameLength = static_cast<ULONG>(bytes);
    // The fixed fields go in up to FileName, then the characters directly at that offset, without
    // a terminating null. FileNameLength tells where they end: a name of 8 characters gives 16
    // bytes, and what is left of the buffer stays zero.
    std::memcpy(buffer.data(), &rename, offsetof(FILE_RENAME_INFORMATION, FileName));
    std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFORMATION, FileName), name.data(), bytes);
    if (ntdll().setInformation == nullptr) {
        why = std::system_category().message(ERROR_INVALID_FUNCTION);
        return false;
    }
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = ntdll().setInformation(file, &io, buffer.data(), static_cast<ULONG>(buffer.size()),
                                                   FileRenameInformation);
    if (NT_SUCCESS(status)) return true;
    // On Windows the system category explains Windows error codes, so the status is taken to one
    // of those and not on to errno.
    why = std::system_category().message(static_cast<int>(dosError(status)));
    return false;
}

void ntRemoveOnClose(void* file) {
    FILE_DISPOSITION_INFORMATION disposition{};
    disposition.DoDeleteFile = TRUE;
    IO_STATUS_BLOCK io{};
    if (ntdll().setInformation != nullptr) {
        ntdll().setInformation(file, &io, &disposition, sizeof disposition, FileDispositionInformation);
    }
}

// Takes nullptr, so the result of a failed open can be passed without a test.
void ntClose(void* handle) {
    if (handle != nullptr) CloseHandle(handle);
}

}  // namespace d88

#endif
