#pragma once
// The entry points of the fuzz targets over the engine's readers, shared by the libFuzzer
// programs and the ordinary test that replays the corpus. Each takes arbitrary bytes and must
// neither crash nor break an invariant (a broken invariant traps). The program's readers are in
// fuzzentries_program.h.
//
// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/core/engine.h"

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "engine/core/textutils.h"
#include "engine/index/songnames.h"
#include "engine/index/songsettings.h"
#include "engine/index/songsettingsfile.h"
#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/cdgpicture.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/lists/listfile.h"
#include "engine/lists/m3u.h"
#include "engine/lists/queuestore.h"
#include "engine/lists/songpath.h"
#include "engine/picture/imageload.h"
#include "engine/picture/imagestretch.h"
#include "engine/singers/displayname.h"
#include "engine/singers/profilefiles.h"
#include "engine/singers/singerfile.h"
#include "engine/singers/singerpictures.h"
#include "engine/singers/singerstore.h"
#include "engine/songfile/bytesource.h"
#include "engine/songfile/coverart.h"
#include "engine/songfile/deflate64.h"
#include "engine/songfile/filetypes.h"
#include "engine/songfile/id3tag.h"
#include "engine/songfile/mp3length.h"
#include "engine/songfile/headerlength.h"
#include "engine/songfile/mp4title.h"
#include "engine/songfile/tagreader.h"
#include "engine/songfile/zipentryreader.h"
#include "engine/songfile/zipreader.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "platform/gfx/imagedecode.h"
#include "platform/gfx/surface.h"

namespace zelfuzz {

inline void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Every text field ends inside its width.
inline void checkRecord(const TagRecord& r) {
  check(std::memchr(r.title, 0, sizeof r.title));
  check(std::memchr(r.artist, 0, sizeof r.artist));
  check(std::memchr(r.album, 0, sizeof r.album));
  check(std::memchr(r.comment, 0, sizeof r.comment));
  check(std::memchr(r.genreText, 0, sizeof r.genreText));
  check(std::memchr(r.displayTitle, 0, sizeof r.displayTitle));
  check(r.genreNumber >= -1 && r.genreNumber < zel::kId3GenreCount && r.genreNumber != 126);
}

// Zip reader: every member extracted, the in-place MP3 reader and the tag reader on the archive.
inline int fuzzZip(const uint8_t* data, size_t size) {
  zel::MemorySource src(data, size);
  zel::ZipReader zip(src);
  if (zip.locateDirectory()) {
    int visited = 0;
    zip.walk([&](const zel::ZipMemberInfo& m) {
      std::vector<uint8_t> out;
      zel::ZipError e = zip.extract(m, &out);
      if (e == zel::ZipError::None || e == zel::ZipError::BadCrc) check(out.size() == m.uncompressedSize);
      else check(out.empty());
      return ++visited < 64;
    });
  }
  if (auto r = zel::ZipEntryReader::openFirstMp3(src)) {
    uint8_t buf[4096];
    uint64_t total = 0;
    while (total < (4u << 20) && r->read(buf, sizeof buf)) total += sizeof buf;
  }
  TagRecord rec;
  zel::clearTagRecord(&rec);
  zel::readSongTagsFrom(src, true, &rec, true);
  checkRecord(rec);
  return 0;
}

struct PieceFeed {
  const uint8_t* data;
  size_t left;
  unsigned piece;
};
inline unsigned feedPieces(void* ctx, const uint8_t** p) {
  auto* f = static_cast<PieceFeed*>(ctx);
  unsigned n = f->left < f->piece ? unsigned(f->left) : f->piece;
  *p = f->data;
  f->data += n;
  f->left -= n;
  return n;
}
struct CollectSink {
  std::vector<uint8_t>* out;
  size_t cap;
};
inline int collectPieces(void* ctx, const uint8_t* p, unsigned n) {
  auto* s = static_cast<CollectSink*>(ctx);
  check(n > 0 && n <= zel::kDeflate64Window);
  if (s->out->size() + n > s->cap) return 1;
  s->out->insert(s->out->end(), p, p + n);
  return 0;
}

inline int inflate64All(const uint8_t* data, size_t size, unsigned piece, std::vector<uint8_t>* out,
                        size_t cap, std::string* msg = nullptr) {
  std::vector<uint8_t> window(zel::kDeflate64Window);
  z_stream zs{};
  check(zel::deflate64Init(&zs, window.data(), ZLIB_VERSION, int(sizeof(z_stream))) == 0);
  PieceFeed feed{data, size, piece};
  CollectSink sink{out, cap};
  int r = zel::deflate64Inflate(&zs, feedPieces, &feed, collectPieces, &sink);
  check(r == 1 || r == -3 || r == -5);
  check(r != -3 || zs.msg != nullptr);
  check(zs.avail_in <= size);
  if (msg) *msg = zs.msg ? zs.msg : "";
  zel::deflate64End(&zs);
  return r;
}

// Deflate64: the first byte picks the input piece size and the mode. In one mode the rest is a
// raw stream; in the other it is first compressed by zlib with literals only or stored blocks
// (where deflate and Deflate64 agree), and must come back unchanged.
inline int fuzzDeflate64(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  unsigned piece = 1u + (data[0] >> 1) * 37u;
  const uint8_t* body = data + 1;
  size_t n = size - 1;
  std::vector<uint8_t> out;
  if ((data[0] & 1) == 0) {
    const size_t cap = 32u << 20;
    std::string msg;
    int r = inflate64All(body, n, piece, &out, cap, &msg);
    // The whole-buffer decoder on the same stream ends the same way with the same bytes, in a
    // buffer with room to spare and in one a byte too short, and writes nothing past either.
    // The window decoder ended with up to a window of bytes it had not handed over yet.
    const size_t spare = out.size() + (r == 1 ? 16 : zel::kDeflate64Window + 16);
    for (size_t room : {spare, out.size() - 1}) {
      if (room > spare) continue;  // no output to be short of
      std::vector<uint8_t> direct(room);
      std::vector<uint8_t> window(zel::kDeflate64Window);
      z_stream zs{};
      check(zel::deflate64Init(&zs, window.data(), ZLIB_VERSION, int(sizeof(z_stream))) == 0);
      zs.next_in = const_cast<Bytef*>(body);
      zs.avail_in = uInt(n);
      size_t written = 0;
      int d = zel::deflate64InflateInto(&zs, direct.data(), direct.size(), &written);
      check(written <= room && zs.avail_in <= n);
      const size_t same = std::min(written, out.size());
      check(same == 0 || std::memcmp(direct.data(), out.data(), same) == 0);
      if (room > out.size()) {
        if (r == 1) check(d == 1 && written == out.size());
        if (r == -3) check(d == -3 && zs.msg && std::string(zs.msg) == msg);
        if (r == -5 && out.size() < cap) check(d == -5);
      } else {
        check(d != 1);
      }
      zel::deflate64End(&zs);
    }
    return 0;
  }
  z_stream zs{};
  int level = (n & 1) ? 0 : 6;
  check(deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_HUFFMAN_ONLY) == Z_OK);
  std::vector<uint8_t> packed(deflateBound(&zs, uLong(n)) + 16);
  zs.next_in = const_cast<Bytef*>(body);
  zs.avail_in = uInt(n);
  zs.next_out = packed.data();
  zs.avail_out = uInt(packed.size());
  check(deflate(&zs, Z_FINISH) == Z_STREAM_END);
  packed.resize(zs.total_out);
  deflateEnd(&zs);
  check(inflate64All(packed.data(), packed.size(), piece, &out, n + 1) == 1);
  check(out.size() == n && (n == 0 || std::memcmp(out.data(), body, n) == 0));
  std::vector<uint8_t> direct(n);
  check(zel::inflate64Buffer(packed.data(), packed.size(), direct.data(), n));
  return 0;
}

