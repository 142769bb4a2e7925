// A clipboard owner for the Wayland tests: offers several MIME types at once through
// data-control (which wl-copy cannot), optionally one it never answers, and serves them until
// another copy replaces it.
//
// usage: hw_wl_offer [--stall MIME] MIME FILE [MIME FILE...]
#include <fcntl.h>
#include <unistd.h>
#include <wayland-client.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "wlr-data-control-unstable-v1-client.h"

namespace {

wl_seat* g_seat = nullptr;
zwlr_data_control_manager_v1* g_manager = nullptr;
std::map<std::string, std::string> g_types;
std::string g_stalled;
std::vector<int> g_held;  // stalled readers' ends, never written
bool g_done = false;

void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
    if (std::strcmp(iface, wl_seat_interface.name) == 0 && !g_seat) {
        g_seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
    } else if (std::strcmp(iface, zwlr_data_control_manager_v1_interface.name) == 0) {
        g_manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_data_control_manager_v1_interface, 1));
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}

void Send(void*, zwlr_data_control_source_v1*, const char* mime, int32_t fd) {
    if (g_stalled == mime) {
        g_held.push_back(fd);
        return;
    }
    const auto it = g_types.find(mime);
    if (it != g_types.end()) {
        size_t done = 0;
        while (done < it->second.size()) {
            const ssize_t n = write(fd, it->second.data() + done, it->second.size() - done);
            if (n <= 0) {
                break;
            }
            done += size_t(n);
        }
    }
    close(fd);
}
void Cancelled(void*, zwlr_data_control_source_v1*) {
    g_done = true;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--stall") == 0) {
        g_stalled = argv[i + 1];
        g_types[g_stalled] = std::string();
        i += 2;
    }
    for (; i + 1 < argc; i += 2) {
        std::ifstream in(argv[i + 1], std::ios::binary);
        g_types[argv[i]] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "hw_wl_offer: no Wayland display\n");
        return 2;
    }
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener rl = {&Global, &GlobalRemove};
    wl_registry_add_listener(registry, &rl, nullptr);
    wl_display_roundtrip(display);
    if (!g_seat || !g_manager) {
        std::fprintf(stderr, "hw_wl_offer: no data-control\n");
        return 2;
    }
    zwlr_data_control_device_v1* device =
        zwlr_data_control_manager_v1_get_data_device(g_manager, g_seat);
    zwlr_data_control_source_v1* source =
        zwlr_data_control_manager_v1_create_data_source(g_manager);
    static const zwlr_data_control_source_v1_listener sl = {&Send, &Cancelled};
    zwlr_data_control_source_v1_add_listener(source, &sl, nullptr);
    for (const auto& [mime, data] : g_types) {
        zwlr_data_control_source_v1_offer(source, mime.c_str());
    }
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    while (!g_done && wl_display_dispatch(display) >= 0) {
    }
    for (int fd : g_held) {
        close(fd);
    }
    return 0;
}
