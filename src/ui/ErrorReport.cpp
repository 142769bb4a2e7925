#include "ErrorReport.h"

#include <cstdio>

#include "dialogs/MessageBox.h"
#include "store/ClipStore.h"
#include "store/DataDir.h"
#include "store/Settings.h"

namespace {
std::function<void(const QString&)>& Sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}
}  // namespace

void SetErrorReportSink(std::function<void(const QString&)> sink) {
    Sink() = std::move(sink);
}

void ReportError(QWidget* parent, const QString& text) {
    // Also on standard error: a box nobody sees (a session without a user, a test) still
    // leaves its reason behind.
    fprintf(stderr, "hoardwell: %s\n", qPrintable(text));
    if (Sink()) {
        Sink()(text);
        return;
    }
    hwui::Error(parent, text);
}

bool Guarded(QWidget* parent, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const EStoreError& e) {
        ReportError(parent, e.Message());
    } catch (const EConvertError& e) {
        ReportError(parent, e.Message());
    } catch (const EDataDirError& e) {
        ReportError(parent, e.Message());
    } catch (const std::exception& e) {
        ReportError(parent, QString::fromUtf8(e.what()));
    }
    return false;
}
