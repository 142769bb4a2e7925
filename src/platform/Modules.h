#pragma once
// Parts of the program that pull in many libraries (sending mail, playing sounds) live in
// modules loaded the first time they are needed: a program that idles in the tray for days
// should not map, relocate and keep some forty libraries it may never use.

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

namespace platform {

// Where modules are looked for, in order: beside the program, lib/hoardwell of the tree the
// program is installed in, and the build tree's output folder.
QStringList ModuleFolders();

// The module file `name` (without ".so") in the first of `folders` that holds one that only
// its owner (this user or root) can change, in a folder only its owner can change; empty when
// there is none.
QString FindModuleIn(const QStringList& folders, const QString& name);
QString FindModule(const QString& name);

// `symbol` of module `name`, loaded once and kept for the life of the process. Null with a
// message in `error` (when given) when the module is missing or does not load. Thread-safe.
QFunctionPointer ModuleSymbol(const QString& name, const char* symbol, QString* error = nullptr);

}  // namespace platform
