// Logs what the registry store found wrong with its files (a file that is not in
// the store's format, a link, a file writable by others, a refused lock file): one
// line each, naming the file, under the given class and operation. Problems wait in
// the store while there is no logging front end. Any thread may call.
#pragma once

class RegistryStore;

void LogRegistryProblems(const RegistryStore& store, const char* className, const char* function);