// ID3: the v2 parser with and without pictures, the text decoder into small fields, the v1
// unpacker, and the tag reader on the bytes as a plain .mp3.
inline int fuzzId3(const uint8_t* data, size_t size) {
  TagRecord rec;
  zel::Id3Picture pic;
  zel::ParseId3Tag(&rec, data, size, false, &pic);
  checkRecord(rec);
  zel::FreeImage(rec.coverBitmap);
  rec.coverBitmap = nullptr;
  check(pic.data.size() <= zel::kMaxCoverPictureBytes);
  zel::ParseId3Tag(&rec, data, size, true, &pic);
  checkRecord(rec);
  check(pic.data.empty());
  for (size_t cap : {2u, 3u, 5u, 20u}) {
    char buf[20];
    std::memset(buf, 'x', sizeof buf);
    zel::decodeTextFrame(data, size, buf, cap);
    check(size < 2 || std::memchr(buf, 0, cap) != nullptr);
  }
  if (size >= 128) {
    zel::clearTagRecord(&rec);
    zel::unpackId3v1(&rec, data + size - 128);
    checkRecord(rec);
  }
  zel::MemorySource src(data, size);
  zel::clearTagRecord(&rec);
  zel::readSongTagsFrom(src, false, &rec, true);
  checkRecord(rec);
  return 0;
}

// MP3 header scan: the first-frame search, whole and in two steps, over exactly the bytes given.
inline int fuzzMp3Scan(const uint8_t* data, size_t size) {
  std::vector<uint8_t> exact(data, data + size);  // no slack behind the bytes
  if (size >= 10) zel::id3v2TagSize(exact.data());
  if (size >= 4) zel::mp3FrameInfo(uint32_t(exact[0]) << 24 | exact[1] << 16 | exact[2] << 8 | exact[3], nullptr);
  auto whole = zel::findFirstMp3Frame(exact.data(), exact.size(), exact.size() * 3u);
  check(whole.seconds == 0 || whole.offset < zel::kFirstFrameSearch);
  size_t part = size / 2;
  auto first = zel::findFirstMp3Frame(exact.data(), part, exact.size() * 3u, 0, false);
  if (first.seconds == 0) first = zel::findFirstMp3Frame(exact.data(), exact.size(), exact.size() * 3u, first.next, true);
  check(first.seconds == whole.seconds && first.offset == whole.offset);
  // Where the audio begins behind the tags, and its frames counted whole and in pieces alike.
  zel::Mp3Start start = zel::findMp3Start(exact.data(), exact.size());
  check(start.audio <= size && start.firstTagSize <= size);
  // The stream's length from memory and read in order (a deflated member) must agree, measured
  // by its size or counted.
  const uint8_t* audio = exact.data() + start.audio;
  const size_t audioSize = size - start.audio;
  zel::Mp3Length inMemory = zel::mp3AudioLength(audio, audioSize);
  auto firstFrame = zel::findFirstMp3Frame(audio, audioSize, audioSize);
  if (firstFrame.seconds != 0) {
    const uint8_t* stream = audio + firstFrame.offset;
    const size_t streamSize = audioSize - firstFrame.offset, have = std::min<size_t>(streamSize, 4096);
    size_t pos = have;
    zel::Mp3Length inOrder = zel::mp3StreamLength(stream, have, streamSize, [&](uint8_t* dest, size_t max) {
      size_t n = std::min<size_t>({max, streamSize - pos, 1000});
      std::memcpy(dest, stream + pos, n);
      pos += n;
      return n;
    });
    check(inOrder.units == inMemory.units);
  }
  zel::Mp3FrameCounter all, pieces;
  all.feed(exact.data(), size);
  all.finish();
  for (size_t at = 0; at < size; at += 97) pieces.feed(exact.data() + at, std::min<size_t>(97, size - at));
  pieces.finish();
  check(all.frames() == pieces.frames() && all.length().units == pieces.length().units);
  return 0;
}

