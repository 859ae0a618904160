#pragma once
// The wire description of the data-control protocol (zwlr_data_control_*_v1), through which a program
// without a window and without the keyboard's focus reads and sets the clipboard of a Wayland session.
// KWin and the wlroots compositors offer it to every client. Written out here from the protocol's
// message list, so the build needs no protocol files; the listeners are plain tables of callbacks in
// the order of the protocol's events.
#include <wayland-client.h>

#include <cstdint>

extern const wl_interface dataControlManagerInterface;
extern const wl_interface dataControlDeviceInterface;
extern const wl_interface dataControlSourceInterface;
extern const wl_interface dataControlOfferInterface;

namespace DataControl {
// Requests, by opcode.
enum ManagerRequest : uint32_t { createDataSource = 0, getDataDevice = 1, destroyManager = 2 };
enum DeviceRequest : uint32_t { setSelection = 0, destroyDevice = 1, setPrimarySelection = 2 };
enum SourceRequest : uint32_t { offer = 0, destroySource = 1 };
enum OfferRequest : uint32_t { receive = 0, destroyOffer = 1 };

struct DeviceListener {
    void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*finished)(void* data, wl_proxy* device);
    void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct SourceListener {
    void (*send)(void* data, wl_proxy* source, const char* mimeType, int32_t fd);
    void (*cancelled)(void* data, wl_proxy* source);
};
struct OfferListener {
    void (*offer)(void* data, wl_proxy* offer, const char* mimeType);
};
}  // namespace DataControl
