#pragma once
// The device login id: the id a user works under who chose to work without a login
// account. It is the first hardware address of the PC's network adapters; without one,
// the machine id; without that, a new random id (which then changes from run to run).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inkvale/shell/ClientConfig.h"

struct NetworkAdapter {
    std::wstring name;
    std::vector<std::uint8_t> address;  // hardware address; empty (or zeros) for adapters without one
    bool loopback = false;
};

// Where the id comes from; tests put their own in place of the system's.
struct DeviceIdSources {
    std::function<std::vector<NetworkAdapter>()> adapters;  // in the system's order
    std::function<std::wstring()> machineGuid;              // empty when unknown
    std::function<std::wstring()> newGuid;                  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
};

// The system's sources: the network interfaces' link-layer addresses, /etc/machine-id
// and a random (version 4) GUID.
DeviceIdSources SystemDeviceIdSources();

// The id in lower case: the first adapter's address as two hex digits per byte
// (loopback adapters and adapters without an address, or with one of zeros, skipped),
// else the machine GUID
// without its dashes, else a new GUID without "-", "{" and "}"; a GUID gives at most
// its first 30 characters.
std::wstring DeviceLoginId(const DeviceIdSources& sources);

// True when the user of the run works without a login account: the login dialog's
// choice, which then gives the device login id as user id. A user id given on the
// switch line is an account the portal logged in.
bool WorksWithoutAccount(const CClientConfig& config);

// Makes the device login id the user id, the owner id and the password of the record,
// so that the user counts as the owner.
void MakeDeviceLoginId(CClientConfig& config, const DeviceIdSources& sources = SystemDeviceIdSources());