// ---- Shared by the readers that go through files ----

// A folder of this process for the files the readers are handed: under $ZEL_FUZZ_SCRATCH when
// set (run.sh points it at a folder on tmpfs), else $TMPDIR or /tmp; removed at exit.
inline const std::string& scratchFolder() {
  static std::string dir;
  if (!dir.empty()) return dir;
  const char* base = std::getenv("ZEL_FUZZ_SCRATCH");
  if (!base || !*base) base = std::getenv("TMPDIR");
  if (!base || !*base) base = "/tmp";
  std::filesystem::create_directories(base);
  std::string t = std::string(base) + "/zelfuzz-XXXXXX";
  check(::mkdtemp(t.data()) != nullptr);
  dir = t;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return dir;
}

// The engine's folders (program and data) under the scratch folder, unless it was started before
// (the replay tests start it on folders of their own).
inline void startEngine() {
  if (zel::engine().initialised()) return;
  const std::string program = scratchFolder() + "/program", data = scratchFolder() + "/data";
  check(plat::makeDirectories(program) && plat::makeDirectories(data));
  zel::engine().initialise(plat::utf8ToUtf16(program), plat::utf8ToUtf16(data));
}

inline std::string_view asText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline void writeScratch(const std::string& path, const uint8_t* data, size_t size) {
  check(plat::writeFileAtomic(path, std::span<const uint8_t>(data, size), 0600));
}

struct ImageFree {
  void operator()(ZelImage* i) const { zel::FreeImage(i); }
};
using ImagePtr = std::unique_ptr<ZelImage, ImageFree>;

// ---- Pictures ----

// Our bicubic stretch costs in proportion to the source; past this many pixels the stretch is
// left out here (the sanitizers make it many times slower than in the program).
constexpr uint64_t kMaxStretchedPixels = 4'000'000;

// The picture loader on exactly the bytes given, the stretches the singer pictures and polaroids
// use, and the cover picture maker.
inline int fuzzImage(const uint8_t* data, size_t size) {
  std::vector<uint8_t> exact(data, data + size);  // no slack behind the bytes
  std::string why;
  ImagePtr img(zel::decodeImage(exact.data(), exact.size(), &why));
  check(img != nullptr || !why.empty());
  if (!img) return 0;
  const int w = img->width(), h = img->height();
  check(w > 0 && h > 0 && uint32_t(w) <= plat::kMaxImageSide && uint32_t(h) <= plat::kMaxImageSide);
  check(uint64_t(w) * uint64_t(h) <= plat::kMaxImagePixels);
  check(img->image().format() == QImage::Format_RGB32);

  if (uint64_t(w) * uint64_t(h) <= kMaxStretchedPixels) {
    // A singer's picture: its centred crop into 219 x 159.
    zel::SingerPictures::Crop c = zel::SingerPictures::centredCrop(w, h);
    check(c.x >= 0 && c.y >= 0 && c.width <= w && c.height <= h);
    plat::Surface picture(zel::SingerPictures::kPictureWidth, zel::SingerPictures::kPictureHeight);
    if (c.width > 0 && c.height > 0)
      check(zel::BetterStretchBlt(&picture, 0, 0, picture.width(), picture.height(), img.get(), c.x,
                                  c.y, c.width, c.height) == 1);
    // A size and a source rectangle the bytes pick, reaching past the picture's edges.
    const uint8_t last = exact[size - 1];
    plat::Surface small(1 + last % 37, 1 + last / 7);
    zel::BetterStretchBlt(&small, -3, -2, small.width() + 6, small.height() + 4, img.get(),
                          -(last & 3), -(last >> 6), w + (last & 7), h + 1);
    // A polaroid's tilted parallelogram.
    plat::Surface polaroid(174, 196);
    zel::DrawImagePerspective(&polaroid, 8, 30, 189, 27, 12, 240, img.get(), 0, 0, w, h);
  }

  // The cover picture: the centred square, at most 800 x 800, as JPEG that reads back.
  QImage square;
  std::vector<uint8_t> jpeg;
  check(zel::makeCoverPicture(img->image(), &square, &jpeg));
  const int side = std::min({w, h, zel::kMaxCoverSide});
  check(square.width() == side && square.height() == side && !jpeg.empty());
  ImagePtr back(zel::decodeImage(jpeg.data(), jpeg.size(), nullptr));
  check(back && back->width() == side && back->height() == side);
  return 0;
}

