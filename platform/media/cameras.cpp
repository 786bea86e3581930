/*
 * Scans a folder for video nodes, asks each one it can open for its V4L2 capabilities, and lists
 * those that capture.
 */
#include "platform/media/cameras.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/core/text.h"

namespace plat::media {

std::vector<CameraInfo> listCameras(const std::string& devFolder) {
  std::vector<std::pair<int64_t, std::string>> nodes;
  if (DIR* d = ::opendir(devFolder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view n = e->d_name;
      if (n.substr(0, 5) != "video") continue;
      auto num = plat::parseLeadingInt(n.substr(5));
      // Writing the number back must reproduce the suffix, so names such as video01 or video2x are
      // passed over.
      if (!num || *num < 0 || std::to_string(*num) != n.substr(5)) continue;
      nodes.emplace_back(*num, devFolder + "/" + std::string(n));
    }
    ::closedir(d);
  }
  // Pairs compare by number first, which puts video2 before video10.
  std::sort(nodes.begin(), nodes.end());
  std::vector<CameraInfo> out;
  for (auto& [num, path] : nodes) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    v4l2_capability cap{};
    bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!ok) continue;
    // When the driver fills device_caps it describes this node alone, while capabilities covers
    // the whole device and could make a metadata node look like a capture node.
    uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE)) continue;
    const char* card = reinterpret_cast<const char*>(cap.card);
    out.push_back(CameraInfo{path, std::string(plat::fieldView(card, sizeof cap.card))});
  }
  return out;
}

}  // namespace plat::media
