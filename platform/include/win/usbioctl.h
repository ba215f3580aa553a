// The USB hub driver's control codes and their packed in/out buffers, as the
// hub walk reads them byte by byte. Every record is packed to 1 byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

// Control codes (device type 0x22, buffered, any access). The same code asks
// a host controller for its root hub's name and a hub for its node
// information.
inline constexpr std::uint32_t IOCTL_USB_GET_ROOT_HUB_NAME = 0x220408;
inline constexpr std::uint32_t IOCTL_USB_GET_NODE_INFORMATION = 0x220408;
inline constexpr std::uint32_t IOCTL_USB_GET_NODE_CONNECTION_INFORMATION = 0x22040C;
inline constexpr std::uint32_t IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION = 0x220410;
inline constexpr std::uint32_t IOCTL_USB_GET_NODE_CONNECTION_NAME = 0x220414;
inline constexpr std::uint32_t IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX = 0x220448;

inline constexpr std::uint8_t USB_DEVICE_DESCRIPTOR_TYPE = 1;
inline constexpr std::uint8_t USB_STRING_DESCRIPTOR_TYPE = 3;
inline constexpr std::uint8_t USB_ENDPOINT_DESCRIPTOR_TYPE = 5;
inline constexpr std::uint8_t USB_HUB_DESCRIPTOR_TYPE = 0x29;

// ConnectionStatus values.
inline constexpr std::uint32_t NoDeviceConnected = 0;
inline constexpr std::uint32_t DeviceConnected = 1;

// NodeType values.
inline constexpr std::uint32_t UsbHub = 0;

#pragma pack(push, 1)

// Root hub name (controller) and connection name (hub port): the first call
// passes the fixed part and reads ActualLength, the byte size of the whole
// record with the zero-terminated name; the second passes that size.
struct USB_ROOT_HUB_NAME {
    std::uint32_t ActualLength;
    char16_t RootHubName[1];
};

struct USB_NODE_CONNECTION_NAME {
    std::uint32_t ConnectionIndex;
    std::uint32_t ActualLength;
    char16_t NodeName[1];
};

struct USB_HUB_DESCRIPTOR {
    std::uint8_t bDescriptorLength;
    std::uint8_t bDescriptorType;
    std::uint8_t bNumberOfPorts;
    std::uint16_t wHubCharacteristics;
    std::uint8_t bPowerOnToPowerGood;
    std::uint8_t bHubControlCurrent;
    std::uint8_t bRemoveAndPowerMask[64];
};

struct USB_HUB_INFORMATION {
    USB_HUB_DESCRIPTOR HubDescriptor;
    std::uint8_t HubIsBusPowered;
};

struct USB_NODE_INFORMATION {
    std::uint32_t NodeType;
    USB_HUB_INFORMATION HubInformation;
};

struct USB_DEVICE_DESCRIPTOR {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t bcdUSB;
    std::uint8_t bDeviceClass;
    std::uint8_t bDeviceSubClass;
    std::uint8_t bDeviceProtocol;
    std::uint8_t bMaxPacketSize0;
    std::uint16_t idVendor;
    std::uint16_t idProduct;
    std::uint16_t bcdDevice;
    std::uint8_t iManufacturer;
    std::uint8_t iProduct;
    std::uint8_t iSerialNumber;
    std::uint8_t bNumConfigurations;
};

struct USB_ENDPOINT_DESCRIPTOR {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint8_t bEndpointAddress;  // bit 7: IN
    std::uint8_t bmAttributes;
    std::uint16_t wMaxPacketSize;
    std::uint8_t bInterval;
};

struct USB_PIPE_INFO {
    USB_ENDPOINT_DESCRIPTOR EndpointDescriptor;
    std::uint32_t ScheduleOffset;
};

// Connection information with room for 30 pipes (the fixed part is 35
// bytes).
inline constexpr std::size_t kUsbPipeListCapacity = 30;