// ---- MP4 display title ----

// The title reader and the box walk over the file image in memory; then the title writer on the
// image as a file, whose result must read back.
inline int fuzzMp4Box(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> image(data + 1, data + size);  // no slack behind the bytes
  zel::MemorySource src(image.data(), image.size());
  for (int32_t cap : {1, 2, 7, 64, 4096}) {
    std::vector<char> out(size_t(cap) + 8, 'x');
    zel::readMp4TitleFrom(src, out.data(), cap);
    check(std::memchr(out.data(), 0, size_t(cap)) != nullptr);
    check(out[size_t(cap)] == 'x');
  }
  std::vector<zel::Mp4Box> boxes;
  bool openEnded = false;
  if (zel::walkMp4Boxes(src, &boxes, &openEnded)) {
    uint64_t at = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      check(boxes[i].at == at && boxes[i].size >= 8);
      at += boxes[i].size;
    }
    check(at == image.size());
  }
  // The lengths the headers decide.
  const std::optional<int64_t> length = zel::headerLength(src);
  check(!length || *length > 0);
  const std::optional<int64_t> flac = zel::flacHeaderLength(src), movie = zel::mp4HeaderLength(src);
  check(!length || length == flac || length == movie);

  static const std::string file = scratchFolder() + "/Song.mp4";
  static const std::u16string path = plat::utf8ToUtf16(file);
  writeScratch(file, image.data(), image.size());
  std::string title;
  switch (mode % 4) {
    case 0: title = ""; break;
    case 1: title = "Shown Title \xC3\xA9"; break;
    case 2: title = std::string(zel::kMaxMp4TitleBytes + 3 - (mode >> 2), 'T') + "\xE2\x82\xAC"; break;
    default: title = std::string(1 + mode / 4, 'a'); break;
  }
  const int32_t r = zel::writeMp4Title(path, title.c_str());
  check(r == 0 || r == 1);
  auto after = plat::readFile(file, size + zel::kMp4TitleSearch + 64);
  check(after.has_value());
  {
    // A title written or removed leaves the movie's length as it was.
    zel::MemorySource titled(after->data(), after->size());
    check(r == 0 || zel::mp4HeaderLength(titled) == movie);
  }
  if (r == 0) {
    check(*after == image);
    return 0;
  }
  zel::MemorySource written(after->data(), after->size());
  std::vector<zel::Mp4Box> now;
  bool nowOpen = false;
  const bool walks = zel::walkMp4Boxes(written, &now, &nowOpen);
  if (title.empty()) {
    check(after->empty() || (walks && !now.back().ours));
    return 0;
  }
  check(walks && now.back().ours);
  // Bytes that look like a title box inside other boxes' data may stand in front of ours; only
  // without them must the reader find exactly what was written.
  static const std::string marker = std::string("uuid") + zel::kMp4TitleId;
  if (std::search(image.begin(), image.end(), marker.begin(), marker.end()) == image.end()) {
    char shown[4096];
    zel::readMp4Title(path, shown, sizeof shown);
    std::string expect = title.substr(0, std::min(title.size(), zel::kMaxMp4TitleBytes));
    while (!expect.empty() && (static_cast<unsigned char>(title[expect.size()]) & 0xC0) == 0x80 &&
           expect.size() < title.size())
      expect.pop_back();
    check(std::string_view(shown) == expect);
  }
  return 0;
}

// ---- CD+G ----

// The header of a CD+G input: options, the channel and four decode targets; the packets follow.
constexpr size_t kCdgHeader = 11;

// The decoder over a packet stream of any length, with decode targets moving forward and back,
// and the karaoke, preview and raw pictures drawn from it.
inline int fuzzCdg(const uint8_t* data, size_t size) {
  if (size < kCdgHeader) return 0;
  const uint8_t flags = data[0], more = data[1];
  const int32_t channel = data[2] & 15;
  std::vector<uint8_t> packets(data + kCdgHeader, data + size);  // no slack behind the stream
  const int32_t count = int32_t(packets.size() / zel::kCdgPacketBytes);

  zel::CdgDecoder decoder((flags & 1) ? zel::CdgDecoder::Kind::Preview : zel::CdgDecoder::Kind::Screen);
  zel::CdgPictureOptions options;
  options.colourOverride = (flags >> 1) & 3;
  options.lyricsBackground = (flags >> 3) & 3;
  options.enhanceColours = (flags >> 5) & 1;
  options.smooth = (flags >> 6) & 1;
  options.shiftForPictures = (flags >> 7) & 1;
  options.wholeFrame = more & 1;
  options.testPattern = (more & 6) == 6;
  const int scale = (more & 0x18) == 0x18 ? 2 : 1;
  zel::PixelBuffer layer(zel::CdgPicture::kGridWidth * scale, zel::CdgPicture::kGridHeight * scale);
  zel::PixelBuffer preview(390, 224), raw(zel::kCdgWidth, zel::kCdgHeight);
  zel::CdgPicture picture;

  auto line = std::make_unique<LineRecord>();
  std::memset(line.get(), 0, sizeof(LineRecord));
  line->cdgData = count > 0 ? packets.data() : nullptr;
  line->cdgPackets = count;
  line->state = 2;
  line->audioOnly = (more >> 4) & 1;
  line->cdgChannel = channel;
  decoder.restart(line.get());
  for (int i = 0; i < 4; ++i) {
    const int32_t target = int32_t(data[3 + 2 * i] | data[4 + 2 * i] << 8) - 16;
    const int32_t before = line->karaokePosition;
    decoder.decodeTo(line.get(), target);
    const int32_t pos = line->karaokePosition;
    check(pos >= 0 && (line->audioOnly || pos <= std::max(count, 0) || pos == before));
    check(decoder.hOffset() >= 0 && decoder.hOffset() <= 5 && decoder.vOffset() >= 0 &&
          decoder.vOffset() <= 11);
    check(decoder.borderColour() < 16 && decoder.presetColour() < 16);
    // The pictures are drawn after the second and the last target (the drawing is what costs).
    if (i % 2 == 0) continue;
    if (decoder.kind() == zel::CdgDecoder::Kind::Preview) {
      picture.drawPreview(decoder, preview.view());
    } else {
      picture.drawKaraoke(decoder, options, layer.view());
    }
    if ((more >> 5) & 1) options.smooth = !options.smooth;  // the layout changed between frames
  }
  uint8_t all = 0;
  for (int p = 0; p < zel::kCdgWidth * zel::kCdgHeight; ++p) all |= decoder.memory()[p];
  check(all < 16);
  zel::CdgPicture::drawRaw(decoder, raw.view());
  if (count > 0) {
    const int32_t tiles = zel::countChannelTiles(packets.data(), count, channel, 101);
    check(tiles >= 0 && tiles <= 101 && tiles <= count);
  }
  return 0;
}

