// Directories of the gateway's own files. Failures report the system's error
// number, which callers record as the system error of their ErrorRecord.
#pragma once

#include <string>

// The error number of a directory that exists already.
extern const int kErrorAlreadyExists;

// Fills `path` with the current directory; 0, or the error number.
int CurrentDirectory(std::string& path);
// Creates one directory, mode 0755 (no write for group or others); 0, or the error
// number (kErrorAlreadyExists when it exists).
int MakeDirectory(const std::string& path);
