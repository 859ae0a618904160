/*
 * Defines the tables from which libwayland packs the requests and unpacks the events of four
 * interfaces. A message's place in its array is its opcode, so the rows must keep the order of the
 * header's enums and listener structs. Each row points to one type entry per argument.
 */
#include "linux/wayland/DataControl.h"

namespace {
// One entry per argument of each message: the interface of an object or new-id argument, else null.
const wl_interface* noTypes[] = {nullptr, nullptr};
const wl_interface* newSource[] = {&dataControlSourceInterface};
const wl_interface* newDeviceOnSeat[] = {&dataControlDeviceInterface, &wl_seat_interface};
const wl_interface* source[] = {&dataControlSourceInterface};
const wl_interface* newOffer[] = {&dataControlOfferInterface};
const wl_interface* offer[] = {&dataControlOfferInterface};

const wl_message managerRequests[] = {
    {"create_data_source", "n", newSource},
    {"get_data_device", "no", newDeviceOnSeat},
    {"destroy", "", noTypes},
};
// In a signature, "2" marks a message as new in version 2, and "?" lets the object be null, as an
// emptied selection needs.
const wl_message deviceRequests[] = {
    {"set_selection", "?o", source},
    {"destroy", "", noTypes},
    {"set_primary_selection", "2?o", source},
};
const wl_message deviceEvents[] = {
    {"data_offer", "n", newOffer},
    {"selection", "?o", offer},
    {"finished", "", noTypes},
    {"primary_selection", "2?o", offer},
};
const wl_message sourceRequests[] = {
    {"offer", "s", noTypes},
    {"destroy", "", noTypes},
};
const wl_message sourceEvents[] = {
    {"send", "sh", noTypes},
    {"cancelled", "", noTypes},
};
const wl_message offerRequests[] = {
    {"receive", "sh", noTypes},
    {"destroy", "", noTypes},
};
const wl_message offerEvents[] = {
    {"offer", "s", noTypes},
};
}  // namespace

// Each count must equal the length of the array after it; the manager has 3 requests and no
// events.
const wl_interface dataControlManagerInterface = {"zwlr_data_control_manager_v1", 2, 3, managerRequests, 0, nullptr};
const wl_interface dataControlDeviceInterface = {"zwlr_data_control_device_v1", 2, 3, deviceRequests, 4, deviceEvents};
const wl_interface dataControlSourceInterface = {"zwlr_data_control_source_v1", 1, 2, sourceRequests, 2, sourceEvents};
const wl_interface dataControlOfferInterface = {"zwlr_data_control_offer_v1", 1, 2, offerRequests, 1, offerEvents};
