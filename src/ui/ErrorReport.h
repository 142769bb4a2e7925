#pragma once
// The program's standard error report: an error no handler catches ends the command that
// raised it and is shown in a message box with its text. Exceptions never cross Qt's event
// loop: each command, handler or start-up step runs through Guarded().
#include <QString>
#include <functional>

class QWidget;

// Shows `text` as the standard error report.
void ReportError(QWidget* parent, const QString& text);

// Runs `command`; a store, conversion or data-folder error (or any std::exception) is
// reported and answered false.
bool Guarded(QWidget* parent, const std::function<void()>& command);

// Tests replace the message box; pass an empty function to restore it.
void SetErrorReportSink(std::function<void(const QString&)> sink);
