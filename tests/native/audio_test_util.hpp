#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/fake/fake_app_handle.hpp"

// Helpers shared by the audio tests: decoding what the capture emits.
namespace audio_test {

inline std::vector<std::uint8_t> base64_decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) continue;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
    }
  }
  return out;
}

inline std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The samples of one emitted chunk, after checking that it is a 16 kHz mono 16-bit WAV file.
inline std::vector<std::int16_t> chunk_samples(const std::string& payload_json) {
  const auto payload = nlohmann::json::parse(payload_json);
  const auto wav = base64_decode(payload.at("wavBase64").get<std::string>());
  EXPECT_GE(wav.size(), 44u);
  if (wav.size() < 44) return {};
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(wav, 24), 16000u);
  EXPECT_EQ(wav[22], 1);  // mono
  EXPECT_EQ(wav[34], 16);
  EXPECT_EQ(u32_at(wav, 40), wav.size() - 44);
  std::vector<std::int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  return samples;
}

inline std::vector<std::size_t> chunk_sizes(const vantrel_orvane_lib::fake::FakeAppHandle& app) {
  std::vector<std::size_t> sizes;
  for (const auto& e : app.emitted("native-audio-chunk")) sizes.push_back(chunk_samples(e.payload_json).size());
  return sizes;
}

inline std::vector<float> sine(double freq, double rate, std::size_t n, double amplitude = 0.5, double phase = 0) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * freq * (static_cast<double>(i) / rate) + phase));
  return out;
}

}  // namespace audio_test

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <thread>

namespace audio_test {

// Threads of this process whose name begins with `prefix` (Linux keeps 15 characters).
inline std::size_t threads_named(const std::string& prefix) {
  std::size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
      std::string name;
      std::getline(comm, name);
      if (name.rfind(prefix, 0) == 0) ++count;
    }
    closedir(tasks);
  }
  return count;
}

// Threads of these names still there after their stop. The kernel wakes a joiner a moment before
// it removes the thread's entry, so a count above zero is read again for a short while.
inline std::size_t threads_left(std::initializer_list<const char*> prefixes) {
  std::size_t count = 0;
  for (int attempt = 0; attempt < 200; ++attempt) {
    count = 0;
    for (const char* prefix : prefixes) count += threads_named(prefix);
    if (count == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return count;
}

}  // namespace audio_test
