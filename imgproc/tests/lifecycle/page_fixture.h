// A page on stand-in stages, written to a capture host, in a fresh machine
// root.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imgproc/rasterprep.h"
#include "kit/capture_host.h"
#include "kit/record_presets.h"
#include "kit/stand_ins.h"
#include "kit/test_machine.h"
#include "lifecycle/process_record.h"

namespace rasterprep::testing {

inline constexpr std::int32_t kWidth = 100;

inline BITMAPINFOHEADER Header(std::int32_t width, std::int32_t height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    return h;
}

// The tokens of the spool: the text records with their zero padding removed.
inline std::vector<std::string> SpoolTokens(const std::vector<std::uint8_t>& spool) {
    std::vector<std::string> tokens;
    std::string current;
    for (std::uint8_t byte : spool) {
        if (byte == 0) {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(byte);
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

class PageTest : public ::testing::Test {
protected:
    YMHandle Open(std::int32_t bandWidth = kWidth) {
        error = 12345;
        return OpenYMImgProcessParam(&records.job, &records.print, bandWidth, host.user(),
                                     host.callback(), &error);
    }

    // Opens and expects success.
    YMHandle OpenPage(std::int32_t bandWidth = kWidth) {
        const YMHandle handle = Open(bandWidth);
        EXPECT_NE(handle, -1) << "open failed with " << error;
        EXPECT_EQ(error, 0);
        return handle;
    }

    // One RGB band of `height` lines of `value`, or a blank band.
    std::int32_t Band(YMHandle handle, std::int32_t top, std::int32_t height, bool blank = false,
                      std::int32_t altFlag = 0) {
        const BITMAPINFOHEADER header = Header(kWidth, height);
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth * height * 3), 128);
        return YMImgProcess(handle, blank ? nullptr : rows.data(), &header, top, altFlag, 0);
    }

    static ProcessRecord& Record(YMHandle handle) { return *reinterpret_cast<ProcessRecord*>(handle); }

    kit::TestMachine machine;
    kit::StandIns stages;
    kit::CaptureHost host;
    kit::Records records = kit::HostPreset();
    std::int32_t error = 0;
};

}  // namespace rasterprep::testing