// ---- Karaoke screen layouts ----

// The layout file reader (the current layout, then the same bytes as a named preset into the
// editor's copy), the background key grammar on the layout's key and on the bytes themselves,
// and the CD+G options a layout gives. Byte 0 is the length of the preset's name, which follows.
inline int fuzzLayout(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  startEngine();
  const size_t nameLength = std::min<size_t>(data[0] % 40, size - 1);
  const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
  const uint8_t* file = data + 1 + nameLength;
  const size_t fileSize = size - 1 - nameLength;

  zel::KScreenLayouts& layouts = zel::KScreenLayouts::global();
  layouts.resetForTesting();
  const std::string folder = layouts.layoutsFolder();
  check(!folder.empty());
  writeScratch(plat::joinPath(folder, zel::KScreenLayouts::kCurrentFile), file, fileSize);

  // The program's live record, zeroed before its first load: a short file leaves the rest so.
  static KScreenLayout live;
  std::memset(&live, 0, sizeof live);
  char nameBuffer[64] = {};
  check(layouts.load(nameBuffer, &live) == 0);
  KScreenLayout expect{};
  std::memcpy(&expect, file, std::min(fileSize, sizeof expect));
  for (auto* t : {expect.headerText[0], expect.headerText[1], expect.headerText[2],
                  expect.footerText[0], expect.footerText[1], expect.footerText[2]})
    zel::copyTrimmed(t, t, 80);
  check(std::memcmp(&live, &expect, sizeof live) == 0);
  check(layouts.live() == &live);

  KScreenLayout editor{};
  std::memset(nameBuffer, 0, sizeof nameBuffer);
  std::memcpy(nameBuffer, name.data(), name.size());
  const std::string_view given(nameBuffer);
  const bool valid = zel::KScreenLayouts::validName(given);
  if (!given.empty() && valid && given != zel::KScreenLayouts::kDefaultsName) {
    const std::string preset = plat::joinPath(folder, std::string(given) + ".dat");
    writeScratch(preset, file, fileSize);
    check(layouts.load(nameBuffer, &editor) == 0 && nameBuffer[0] == 0);
    check(std::memcmp(&editor, file, std::min(fileSize, sizeof editor)) == 0);
    check(std::memcmp(&live, &expect, sizeof live) == 0);  // the live record is not the editor's
    plat::removeFile(preset);
  } else if (!given.empty() && !valid) {
    check(layouts.load(nameBuffer, &editor) == -1 && nameBuffer[0] != 0);
  }

  const std::string& dataFolder = zel::engine().dataFolder();
  auto checkSpec = [&](const zel::BackgroundSpec& b) {
    switch (b.kind) {
      case zel::BackgroundKind::None:
      case zel::BackgroundKind::Collage: check(b.source.empty()); break;
      case zel::BackgroundKind::Camera: check(b.source.rfind("webcam:", 0) == 0); break;
      case zel::BackgroundKind::Video:
      case zel::BackgroundKind::Picture: check(!b.source.empty() && b.source[0] == '/'); break;
    }
  };
  const std::u16string key = zel::layoutBackgroundKey(live);
  check(key.size() <= 80 && (key.empty() || (key.back() != u' ' && key.back() != 0)));
  checkSpec(zel::readBackgroundSpec(key, dataFolder));
  std::u16string anyKey(fileSize / 2, u'\0');
  if (!anyKey.empty()) std::memcpy(anyKey.data(), file, anyKey.size() * 2);
  checkSpec(zel::readBackgroundSpec(anyKey, dataFolder));

  zel::CdgDecoder decoder;
  zel::CdgPicture picture;
  zel::PixelBuffer layer(zel::CdgPicture::kGridWidth, zel::CdgPicture::kGridHeight);
  picture.drawKaraoke(decoder, zel::CdgPictureOptions::fromLayout(live, true), layer.view());
  picture.drawKaraoke(decoder, zel::CdgPictureOptions::fromLayout(live, false), layer.view());
  layouts.resetForTesting();
  return 0;
}

