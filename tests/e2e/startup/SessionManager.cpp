// A minimal X session manager for the logout test: it registers one client, and on "logout"
// from standard input asks it to save with shutdown, then tells it to die unless it cancelled.
// Prints what happens, one event a line: "SESSION_MANAGER=<id>", "registered", "save-done 1",
// "interact-request", "cancelled", "die", "closed", "gone".
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

IceConn client = nullptr;
SmsConn session = nullptr;
bool cancelled = false;

void Say(const char* event) {
    std::printf("%s\n", event);
    std::fflush(stdout);
}

Bool AcceptAnyHost(char*) {
    return True;  // the socket is local and the test's own
}

void IgnoreIoError(IceConn) {}

Status RegisterClient(SmsConn conn, SmPointer, char*) {
    char* id = SmsGenerateClientID(conn);
    const Status ok = SmsRegisterClientReply(conn, id);
    std::free(id);
    Say("registered");
    return ok;
}

void InteractRequest(SmsConn conn, SmPointer, int) {
    Say("interact-request");
    SmsInteract(conn);
}

void InteractDone(SmsConn, SmPointer, Bool cancelShutdown) {
    if (cancelShutdown) {
        cancelled = true;
        Say("cancelled");
    }
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
    std::printf("save-done %d\n", success ? 1 : 0);
    std::fflush(stdout);
    if (cancelled) {
        SmsShutdownCancelled(conn);
        return;
    }
    SmsDie(conn);
    Say("die");
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    SmsCleanUp(conn);
    session = nullptr;
    Say("closed");
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) {
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

void GetProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    session = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = RegisterClient;
    callbacks->interact_request.callback = InteractRequest;
    callbacks->interact_done.callback = InteractDone;
    callbacks->save_yourself_request.callback = SaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2;
    callbacks->save_yourself_done.callback = SaveYourselfDone;
    callbacks->close_connection.callback = CloseConnection;
    callbacks->set_properties.callback = SetProperties;
    callbacks->delete_properties.callback = DeleteProperties;
    callbacks->get_properties.callback = GetProperties;
    return 1;
}

}  // namespace

int main() {
    char error[256] = {};
    IceSetIOErrorHandler(IgnoreIoError);
    if (!SmsInitialize("hwtest", "1", NewClient, nullptr, AcceptAnyHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    // Only the local socket is offered: the test talks to nothing beyond this machine.
    std::vector<IceListenObj> local;
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], AcceptAnyHost);
        char* address = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(address, "local/", 6) == 0) {
            local.push_back(listeners[i]);
        }
        std::free(address);
    }
    if (local.empty()) {
        std::fprintf(stderr, "no local ICE transport\n");
        return 1;
    }
    char* ids = IceComposeNetworkIdList(int(local.size()), local.data());
    std::printf("SESSION_MANAGER=%s\n", ids);
    std::fflush(stdout);
    std::free(ids);

    std::string input;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (IceListenObj l : local) {
            fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
        }
        if (client) {
            fds.push_back({IceConnectionNumber(client), POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        if (fds[0].revents) {
            char buffer[64];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                return 0;
            }
            input.append(buffer, size_t(n));
            std::size_t end;
            while ((end = input.find('\n')) != std::string::npos) {
                const std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                if (command == "logout" && session) {
                    cancelled = false;
                    SmsSaveYourself(session, SmSaveBoth, True, SmInteractStyleAny, False);
                } else if (command == "quit") {
                    return 0;
                }
            }
        }
        for (std::size_t i = 0; i < local.size(); ++i) {
            if (fds[1 + i].revents && !client) {
                IceAcceptStatus status;
                client = IceAcceptConnection(local[i], &status);
                if (status != IceAcceptSuccess) {
                    client = nullptr;
                }
            }
        }
        if (client && fds.size() > 1 + local.size() && fds.back().revents) {
            const IceProcessMessagesStatus status = IceProcessMessages(client, nullptr, nullptr);
            if (status != IceProcessMessagesSuccess) {
                IceCloseConnection(client);
                client = nullptr;
                session = nullptr;
                Say("gone");
            }
        }
    }
}
