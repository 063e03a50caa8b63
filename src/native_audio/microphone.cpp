/*
 * Opens an input device and turns its raw buffers into float blocks of one channel, sent through a
 * bounded channel. run_native_capture chooses the device, derives the stream configuration, builds
 * and plays the stream, then stays on its thread until the running flag clears. Meanwhile the
 * stream calls MicrophoneHandler::on_data, which shares that flag and the drop counter with the
 * rest of the capture. Each return path fulfils the report promise once, with an error text or the
 * sample rate.
 */
#include "native_audio/microphone.hpp"

#include <glib.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <thread>

#include "native_audio/audio_log.hpp"
#include "native_audio/texts.hpp"

namespace vantrel_orvane_lib::native_audio {

using platform::SampleFormat;

// g_utf8_strdown needs valid UTF-8, so bad bytes are first replaced. Both GLib calls return new
// strings that are freed here. Lower-casing can change the byte length, so offsets in the result
// do not apply to the input.
std::string unicode_lower(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  gchar* lower = g_utf8_strdown(valid, -1);
  std::string out(lower);
  g_free(lower);
  g_free(valid);
  return out;
}

// Fractions are cut off: 44100.9 gives 44100, and 0.5 gives 0, which run_native_capture refuses.
std::uint32_t rate_from_hz(double hz) {
  if (!(hz > 0)) return 0;  // also NaN
  // Converting a double beyond the target range is undefined behaviour, so the upper bound is
  // tested before the cast.
  if (hz >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(hz);
}

namespace {
// Every Unicode white space, as UTF-8: labels can carry no-break or wide spaces.
constexpr std::string_view kWhiteSpace[] = {"\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085",
                                            "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004",
                                            "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                            "\u2029", "\u202F", "\u205F", "\u3000"};

// Passes repeat until one removes nothing, because cutting one kind of space can expose another
// that stands earlier in the table. With a space then a tab in front, the first pass removes the
// space and the second the tab.
std::string trim(std::string_view s) {
  for (bool cut = true; cut && !s.empty();) {
    cut = false;
    for (auto space : kWhiteSpace) {
      if (s.starts_with(space)) {
        s.remove_prefix(space.size());
        cut = true;
      }
      if (s.ends_with(space)) {
        s.remove_suffix(space.size());
        cut = true;
      }
    }
  }
  return std::string(s);
}
}  // namespace

// The first match in the host's order wins. A failed enumeration ends like a search without a
// match: a warning, then the default device.
std::optional<platform::InputDevice> choose_device(platform::AudioHost& host,
                                                   const std::optional<std::string>& requested) {
  const std::string wanted = requested ? trim(*requested) : std::string();
  // A blank request skips the search, since an empty needle would be found in every name and
  // select the first usable device.
  if (!wanted.empty()) {
    const std::string needle = unicode_lower(wanted);
    if (auto devices = host.input_devices(); devices.ok()) {
      for (auto& device : devices.value()) {
        if (device.input_channels == 0 || !device.name) continue;
        if (unicode_lower(*device.name).find(needle) != std::string::npos) return device;
      }
    }
    log_line(LogLevel::warn, texts::log_device_not_found(wanted));
  }
  return host.default_input_device();
}

MicrophoneHandler::MicrophoneHandler(platform::StreamConfig config, Flag running, MicChannel::Sender sender,
                                     Counter dropped)
    : config_(config), running_(std::move(running)), sender_(std::move(sender)), dropped_(std::move(dropped)) {}

namespace {
// Writes without a bounds check, so `out` must already hold one element per frame, and `channels`
// must not be 0 or the loop would not advance. Six samples in 2 channels are read at indexes 0, 2
// and 4.
template <class Sample, class Convert>
void first_channel(std::span<const std::byte> bytes, std::size_t channels, MicBlock& out, Convert convert) {
  const std::size_t count = bytes.size() / sizeof(Sample);
  const std::byte* p = bytes.data();
  float* o = out.data();
  for (std::size_t i = 0; i < count; i += channels) {
    Sample s;
    std::memcpy(&s, p + i * sizeof(Sample), sizeof(Sample));  // buffers need not be aligned
    *o++ = convert(s);
  }
}
}  // namespace

void MicrophoneHandler::on_data(std::span<const std::byte> bytes) noexcept {
  if (!running_->load()) return;
  // A channel count of 0 is read as mono, which keeps the division below defined.
  const std::size_t channels = config_.channels == 0 ? 1 : config_.channels;
  // Whole samples only. The frame count then rounds up, because an incomplete last frame still
  // holds its first channel: 5 samples in 2 channels give 3 frames.
  const std::size_t count = bytes.size() / platform::sample_format_bytes(config_.format);
  // The first channel sits at 0, channels, 2 * channels, ...; a trailing partial sample is left.
  const std::size_t frames = (count + channels - 1) / channels;
  if (frames == 0) return;
  MicBlock block;
  // The allocation can throw, and an exception leaving this noexcept function would end the
  // process, so the buffer is given up instead.
  try {
    block.resize(frames);
  } catch (...) {
    return;
  }
  switch (config_.format) {
    case SampleFormat::F32: first_channel<float>(bytes, channels, block, [](float s) { return s; }); break;
    // Maps -32768 to -1 and 32767 to just under 1.
    case SampleFormat::I16:
      first_channel<std::int16_t>(bytes, channels, block,
                                  [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
      break;
    // Unsigned samples have their silence at 32768: 0 becomes -1, 32768 becomes 0.
    case SampleFormat::U16:
      first_channel<std::uint16_t>(bytes, channels, block,
                                   [](std::uint16_t s) { return static_cast<float>(s) / 32768.0f - 1.0f; });
      break;
    // Leaves before the send, so a block of untouched zeros is not passed on as sound.
    default: return;
  }
  if (sender_.try_send(block) == SendResult::full) dropped_->fetch_add(1);
}

void run_native_capture(platform::AudioInput& input, MicrophoneArgs args) {
  // A promise accepts one value and throws on a second, so each use of this returns at once.
  auto fail = [&](std::string text) { args.report.set_value(OpenReport(std::move(text))); };

  auto host = input.connect();
  auto device = choose_device(*host, args.requested_name);
  if (!device) return fail(std::string(texts::kNoMicrophone));
  const std::string display = device->name.value_or(std::string(texts::kDefaultDisplayName));

  auto format = host->default_input_format(*device);
  if (!format.ok()) return fail(texts::config_unavailable(display, format.error().text));
  const auto& f = format.value();
  platform::StreamConfig config;
  config.sample_rate = rate_from_hz(f.sample_rate);
  // Clamped to 1..65535 before narrowing; 65536 would otherwise wrap to 0.
  config.channels = static_cast<std::uint16_t>(std::min<std::uint32_t>(std::max<std::uint32_t>(f.channels, 1), 0xFFFF));
  config.format = f.format;
  // A rate of 0 would leave the resampler with nothing to step by.
  if (config.sample_rate == 0) return fail(texts::config_unavailable(display, texts::kZeroSampleRate));

  // Written before the format check and the opening, so the line also appears for captures that
  // fail below.
  log_line(LogLevel::info, texts::log_capture_started(display, config.sample_rate, config.channels,
                                                      platform::sample_format_name(config.format)));

  if (config.format != SampleFormat::F32 && config.format != SampleFormat::I16 && config.format != SampleFormat::U16)
    return fail(texts::unsupported_format(platform::sample_format_name(config.format)));

  // The data callback refers to this local object. It is declared before the stream, so an early
  // return also destroys the stream first.
  MicrophoneHandler handler(config, args.running, std::move(args.sender), args.dropped);
  // Shared because std::function needs a copyable callback and an atomic cannot be copied. Each
  // error is logged, but exchange lets just the first one reach the windows.
  auto reported_error = std::make_shared<std::atomic<bool>>(false);
  platform::InputCallbacks callbacks;
  callbacks.on_data = [&handler](std::span<const std::byte> bytes) { handler.on_data(bytes); };
  callbacks.on_error = [&app = args.app, reported_error](std::string_view error) {
    log_line(LogLevel::error, texts::log_stream_error(error));
    if (!reported_error->exchange(true))
      emit_message_event(app, "native-audio-error", texts::stream_interrupted(error));
  };

  auto built = host->build_input_stream(*device, config, std::move(callbacks));
  if (!built.ok()) return fail(texts::cannot_open(built.error().text));
  auto stream = std::move(built.value());
  if (auto played = stream->play(); !played.ok()) return fail(texts::cannot_start(display, played.error().text));

  // Reported only once play has succeeded, and before the wait that lasts as long as the capture.
  // The flag is polled every 50 ms, so a stop is noticed after about that long.
  args.report.set_value(OpenReport(config.sample_rate));
  while (args.running->load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stream.reset();  // no callback runs after this, so the handler and its sender can go
}

}  // namespace vantrel_orvane_lib::native_audio
