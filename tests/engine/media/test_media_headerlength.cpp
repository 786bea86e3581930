// The lengths read from FLAC and MP4 headers against the media framework's own, on the same
// files: whole, cut short at many points, and with bytes of their headers spoiled.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/songfile/bytesource.h"
#include "engine/songfile/headerlength.h"
#include "platform/media/mediainput.h"
#include "tests/platform/media_fixtures.h"
#include "tests/support/testsupport.h"

namespace fx = zeltest::media;

namespace {

std::optional<int64_t> headerUs(const std::string& bytes) {
  zel::MemorySource src(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return zel::headerLength(src);
}

// Where the headers decide, they must say what the framework says (in its 100 ns units).
void expectSameAsFramework(const std::string& path, const std::string& what) {
  SCOPED_TRACE(what);
  const std::string bytes = zeltest::readFile(path);
  const std::optional<int64_t> us = headerUs(bytes);
  if (us) {
    EXPECT_EQ(*us * 10, plat::media::probeDuration(path));
  }
}

}  // namespace

TEST(HeaderLength, WholeFilesAreDecidedAsTheFrameworkMeasuresThem) {
  zeltest::TempDir dir;
  const std::string tagged = "-metadata title=Song -metadata artist=Singer";
  struct Case {
    const char* name;
    double seconds;
    int rate, channels;
    std::string codec;
    bool decided;
  } cases[] = {
      {"a.flac", 2.5, 44100, 2, "", true},
      {"b.flac", 2.0, 8000, 1, tagged, true},
      {"c.flac", 2.99999, 48000, 2, "", true},            // a sample short of 3 s
      {"d.flac", 0.4, 22050, 1, "-sample_fmt s32", true},  // 24 bits; under a second
      {"e.m4a", 2.5, 48000, 2, "-c:a aac", true},
      {"f.m4a", 2.9995, 44100, 1, "-c:a aac " + tagged, true},
      {"g.mp4", 1.0, 44100, 2, "-c:a aac -movflags +faststart", true},
      // Fragments carry their own timing: the framework decides.
      {"h.mp4", 2.0, 44100, 2, "-c:a aac -movflags frag_keyframe+empty_moov", false},
      {"i.wav", 1.0, 44100, 2, "-c:a pcm_s16le", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = fx::makeTone(dir.file(c.name), c.seconds, c.rate, c.channels, c.codec);
    EXPECT_EQ(headerUs(zeltest::readFile(path)).has_value(), c.decided);
    expectSameAsFramework(path, "whole");
  }
  // Videos: with sound (the movie header at the end, or moved to the front), and without,
  // which the framework measures only once it has decoded a picture.
  const std::string video = fx::makeVideo(dir.file("v.mp4"), 2.0);
  const std::string front = fx::makeVideo(dir.file("w.mp4"), 1.5, 25, true, "160x120", "-movflags +faststart");
  const std::string silent = fx::makeVideo(dir.file("x.mp4"), 1.0, 25, false);
  EXPECT_TRUE(headerUs(zeltest::readFile(video)));
  EXPECT_TRUE(headerUs(zeltest::readFile(front)));
  EXPECT_FALSE(headerUs(zeltest::readFile(silent)));
  for (const std::string& p : {video, front}) expectSameAsFramework(p, p);
}

TEST(HeaderLength, CutAndSpoiledFilesAreNeverDecidedOtherwise) {
  zeltest::TempDir dir;
  const std::vector<std::string> files = {
      fx::makeTone(dir.file("a.flac"), 1.5, 44100, 2, "-metadata title=Song"),
      fx::makeTone(dir.file("b.m4a"), 1.5, 44100, 2, "-c:a aac"),
      fx::makeTone(dir.file("c.m4a"), 1.5, 44100, 2, "-c:a aac -movflags +faststart"),
      fx::makeVideo(dir.file("d.mp4"), 1.0),
  };
  const std::string cut = dir.file("cut");
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const std::string bytes = zeltest::readFile(f);
    ASSERT_GT(bytes.size(), 200u);
    // Cut after every one of the first 160 bytes (the headers of a FLAC file and the first
    // boxes), then at twenty points through the rest.
    std::vector<size_t> ends;
    for (size_t n = 0; n < 160; ++n) ends.push_back(n);
    for (size_t k = 1; k < 20; ++k) ends.push_back(bytes.size() * k / 20);
    ends.push_back(bytes.size() - 1);
    // A FLAC file cut where its first frame would begin: headers whole, no audio.
    if (size_t audio = bytes.find("\xFF\xF8", 4); audio != std::string::npos)
      for (size_t n : {audio - 1, audio, audio + 1}) ends.push_back(n);
    for (size_t n : ends) {
      const std::string name = cut + (f.substr(f.rfind('.')));
      zeltest::writeFile(name, bytes.substr(0, n));
      expectSameAsFramework(name, "cut at " + std::to_string(n));
    }
    // Single header bytes set to 0xFF, 0x80 or 0: sizes, types and the stream values, at the start
    // and in the movie's boxes.
    std::vector<size_t> spots;
    for (size_t at = 0; at < 64; ++at) spots.push_back(at);
    for (const char* box : {"moov", "mvhd", "hdlr"})
      if (size_t p = bytes.find(box); p != std::string::npos && p >= 4)
        for (size_t at = p - 4; at < p + 36 && at < bytes.size(); ++at) spots.push_back(at);
    for (size_t at : spots) {
      for (char v : {'\xFF', '\x80', '\0'}) {
        std::string spoiled = bytes;
        spoiled[at] = v;
        const std::string name = cut + (f.substr(f.rfind('.')));
        zeltest::writeFile(name, spoiled);
        expectSameAsFramework(name, "byte " + std::to_string(at) + " = " + std::to_string(int(v)));
      }
    }
  }
}
