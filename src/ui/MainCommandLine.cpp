// Commands typed on the command line (`hoardwell add ...`), handed over by the command's own
// process through the single-instance socket. Each answers once; what needs the user's
// attention (the picker, closing) starts after the answer has gone.
#include <QApplication>
#include <QTimer>

#include "ErrorReport.h"
#include "MainWindow.h"
#include "cli/CommandLine.h"
#include "cli/StoreCommands.h"
#include "store/ClipStore.h"

namespace {

// The window title a clip added from the command line carries, as if copied in our window.
const QString kOwnWindowTitle = QStringLiteral("Hoardwell");

QString CaptureEndText(TCaptureEnd end) {
    switch (end) {
        case TCaptureEnd::Duplicate:
            return QStringLiteral(
                "the text is the same as the last clip captured, so it was not "
                "stored again");
        case TCaptureEnd::TooLarge:
            return QStringLiteral("the text is larger than the text size limit of the Options");
        case TCaptureEnd::IgnoredByRule:
            return QStringLiteral("a rule ignores this text");
        case TCaptureEnd::ReplacementFailed:
            return QStringLiteral("a rule's replacement failed on this text");
        default:
            return QStringLiteral(
                "the text could not be stored; the status bar of Hoardwell's "
                "window says why");
    }
}

}  // namespace

void TfrmMain::HandleInstanceRequest(const platform::InstanceRequest& request,
                                     const platform::IInstance::Reply& reply) {
    const cli::TParsedCommandLine parsed = cli::RequestFromHead(request.head);
    if (parsed.kind != cli::TParsedCommandLine::Kind::Command) {
        reply(cli::UsageFailed(parsed.json, parsed.problem));
        return;
    }
    const cli::TCliRequest& r = parsed.request;
    if (closing_ || QApplication::closingDown()) {
        reply(cli::Failed(r, QStringLiteral("Hoardwell is closing")));
        return;
    }
    const QString& command = r.command;
    const bool windowOnly = command == QLatin1String("show") || command == QLatin1String("hide") ||
                            command == QLatin1String("quit");
    if (!windowOnly && !creationComplete_) {
        reply(cli::Failed(r, QStringLiteral("Hoardwell did not start completely (see its "
                                            "window); only show, hide and quit work")));
        return;
    }
    try {
        if (!cli::ChangesSomething(command)) {
            reply(cli::RunStoreCommand(store_, r));
        } else if (command == QLatin1String("add")) {
            reply(AddFromCommandLine(r, QString::fromUtf8(request.body)));
        } else if (command == QLatin1String("copy") || command == QLatin1String("paste") ||
                   command == QLatin1String("type")) {
            if (!clips_.ReadClip(r.id)) {
                reply(cli::Failed(r, QStringLiteral("there is no clip %1").arg(r.id)));
                return;
            }
            THotkeyDispatch dispatch;
            dispatch.target = THotkeyTarget::Clip;
            dispatch.clipRowId = QString::number(r.id);
            dispatch.action = command == QLatin1String("copy")    ? 0
                              : command == QLatin1String("paste") ? 1
                                                                  : 2;
            DeliverClipHotkey(dispatch, delivery_, clipHotkeys_, sender_, platform_.Clipboard(),
                              platform_.Messages());
            reply(cli::Done(r, {}));
        } else if (command == QLatin1String("show")) {
            HandleInstanceMessage(QStringLiteral("Hoardwell_Activate_Message"));
            reply(cli::Done(r, {}));
        } else if (command == QLatin1String("hide")) {
            HideToTray();
            reply(cli::Done(r, {}));
        } else if (command == QLatin1String("picker")) {
            reply(cli::Done(r, {}));
            QTimer::singleShot(0, this, [this] {
                if (!closing_) {
                    Guarded(this, [this] { picker_.PastePicker(); });
                }
            });
        } else if (command == QLatin1String("capture")) {
            const bool on = monitor_.CaptureOn();
            const bool want =
                r.mode == QLatin1String("toggle") ? !on : r.mode == QLatin1String("on");
            if (want != on) {
                monitor_.ToggleCapture();
            }
            reply(cli::Done(r, want ? "Capture is on\n" : "Capture is off\n",
                            QJsonObject{{QStringLiteral("capture"), want}}));
        } else if (command == QLatin1String("quit")) {
            reply(cli::Done(r, {}));
            QTimer::singleShot(0, this, [this] {
                if (closing_) {
                    return;
                }
                if (QApplication::activeModalWidget() || !creationComplete_) {
                    EndProgram();  // the dialogs end first, then the closing sequence runs
                } else {
                    mnuExit_->trigger();
                }
            });
        } else {
            reply(cli::Failed(r, QStringLiteral("\"%1\" is not a command").arg(command), 2));
        }
    } catch (const EStoreError& e) {
        reply(cli::Failed(r, QStringLiteral("the clip database: %1").arg(e.Message())));
    } catch (const std::exception& e) {
        reply(cli::Failed(r, QString::fromUtf8(e.what())));
    }
}

platform::InstanceAnswer TfrmMain::AddFromCommandLine(const cli::TCliRequest& r,
                                                      const QString& text) {
    if (text.isEmpty()) {
        return cli::Failed(r, QStringLiteral("there is no text to add"));
    }
    QString categoryId;
    if (r.hasCategory) {
        QString problem;
        const std::optional<qint64> category = cli::FindCategory(store_, r.category, problem);
        if (!category) {
            return cli::Failed(r, problem);
        }
        categoryId = QString::number(*category);
    }
    // The same way as a copy made in our own window: rules, size limit, repeats, sound.
    TClipboardSnapshot snapshot;
    snapshot.windowTitle = kOwnWindowTitle;
    snapshot.firstOpeningSucceeded = true;
    snapshot.secondOpeningSucceeded = true;
    snapshot.textOffered = true;
    snapshot.unicodeText = text;
    const qint64 before = pipeline_.LastStoredClipId();
    const TCaptureEnd end = pipeline_.CaptureInto(snapshot, categoryId);
    if (end == TCaptureEnd::Pending) {
        platform::InstanceAnswer answer =
            cli::Done(r, {}, QJsonObject{{QStringLiteral("pending"), true}});
        answer.err =
            "hoardwell: the database cannot be written at the moment; Hoardwell keeps "
            "the text and stores it as soon as it can\n";
        return answer;
    }
    if (end != TCaptureEnd::Stored || pipeline_.LastStoredClipId() == before) {
        return cli::Failed(r, CaptureEndText(end));
    }
    const qint64 id = pipeline_.LastStoredClipId();
    return cli::Done(r, QByteArray::number(id) + '\n', QJsonObject{{QStringLiteral("id"), id}});
}
