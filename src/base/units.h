#pragma once
// Durations, sizes and rates as the launcher writes them for people.
#include <chrono>
#include <cstdint>
#include <string>

namespace trellic {

// A span cut to whole seconds in unit letters from the largest non-zero unit: "0s", "45s",
// "1m0s", "1h2m3s". A negative span (the clock was set back) counts as 0s.
std::string spanText(std::chrono::nanoseconds d);

// A number of bytes in decimal units: "512 bytes", "12.4 kB", "31.0 MB", "1.25 GB".
std::string sizeText(std::int64_t bytes);

// A part of a whole, both in the whole's unit: "12.4 of 31.0 MB".
std::string sizeOfText(std::int64_t part, std::int64_t whole);

// Bytes a second: "3.1 MB/s", "850.0 kB/s".
std::string rateText(double bytesPerSecond);

}  // namespace trellic