// ---- Show lists ----

inline bool sameEntry(const zel::QueueEntry& a, const zel::QueueEntry& b) {
  return a.path == b.path && a.title == b.title && a.singer == b.singer && a.message == b.message &&
         a.note == b.note && std::memcmp(&a.raw, &b.raw, sizeof a.raw) == 0;
}

// The list file reader and what the store does with each entry, the writer on what was read; and
// the same bytes as an M3U playlist, written again and read back.
inline int fuzzListFile(const uint8_t* data, size_t size) {
  zel::ListFile::Parsed p = zel::ListFile::parse(std::span<const uint8_t>(data, size));
  for (const zel::QueueEntry& e : p.entries) {
    check(e.title.size() <= zel::kQueueTitleChars && e.singer.size() <= zel::kQueueSingerChars);
    check(e.note.size() <= zel::kQueueNoteChars && size_t(e.raw.noteLength) == e.note.size());
    check(e.raw.uid[zel::kQueueUidBytes - 1] == 0 && (!e.message || !e.message->empty()));
    if (zel::isSongPath(e.path)) plat::utf16ToUtf8(e.path);
  }
  if (p.status == zel::ListFile::Status::Ok) check(p.entries.size() == size_t(std::max<int64_t>(p.declared, 0)));
  if (p.status == zel::ListFile::Status::Foreign) check(p.entries.empty());
  const std::vector<uint8_t> again = zel::ListFile::serialize(p.entries);
  zel::ListFile::Parsed q = zel::ListFile::parse(again);
  check(q.status == zel::ListFile::Status::Ok && q.entries.size() == p.entries.size());
  for (size_t i = 0; i < p.entries.size(); ++i) check(sameEntry(p.entries[i], q.entries[i]));

  const std::u16string folder = u"/music/lists/";
  const std::vector<std::u16string> paths = zel::M3u::parse(asText(data, size), folder);
  for (const std::u16string& path : paths) {
    check(path.size() >= 2 && path.size() <= zel::M3u::kMaxPathChars);
    check(path.find(u'\\') == std::u16string::npos && path.find(u'\0') == std::u16string::npos);
    // What the writer makes of the path reads back as the path, unless the path is one that no
    // line could give as it stands (too short, or with a colon where a web address has one).
    const std::string plain = plat::utf16ToUtf8(path);
    if (plain.size() < zel::M3u::kMinLineBytes || plain.substr(2, 5).find(':') != std::string::npos)
      continue;
    const std::string text = zel::M3u::format({path}, folder);
    const std::vector<std::u16string> back = zel::M3u::parse(text, folder);
    check(back.size() == 1 && back[0] == path);
  }

  // The store: the bytes as the queue's list file, loaded, saved and loaded again.
  startEngine();
  zel::QueueStore& store = zel::QueueStore::global();
  writeScratch(zel::QueueStore::listFilePath(zel::QueueStore::kQueue), data, size);
  const int32_t loaded = store.load(zel::QueueStore::kQueue);
  check(loaded == (p.status == zel::ListFile::Status::Foreign ? -1 : 0));
  if (loaded == 0) {
    check(store.count(zel::QueueStore::kQueue) == int32_t(p.entries.size()));
    std::vector<zel::QueueEntry> first;
    for (int i = 0; i < store.count(zel::QueueStore::kQueue); ++i)
      first.push_back(*store.entry(zel::QueueStore::kQueue, i));
    check(store.save(zel::QueueStore::kQueue) == 0 && store.load(zel::QueueStore::kQueue) == 0);
    check(store.count(zel::QueueStore::kQueue) == int32_t(first.size()));
    for (size_t i = 0; i < first.size(); ++i)
      check(sameEntry(first[i], *store.entry(zel::QueueStore::kQueue, int(i))));
  }
  store.freeList(zel::QueueStore::kQueue);

  // And as a playlist file imported into the playlist, exported and imported again.
  static const std::string lists = scratchFolder() + "/lists";
  static const bool made = plat::makeDirectories(lists);
  check(made);
  const std::string m3u = lists + "/list.m3u", out = lists + "/out.m3u";
  writeScratch(m3u, data, size);
  store.freeList(zel::QueueStore::kPlaylist);
  const int32_t added = store.loadM3U(plat::utf8ToUtf16(m3u), -1);
  check(added >= 0 && added <= int32_t(paths.size()));
  std::vector<std::u16string> imported;
  for (int i = 0; i < store.count(zel::QueueStore::kPlaylist); ++i)
    imported.push_back(store.entry(zel::QueueStore::kPlaylist, i)->path);
  if (!imported.empty()) {
    check(store.saveToM3U(zel::QueueStore::kPlaylist, plat::utf8ToUtf16(out)) == 0);
    store.freeList(zel::QueueStore::kPlaylist);
    check(store.loadM3U(plat::utf8ToUtf16(out), -1) >= 0);
    std::vector<std::u16string> again;
    for (int i = 0; i < store.count(zel::QueueStore::kPlaylist); ++i)
      again.push_back(store.entry(zel::QueueStore::kPlaylist, i)->path);
    // What comes back is what was exported, less the paths no line can give (checked above)
    // and the playlist files, which are read in their turn (the exported one refused as itself).
    const std::u16string outFolder = zel::M3u::folderOf(plat::utf8ToUtf16(out));
    std::erase_if(imported, [&](const std::u16string& path) {
      std::u16string probe = path;
      return zel::whatIsIt(probe) == zel::kFileList ||
             zel::M3u::parse(zel::M3u::format({path}, outFolder), outFolder) !=
                 std::vector<std::u16string>{path};
    });
    check(again == imported);
  }
  store.freeList(zel::QueueStore::kPlaylist);
  plat::removeFile(out);
  return 0;
}

