#pragma once
// Media files made for a test by the outside tools (ffmpeg, lame, zip), in the test's folder.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace zeltest::media {

inline std::string q(const std::string& s) { return "'" + s + "'"; }

// A 440 Hz tone of `seconds` in the container and codec that `path`'s extension and `codec`
// choose ("-c:a aac", "-c:a pcm_s16le", ...).
inline std::string makeTone(const std::string& path, double seconds, int rate = 44100,
                            int channels = 2, const std::string& codec = "") {
  std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=" +
                    std::to_string(rate) + ":duration=" + std::to_string(seconds) +
                    " -ac " + std::to_string(channels) + " " + codec + " " + q(path);
  EXPECT_EQ(run(cmd), 0) << cmd;
  return path;
}

// An MP3 encoded by lame from a generated tone.
inline std::string makeLameMp3(const std::string& path, double seconds, int kbps = 128) {
  std::string wav = path + ".src.wav";
  makeTone(wav, seconds);
  std::string cmd = "lame --quiet -b " + std::to_string(kbps) + " " + q(wav) + " " + q(path);
  EXPECT_EQ(run(cmd), 0) << cmd;
  return path;
}

// A test picture of `seconds` at `fps`, with a tone unless `audio` is false.
inline std::string makeVideo(const std::string& path, double seconds, int fps = 25,
                             bool audio = true, const std::string& size = "160x120",
                             const std::string& extra = "") {
  std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + size +
                    ":rate=" + std::to_string(fps) + ":duration=" + std::to_string(seconds);
  if (audio)
    cmd += " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
           " -ac 2 -c:a aac";
  cmd += " -c:v mpeg4 -q:v 5 -pix_fmt yuv420p " + extra + " " + q(path);
  EXPECT_EQ(run(cmd), 0) << cmd;
  return path;
}

}  // namespace zeltest::media