struct USB_NODE_CONNECTION_INFORMATION_EX {
    std::uint32_t ConnectionIndex;  // in: the port number, from 1
    USB_DEVICE_DESCRIPTOR DeviceDescriptor;
    std::uint8_t CurrentConfigurationValue;
    std::uint8_t Speed;
    std::uint8_t DeviceIsHub;
    std::uint16_t DeviceAddress;
    std::uint32_t NumberOfOpenPipes;
    std::uint32_t ConnectionStatus;
    USB_PIPE_INFO PipeList[kUsbPipeListCapacity];
};

struct USB_SETUP_PACKET {
    std::uint8_t bmRequest;
    std::uint8_t bRequest;
    std::uint16_t wValue;   // descriptor type << 8 | index
    std::uint16_t wIndex;   // language id
    std::uint16_t wLength;  // data bytes wanted
};

// A descriptor request with room for 255 data bytes; the data is the
// descriptor (bLength, bDescriptorType, then for a string its UTF-16 units).
inline constexpr std::size_t kUsbDescriptorDataCapacity = 255;

struct USB_DESCRIPTOR_REQUEST {
    std::uint32_t ConnectionIndex;
    USB_SETUP_PACKET SetupPacket;
    std::uint8_t Data[kUsbDescriptorDataCapacity];
};

#pragma pack(pop)

static_assert(offsetof(USB_ROOT_HUB_NAME, RootHubName) == 4, "root hub name at byte 4");
static_assert(offsetof(USB_NODE_CONNECTION_NAME, NodeName) == 8, "connection name at byte 8");
static_assert(sizeof(USB_NODE_CONNECTION_NAME) == 10, "connection name query is 10 bytes");
static_assert(sizeof(USB_HUB_DESCRIPTOR) == 71, "hub descriptor is 71 bytes");
static_assert(sizeof(USB_NODE_INFORMATION) == 76, "USB_NODE_INFORMATION is 76 bytes");
static_assert(offsetof(USB_NODE_INFORMATION, HubInformation.HubDescriptor.bNumberOfPorts) == 6,
              "bNumberOfPorts at byte 6");
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18, "device descriptor is 18 bytes");
static_assert(sizeof(USB_ENDPOINT_DESCRIPTOR) == 7, "endpoint descriptor is 7 bytes");
static_assert(sizeof(USB_PIPE_INFO) == 11, "USB_PIPE_INFO is 11 bytes");
static_assert(offsetof(USB_PIPE_INFO, EndpointDescriptor.bEndpointAddress) == 2 &&
                  offsetof(USB_PIPE_INFO, EndpointDescriptor.wMaxPacketSize) == 4,
              "pipe endpoint address at +2, packet size at +4");
static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION_EX) == 365,
              "connection information with 30 pipes is 365 bytes");
static_assert(offsetof(USB_NODE_CONNECTION_INFORMATION_EX, DeviceDescriptor.idVendor) == 12 &&
                  offsetof(USB_NODE_CONNECTION_INFORMATION_EX, DeviceDescriptor.idProduct) == 14 &&
                  offsetof(USB_NODE_CONNECTION_INFORMATION_EX, DeviceDescriptor.iSerialNumber) == 20 &&
                  offsetof(USB_NODE_CONNECTION_INFORMATION_EX, DeviceIsHub) == 24 &&
                  offsetof(USB_NODE_CONNECTION_INFORMATION_EX, NumberOfOpenPipes) == 27 &&
                  offsetof(USB_NODE_CONNECTION_INFORMATION_EX, ConnectionStatus) == 31 &&
                  offsetof(USB_NODE_CONNECTION_INFORMATION_EX, PipeList) == 35,
              "connection information layout");
static_assert(offsetof(USB_DESCRIPTOR_REQUEST, Data) == 12, "descriptor data at byte 12");
static_assert(sizeof(USB_DESCRIPTOR_REQUEST) == 267, "descriptor request is 267 bytes");

}  // namespace win
