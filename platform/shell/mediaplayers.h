#pragma once
// Other programs' media players on the session bus (their MPRIS interface): which are there, what
// they play, and play, pause or toggle them. Every call is bounded by its timeout and gives an
// empty answer (never an exception) when no bus or no player answers.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

struct MediaPlayerState {
  std::string playbackStatus;  // "Playing", "Paused", "Stopped"
  std::string artist;          // the artists of the track, joined with ", "
  std::string title;
  std::string identity;        // the player's own name for itself
};

enum class MediaPlayerCommand { Play, Pause, PlayPause };

class MediaPlayerBus {
 public:
  virtual ~MediaPlayerBus() = default;
  // The names on the bus now; nullopt when no bus answers.
  virtual std::optional<std::vector<std::string>> names(std::chrono::milliseconds timeout) = 0;
  virtual std::optional<MediaPlayerState> state(const std::string& busName,
                                                std::chrono::milliseconds timeout) = 0;
  // True when the player answered the call.
  virtual bool command(const std::string& busName, MediaPlayerCommand c,
                       std::chrono::milliseconds timeout) = 0;
};

// The players of the session bus at `address`; an empty address is this user's session bus
// (DBUS_SESSION_BUS_ADDRESS, else the user's bus socket). No bus is ever started for it.
std::unique_ptr<MediaPlayerBus> connectMediaPlayerBus(const std::string& address = "");

// The prefix of every player's bus name.
constexpr const char* kMediaPlayerBusPrefix = "org.mpris.MediaPlayer2.";

}  // namespace plat
