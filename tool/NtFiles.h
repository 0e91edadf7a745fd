// Files and directories named within an open directory on Windows, through
// ntdll's calls: only they look a name up relative to a directory handle.
// They are found when first used, ntdll being in every process, so that the
// programs import from KERNEL32 and the C runtime alone. A failure is given
// as the errno value the C runtime gives for it.
#pragma once

#ifdef _WIN32

#include <string>

namespace d88 {

// The current directory, held for looking names up in; nullptr on failure.
void* ntOpenCurrentDirectory(int& error);

// The directory name within parent, made when nothing stands there. A
// reparse point (a junction, a symbolic link) or a file there is refused
// with EEXIST, never followed. nullptr on failure.
void* ntOpenOrMakeDirectory(void* parent, const std::wstring& name, int& error);

// A new file name within dir, opened for writing, where nothing stands:
// EEXIST where anything does. nullptr on failure.
void* ntCreateNew(void* dir, const std::wstring& name, int& error);

// The file name within dir, links followed, opened only to read its
// information; nullptr where it cannot be.
void* ntOpenToLookAt(void* dir, const std::wstring& name);

// Renames the open file to name within dir, replacing the file there; why
// says what failed.
bool ntRenameOver(void* file, void* dir, const std::wstring& name, std::string& why);

// Marks the open file, made by ntCreateNew, to go when it is closed.
void ntRemoveOnClose(void* file);

void ntClose(void* handle);

// The errno value of the failure GetLastError() gives.
int errnoOfLastError();

}  // namespace d88

#endif
