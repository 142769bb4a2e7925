#include "CommandClient.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThread>
#include <cstdio>

#include "cli/StoreCommands.h"
#include "platform/x11/DesktopServices.h"
#include "platform/x11/LocalInstance.h"
#include "platform/x11/SettingsRegistry.h"
#include "store/ClipStore.h"
#include "store/DataDir.h"

namespace {

// The running copy may wait for the user (a rule's comment prompt) or type a long clip.
constexpr int kAnswerMs = 120 * 1000;
// How long `quit` waits for the closing sequence (a backup may run).
constexpr int kQuitWaitMs = 60 * 1000;

void WriteAll(FILE* stream, const QByteArray& bytes) {
    if (!bytes.isEmpty()) {
        fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        fflush(stream);
    }
}

int Emit(const cli::TCliAnswer& answer) {
    WriteAll(stdout, answer.out);
    WriteAll(stderr, answer.err);
    return answer.exitCode;
}

// Standard input, up to the most a command can carry.
std::optional<QByteArray> ReadStandardInput(QString& problem) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        problem = QStringLiteral("standard input cannot be read");
        return std::nullopt;
    }
    const QByteArray text = in.read(platform::frames::kMaxBodyBytes + 1);
    if (text.size() > platform::frames::kMaxBodyBytes) {
        problem = QStringLiteral("the text is larger than %1 MB, the most a command can carry")
                      .arg(platform::frames::kMaxBodyBytes / (1024 * 1024));
        return std::nullopt;
    }
    return text;
}

cli::TCliAnswer ReadStoreHere(const cli::TCliRequest& request) {
    platform::SettingsRegistry registry;
    platform::QtShell shell;
    const QString folder =
        FindDataDir(registry, shell, request.local ? QStringLiteral("-LOCAL") : QString());
    const QString path = folder + QStringLiteral("/hoardwell.db3");
    if (folder.isEmpty() || !QFileInfo::exists(path)) {
        return cli::Failed(request, QStringLiteral("Hoardwell is not running, and it has no clip "
                                                   "database yet"));
    }
    TClipStore store;
    try {
        store.OpenReadOnly(path);
    } catch (const EStoreError& e) {
        return cli::Failed(
            request,
            QStringLiteral("the clip database \"%1\" cannot be opened: %2").arg(path, e.Message()));
    }
    return cli::RunStoreCommand(store, request);
}

// The picture of `read --image` goes to its file here, not in the running copy.
int WriteImage(const cli::TCliRequest& request, const cli::TCliAnswer& answer) {
    QSaveFile file(request.imageFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(answer.out) != answer.out.size() ||
        !file.commit()) {
        return Emit(cli::Failed(request, QStringLiteral("\"%1\" cannot be written: %2")
                                             .arg(request.imageFile, file.errorString())));
    }
    return Emit(cli::Done(
        request, {},
        QJsonObject{{QStringLiteral("id"), request.id},
                    {QStringLiteral("file"), QFileInfo(request.imageFile).absoluteFilePath()}}));
}

int Finish(const cli::TCliRequest& request, const cli::TCliAnswer& answer) {
    if (answer.exitCode == 0 && !request.imageFile.isEmpty()) {
        WriteAll(stderr, answer.err);
        return WriteImage(request, answer);
    }
    return Emit(answer);
}

}  // namespace

int RunCommand(int& argc, char** argv, const cli::TCliRequest& request,
               const QString& instanceName) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Hoardwell"));
    QCoreApplication::setOrganizationName(QStringLiteral("VORNEX"));

    platform::InstanceRequest message;
    message.head = cli::RequestHead(request);
    if (request.command == QLatin1String("add")) {
        if (request.textFromStdin) {
            QString problem;
            const std::optional<QByteArray> text = ReadStandardInput(problem);
            if (!text) {
                return Emit(cli::Failed(request, problem));
            }
            message.body = *text;
        } else {
            message.body = request.text.toUtf8();
            if (message.body.size() > platform::frames::kMaxBodyBytes) {
                return Emit(cli::Failed(
                    request, QStringLiteral("the text is larger than %1 MB, the most a command "
                                            "can carry")
                                 .arg(platform::frames::kMaxBodyBytes / (1024 * 1024))));
            }
        }
    }

    platform::LocalInstance instance;
    platform::InstanceAnswer answer;
    QString problem;
    const auto result = instance.Request(instanceName, message, kAnswerMs, answer, problem);
    if (result == platform::IInstance::RequestResult::Answered) {
        const int status = Finish(request, answer);
        if (status == 0 && request.command == QLatin1String("quit")) {
            // Done once the closing sequence has run, so that a new start can follow at once.
            for (int waited = 0; instance.Held(instanceName); waited += 50) {
                if (waited >= kQuitWaitMs) {
                    return Emit(
                        cli::Failed(request, QStringLiteral("Hoardwell has not ended yet")));
                }
                QThread::msleep(50);
            }
        }
        return status;
    }
    if (!cli::ChangesSomething(request.command)) {
        // The store can be read beside a copy that does not answer as well as without one.
        if (result == platform::IInstance::RequestResult::NoAnswer) {
            fprintf(stderr,
                    "hoardwell: the running Hoardwell does not answer (%s); reading the "
                    "clip database directly\n",
                    qPrintable(problem));
        }
        return Finish(request, ReadStoreHere(request));
    }
    if (result == platform::IInstance::RequestResult::NotRunning) {
        return Emit(cli::Failed(request, QStringLiteral("Hoardwell is not running")));
    }
    return Emit(cli::Failed(
        request, QStringLiteral("Hoardwell is running but does not answer: %1").arg(problem)));
}