// ---- Singers ----

// A name the store keeps: valid by the strict rules and usable as a file name.
inline void checkStoredName(const std::u16string& name) {
  std::u16string copy = name;
  check(zel::SingerStore::validateName(copy, nullptr, true) == 0 && copy == name);
  check(zel::ProfileFiles::stem(name).has_value());
}

// The songs' paths as the singers' lists show them.
inline void checkSongNames(const std::u16string& path) {
  for (bool plain : {false, true}) {
    const std::u16string shown = zel::FormatSongDisplayName(path, plain);
    check(shown.size() <= zel::kDisplayDiscIdChars + 2 + 2 * zel::kDisplayNameChars + 3 + 4);
  }
}

// The singers file in both versions and a singer's songs file, with the store's name checks, the
// songs' display names and the writers on what was read.
inline int fuzzSingerFile(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  constexpr uint32_t kNow = 1700000000;
  zel::SingerFile::Parsed p = zel::SingerFile::parse(bytes, kNow);
  check(p.singers.size() == p.nameCut.size());
  std::vector<std::u16string> names;
  for (size_t i = 0; i < p.singers.size(); ++i) {
    const zel::SingerRecord& s = p.singers[i];
    check(s.name.size() <= zel::kSingerNameChars && s.name.find(u'\0') == std::u16string::npos);
    // As the store takes a loaded name: kept when valid, repaired otherwise.
    std::u16string name = s.name;
    const int32_t r = zel::SingerStore::validateName(name, &names, false);
    if (r >= 0) {
      checkStoredName(name);
      names.push_back(name);
    }
  }
  if (p.status == zel::SingerFile::Status::Ok) check(p.singers.size() == p.declared);
  if (p.status != zel::SingerFile::Status::Old && p.status != zel::SingerFile::Status::Foreign) {
    zel::SingerFile::Parsed q = zel::SingerFile::parse(zel::SingerFile::serialize(p.singers), kNow);
    check(q.status == zel::SingerFile::Status::Ok && q.singers.size() == p.singers.size());
    for (size_t i = 0; i < p.singers.size(); ++i) {
      const zel::SingerRecord &a = p.singers[i], &b = q.singers[i];
      check(a.name == b.name && a.notes == b.notes && a.raw.lastUpdate == b.raw.lastUpdate);
      check(std::memcmp(a.extension, b.extension, sizeof a.extension) == 0);
      check(a.raw.created == b.raw.created && a.raw.songCount == b.raw.songCount);
    }
  }
  if (p.status == zel::SingerFile::Status::Old) {
    zel::SingerFile::OldParsed old = zel::SingerFile::parseOld(bytes);
    size_t songs = 0;
    std::vector<std::u16string> oldNames;
    for (const zel::SingerFile::OldSinger& o : old.singers) {
      check(o.name.size() <= 59 && (o.name.empty() || o.name.back() != ' '));
      check(o.notes.size() < size_t(zel::SingerFile::kOldMaxNotes));
      songs += o.songs.size();
      std::u16string name = plat::utf8ToUtf16(o.name);
      if (zel::SingerStore::validateName(name, &oldNames, false) >= 0) {
        checkStoredName(name);
        oldNames.push_back(name);
      }
      for (const zel::SingerFile::OldSong& song : o.songs) {
        std::u16string path = plat::utf8ToUtf16(song.path);
        zel::NormalizePathSeparators(path);
        checkSongNames(path);
      }
    }
    check(songs == old.totalSongs);
    if (old.status == zel::SingerFile::OldStatus::Corrupt1 ||
        old.status == zel::SingerFile::OldStatus::Corrupt2 ||
        old.status == zel::SingerFile::OldStatus::Corrupt3)
      check(old.singers.empty());
  }

  // The store: the bytes as the singers file, loaded as the program loads it (names repaired,
  // the previous version's file converted), then as the first singer's songs file; saved and
  // loaded again.
  startEngine();
  zel::SingerStore& store = zel::SingerStore::global();
  std::error_code ec;
  std::filesystem::remove_all(zel::ProfileFiles::profilesFolder(), ec);  // an earlier input's
  writeScratch(zel::SingerStore::singersFilePath(), data, size);
  const int32_t count = store.load(u"");
  check(count == store.singerCount());
  auto storedNames = [&] {
    std::vector<std::u16string> all;
    for (int32_t i = 0; i < store.singerCount(); ++i) {
      std::u16string name;
      int32_t pinned = 0;
      check(store.getSinger(i, &name, &pinned) >= 0);
      checkStoredName(name);
      for (const std::u16string& other : all) check(!plat::iequalsAscii(other, name));
      all.push_back(name);
    }
    return all;
  };
  const std::vector<std::u16string> loadedNames = storedNames();
  if (count > 0) {
    if (auto songsFile = zel::ProfileFiles::path(zel::ProfileFile::Songs, loadedNames[0])) {
      check(plat::makeDirectories(zel::ProfileFiles::folderOf(zel::ProfileFile::Songs)));
      writeScratch(*songsFile, data, size);
    }
    const int32_t songs = store.loadSingerSongs(0, false);
    check(songs >= 0 && songs == store.songCount(0));
  }
  if (p.status != zel::SingerFile::Status::Foreign) {
    check(store.save(u"", true) == 0);
    check(store.load(u"") == count && storedNames() == loadedNames);
  }

  const std::vector<zel::SingerSong> songs = zel::SingerFile::parseSongs(bytes, 4096);
  for (const zel::SingerSong& s : songs) {
    check(s.raw.lastPerformed != 0 && s.path.find(u'\0') == std::u16string::npos);
    checkSongNames(s.path);
  }
  const std::vector<zel::SingerSong> back =
      zel::SingerFile::parseSongs(zel::SingerFile::serializeSongs(songs), songs.size());
  check(back.size() == songs.size());
  for (size_t i = 0; i < songs.size(); ++i) {
    check(std::memcmp(&back[i].raw, &songs[i].raw, sizeof back[i].raw) == 0);
    // A path too long to store is written as none.
    if (plat::utf16ToUtf8(songs[i].path).size() + 1 < zel::SingerFile::kMaxSongPathBytes)
      check(back[i].path == songs[i].path);
  }
  return 0;
}

// ---- Per-folder song settings ----

// The settings file's text: parsed, written and read again, asked and changed section by
// section; then the line's load and save of a song's settings and the indexer's pruning over the
// same bytes as a song folder's file. The first byte gives the values the save stores.
inline int fuzzSongSettings(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t values = data[0];
  const std::string_view text = asText(data + 1, size - 1);
  zel::SongSettingsFile f;
  const bool ok = f.parse(text);
  check(ok == (text.find('\0') == std::string_view::npos));
  if (!ok) return 0;
  const std::string once = f.serialize();
  zel::SongSettingsFile g;
  check(g.parse(once) && g.serialize() == once && g.sectionNames() == f.sectionNames());

  const std::vector<std::string> sections = f.sectionNames();
  for (size_t i = 0; i < sections.size() && i < 8; ++i) {
    const std::string& name = sections[i];
    check(f.hasSection(name));
    f.get(name, "EQ0");
    f.getInt(name, "Multiplex");
    if (!zel::SongSettingsFile::validSectionName(name)) continue;
    g.set(name, "eq2", "-12");
    check(g.get(name, "EQ2") == std::optional<std::string>("-12") && g.getInt(name, "Eq2") == -12);
    g.remove(name, "EQ2");
    check(!g.get(name, "eq2").has_value());
  }
  zel::SongSettingsFile h;
  check(h.parse(g.serialize()));

  // A song of the folder, named after the file's first section that can name a file here.
  startEngine();
  static const std::string folder = scratchFolder() + "/songs";
  static bool made = plat::makeDirectories(folder);
  check(made);
  std::string song = "Song [1].mp3";
  for (const std::string& s : sections) {
    // The line holds a path of at most 259 characters.
    if (!s.empty() && folder.size() + 1 + s.size() < 260 && s.find('/') == std::string::npos &&
        s != "." && s != ".." &&
        plat::isValidUtf8(s) && zel::SongSettingsFile::validSectionName(s)) {
      song = s;
      for (char& c : song) c = c == '<' ? '[' : c == '>' ? ']' : c;
      break;
    }
  }
  const std::string file = plat::joinPath(folder, zel::SongSettings::kFileName);
  writeScratch(file, data + 1, size - 1);
  auto line = std::make_unique<LineRecord>();
  std::memset(line.get(), 0, sizeof(LineRecord));
  plat::copyToField(line->openedPath, 260, plat::utf8ToUtf16(plat::joinPath(folder, song)));
  check(zel::SongSettings::songSettings(line.get(), 0) == 0);
  for (int n = 0; n < 5; ++n)
    check(line->eqValues[n] >= -zel::SongSettings::kBandLimit && line->eqValues[n] <= zel::SongSettings::kBandLimit);
  check(line->channelMode >= 0 && line->channelMode <= 3);

  line->eqValues[0] = int16_t((values & 7) * 30 - 90);
  line->eqValues[2] = int16_t(((values >> 3) & 3) * 60 - 90);
  line->eqValues[4] = 0;
  line->channelMode = int16_t((values >> 5) & 3);
  line->audioOnly = int16_t(values >> 7);
  check(zel::SongSettings::songSettings(line.get(), 1) == 0);
  const std::string section = zel::SongSettings::sectionName(plat::utf8ToUtf16(song));
  auto stored = plat::readFile(file, zel::SongSettingsFile::kMaxBytes);
  zel::SongSettingsFile s;
  if (stored && s.parse(asText(stored->data(), stored->size()))) {
    // Every other section is kept as it was; the song's holds what was saved.
    for (const std::string& other : f.sectionNames())
      if (other != section) check(s.hasSection(other));
    const bool anything = line->eqValues[0] || line->eqValues[2] || line->channelMode || line->audioOnly;
    if (anything) {
      check(s.getInt(section, "EQ0").value_or(0) == line->eqValues[0]);
      check(s.getInt(section, "Multiplex").value_or(0) == line->channelMode);
    }
  }
  std::vector<std::string> entries = {song, zel::SongSettings::kFileName};
  zel::SongSettings::PruneSongSettings(folder, &entries);
  plat::removeFile(file);
  return 0;
}

}  // namespace zelfuzz
